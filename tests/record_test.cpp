// The recorder behind kestrel-record, without a window: each key reads the same through a
// frame, a recorded game replays in the headless runner to the same state lines, and every
// recording gets a new file.
#include <gtest/gtest.h>

#include <array>
#include <bitset>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/headless.h"
#include "src/main.h"
#include "support/bmp_fixture.h"
#include "support/headless_run.h"
#include "tools/record/recorder.h"

namespace {

using Keys = std::bitset<platform::KEY_COUNT>;

// A keyboard whose keys change under the game's hands: every key flips at every reading.
class FlickeringKeys final : public platform::HeadlessSystem {
public:
    bool key_down(int scancode) override {
        return scancode >= 0 && scancode < platform::KEY_COUNT && (++reads_[static_cast<std::size_t>(scancode)] & 1) != 0;
    }
private:
    std::array<long, platform::KEY_COUNT> reads_{};
};

TEST(FrameKeys, AKeyReadsTheSameThroughAFrameAndFreshInTheNext) {
    FlickeringKeys keyboard;
    record::FrameKeys keys(keyboard);
    EXPECT_TRUE(keys.key_down(platform::KEY_SPACE));
    EXPECT_TRUE(keys.key_down(platform::KEY_SPACE)) << "the second reading in the frame changed";
    EXPECT_TRUE(keys.key_down(platform::KEY_LEFT));
    Keys want;
    want.set(platform::KEY_SPACE).set(platform::KEY_LEFT);
    EXPECT_EQ(keys.take_frame(), want);

    EXPECT_FALSE(keys.key_down(platform::KEY_SPACE)) << "the next frame reads the keyboard again";
    EXPECT_FALSE(keys.key_down(platform::KEY_SPACE));
    EXPECT_EQ(keys.take_frame(), Keys{}) << "keys the game did not read count as up";
    EXPECT_FALSE(keys.key_down(-1));
    EXPECT_FALSE(keys.key_down(platform::KEY_COUNT));
}

// The headless machine with keys held from a script by its own count of frame waits: the wait
// comes late in a frame, so the keys change between the ship's readings and Escape's, as a
// real keyboard's may.
class ScriptedKeyboard final : public platform::System {
public:
    ScriptedKeyboard(platform::HeadlessSystem& machine, platform::KeyScript script)
        : machine_(machine), script_(std::move(script)) {}
    std::uint8_t* lock_screen() override { return machine_.lock_screen(); }
    void unlock_screen() override { machine_.unlock_screen(); }
    int pitch() const override { return machine_.pitch(); }
    void set_palette(int index, std::uint32_t entry) override { machine_.set_palette(index, entry); }
    bool key_down(int scancode) override {
        return scancode >= 0 && scancode < platform::KEY_COUNT &&
               script_.keys_at(waits_ + 1).test(static_cast<std::size_t>(scancode));
    }
    double timer() override { return machine_.timer(); }
    std::uint32_t seed_seconds() override { return machine_.seed_seconds(); }
    double wait_frame(float start) override {
        ++waits_;
        return machine_.wait_frame(start);
    }
    void pause_ms(int ms) override { machine_.pause_ms(ms); }
    void print_line(const std::string& text) override { machine_.print_line(text); }
    void wait_key() override { machine_.wait_key(); }

private:
    platform::HeadlessSystem& machine_;
    platform::KeyScript script_;
    long waits_ = 0;
};

// A game recorded through the recorder replays in the headless runner, from nothing but the
// script written from it, to exactly the same state lines (both clocks are virtual here, so even the
// frame rate agrees).
TEST(Recording, ARecordedGameReplaysToTheSameStateLines) {
    bmp_fixture::ScratchDir dir("record");
    const std::string played = dir.path("played.jsonl"), replayed = dir.path("replayed.jsonl");
    const std::uint32_t seed = 31337;

    platform::HeadlessSystem machine;
    ScriptedKeyboard keyboard(machine, platform::KeyScript::parse("1 -\n125 up space\n160 right\n"
                                                                  "161 right down space\n200 left\n"
                                                                  "201 -\n230 space\n260 escape\n",
                                                                  "keyboard"));
    record::FrameKeys keys(keyboard);
    headless::AudioTrack audio;
    platform::WholeFile state;
    ASSERT_TRUE(state.open(played)) << state.error();
    const std::string part = dir.path("game.keys.part");
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> streamed(std::fopen(part.c_str(), "wb"), std::fclose);
    ASSERT_TRUE(streamed);
    std::fputs(platform::KeyScript::format_start(seed).c_str(), streamed.get());
    record::Recording recording(keys, &state, streamed.get());
    recording.set_audio(&audio);
    const auto here = std::filesystem::current_path();
    std::filesystem::current_path(testrun::data_dir());
    audio.load();
    platform::set_system(&keys);
    const int code = MAIN_RUN(seed, &recording, "record_test", nullptr);
    platform::set_system(nullptr);
    std::filesystem::current_path(here);
    recording.finish();
    ASSERT_TRUE(state.commit()) << state.error();
    streamed.reset();
    ASSERT_EQ(code, 0);
    ASSERT_TRUE(recording.failed().empty()) << recording.failed();
    EXPECT_EQ(recording.frames(), 259) << "Escape is read after the wait of frame 259, which moves to 260's keys";
    ASSERT_GE(recording.steps().size(), 6u);
    EXPECT_EQ(recording.steps().front().frame, 1);

    // What was streamed while the game went on holds the same steps as the finished script.
    const platform::KeyScript streamed_back = platform::KeyScript::load(part);
    EXPECT_EQ(streamed_back.seed(), seed);
    EXPECT_FALSE(streamed_back.frames());
    ASSERT_EQ(streamed_back.steps().size(), recording.steps().size());
    for (std::size_t i = 0; i < recording.steps().size(); ++i) {
        EXPECT_EQ(streamed_back.steps()[i].frame, recording.steps()[i].frame);
        EXPECT_EQ(streamed_back.steps()[i].keys, recording.steps()[i].keys);
    }
    const std::string script = dir.path("game.keys");
    std::string error;
    ASSERT_EQ(record::save_recording(script, part, true, seed, recording, error), record::Saved::Whole) << error;
    EXPECT_FALSE(std::filesystem::exists(part)) << "the streamed copy is removed once the script is whole";

    // In a process of its own, as a player replays it: the game keeps a few counters for the
    // whole program.
    const auto r = testrun::headless("--data " + testrun::data_dir().string() + " --keys " + script +
                                     " --state " + replayed);
    ASSERT_EQ(r.code, 0) << r.err;

    const auto a = testrun::read_states(played), b = testrun::read_states(replayed);
    ASSERT_EQ(a.size(), 259u);
    ASSERT_EQ(b.size(), a.size());
    for (std::size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], b[i]) << "first difference in frame " << i + 1;
    // The keys did steer and fire.
    EXPECT_NE(a[150]["ship"]["y"], a[124]["ship"]["y"]);
    EXPECT_FALSE(a[258]["shots"].empty());
}

