// fuzz/text_items.cpp -- the one tokenizer that map files, strip descriptions and key scripts
// are read through. The first byte picks, two bits an item, whether each item is read as a
// whole number, a name or a label.
#include "fuzz/support.h"
#include "platform/files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const unsigned pattern = data[0];
    platform::TextReader reader;
    if (!reader.open(fuzz::put_file("input.txt", data + 1, size - 1))) return 0;
    std::string text;
    std::int32_t value = 0;
    for (unsigned i = 0;; ++i) {
        platform::TextReader::Status status;
        switch (pattern >> (2 * (i % 4)) & 3) {
        case 1: status = reader.next_name(text); break;
        case 2: status = reader.next_label(text); break;
        default: status = reader.next_int(value); break;
        }
        if (status == platform::TextReader::Status::End) break;
    }
    return 0;
}
