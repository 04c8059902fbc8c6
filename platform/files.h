// platform/files.h -- the file services the game reads its data through: sizes, byte reads
// at offsets, and a reader of text items. Also the one error type for bad data files.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace platform {

// A data file that is missing or malformed. what() is one line: "FILE: what is wrong".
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
// The whole file, or nothing when it cannot be opened: every reader of a whole file uses this.
std::optional<std::string> read_file(const std::string& path);

// The one tokenizer of the game's text files (map files, strip descriptions, key scripts).
// Reads items separated by commas, blanks (spaces, tabs) or line breaks; a run of separators
// counts as one. A name may be written in double quotes (then it may hold blanks and commas).
class TextReader {
public:
    enum class Status { Ok, End, Bad };
    // False when the file cannot be opened.
    bool open(const std::string& path);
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
