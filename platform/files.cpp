// platform/files.cpp -- file sizes, byte reads at offsets, the text item reader, DataError.
#include "platform/files.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <new>
#include <system_error>
#include <utility>

#include "platform/quote.h"

namespace platform {

namespace {

// what() must stay one short printable line whatever the parts bring: a line break becomes a
// blank, an escape sequence or a NUL byte from a file's name or contents an escape. The problem
// quotes any input itself (platform::quote), so only control bytes are touched here.
std::string one_line(const std::string& file, const std::string& problem) {
    constexpr std::size_t MOST = 400;
    std::string out = printable(file, 200) + ": ";
    static const char HEX[] = "0123456789abcdef";
    for (std::size_t i = 0; i < problem.size() && i < MOST; ++i) {
        const unsigned char c = static_cast<unsigned char>(problem[i]);
        if (c == '\n' || c == '\r') {
            out += ' ';  // a line break in a problem's own words reads as a blank
        } else if (c < 0x20 || c == 0x7f) {
            out += "\\x";
            out += HEX[c >> 4];
            out += HEX[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    if (problem.size() > MOST) out += "...";
    return out;
}

bool is_separator(char c) { return c == ',' || c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

} // namespace

DataError::DataError(const std::string& file, const std::string& problem)
    : std::runtime_error(one_line(file, problem)), file_(file), problem_(problem) {}

void no_memory_for(const std::string& file) {
    throw DataError(file, "there is not the memory to load it");
}

DataError cannot_open(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path folder = fs::absolute(fs::path(path), ec).lexically_normal().parent_path();
    if (ec) folder = fs::path(path).parent_path();
    std::string why;
    const fs::file_status st = fs::status(path, ec);
    if (ec && ec.value() == ELOOP) why = "a loop of symbolic links";
    else if (!fs::exists(st)) why = "no such file";
    else if (fs::is_directory(st)) why = "it is a folder, not a file";
    else if (!fs::is_regular_file(st)) why = "it is not a plain file";
    else if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        std::fclose(f);
        why = "it cannot be read";
    } else {
        why = std::generic_category().message(errno);  // "Permission denied" and the like
        if (!why.empty()) why[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(why[0])));
    }
    DataError e(path, "cannot be opened in " + folder.string() + ": " + why);
    e.unopened_ = true;
    return e;
}

std::optional<std::uint64_t> file_size(const std::string& path) {
    std::error_code ec;
    // Directories and devices open "successfully" on Linux but are no data files.
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) return std::nullopt;
    std::ifstream probe(path, std::ios::binary);
    if (!probe) return std::nullopt;
    return static_cast<std::uint64_t>(size);
}

std::size_t read_bytes(const std::string& path, std::uint64_t offset, void* dest, std::size_t count) {
    const auto size = file_size(path);
    if (!size || offset >= *size || count == 0) return 0;
    const std::uint64_t avail = *size - offset;
    const std::size_t want = avail < count ? static_cast<std::size_t>(avail) : count;
    if (want > static_cast<std::size_t>(std::numeric_limits<std::streamsize>::max())) return 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) return 0;
    in.seekg(static_cast<std::streamoff>(offset));
    if (!in) return 0;
    in.read(static_cast<char*>(dest), static_cast<std::streamsize>(want));
    return static_cast<std::size_t>(in.gcount());
}

std::optional<std::string> read_file(const std::string& path, std::uint64_t limit) {
    const auto size = file_size(path);
    if (!size) return std::nullopt;
    if (*size > limit)
        throw DataError(path, "is " + std::to_string(*size) + " bytes; a file of its kind may hold at most " +
                                  std::to_string(limit));
    try {
        std::string text(static_cast<std::size_t>(*size), '\0');
        text.resize(read_bytes(path, 0, text.data(), text.size()));
        return text;
    } catch (const std::bad_alloc&) {
        no_memory_for(path);
    }
}

// ---- TextReader -----------------------------------------------------------------

bool TextReader::open(const std::string& path, std::uint64_t limit) {
    close();
    std::optional<std::string> text = read_file(path, limit);
    if (!text) return false;
    text_ = std::move(*text);
    return true;
}

void TextReader::open_text(std::string text) {
    close();
    text_ = std::move(text);
}

void TextReader::close() {
    text_.clear();
    pos_ = 0;
    line_ = 1;
}

// Runs of separators count as one, so "1,,2" holds two items. False at the end of the text.
bool TextReader::skip_separators() {
    while (pos_ < text_.size() && is_separator(text_[pos_])) {
        if (text_[pos_] == '\n') ++line_;
        ++pos_;
    }
    return pos_ < text_.size();
}

// A quoted part runs to the closing quote or, if there is none, to the end of its line;
// characters glued to it before the next separator belong to the same item. Without
// `blanks_separate` only commas and line breaks end the item, and blanks at its end are cut.
bool TextReader::next_item(std::string& item, bool blanks_separate) {
    item.clear();
    if (!skip_separators()) return false;
    auto ends_item = [&](char c) { return blanks_separate ? is_separator(c) : (c == ',' || c == '\n' || c == '\r'); };
    while (pos_ < text_.size() && !ends_item(text_[pos_])) {
        if (text_[pos_] == '"') {
            ++pos_;
            while (pos_ < text_.size() && text_[pos_] != '"' && text_[pos_] != '\n'
                   && text_[pos_] != '\r')
                item += text_[pos_++];
            if (pos_ < text_.size() && text_[pos_] == '"') ++pos_;
        } else {
            item += text_[pos_++];
        }
    }
    if (!blanks_separate) item.erase(item.find_last_not_of(" \t") + 1);
    return true;
}

TextReader::Status TextReader::next_int(std::int32_t& value) {
    std::string item;
    if (!next_item(item, true)) return Status::End;
    const char* first = item.data();
    const char* last = item.data() + item.size();
    // from_chars takes a '-' but not a '+'; after a '+' only digits may follow.
    if (first != last && *first == '+') {
        ++first;
        if (first == last || *first < '0' || *first > '9') return Status::Bad;
    }
    std::int32_t v = 0;
    const auto [end, ec] = std::from_chars(first, last, v);
    if (ec != std::errc() || end != last) return Status::Bad;
    value = v;
    return Status::Ok;
}

TextReader::Status TextReader::next_name(std::string& value) {
    std::string item;
    if (!next_item(item, true)) return Status::End;
    value = std::move(item);
    return Status::Ok;
}

TextReader::Status TextReader::next_label(std::string& value) {
    std::string item;
    if (!next_item(item, false)) return Status::End;
    value = std::move(item);
    return Status::Ok;
}

} // namespace platform
