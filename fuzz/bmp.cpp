// fuzz/bmp.cpp -- the BMP loader, on its own and as the level loads its tile sets: probe,
// load into an image of the size probed, then load the same file cut into 20x20 tiles and
// draw each tile.
#include <array>

#include "fuzz/support.h"
#include "platform/files.h"
#include "platform/image.h"
#include "src/IMAGE.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string file = fuzz::put_file("input.bmp", data, size);
    try {
        const platform::BmpInfo info = platform::bmp_probe(file);
        std::uint8_t* image = platform::create_image(info.width, info.height);
        if (image) {
            try {
                platform::load_bmp(file, image);
            } catch (...) {
                platform::release_image(image);
                throw;
            }
            platform::release_image(image);
        }
    } catch (const platform::DataError&) {
    }
    IMAGETYPE tiles;
    tiles.INIT();
    tiles.M_FILENAME = file;
    try {
        tiles.LOAD_BMP_SET(20, 20);
        static std::array<std::uint8_t, platform::image_bytes(320, 240)> page;
        platform::write_image_header(page.data(), 320, 240);
        for (std::uint32_t n = 0; n < tiles.COUNT(); ++n)
            platform::put_image(page.data(), 0, 0, tiles.IMAGE(n), platform::Put::Opaque);
    } catch (const platform::DataError&) {
    } catch (const IMAGE_FATAL&) {  // no memory for the bitmap: the game's own report
    }
    tiles.DESTROY();
    return 0;
}
