// platform/files.h -- the file services the game reads its data through: sizes, byte reads
// at offsets, and a reader of text items. Also the one error type for bad data files.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace platform {

// A data file that is missing or malformed. what() is one short printable line, "FILE: what
// is wrong": control bytes in either part are escaped and an overlong problem is cut.
// Thrown only while loading, caught by the program's entry, which prints it and exits 1.
class DataError : public std::runtime_error {
public:
    DataError(const std::string& file, const std::string& problem);
    const std::string& file() const { return file_; }
    const std::string& problem() const { return problem_; }
    // True for a file that could not be opened at all (made by cannot_open): the program's
    // entry then adds how to start it so that it finds its files.
    bool unopened() const { return unopened_; }
private:
    friend DataError cannot_open(const std::string& path);
    std::string file_;
    std::string problem_;
    bool unopened_ = false;
};

// The error for a file that cannot be opened. Names the folder it was looked for in and why:
// "kv_font.put: cannot be opened in /home/me/kestrel: no such file".
DataError cannot_open(const std::string& path);

// Size in bytes, or nothing when the file cannot be opened.
std::optional<std::uint64_t> file_size(const std::string& path);
// Read up to `count` bytes at `offset` into `dest`; returns the number read (0 if missing).
std::size_t read_bytes(const std::string& path, std::uint64_t offset, void* dest, std::size_t count);
// The most a file read whole may hold, by kind: far above what the game's own files need (its
// widest map is under 8 MB), low enough that a huge or endless file is refused at once
// instead of being read into memory first.
constexpr std::uint64_t MAX_TEXT_FILE_BYTES = std::uint64_t{32} << 20;  // map files, descriptions
constexpr std::uint64_t MAX_KEY_SCRIPT_BYTES = std::uint64_t{16} << 20;

// The whole file, or nothing when it cannot be opened: every reader of a whole file uses this.
// Held once, in the string returned. Throws DataError naming the file when it holds more than
// `limit` bytes, or when there is not the memory to hold it.
std::optional<std::string> read_file(const std::string& path, std::uint64_t limit = MAX_TEXT_FILE_BYTES);
// The lack of memory while `file` was being loaded, as the DataError that names it: no
// allocation failure leaves a loader without the name of the file it was loading.
[[noreturn]] void no_memory_for(const std::string& file);

// The one tokenizer of the game's text files (map files, strip descriptions, key scripts).
// Reads items separated by commas, blanks (spaces, tabs) or line breaks; a run of separators
// counts as one. A name may be written in double quotes (then it may hold blanks and commas).
class TextReader {
public:
    enum class Status { Ok, End, Bad };
    // False when the file cannot be opened; a DataError for one above `limit` bytes.
    bool open(const std::string& path, std::uint64_t limit = MAX_TEXT_FILE_BYTES);
    // Read items from `text` instead of a file (tests, text already in memory).
    void open_text(std::string text);
    void close();
    // Next item as a decimal integer (optional sign). End at end of file; Bad when the item
    // is not a whole number that fits in int32 (the item is consumed all the same).
    Status next_int(std::int32_t& value);
    // Next item as a name (quotes removed).
    Status next_name(std::string& value);
    // Next item as a label: it runs to the next comma or line break, so blanks inside it
    // belong to it ("nose left" is one label); blanks at its end do not. Quotes as for names.
    Status next_label(std::string& value);
    // Line of the item last read, from 1, for messages.
    int line() const { return line_; }
private:
    bool skip_separators();
    bool next_item(std::string& item, bool blanks_separate);
    std::string text_;
    std::size_t pos_ = 0;
    int line_ = 1;
};

} // namespace platform
