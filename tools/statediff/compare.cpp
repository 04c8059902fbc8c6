/*
 * Finds the first place where two files of JSON lines part. compare_files reads both in step and
 * hands each pair of lines to compare_lines, stopping at the first result that is not Same.
 * compare_lines accepts equal bytes at once; otherwise it bounds the nesting, parses both lines
 * and lets first_difference walk them. Unreadable is for files that cannot be opened or read,
 * while content that is no state line counts as Different.
 */
#include "tools/statediff/compare.h"

#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>

#include "platform/quote.h"

namespace statediff {

namespace {

// In the order the fields were written, so "first" means first on the line.
using json = nlohmann::ordered_json;

// The longest value a message shows.
constexpr std::size_t VALUE_LIMIT = 60;

// A value as JSON, cut: written with escapes for everything beyond ASCII, so it is printable.
std::string shown(const json* v) {
    // A null pointer marks the side that lacks the field.
    if (!v) return "-";
    // The replace handler substitutes invalid UTF-8, where the default one would throw.
    std::string text = v->dump(-1, ' ', true, json::error_handler_t::replace);
    if (text.size() > VALUE_LIMIT) {
        const std::size_t size = text.size();
        // The text is pure ASCII by now, so the cut cannot split a multibyte character.
        text.resize(VALUE_LIMIT);
        text += "... (" + std::to_string(size) + " bytes)";
    }
    return text;
}

// a and b point into the parsed lines, so a Difference must not outlive the json values it was
// found in.
struct Difference {
    std::string path;  // "ship.x", "shots[3].y"; empty for the whole line
    std::string note;  // " (only in the first)", " (1 against 0 entries)"
    const json* a = nullptr;
    const json* b = nullptr;
};

// Builds the path one level at a time: "" and "ship" give "ship", then "x" gives "ship.x". Keys
// come from the file, hence printable.
std::string child(const std::string& at, const std::string& key) {
    return at.empty() ? platform::printable(key, VALUE_LIMIT) : at + "." + platform::printable(key, VALUE_LIMIT);
}

// The first field that differs between a and b, depth first in the order of a's fields. The
// depth is bounded by the reader before it gets here.
std::optional<Difference> first_difference(const json& a, const json& b, const std::string& at,
                                           const Rules* top) {
    // The library keeps integers and floats as separate types, so 1 against 1.0 already differs
    // here although == would call them equal.
    if (a.type() != b.type()) return Difference{at, at.empty() ? "(the whole line)" : "", &a, &b};
    if (a.is_object()) {
        // Rules reach only the fields of the line itself, since nested calls pass a null top. An
        // ignore_when pair drops its field only if both lines hold the "when" field with different
        // values; if either lacks it, the field is still compared.
        auto skipped = [&](const std::string& key) {
            if (!top) return false;
            for (const auto& f : top->ignore)
                if (f == key) return true;
            for (const auto& [when, field] : top->ignore_when)
                if (field == key && a.contains(when) && b.contains(when) && a.at(when) != b.at(when)) return true;
            return false;
        };
        for (auto it = a.begin(); it != a.end(); ++it) {
            if (skipped(it.key())) continue;
            const std::string key = child(at, it.key());
            // Looked up by name, so a different order of fields is no difference.
            const auto other = b.find(it.key());
            if (other == b.end()) return Difference{key, " (only in the first)", &*it, nullptr};
            if (auto d = first_difference(*it, *other, key, nullptr)) return d;
        }
        // All fields of a that count were found equal in b, so only fields that a lacks can still
        // differ.
        for (auto it = b.begin(); it != b.end(); ++it)
            if (!skipped(it.key()) && !a.contains(it.key()))
                return Difference{child(at, it.key()), " (only in the second)", nullptr, &*it};
        return std::nullopt;
    }
    if (a.is_array()) {
        // Common entries come before the length: [1,2] against [1,3,4] is reported at [1], not as
        // 2 against 3 entries.
        for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
            if (auto d = first_difference(a[i], b[i], at + "[" + std::to_string(i) + "]", nullptr)) return d;
        if (a.size() != b.size())
            return Difference{at, " (" + std::to_string(a.size()) + " against " + std::to_string(b.size()) + " entries)",
                              &a, &b};
        return std::nullopt;
    }
    // Floats are compared exactly, with no tolerance.
    if (a == b) return std::nullopt;
    return Difference{at, "", &a, &b};
}

// Deeper than MAX_DEPTH, counted outside strings; the parser and the walk above need a bound.
bool too_deep(std::string_view line) {
    int depth = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (in_string) {
            // Steps over the escaped character, so that \" does not end the string and brackets
            // after it are not counted.
            if (c == '\\') ++i;
            else if (c == '"') in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            // Exactly MAX_DEPTH open brackets pass; one more is refused.
            if (++depth > MAX_DEPTH) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

Result differ(std::string message) { return {Verdict::Different, std::move(message)}; }
Result unreadable(std::string message) { return {Verdict::Unreadable, std::move(message)}; }

// One line of a file, up to MAX_LINE_BYTES; the newline is not kept.
enum class Read { Line, End, TooLong, Failed };
Read read_line(std::FILE* file, std::string& line) {
    line.clear();
    char chunk[65536];
    // In pieces, so that a line without end is refused at the bound, not held whole; a NUL
    // byte inside a piece is kept (fgets would stop the string there, so its length is found
    // from the newline it stopped at, or from the bytes the stream took).
    while (line.size() <= MAX_LINE_BYTES) {
        const long before = std::ftell(file);
        if (!std::fgets(chunk, sizeof chunk, file)) break;
        const long after = std::ftell(file);
        // Without usable positions the length falls back to strlen, which ends at the first NUL
        // byte.
        const std::size_t got = before >= 0 && after >= before ? static_cast<std::size_t>(after - before)
                                                               : std::strlen(chunk);
        if (got > 0 && chunk[got - 1] == '\n') {
            line.append(chunk, got - 1);
            // The last piece can carry the line past the bound, so it is checked again here; the
            // newline does not count.
            return line.size() > MAX_LINE_BYTES ? Read::TooLong : Read::Line;
        }
        line.append(chunk, got);
    }
    if (line.size() > MAX_LINE_BYTES) return Read::TooLong;
    if (std::ferror(file)) return Read::Failed;
    // An empty line in the file has returned Line above, so no bytes here means the end. A last
    // line without a newline is still a Line.
    return line.empty() ? Read::End : Read::Line;
}

// Returns an empty string for a usable file, otherwise the message. It runs before fopen, because
// opening a pipe for reading can wait for a writer.
std::string checked_file(const std::string& name) {
    struct stat st {};
    if (::stat(name.c_str(), &st) != 0) return platform::printable(name, 200) + ": cannot be read (" + std::strerror(errno) + ")";
    if (S_ISDIR(st.st_mode)) return platform::printable(name, 200) + ": is a folder, not a state file";
    if (!S_ISREG(st.st_mode)) return platform::printable(name, 200) + ": is not a plain file (a device, a pipe)";
    return "";
}

} // namespace

Result compare_lines(std::string_view a, std::string_view b, long line, const Rules& rules, const std::string& a_name,
                     const std::string& b_name) {
    const std::string at = "line " + std::to_string(line) + ": ";
    try {
        // Equal bytes need no parsing, so two identical lines that are not JSON also count as
        // Same.
        if (a == b) return {};
        for (const auto& [text, name] : {std::pair{a, &a_name}, std::pair{b, &b_name}})
            if (too_deep(text)) return differ(at + platform::printable(*name, 200) + " nests deeper than " +
                                              std::to_string(MAX_DEPTH) + " (no state line)");
        // The false turns parse exceptions off; bad text comes back as a discarded value, tested
        // next.
        const json ja = json::parse(a, nullptr, false), jb = json::parse(b, nullptr, false);
        if (ja.is_discarded() || jb.is_discarded())
            return differ(at + "differs (" + platform::printable(ja.is_discarded() ? a_name : b_name, 200) + " is not JSON)");
        const std::optional<Difference> d = first_difference(ja, jb, "", &rules);
        if (!d) {
            // Reached when the bytes differ but no field does, such as by spacing or field order.
            // Without rules that is still a difference; with rules the differing bytes may belong
            // to a skipped field, so the lines pass.
            if (rules.ignore.empty() && rules.ignore_when.empty())
                return differ(at + "the same values, written differently");
            return {};
        }
        // The frame number shown is the first line's; a line without one is named by its place in
        // the file.
        const auto frame = ja.is_object() ? ja.find("frame") : ja.end();
        const std::string where = frame != ja.end() ? "frame " + shown(&*frame) : "line " + std::to_string(line);
        return differ(where + ", field " + (d->path.empty() ? d->note : d->path + d->note) + ": " + shown(d->a) +
                      " against " + shown(d->b));
    } catch (const std::bad_alloc&) {
        return differ(at + "there is not the memory to compare it");
    } catch (const std::exception& e) {
        return differ(at + "cannot be compared (" + platform::printable(e.what(), 80) + ")");
    }
}

Result compare_files(const std::string& a, const std::string& b, const Rules& rules) {
    // Both names are checked before either file is opened, so a bad second name is reported
    // without comparing anything.
    for (const std::string* name : {&a, &b})
        if (const std::string problem = checked_file(*name); !problem.empty()) return unreadable(problem);
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> fa(std::fopen(a.c_str(), "rb"), std::fclose);
    if (!fa) return unreadable(platform::printable(a, 200) + ": cannot be read (" + std::strerror(errno) + ")");
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> fb(std::fopen(b.c_str(), "rb"), std::fclose);
    if (!fb) return unreadable(platform::printable(b, 200) + ": cannot be read (" + std::strerror(errno) + ")");
    try {
        std::string la, lb;
        for (long line = 1;; ++line) {
            // Both files advance on every pass, which keeps the line number true for each.
            const Read ra = read_line(fa.get(), la), rb = read_line(fb.get(), lb);
            const std::string at = "line " + std::to_string(line) + ": ";
            for (const auto& [r, name] : {std::pair{ra, &a}, std::pair{rb, &b}}) {
                if (r == Read::TooLong)
                    return differ(at + platform::printable(*name, 200) + " is longer than " +
                                      std::to_string(MAX_LINE_BYTES) + " bytes (no state line)");
                if (r == Read::Failed)
                    return unreadable(at + platform::printable(*name, 200) + ": cannot be read (" + std::strerror(errno) + ")");
            }
            if (ra == Read::End && rb == Read::End) return {};
            // Every earlier pair matched, so the shorter file is named as the one that ends.
            if (ra == Read::End || rb == Read::End)
                return differ(at + platform::printable(ra == Read::End ? a : b, 200) + " ends here, the other goes on");
            Result r = compare_lines(la, lb, line, rules, a, b);
            if (r.verdict != Verdict::Same) return r;
        }
    } catch (const std::bad_alloc&) {
        return differ("there is not the memory to compare " + platform::printable(a, 200));
    }
}

} // namespace statediff
