// platform/whole_file.h -- every output a program of ours writes, written whole or not at all:
// into a temporary file beside the target, flushed, checked through its close and only then
// renamed over the target, so a full disk, a killed run or a failed start never leaves a cut
// file or empties the user's own. A target that is no regular file (/dev/stdout, a FIFO) is
// written straight through: there is nothing there to keep.
#pragma once
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class WholeFile {
public:
    WholeFile() = default;
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;
    ~WholeFile() { discard(); }

    // Starts the output `path`. False (error() says why) when it cannot be written at all.
    bool open(const std::string& path);
    bool is_open() const { return file_ != nullptr; }
    // Appends; false from the first failure on (error() names the file and the reason).
    bool write(std::string_view bytes);
    // The stream itself, for an encoder that writes through stdio (check with commit()).
    std::FILE* stream() { return file_; }
    // Flushes everything written so far to the file, so a crash keeps it (a streamed recording).
    bool flush();
    // Ends the output: flushed, closed, checked, renamed over the target. False when any step
    // failed (the temporary file is removed then, the target left as it was).
    bool commit();
    // Drops the output: the temporary file is removed, the target left as it was.
    void discard();
    // "FILE: cannot be written (No space left on device)", naming the target.
    const std::string& error() const { return error_; }
    const std::string& path() const { return target_; }

private:
    bool fail(int why);
    std::FILE* file_ = nullptr;
    std::string target_;     // the name the user gave
    std::string real_;       // the file it names, through a symbolic link
    std::string temporary_;  // beside the real target; empty when written straight through
    std::string error_;
};

// Writes `bytes` as the whole file `path`; false with `error` set as WholeFile's.
bool write_whole_file(const std::string& path, std::string_view bytes, std::string& error);

// A file a run names on its command line or reads, for clash checks: `what` says which
// ("--keys", "a data file").
struct NamedFile {
    std::string path;
    std::string what;
};

// The first clash between the run's files as one line for the user, or empty: an output that
// is one of the inputs, or two outputs that are one file (by device and inode where the
// file exists, else by its full name; folders too). Outputs that are devices or pipes
// (/dev/stdout, a FIFO) may be shared. Checked before any output is opened.
std::string file_clash(const std::vector<NamedFile>& inputs, const std::vector<NamedFile>& outputs);

} // namespace platform
