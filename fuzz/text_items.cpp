// fuzz/text_items.cpp -- the reader of text items that the map files and descriptions are
// read through. The first byte picks, bit by bit, whether each item is read as a whole
// number or as a name.
#include "fuzz/support.h"
#include "platform/files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const unsigned pattern = data[0];
    platform::TextReader reader;
    if (!reader.open(fuzz::put_file("input.txt", data + 1, size - 1))) return 0;
    std::string name;
    std::int32_t value = 0;
    for (unsigned i = 0;; ++i) {
        const auto status = (pattern >> (i % 8) & 1) ? reader.next_name(name) : reader.next_int(value);
        if (status == platform::TextReader::Status::End) break;
    }
    return 0;
}
