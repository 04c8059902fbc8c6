// kestrel-state-diff, the one comparer that the determinism check and the replay tests rely on
// to name where two games part, and a reader of outside bytes that must hold against any.
#include <gtest/gtest.h>

#include "support/headless_run.h"

namespace {

struct Diff {
    int code;
    std::string out;  // stdout and stderr together: the one line
};

// Compares a and b written as files; an argument "@dir" names the folder itself instead.
Diff state_diff(const std::string& a, const std::string& b, const std::string& options = "") {
    const auto dir = testrun::temp_folder("state-diff");
    std::ofstream(dir / "a.jsonl") << a;
    std::ofstream(dir / "b.jsonl") << b;
    auto arg = [&](const std::string& text, const char* file) {
        return text.rfind("@", 0) == 0 ? text.substr(1) : (dir / file).string();
    };
    const std::string cmd = (testrun::binary_dir() / "kestrel-state-diff").string() + " " + options + " " +
                            arg(a, "a.jsonl") + " " + arg(b, "b.jsonl") + " > " + (dir / "out").string() + " 2>&1";
    const int status = std::system(cmd.c_str());
    Diff d{WIFEXITED(status) ? WEXITSTATUS(status) : -1, testrun::read_file(dir / "out")};
    testrun::fs::remove_all(dir);
    return d;
}

TEST(StateDiff, NamesTheFirstFrameAndFieldThatDiffer) {
    const std::string one = R"({"frame":1,"ship":{"x":1.5,"y":2},"shots":[]})" "\n";
    const std::string two = R"({"frame":2,"ship":{"x":1.5,"y":2},"shots":[{"x":3}]})" "\n";
    const struct { std::string a, b; int code; std::string says; } cases[] = {
        {one + two, one + two, 0, ""},
        {one + two, one + R"({"frame":2,"ship":{"x":1.25,"y":3},"shots":[{"x":3}]})" "\n", 1,
         "frame 2, field ship.x: 1.5 against 1.25\n"},
        {one + two, one + R"({"frame":2,"ship":{"x":1.5,"y":2},"shots":[{"x":4}]})" "\n", 1,
         "frame 2, field shots[0].x: 3 against 4\n"},
        {one + two, one + R"({"frame":2,"ship":{"x":1.5,"y":2},"shots":[]})" "\n", 1,
         "frame 2, field shots (1 against 0 entries): [{\"x\":3}] against []\n"},
        {one + two, one + R"({"frame":2,"ship":{"x":1.5,"y":2}})" "\n", 1,
         "frame 2, field shots (only in the first): [{\"x\":3}] against -\n"},
        {one + two, one, 1, "line 2: "},
        {one, R"({"frame":1, "ship":{"x":1.5,"y":2},"shots":[]})" "\n", 1,
         "line 1: the same values, written differently\n"},
        {one, "{\"frame\":1,\n", 1, "line 1: differs ("},
    };
    for (const auto& c : cases) {
        const Diff d = state_diff(c.a, c.b);
        EXPECT_EQ(d.code, c.code) << c.b;
        EXPECT_EQ(d.out.substr(0, c.says.size()), c.says);
    }
}

// The recorder's game against its replay: equal but for the frame rate, which follows the
// wall clock, and the page's checksum where the rate shown differs.
TEST(StateDiff, LeavesOutTheFieldsItIsToldTo) {
    auto line = [](int fps, int crc, int x) {
        return R"({"frame":1,"fps":)" + std::to_string(fps) + R"(,"ship":{"x":)" + std::to_string(x) +
               R"(},"page_crc":)" + std::to_string(crc) + "}\n";
    };
    const std::string rules = "--ignore fps --ignore-where-differs fps:page_crc";
    const struct { std::string a, b, options; int code; std::string says; } cases[] = {
        {line(60, 7, 1), line(59, 7, 1), "", 1, "frame 1, field fps: 60 against 59\n"},
        {line(60, 7, 1), line(59, 7, 1), "--ignore fps", 0, ""},
        {line(60, 7, 1), line(59, 8, 1), "--ignore fps", 1, "frame 1, field page_crc: 7 against 8\n"},
        {line(60, 7, 1), line(59, 8, 1), rules, 0, ""},
        {line(60, 7, 1), line(60, 8, 1), rules, 1, "frame 1, field page_crc: 7 against 8\n"},
        {line(60, 7, 1), line(59, 8, 2), rules, 1, "frame 1, field ship.x: 1 against 2\n"},
        {line(60, 7, 1), line(60, 7, 1), "--ignore fps,page_crc,ship", 0, ""},
        {line(60, 7, 1), line(59, 7, 1), "--ignore-where-differs fps", 2,
         "kestrel-state-diff: --ignore-where-differs: \"fps\" is not WHEN:FIELD\n"},
    };
    for (const auto& c : cases) {
        const Diff d = state_diff(c.a, c.b, c.options);
        EXPECT_EQ(d.code, c.code) << c.options << ": " << d.out;
        EXPECT_EQ(d.out, c.says) << c.options;
    }
}

// Hostile or mistaken input ends in one short line and an exit code, never a crash, an
// exception or a read without end.
TEST(StateDiff, HostileInputGivesOneShortLine) {
    const std::string deep = std::string(200000, '[') + std::string(200000, ']') + "\n";
    std::string dir = "@";
    dir += testrun::binary_dir().string();
    const struct { std::string a, b; int code; std::string says; } cases[] = {
        {R"({"[x":1})" "\n", R"({"[x":2})" "\n", 1, "line 1, field [x: 1 against 2\n"},
        {R"({"a\u001b[2J":1})" "\n", R"({"a\u001b[2J":2})" "\n", 1, "line 1, field a\\x1b[2J: 1 against 2\n"},
        {"{\"frame\":1}\n", deep, 1, "line 1: "},
        {"{\"frame\":1}\n", std::string(2 << 20, ' ') + "\n", 1, "line 1: "},
        {dir, dir, 2, "kestrel-state-diff: " + dir.substr(1) + ": is a folder, not a state file\n"},
        {"@/dev/zero", "@/dev/zero", 2, "kestrel-state-diff: /dev/zero: is not a plain file (a device, a pipe)\n"},
        {"@/no/such/file", "{}\n", 2, "kestrel-state-diff: /no/such/file: cannot be read (No such file or directory)\n"},
    };
    for (const auto& c : cases) {
        const Diff d = state_diff(c.a, c.b);
        EXPECT_EQ(d.code, c.code) << d.out;
        EXPECT_EQ(d.out.substr(0, c.says.size()), c.says);
        EXPECT_EQ(std::count(d.out.begin(), d.out.end(), '\n'), 1) << d.out.substr(0, 300);
        EXPECT_LT(d.out.size(), 400u) << d.out.substr(0, 300);
    }
    EXPECT_NE(state_diff("{}\n", deep).out.find("nests deeper than 32"), std::string::npos);
    EXPECT_NE(state_diff("{}\n", std::string(2 << 20, 'x')).out.find("is longer than 1048576 bytes"), std::string::npos);
    // No files at all is wrong use, and --version is a side channel.
    EXPECT_EQ(state_diff("@", "@").code, 2);
    const Diff v = state_diff("@--version", "@");
    EXPECT_EQ(v.code, 0);
    EXPECT_EQ(v.out, "kestrel 0.1.0\n");
}

} // namespace
