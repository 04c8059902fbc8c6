// The runner's options for long checks: fire held over any keys, and memory reports.
#include <gtest/gtest.h>

#include "support/headless_run.h"

namespace {

// Both tests give the headless runner a fixed seed and frame count, then judge it from outside,
// one by the shots in its state lines and the other by the text in r.err.
std::string data_arg() { return "--data " + testrun::data_dir().string(); }

TEST(SoakOptions, HoldFireFiresWithoutAnyKeys) {
    const auto dir = testrun::temp_folder("hold-fire");
    // The run without the option is the control: with the same seed and no shots of its own, it
    // ties the other run's shots to --hold-fire.
    for (const bool fire : {false, true}) {
        const auto state = dir / (fire ? "fire.jsonl" : "none.jsonl");
        const auto r = testrun::headless(data_arg() + " --seed 5 --frames 200 " + (fire ? "--hold-fire " : "") +
                                         "--state " + state.string());
        ASSERT_EQ(r.code, 0) << r.err;
        // A shot listed in several states is counted in each, so only zero against non-zero means
        // anything here.
        std::size_t shots = 0;
        for (const auto& s : testrun::read_states(state)) shots += s["shots"].size();
        if (fire) EXPECT_GT(shots, 0u);
        else EXPECT_EQ(shots, 0u);
    }
    testrun::fs::remove_all(dir);
}

TEST(SoakOptions, MemoryEveryReportsAtEachMultiple) {
    // 250 is no multiple of 100, so reports are due at 100 and 200 and the last frame must not add
    // one.
    const auto r = testrun::headless(data_arg() + " --seed 5 --frames 250 --random-keys 9 --memory-every 100");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("frame 100: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("frame 200: "), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("frame 250: "), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(": -1 kB"), std::string::npos) << "resident memory could not be read: " << r.err;
}

} // namespace
