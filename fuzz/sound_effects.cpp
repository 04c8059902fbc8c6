// fuzz/sound_effects.cpp -- the effect patch reader: any bytes as kv_sfx.dat (beside the real
// score) load or are refused with a DataError, and what loads plays every effect without
// reading out of bounds.
#include "fuzz/sound.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::play_sound_files(fuzz::put_file("kv_sfx.dat", data, size), fuzz::data_copy() + "/kv_music.dat");
    return 0;
}
