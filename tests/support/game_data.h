// tests/support/game_data.h -- the game's own data files, as the build makes them in
// build/data: image stores loaded by name and the level loaded as start-up loads it, for the
// tests and benchmarks that want the real art rather than hand-made blocks.
#pragma once
#include <filesystem>
#include <string>

#include "src/IMAGE.h"
#include "src/LEVEL.h"

namespace game_data {

inline std::filesystem::path data_dir() { return std::filesystem::path(KESTREL_BINARY_DIR) / "data"; }

// Loads one image file of the data folder into `store`.
inline void load_store(IMAGETYPE& store, const std::string& name) {
    store.INIT();
    store.M_FILENAME = (data_dir() / name).string();
    store.LOAD();
}

// The level with its maps and tile sets, from the data folder (its map files are opened by
// their bare names, so this works from inside it for the while).
inline void load_level(LEVELTYPE& level) {
    const std::filesystem::path here = std::filesystem::current_path();
    std::filesystem::current_path(data_dir());
    level.START("lv01_bas.bmp", "lv01_par.bmp", "lv01_for.bmp", "terrain.bmp");
    std::filesystem::current_path(here);
}

} // namespace game_data
