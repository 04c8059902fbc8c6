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

#include "platform/headless.h"
#include "platform/sdl_audio.h"
#include "platform/system.h"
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

// Collects the keys of every frame as key-script steps (a step where they change), plays the
// frame's sound, and writes the state line of every frame to `state` when it is not null.
// The game's own frame loop calls it; `finish` closes the last frame once the loop has ended.
class Recording final : public FRAME_OBSERVER {
public:
    // `audio`, when not null, mixes every frame's sound (M and N read as the game's keys are,
    // so that the key script holds them) for the state lines' audio_crc; `speaker`, when not
    // null, plays it.
    Recording(FrameKeys& keys, std::FILE* state, headless::AudioTrack* audio = nullptr,
              platform::SdlAudio* speaker = nullptr)
        : keys_(keys), state_(state), audio_(audio), speaker_(speaker) {}
    const headless::AudioTrack* audio() const { return audio_; }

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
    std::FILE* state_;
    headless::AudioTrack* audio_;
    platform::SdlAudio* speaker_;
    long frames_ = 0;
    bool open_ = false;  // a frame has begun and its keys are not yet taken
    std::vector<platform::KeyScript::Step> steps_;
    std::string line_;
    std::string failed_;
};

// Creates a new, empty file in `folder` for a recording made at `when` (local time):
// "kestrel-YYYYMMDD-HHMMSS.keys", or with "-2", "-3", ... before ".keys" when that name is
// taken; an existing file is never replaced. Returns the file's name (without the folder), or
// nothing when no file can be created there.
std::optional<std::string> create_recording_file(const std::string& folder, std::time_t when);

} // namespace record
