// kestrel-sonogram: the picture of a WAV file of the game's sound (kestrel-headless --wav, the
// sound sheet), as the sound sheet draws it: time to the right, pitch upwards to 12 kHz,
// loudness as colour.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tools/common/cli.h"
#include "tools/common/sonogram.h"
#include "tools/common/wav.h"

// Reads the whole sound, cuts it to the wanted length and draws it. A sound that cannot be used
// and a picture that cannot be written both print one line and return 1; a command line that ends
// the run early returns the code from cli::parse.
int main(int argc, char** argv) {
    CLI::App app{"kestrel-sonogram: draws the spectrogram of a 16-bit stereo 48000 Hz WAV file as a PNG"};
    std::string in, out;
    std::optional<int> hop, seconds;
    app.add_option("WAV", in, "the sound")->required();
    app.add_option("PNG", out, "the picture to write")->required();
    cli::number(app, "--hop", hop, 1, 48000, "sample frames a column (default 400: 120 columns a second)");
    cli::number(app, "--seconds", seconds, 1, 3600, "only the first this many seconds");
    if (const auto code = cli::parse(app, argc, argv, "kestrel-sonogram")) return *code;
    std::vector<std::int16_t> samples;
    try {
        const std::optional<std::string> bytes = platform::read_file(in, wav::MAX_WAV_BYTES);
        // Thrown rather than printed, so that a file that does not open and one that does not
        // parse share the handler below.
        if (!bytes) throw platform::DataError(in, "cannot be opened");
        std::string problem;
        if (!wav::parse(*bytes, samples, problem)) throw platform::DataError(in, problem);
    } catch (const platform::DataError& e) {
        std::fprintf(stderr, "kestrel-sonogram: %s\n", e.what());
        return 1;
    }
    // Left and right alternate in samples, so two values make one frame.
    std::size_t frames = samples.size() / 2;
    // Only ever shortens: --seconds 2 keeps at most 96000 frames, and a shorter sound stays whole.
    if (seconds && frames > static_cast<std::size_t>(*seconds) * 48000) frames = static_cast<std::size_t>(*seconds) * 48000;
    std::string error;
    if (!sonogram::write_png(out, samples.data(), frames, hop.value_or(400), error)) {
        std::fprintf(stderr, "kestrel-sonogram: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
