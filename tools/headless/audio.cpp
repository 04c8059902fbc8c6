#include "tools/headless/audio.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "src/main.h"

namespace headless {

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

namespace {

void put16(unsigned char* at, std::uint32_t v) {
    at[0] = static_cast<unsigned char>(v & 0xFF);
    at[1] = static_cast<unsigned char>((v >> 8) & 0xFF);
}
void put32(unsigned char* at, std::uint32_t v) {
    put16(at, v & 0xFFFF);
    put16(at + 2, v >> 16);
}

// The 44-byte header of a PCM WAV of `data` bytes: 2 channels, 16 bits, 48,000 Hz.
std::array<unsigned char, 44> wav_header(std::uint32_t data) {
    std::array<unsigned char, 44> h{};
    const unsigned char riff[] = {'R', 'I', 'F', 'F'}, wave[] = {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
    std::copy(std::begin(riff), std::end(riff), h.begin());
    put32(&h[4], 36 + data);
    std::copy(std::begin(wave), std::end(wave), h.begin() + 8);
    put32(&h[16], 16);
    put16(&h[20], 1);  // PCM
    put16(&h[22], 2);
    put32(&h[24], sound::SAMPLE_RATE);
    put32(&h[28], sound::SAMPLE_RATE * 4);
    put16(&h[32], 4);
    put16(&h[34], 16);
    h[36] = 'd', h[37] = 'a', h[38] = 't', h[39] = 'a';
    put32(&h[40], data);
    return h;
}

} // namespace

bool WavFile::open(const std::string& path) {
    data_bytes_ = 0;
    if (!file_.open(path)) return false;
    const auto header = wav_header(0);
    return file_.write(std::string_view(reinterpret_cast<const char*>(header.data()), header.size()));
}

bool WavFile::write(const unsigned char* bytes, std::size_t count) {
    data_bytes_ += count;
    return file_.write(std::string_view(reinterpret_cast<const char*>(bytes), count));
}

bool WavFile::commit() {
    // A WAV's sizes are 32-bit: a run of more than about 6 hours does not fit one. A stream
    // that cannot go back (a pipe) keeps the header's sizes at 0, as such streams do.
    const auto header = wav_header(static_cast<std::uint32_t>(std::min<std::uint64_t>(data_bytes_, 0xFFFFFFFFull - 36)));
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
