// fuzz/strip.cpp -- the image store's strip loader: a bitmap with its description file.
// The input's first two bytes (little-endian) give the description's length; the description
// follows, then the bitmap. Every image the store then holds is drawn.
#include <array>

#include "fuzz/support.h"
#include "platform/files.h"
#include "platform/image.h"
#include "src/IMAGE.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    std::size_t desc = static_cast<std::size_t>(data[0] | data[1] << 8);
    if (desc > size - 2) desc = size - 2;
    fuzz::put_file("strip.txt", data + 2, desc);
    IMAGETYPE store;
    store.INIT();
    store.M_FILENAME = fuzz::put_file("strip.bmp", data + 2 + desc, size - 2 - desc);
    try {
        store.LOAD_BMP_SETL();
        static std::array<std::uint8_t, platform::image_bytes(320, 240)> page;
        platform::write_image_header(page.data(), 320, 240);
        for (std::uint32_t n = 0; n < store.COUNT(); ++n)
            platform::put_image(page.data(), 0, 0, store.IMAGE(n), platform::Put::Transparent);
    } catch (const platform::DataError&) {
    } catch (const IMAGE_FATAL&) {
    }
    store.DESTROY();
    return 0;
}
