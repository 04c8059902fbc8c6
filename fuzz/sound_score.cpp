// fuzz/sound_score.cpp -- the score reader: any bytes as kv_music.dat (beside the real
// effects) load or are refused with a DataError, and what loads plays through its sections.
#include "fuzz/sound.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::play_sound_files(fuzz::data_copy() + "/kv_sfx.dat", fuzz::put_file("kv_music.dat", data, size));
    return 0;
}
