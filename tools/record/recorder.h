// The recording behind kestrel-record: the game on its real backend, with each key reading the
// same all through a frame, collected frame by frame into a key script that the headless runner
// replays to the bit, and optionally the headless runner's state line after every frame.
#pragma once
#include <bitset>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include <chrono>

#include "platform/headless.h"
#include "platform/audio_ring.h"
#include "platform/system.h"
#include "platform/whole_file.h"
#include "src/main.h"
#include "tools/headless/audio.h"

namespace record {

// The machine as the game sees it while it is recorded: every call goes to the real backend,
// except that a key reads, for the rest of a frame, what its first reading in that frame gave.
// A key script holds one set of keys per frame, and the game reads each key once per frame
// anyway; this makes the recording exact even if it read one twice across a key press.
class FrameKeys final : public platform::System {
public:
    explicit FrameKeys(platform::System& real) : real_(real) {}

    std::uint8_t* lock_screen() override { return real_.lock_screen(); }
    void unlock_screen() override { real_.unlock_screen(); }
    void show_page(const std::uint8_t* page) override { real_.show_page(page); }
    int pitch() const override { return real_.pitch(); }
    void set_palette(int index, std::uint32_t entry) override { real_.set_palette(index, entry); }
    bool key_down(int scancode) override;
    double timer() override { return real_.timer(); }
    std::uint32_t seed_seconds() override { return real_.seed_seconds(); }
    double wait_frame(float start) override { return real_.wait_frame(start); }
    void pause_ms(int ms) override { real_.pause_ms(ms); }
    void print_line(const std::string& text) override { real_.print_line(text); }
    void wait_key() override { real_.wait_key(); }

    // The keys the game found held since the last call (keys it did not read count as up),
    // and a fresh frame from now on.
    std::bitset<platform::KEY_COUNT> take_frame();

private:
    platform::System& real_;
    std::bitset<platform::KEY_COUNT> read_;  // keys read in this frame
    std::bitset<platform::KEY_COUNT> held_;  // what those readings gave
};

// Collects the keys of every frame as key-script steps (a step where they change) and writes
// the state line of every frame to `state` when it is not null. Each step is also streamed to
// `part` when it is not null (the recording's ".part" file, begun with its "# seed N" line),
// flushed at least once a second, so that a crash or a killed process keeps what was played.
// The game's own frame loop calls it; `finish` closes the last frame once the loop has ended.
class Recording final : public FRAME_OBSERVER {
public:
    Recording(FrameKeys& keys, platform::WholeFile* state, std::FILE* part = nullptr)
        : keys_(keys), state_(state), part_(part) {}
    // When given, mixes every frame's sound (M and N read as the game's keys are, so that the
    // key script holds them) for the state lines' audio_crc; `speaker`, when given, plays it.
    void set_audio(headless::AudioTrack* audio, platform::AudioSink* speaker = nullptr) {
        audio_ = audio;
        speaker_ = speaker;
    }

    void FRAME_BEGIN(long frame) override;
    void FRAME_END(long frame, const GAMETYPE& game) override;
    void finish();

    // Frames begun so far (a frame cut short by an internal error counts: its keys were read).
    long frames() const { return frames_; }
    const std::vector<platform::KeyScript::Step>& steps() const { return steps_; }
    // The first failure to write a state line, if any.
    const std::string& failed() const { return failed_; }

private:
    void close_frame();

    FrameKeys& keys_;
    platform::WholeFile* state_;
    std::FILE* part_;
    std::chrono::steady_clock::time_point flushed_ = std::chrono::steady_clock::now();
    headless::AudioTrack* audio_ = nullptr;
    platform::AudioSink* speaker_ = nullptr;
    long frames_ = 0;
    bool open_ = false;  // a frame has begun and its keys are not yet taken
    std::vector<platform::KeyScript::Step> steps_;
    std::string line_;
    std::string failed_;
};

// Creates a new, empty file in `folder` for the recording made at `when` (local time):
// "kestrel-YYYYMMDD-HHMMSS.keys.part", or with "-2", "-3", ... before ".keys" when that name
// or the ".keys" file it becomes is taken; an existing file is never replaced. Returns the
// recording's name, without the folder and without ".part", or nothing when no file can be
// created there (errno says why).
std::optional<std::string> create_recording_file(const std::string& folder, std::time_t when);

// The ".keys.part" files in `folder`: recordings of games that did not end (a crash, a kill).
std::vector<std::string> left_recordings(const std::string& folder);

// Writes the finished recording whole as `path` ("# seed N frames N", a note, the steps) and
// removes `part`, the streamed copy. When that fails, a streamed copy that is whole (every
// write and flush went through) is kept as the game; one that is cut makes room for a second
// try from memory. `error` names the file and the reason of the first failure.
enum class Saved { Whole, InPart, Lost };
Saved save_recording(const std::string& path, const std::string& part, bool part_whole, std::uint32_t seed,
                     const Recording& recording, std::string& error);

} // namespace record
