// fuzz/state_diff.cpp -- the state comparer: the input is two files, split at its first NUL
// byte (all of it is the first file when it has none, and the second is then empty), compared
// as kestrel-state-diff compares them, plainly and with the recorder test's rules.
#include <cstring>
#include <string>

#include "fuzz/support.h"
#include "tools/statediff/compare.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto* nul = static_cast<const std::uint8_t*>(std::memchr(data, 0, size));
    const std::size_t first = nul ? static_cast<std::size_t>(nul - data) : size;
    const std::string a = fuzz::put_file("a.jsonl", data, first);
    const std::string b = fuzz::put_file("b.jsonl", nul ? nul + 1 : data + size, nul ? size - first - 1 : 0);
    statediff::compare_files(a, b, {});
    statediff::Rules rules;
    rules.ignore = {"fps"};
    rules.ignore_when = {{"fps", "page_crc"}};
    statediff::compare_files(a, b, rules);
    return 0;
}
