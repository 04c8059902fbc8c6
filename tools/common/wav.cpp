/*
 * Turns 16-bit stereo samples into the bytes of a WAV file and back, holding the whole file in
 * memory either way. Writing puts the shared header before the samples and hands both over in one
 * call. Reading walks the chunks until it meets sound data, which must come after a format chunk.
 */
#include "tools/common/wav.h"

#include "platform/whole_file.h"

namespace wav {

bool write(const std::string& path, const std::int16_t* samples, std::size_t frames, std::string& error) {
    // A WAV's sizes are 32-bit: about 6 hours of sound at most.
    if (frames > (0xFFFFFFFFull - 36) / 4) {
        error = path + ": cannot be written (too long for a WAV file)";
        return false;
    }
    // The bound above keeps both this and the header's 36 + data within 32 bits.
    const auto data = static_cast<std::uint32_t>(4 * frames);
    const auto head = header(data);
    std::string bytes(head.begin(), head.end());
    bytes.resize(head.size() + data);
    for (std::size_t i = 0; i < 2 * frames; ++i) {
        const auto v = static_cast<std::uint16_t>(samples[i]);
        bytes[head.size() + 2 * i] = static_cast<char>(v & 0xFF);
        bytes[head.size() + 2 * i + 1] = static_cast<char>(v >> 8);
    }
    return platform::write_whole_file(path, bytes, error);
}

namespace {

// Reads a low-byte-first number from its top byte down: 80 BB 00 00 gives 48000. The caller makes
// sure the bytes are there.
std::uint32_t get(const std::string& in, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(in[at + static_cast<std::size_t>(i)]);
    return v;
}

} // namespace

// On failure samples is left untouched.
bool parse(const std::string& bytes, std::vector<std::int16_t>& samples, std::string& problem) {
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) {
        problem = "not a WAV file (no RIFF WAVE header)";
        return false;
    }
    bool format = false;
    // at never passes the end of bytes, so this subtraction cannot wrap.
    for (std::size_t at = 12; bytes.size() - at >= 8;) {
        const std::uint32_t size = get(bytes, at + 4, 4);
        const std::size_t body = at + 8;
        if (size > bytes.size() - body) {
            problem = "a chunk runs past the end of the file";
            return false;
        }
        if (bytes.compare(at, 4, "fmt ") == 0) {
            // The size test comes first, as the last field read ends at byte 16 of the chunk.
            if (size < 16 || get(bytes, body, 2) != 1 || get(bytes, body + 2, 2) != 2 ||
                get(bytes, body + 4, 4) != 48000 || get(bytes, body + 14, 2) != 16) {
                problem = "not 16-bit stereo PCM at 48000 Hz";
                return false;
            }
            format = true;
        } else if (bytes.compare(at, 4, "data") == 0) {
            if (!format) {
                problem = "sound data before its format";
                return false;
            }
            if (size % 4 != 0) {
                problem = "the sound data ends inside a sample frame";
                return false;
            }
            samples.resize(size / 2);
            for (std::size_t i = 0; i < samples.size(); ++i)
                samples[i] = static_cast<std::int16_t>(get(bytes, body + 2 * i, 2));
            return true;
        }
        // Chunks start at even offsets: one of 5 bytes is followed by a pad byte.
        at = body + size + (size & 1);
        // That pad byte may be missing at the end of the file, leaving at one too far.
        if (at > bytes.size()) break;
    }
    problem = format ? "no sound data" : "no format chunk";
    return false;
}

} // namespace wav
