#include "tools/common/wav.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <iterator>

namespace wav {
File::~File() { abandon(); }

bool File::open(const std::string& path) {
    path_ = path;
    // A regular file (or none yet) is made beside its name and takes it at the end; anything
    // else named (a device, a pipe) is written in place, never replaced by a file.
    struct stat st {};
    const bool special = ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
    temp_ = special ? std::string() : path + ".part";
    errno = 0;
    file_ = std::fopen(special ? path.c_str() : temp_.c_str(), "wb");
    if (file_ == nullptr) return false;
    const auto header = wav::header(0);
    return write(header.data(), header.size()) && (data_bytes_ = 0, true);
}

bool File::write(const unsigned char* bytes, std::size_t count) {
    if (file_ == nullptr || failed_) return false;
    errno = 0;
    if (std::fwrite(bytes, 1, count, file_) != count) failed_ = true;
    data_bytes_ += count;
    return !failed_;
}

bool File::finish() {
    if (file_ == nullptr) return false;
    // A WAV's sizes are 32-bit: a run of more than about 6 hours does not fit one.
    if (data_bytes_ > 0xFFFFFFFFull - 36) failed_ = true;
    const auto header = wav::header(static_cast<std::uint32_t>(data_bytes_));
    errno = 0;
    // (In place, the header keeps the sizes unknown: a stream cannot go back to them.)
    if (!failed_ && !temp_.empty() &&
        (std::fseek(file_, 0, SEEK_SET) != 0 || std::fwrite(header.data(), 1, header.size(), file_) != header.size()))
        failed_ = true;
    const bool bad = std::ferror(file_) != 0;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (temp_.empty()) return !failed_ && !bad && closed;
    if (failed_ || bad || !closed || std::rename(temp_.c_str(), path_.c_str()) != 0) {
        const int why = errno;
        std::remove(temp_.c_str());
        errno = why;
        return false;
    }
    return true;
}

void File::abandon() {
    if (file_ == nullptr) return;
    std::fclose(file_);
    file_ = nullptr;
    if (!temp_.empty()) std::remove(temp_.c_str());
}

bool write(const std::string& path, const std::int16_t* samples, std::size_t frames, std::string& error) {
    std::vector<unsigned char> bytes(4 * frames);
    for (std::size_t i = 0; i < 2 * frames; ++i) {
        const auto v = static_cast<std::uint16_t>(samples[i]);
        bytes[2 * i] = static_cast<unsigned char>(v & 0xFF);
        bytes[2 * i + 1] = static_cast<unsigned char>(v >> 8);
    }
    File file;
    if (!file.open(path) || !file.write(bytes.data(), bytes.size()) || !file.finish()) {
        error = path + ": cannot be written";
        return false;
    }
    return true;
}

namespace {

std::uint32_t get(const std::string& in, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(in[at + static_cast<std::size_t>(i)]);
    return v;
}

} // namespace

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
