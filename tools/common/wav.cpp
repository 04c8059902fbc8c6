#include "tools/common/wav.h"

#include <cstdio>

namespace wav {
namespace {

void put(std::string& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>(v >> (8 * i) & 0xff);
}

std::uint32_t get(const std::string& in, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(in[at + static_cast<std::size_t>(i)]);
    return v;
}

} // namespace

std::string header(std::size_t frames) {
    const auto data = static_cast<std::uint32_t>(frames * 4);
    std::string h;
    h += "RIFF";
    put(h, 36 + data, 4);
    h += "WAVEfmt ";
    put(h, 16, 4);
    put(h, 1, 2);           // PCM
    put(h, 2, 2);           // stereo
    put(h, 48000, 4);
    put(h, 48000 * 4, 4);   // bytes a second
    put(h, 4, 2);           // bytes a sample frame
    put(h, 16, 2);          // bits a sample
    h += "data";
    put(h, data, 4);
    return h;
}

bool write(const std::string& path, const std::int16_t* samples, std::size_t frames, std::string& error) {
    std::string bytes = header(frames);
    bytes.reserve(bytes.size() + frames * 4);
    for (std::size_t i = 0; i < 2 * frames; ++i) put(bytes, static_cast<std::uint16_t>(samples[i]), 2);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    bool ok = f != nullptr;
    if (ok) ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (f && std::fclose(f) != 0) ok = false;
    if (!ok) {
        if (f) std::remove(path.c_str());
        error = path + ": cannot be written";
    }
    return ok;
}

bool parse(const std::string& bytes, std::vector<std::int16_t>& samples, std::string& problem) {
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) {
        problem = "not a WAV file (no RIFF WAVE header)";
        return false;
    }
    bool format = false;
    for (std::size_t at = 12; bytes.size() - at >= 8;) {
        const std::uint32_t size = get(bytes, at + 4, 4);
        const std::size_t body = at + 8;
        if (size > bytes.size() - body) {
            problem = "a chunk runs past the end of the file";
            return false;
        }
        if (bytes.compare(at, 4, "fmt ") == 0) {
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
        at = body + size + (size & 1);
        if (at > bytes.size()) break;
    }
    problem = format ? "no sound data" : "no format chunk";
    return false;
}

} // namespace wav