TEST(RecordingFile, ANewNameForEveryRecordingAndNoFileReplaced) {
    bmp_fixture::ScratchDir dir("recfile");
    std::tm when{};
    when.tm_year = 2025 - 1900;
    when.tm_mon = 2;
    when.tm_mday = 7;
    when.tm_hour = 9;
    when.tm_min = 5;
    when.tm_sec = 3;
    when.tm_isdst = -1;
    const std::time_t t = std::mktime(&when);
    {
        std::FILE* f = std::fopen(dir.path("kestrel-20250307-090503-2.keys").c_str(), "wb");
        ASSERT_TRUE(f);
        std::fputs("someone's recording\n", f);
        std::fclose(f);
    }
    const auto first = record::create_recording_file(dir.path(""), t);
    const auto second = record::create_recording_file(dir.path(""), t);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(*first, "kestrel-20250307-090503.keys");
    EXPECT_EQ(*second, "kestrel-20250307-090503-3.keys") << "the name ending -2 is taken";
    EXPECT_EQ(testrun::read_file(dir.path("kestrel-20250307-090503-2.keys")), "someone's recording\n");
    EXPECT_TRUE(std::filesystem::exists(dir.path(*first + ".part")));
    EXPECT_EQ(record::left_recordings(dir.path("")),
              (std::vector<std::string>{"kestrel-20250307-090503-3.keys.part", "kestrel-20250307-090503.keys.part"}));
    EXPECT_FALSE(record::create_recording_file(dir.path("no/such/folder"), t));
}

} // namespace
