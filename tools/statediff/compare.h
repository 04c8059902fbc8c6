// The one comparer of state files (JSON Lines of the headless runner, one object per frame):
// kestrel-state-diff, the replay tests and the fuzz harness all go through it, so "the same
// game" means one thing everywhere. A hardened reader of outside bytes: lines are read one by
// one with a bound each and none on their number, nesting has a bound, and every fault is a
// result with one short line, never an exception or a crash.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace statediff {

// A state line is a few kilobytes; the bound leaves room for any pool the game may grow.
constexpr std::size_t MAX_LINE_BYTES = std::size_t{1} << 20;
// The writer nests four deep (a main enemy's cannon's bullets); far more is no state line.
constexpr int MAX_DEPTH = 32;

struct Rules {
    std::vector<std::string> ignore;  // top-level fields left out of the comparison
    // Pairs (WHEN, FIELD): FIELD is left out on the lines where WHEN differs ("fps" and
    // "page_crc": the page shows the frame rate, so its checksum follows it).
    std::vector<std::pair<std::string, std::string>> ignore_when;
};

// As the program's exit code: 1 also when a line cannot be compared at all (too long, too
// deep), 2 when a file cannot be read (missing, a folder, a device).
enum class Verdict { Same = 0, Different = 1, Unreadable = 2 };

struct Result {
    Verdict verdict = Verdict::Same;
    // "frame 2, field ship.x: 1.5 against 1.25", "line 3: a.jsonl ends here, the other goes
    // on", or why a file cannot be compared; empty when the same.
    std::string message;
};

// Two lines, as they would be met at line `line` of files named `a` and `b`.
Result compare_lines(std::string_view a, std::string_view b, long line, const Rules& rules,
                     const std::string& a_name = "the first", const std::string& b_name = "the second");
// Two files, line by line: the first difference. Folders and special files are refused.
Result compare_files(const std::string& a, const std::string& b, const Rules& rules);

} // namespace statediff
