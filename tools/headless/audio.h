// The game's sound as the headless runner, the recorder and the page hear it: the mixer run
// once per frame on the frame's sound events and the M and N keys, its samples' running
// CRC-32 for the state lines, and a WAV file of the whole run.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "platform/whole_file.h"
#include "sound/sound.h"

class GAMETYPE;

namespace headless {

class AudioTrack {
public:
    // Reads the sound's data files from the current folder (the data folder); throws
    // platform::DataError naming the file. A track never loaded mixes silence.
    void load();
    // Mixes the frame just run: its sound events, and whether M and N are held.
    void frame(const GAMETYPE& game, bool m_held, bool n_held);
    // zlib's CRC-32 of every sample byte mixed so far (16-bit little-endian, left then right).
    std::uint32_t crc() const { return crc_; }
    // The last frame's samples as the WAV holds them: sound::FRAME_VALUES little-endian int16.
    const unsigned char* bytes() const { return bytes_.data(); }
    static constexpr std::size_t FRAME_BYTES = 2 * sound::FRAME_VALUES;
    const std::int16_t* samples() const { return samples_.data(); }

private:
    sound::Mixer mixer_;
    std::array<std::int16_t, sound::FRAME_VALUES> samples_{};
    std::array<unsigned char, FRAME_BYTES> bytes_{};
    std::uint32_t crc_ = 0;
};

// A 16-bit stereo 48,000 Hz WAV, written whole or not at all (platform::WholeFile): the
// header's sizes are filled in at the end, where the output can go back to them.
class WavFile {
public:
    // False (error() says why) when it cannot be written at all.
    bool open(const std::string& path);
    bool write(const unsigned char* bytes, std::size_t count);
    // Sizes into the header, then the file takes its name; false (error()) on any failure.
    bool commit();
    // Drops what was written: the run failed.
    void discard() { file_.discard(); }
    const std::string& error() const { return file_.error(); }

private:
    platform::WholeFile file_;
    std::uint64_t data_bytes_ = 0;
};

} // namespace headless
