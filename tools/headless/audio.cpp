#include "tools/headless/audio.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "src/main.h"
#include "tools/common/wav.h"

namespace headless {

// --wav writes the header the review tools write, at the mixer's rate.
static_assert(wav::RATE == sound::SAMPLE_RATE);

void AudioTrack::load() { mixer_.load(sound::PATCHES_FILE, sound::SCORE_FILE); }

void AudioTrack::frame(const GAMETYPE& game, bool m_held, bool n_held) {
    mixer_.mix_frame(game.SOUNDS, m_held, n_held, samples_.data());
    for (std::size_t i = 0; i < samples_.size(); ++i) {
        const auto v = static_cast<std::uint16_t>(samples_[i]);
        bytes_[2 * i] = static_cast<unsigned char>(v & 0xFF);
        bytes_[2 * i + 1] = static_cast<unsigned char>(v >> 8);
    }
    crc_ = static_cast<std::uint32_t>(::crc32(crc_, bytes_.data(), static_cast<uInt>(bytes_.size())));
}

bool WavFile::open(const std::string& path) {
    data_bytes_ = 0;
    if (!file_.open(path)) return false;
    const auto header = wav::header(0);
    return file_.write(std::string_view(reinterpret_cast<const char*>(header.data()), header.size()));
}

bool WavFile::write(const unsigned char* bytes, std::size_t count) {
    data_bytes_ += count;
    return file_.write(std::string_view(reinterpret_cast<const char*>(bytes), count));
}

bool WavFile::commit() {
    // A WAV's sizes are 32-bit: a run of more than about 6 hours does not fit one. A stream
    // that cannot go back (a pipe) keeps the header's sizes at 0, as such streams do.
    const auto header = wav::header(static_cast<std::uint32_t>(std::min<std::uint64_t>(data_bytes_, 0xFFFFFFFFull - 36)));
    std::FILE* f = file_.stream();
    if (f != nullptr && std::fflush(f) == 0 && std::fseek(f, 0, SEEK_SET) == 0) {
        if (std::fwrite(header.data(), 1, header.size(), f) != header.size()) {
            file_.discard();
            return false;
        }
        std::fseek(f, 0, SEEK_END);
    }
    return file_.commit();
}

} // namespace headless
