// platform/whole_file.cpp -- outputs written whole or not at all.
#include "platform/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/quote.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

// A `why` of 0 stands for no known reason, and the line then ends without the bracketed text.
std::string cannot_write(const std::string& path, int why) {
    std::string line = printable(path, 200) + ": cannot be written";
    if (why != 0) line += std::string(" (") + std::strerror(why) + ")";
    return line;
}

} // namespace

// Keeps the first reason only: later calls leave `error_` alone, so a failed commit still reports
// the write that went wrong first. The constant false lets callers return it directly.
bool WholeFile::fail(int why) {
    if (error_.empty()) error_ = cannot_write(target_, why);
    return false;
}

bool WholeFile::open(const std::string& path) {
    discard();
    target_ = path;
    error_.clear();
    struct stat st {};
    // stat follows links, so a link to a device lands here too. A target not there yet fails stat
    // and takes the temporary file's way below.
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        if (S_ISDIR(st.st_mode)) {
            error_ = printable(path, 200) + ": cannot be written (it is a folder)";
            return false;
        }
        errno = 0;
        // `temporary_` stays empty on this path, which tells commit there is nothing to rename.
        file_ = std::fopen(path.c_str(), "wb");
        return file_ ? true : fail(errno);
    }
    // Beside the file a link names, so the rename replaces the file and keeps the link.
    std::error_code ec;
    fs::path real = fs::path(path);
    if (fs::is_symlink(fs::symlink_status(real, ec))) real = fs::canonical(real, ec);
    if (ec) real = fs::path(path);
    // In full: the rename is right even if the program has changed folders since.
    if (fs::path full = fs::absolute(real, ec); !ec) real = full;
    real_ = real.string();
    const fs::path folder = real.has_parent_path() ? real.parent_path() : fs::path(".");
    // For out.txt and process 4711 the names run from .out.txt.4711-0.tmp to .out.txt.4711-99.tmp.
    // Sharing the target's folder keeps the final rename within one directory.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string leaf = ".";
        leaf += real.filename().string();
        leaf += '.';
        leaf += std::to_string(::getpid());
        leaf += '-';
        leaf += std::to_string(attempt);
        leaf += ".tmp";
        const std::string name = (folder / leaf).string();
        // Created here and now, or not at all; the mode is the one a new file gets (umask).
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            // O_EXCL refuses a name already taken, such as one left by a killed run; only then is
            // the next number tried.
            if (errno == EEXIST) continue;
            return fail(errno);
        }
        file_ = ::fdopen(fd, "wb");
        if (!file_) {
            // Saved first, since close and unlink may change errno.
            const int why = errno;
            ::close(fd);
            ::unlink(name.c_str());
            return fail(why);
        }
        // Set only once the file is ours, so discard never unlinks a file it did not create.
        temporary_ = name;
        // Where the file was already the user's, it keeps its permissions.
        if (::stat(real.c_str(), &st) == 0) ::fchmod(fd, st.st_mode & 07777);
        return true;
    }
    return fail(EEXIST);
}

bool WholeFile::write(std::string_view bytes) {
    if (!file_ || !error_.empty()) return false;
    // Cleared so that a failure that sets no errno is not reported with an older call's reason.
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) return fail(errno);
    return true;
}

bool WholeFile::flush() {
    if (!file_ || !error_.empty()) return false;
    errno = 0;
    if (std::fflush(file_) != 0) return fail(errno);
    return true;
}

bool WholeFile::commit() {
    if (!file_) return fail(0);
    errno = 0;
    // ferror catches failed writes made through stream(), which never pass through write().
    const bool flushed = std::fflush(file_) == 0 && std::ferror(file_) == 0;
    int why = errno;
    std::FILE* file = file_;
    // fclose ends the stream even when it fails, so the pointer is dropped first and discard
    // cannot close it again.
    file_ = nullptr;
    errno = 0;
    const bool closed = std::fclose(file) == 0;
    if (!closed && why == 0) why = errno;
    if (!flushed || !closed || !error_.empty()) {
        fail(why);
        discard();
        return false;
    }
    if (!temporary_.empty()) {
        if (std::rename(temporary_.c_str(), real_.c_str()) != 0) {
            fail(errno);
            discard();
            return false;
        }
        // The temporary name is gone after the rename; clearing it leaves the destructor's discard
        // nothing to remove.
        temporary_.clear();
    }
    return true;
}

// Can be called repeatedly. `error_` and `target_` survive, so error() still answers after a
// failed commit.
void WholeFile::discard() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
}

bool write_whole_file(const std::string& path, std::string_view bytes, std::string& error) {
    WholeFile file;
    // On failure the destructor of `file` removes any temporary file; `error` is not touched on
    // success.
    if (file.open(path) && file.write(bytes) && file.commit()) return true;
    error = file.error();
    return false;
}

namespace {

struct Identity {
    bool exists = false;
    bool special = false;  // a device, a pipe: written straight through, nothing to lose
    dev_t dev = 0;
    ino_t ino = 0;
    std::string name;  // the full name, for files not yet there
};

Identity identify(const std::string& path) {
    Identity id;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        id.exists = true;
        id.special = !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
        id.dev = st.st_dev;
        id.ino = st.st_ino;
    }
    std::error_code ec;
    // Resolves the part of the path that exists and tidies the rest, so differing spellings of a
    // file not yet there compare equal.
    id.name = fs::weakly_canonical(fs::absolute(path, ec), ec).string();
    if (ec) id.name = path;
    return id;
}

bool same(const Identity& a, const Identity& b) {
    // Device and inode also match hard links, whose names differ. One existing file and one
    // missing file are never the same.
    if (a.exists && b.exists) return a.dev == b.dev && a.ino == b.ino;
    return a.exists == b.exists && a.name == b.name;
}

} // namespace

std::string file_clash(const std::vector<NamedFile>& inputs, const std::vector<NamedFile>& outputs) {
    std::vector<Identity> ins, outs;
    for (const NamedFile& f : inputs) ins.push_back(identify(f.path));
    for (const NamedFile& f : outputs) outs.push_back(identify(f.path));
    for (std::size_t o = 0; o < outputs.size(); ++o) {
        if (outs[o].special) continue;
        // An input that does not exist has no content to lose, so it cannot clash.
        for (std::size_t i = 0; i < inputs.size(); ++i)
            if (ins[i].exists && same(outs[o], ins[i]))
                return printable(outputs[o].path, 200) + ": " + outputs[o].what + " names " + inputs[i].what +
                       " (" + printable(inputs[i].path, 200) + "); nothing was written";
        // Looking only at earlier outputs tests each pair once: for a, b, a the clash appears at o
        // = 2, p = 0.
        for (std::size_t p = 0; p < o; ++p)
            if (same(outs[o], outs[p]))
                return printable(outputs[o].path, 200) + ": given for both " + outputs[p].what + " and " +
                       outputs[o].what + "; nothing was written";
    }
    return "";
}

} // namespace platform
