// fuzz/map.cpp -- the level's text map files: a copy of the built data folder in which the
// input replaces one map (the first byte picks which), read as the level's start-up reads
// it (headers, the level's load, cells), then a few frames of the camera with every layer drawn.
#include <unistd.h>

#include <array>

#include "fuzz/support.h"
#include "platform/files.h"
#include "platform/image.h"
#include "src/LEVEL.h"
#include "src/SCREEN.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static const char* const MAPS[] = {LEVEL_BAS_MAP_FILE, LEVEL_PAR_MAP_FILE, LEVEL_FOR_MAP_FILE};
    const char* map = MAPS[data[0] % 3];
    const std::string& folder = fuzz::data_copy();
    fuzz::put_file(std::string("data/") + map, data + 1, size - 1);
    if (::chdir(folder.c_str()) != 0) return 0;  // the level opens its maps by bare name

    static std::array<std::uint8_t, PAGE_BYTES> page;
    platform::write_image_header(page.data(), PAGE_W, PAGE_H);
    SCREEN_BUFFER = page.data();
    SCREEN_BUFFER_PTR = page.data() + platform::IMAGE_HEADER_BYTES;

    LEVELTYPE level;
    try {
        level.START("lv01_bas.bmp", "lv01_par.bmp", "lv01_for.bmp", "terrain.bmp");
        for (int frame = 0; frame < 4; ++frame) {
            level.UPDATE();
            for (std::int32_t mode : {2, 3, 0, 1}) {
                level.M_MODE = mode;
                level.DRAW();
            }
        }
    } catch (const platform::DataError&) {
    }
    level.DESTROY();
    // The next input starts from the built map again.
    const std::string original = fuzz::data_files().at(map);
    fuzz::put_file(std::string("data/") + map, original);
    return 0;
}
