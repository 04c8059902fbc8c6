// kestrel-state-diff, which the determinism check relies on to name where two builds part.
#include <gtest/gtest.h>

#include "support/headless_run.h"

namespace {

struct Diff {
    int code;
    std::string out;
};

Diff state_diff(const std::string& a, const std::string& b) {
    const auto dir = testrun::temp_folder("state-diff");
    std::ofstream(dir / "a.jsonl") << a;
    std::ofstream(dir / "b.jsonl") << b;
    const std::string cmd = (testrun::binary_dir() / "kestrel-state-diff").string() + " " + (dir / "a.jsonl").string() +
                            " " + (dir / "b.jsonl").string() + " > " + (dir / "out").string();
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
        {one + two, one, 1, "line 2: "},
    };
    for (const auto& c : cases) {
        const Diff d = state_diff(c.a, c.b);
        EXPECT_EQ(d.code, c.code) << c.b;
        EXPECT_EQ(d.out.substr(0, c.says.size()), c.says);
    }
}

} // namespace
