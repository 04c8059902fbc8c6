// fuzz/palette.cpp -- the palette reader: any file, of any length, sets 256 entries.
#include "fuzz/support.h"
#include "platform/files.h"
#include "src/IMAGE.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::fresh_machine();
    try {
        INIT_PALETTE_DATA(fuzz::put_file("input.pal", data, size));
    } catch (const platform::DataError&) {
    }
    return 0;
}
