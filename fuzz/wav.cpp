// fuzz/wav.cpp -- the WAV reader of the spectrogram tool and the window's sound test.
#include <string>
#include <vector>

#include "fuzz/support.h"
#include "tools/common/wav.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::int16_t> samples;
    std::string problem;
    wav::parse(std::string(reinterpret_cast<const char*>(data), size), samples, problem);
    return 0;
}
