/*
 * Builds a whole WAV in memory, header first and then each sample low byte first, and writes it in
 * one go, counting it done only if the open, the byte count and the close all succeed.
 */
#include "tools/common/wav_out.h"

#include <cstdio>

namespace wavout {
namespace {

void put(std::string& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>(v >> (8 * i) & 0xff);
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
    // Buffered bytes may reach the disk only at the close, so its failure counts too; it also runs
    // after a short write.
    if (f && std::fclose(f) != 0) ok = false;
    if (!ok) {
        // A file that never opened is not removed.
        if (f) std::remove(path.c_str());
        error = path + ": cannot be written";
    }
    return ok;
}

} // namespace wavout
