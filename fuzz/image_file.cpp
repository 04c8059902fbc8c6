// fuzz/image_file.cpp -- the image file reader (".put"): load the input as an image store,
// then draw every image it indexed, so an index that points past the block shows up.
#include <array>

#include "fuzz/support.h"
#include "platform/files.h"
#include "platform/image.h"
#include "src/IMAGE.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    IMAGETYPE store;
    store.INIT();
    store.M_FILENAME = fuzz::put_file("input.put", data, size);
    try {
        store.LOAD();
        static std::array<std::uint8_t, platform::image_bytes(320, 240)> page;
        platform::write_image_header(page.data(), 320, 240);
        for (std::uint32_t n = 0; n < store.COUNT(); ++n)
            platform::put_image(page.data(), 0, 0, store.IMAGE(n), platform::Put::Transparent);
    } catch (const platform::DataError&) {
    }
    store.DESTROY();
    return 0;
}
