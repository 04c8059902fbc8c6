#include "tools/headless/audio.h"

#include <zlib.h>

#include "src/main.h"

namespace headless {

static_assert(wav::RATE == sound::SAMPLE_RATE, "the run's WAV file holds the mixer's samples as they are");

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

} // namespace headless
