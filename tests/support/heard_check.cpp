// heard-check EXPECTED.wav HEARD.raw -- whether what a window's audio device played (SDL's disk
// driver's file: 16-bit stereo, native order, no header) holds the game's samples (the headless
// runner's WAV of the same game) whole and in order. Between runs of the game's samples the
// device may have played fades and silence of its own (a late frame, the start, the end), each
// value within the samples on either side of it; a sample changed, dropped or out of order
// fails. Prints one line; exit 0 when it holds, 1 when not, 2 for files it cannot read.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/common/wav.h"

namespace {

struct Sample {
    std::int16_t l, r;
    bool operator==(const Sample& o) const { return l == o.l && r == o.r; }
};

bool read_whole(const char* path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

std::vector<Sample> samples(const std::string& b, std::size_t from, std::size_t size) {
    std::vector<Sample> s(size / sizeof(Sample));
    std::memcpy(s.data(), b.data() + from, s.size() * sizeof(Sample));
    return s;
}

bool within(int v, int a, int b) { return std::abs(v) <= std::max(std::abs(a), std::abs(b)); }

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: heard-check EXPECTED.wav HEARD.raw\n");
        return 2;
    }
    std::string wav_bytes, raw, problem;
    std::vector<std::int16_t> values;
    if (!read_whole(argv[1], wav_bytes) || !wav::parse(wav_bytes, values, problem)) {
        std::fprintf(stderr, "heard-check: %s: not a readable WAV file %s\n", argv[1], problem.c_str());
        return 2;
    }
    std::vector<Sample> game(values.size() / 2);
    std::memcpy(game.data(), values.data(), game.size() * sizeof(Sample));
    if (!read_whole(argv[2], raw)) {
        std::fprintf(stderr, "heard-check: %s: cannot be read\n", argv[2]);
        return 2;
    }
    const std::vector<Sample> heard = samples(raw, 0, raw.size());
    const Sample zero{0, 0};
    std::size_t i = 0, j = 0, inserted = 0, gaps = 0;
    while (i < game.size() && j < heard.size()) {
        if (heard[j] == game[i]) {
            ++i;
            ++j;
            continue;
        }
        // Something of the device's own: find where the game's samples go on, K of them in a row.
        const std::size_t k = std::min<std::size_t>(32, game.size() - i);
        std::size_t at = j;
        while (at + k <= heard.size() && !std::equal(game.begin() + static_cast<long>(i),
                                                     game.begin() + static_cast<long>(i + k),
                                                     heard.begin() + static_cast<long>(at)))
            ++at;
        if (at + k > heard.size()) break;  // not heard again: dropped, changed, or cut at the end
        const Sample before = i > 0 ? game[i - 1] : zero, after = game[i];
        for (std::size_t n = j; n < at; ++n) {
            if (!within(heard[n].l, before.l, after.l) || !within(heard[n].r, before.r, after.r)) {
                std::printf("heard sample %zu (%d, %d) is not a fade between game samples %zu and %zu\n", n,
                            heard[n].l, heard[n].r, i - 1, i);
                return 1;
            }
        }
        inserted += at - j;
        ++gaps;
        j = at;
    }
    if (i < game.size()) {
        std::printf("game sample %zu of %zu (frame %zu) was never heard after heard sample %zu\n", i, game.size(),
                    i / 800 + 1, j);
        return 1;
    }
    std::printf("all %zu game samples heard in order, with %zu samples of fades and silence in %zu places\n",
                game.size(), inserted, gaps);
    return 0;
}
