// platform/web_system.h -- the game's machine in a web page (Emscripten): the screen drawn on a
// 640x480 canvas through the palette, PC scan codes from the page's keyboard events, the
// browser's clock, and the frame loop driven by the browser's animation frames. The only
// header through which the program reaches the page; Emscripten itself stays in the .cpp.
#pragma once
#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/system.h"
#include "platform/web_pacing.h"

struct EmscriptenGamepadEvent;

namespace platform {

class WebSystem final : public System {
public:
    // How frames are paced and which clock the game reads (platform/web_pacing.h).
    using Pace = WebPacing::Pace;

    // `canvas`: CSS selector of the page's 640x480 canvas; its keyboard events are the keys.
    WebSystem(const char* canvas, Pace pace);
    ~WebSystem() override;
    WebSystem(const WebSystem&) = delete;
    WebSystem& operator=(const WebSystem&) = delete;

    std::uint8_t* lock_screen() override { return screen_.data(); }
    // The page shows the screen through the palette at the end of this animation frame.
    void unlock_screen() override;
    // The same for the game's page: kept as it is now, doubled and looked up in one pass
    // when the animation frame ends.
    void show_page(const std::uint8_t* page) override;
    int pitch() const override { return SCREEN_W; }
    void set_palette(int index, std::uint32_t entry) override;
    bool key_down(int scancode) override;
    double timer() override;
    std::uint32_t seed_seconds() override;
    // Never blocks the page: in Live pace the wait's end becomes the earliest start of the
    // next frame; otherwise it is the headless clock's step.
    double wait_frame(float start) override;
    void pause_ms(int) override {}
    // Shown in the page's message line and written to the console.
    void print_line(const std::string& text) override;
    // A page cannot stop to wait; the message stays on the page.
    void wait_key() override {}

    // The keys held now (scan codes): the page's keyboard, and the game controllers' buttons
    // and sticks read as the keys they stand for. A key pressed since the last call counts as
    // held even if it has been let go again, so that a tap between two frames is never lost.
    std::bitset<KEY_COUNT> live_keys();
    // The keys key_down reports from now on, until the next call.
    void hold_keys(const std::bitset<KEY_COUNT>& keys) { held_ = keys; }
    const std::bitset<KEY_COUNT>& held_keys() const { return held_; }

    // Calls `frame` from the browser's animation frames, each call one game frame, paced as
    // set, until it returns false; then shows the last screen and calls `done`. Returns at
    // once; the page keeps running it.
    void run(std::function<bool()> frame, std::function<void()> done);

    // Pausing a game played on the page (a replay never pauses): P, the Pause key or a
    // controller's Start pause and resume, the tab hidden or the game losing the keyboard
    // pauses, and a click on the game (the page calls resume) resumes. While paused no frame
    // runs, the game's clock stands still and "PAUSED" is drawn over the shown picture, never
    // into the game's own screen. Escape while paused ends the game without another frame.
    void allow_pause() { pausable_ = true; }
    void pause();
    void resume();
    bool paused() const { return paused_; }

    // Puts the screen on the canvas again, in the form and with the overlay now asked for:
    // for an odd zoom (a whole multiple of the page, where Scale2x's doubled screen would not
    // divide evenly) the game's 320x240 page itself, which the page enlarges.
    void redraw();

    // Seconds of browser time spent inside `frame` so far, and the number of calls.
    double busy_seconds() const { return busy_seconds_; }
    long frames_run() const { return frames_run_; }

    // A message to the page's script: `kind` names it, `text` is its content.
    static void post(const char* kind, const std::string& text);
    // One game frame of 16-bit stereo samples, `count` values interleaved left, right, for the
    // page's sound (played once a key or click has let the page start it).
    static void play_sound(const std::int16_t* samples, int count);

    // The page's keyboard: a DOM KeyboardEvent.code to a PC scan code, or -1.
    static int scan_code(const char* dom_code);

private:
    static void tick(void* self);
    void run_due_frames();
    void show();
    double browser_seconds() const;
    // Reads the controllers: their keys into `keys` (when given), and whether a Start button
    // has been pressed since the last reading.
    bool pad_start_pressed(std::bitset<KEY_COUNT>* keys);

    std::string canvas_;
    std::vector<std::uint8_t> screen_;
    std::vector<std::uint8_t> page_;        // the game's last page shown, with header and spare byte
    bool from_page_ = false;                // the page, not the screen, is what to show
    std::vector<std::uint32_t> rgba_;       // the screen as the canvas takes it, RGBA bytes
    std::array<std::uint32_t, 256> lut_{};  // palette index -> RGBA pixel
    std::bitset<KEY_COUNT> live_;           // the keyboard's keys held
    std::bitset<KEY_COUNT> tapped_;         // keys pressed since live_keys last read them
    std::unique_ptr<EmscriptenGamepadEvent> pad_;  // one controller's state, read into here
    std::bitset<KEY_COUNT> held_;
    bool shown_ = false;                    // the screen is on the canvas (a black one at first)
    bool shown_page_ = false;               // ... as the page itself, not Scale2x's screen
    bool shown_paused_ = false;             // ... with "PAUSED" over it
    bool pausable_ = false;
    bool paused_ = false;
    bool end_now_ = false;                  // Escape while paused
    double paused_at_ = 0.0;                // browser seconds
    bool start_held_ = false;               // a controller's Start, to act on its press only

    WebPacing pacing_;

    std::function<bool()> frame_;
    std::function<void()> done_;
    bool running_ = false;
    double busy_seconds_ = 0.0;
    long frames_run_ = 0;

    friend struct WebKeys;
};

} // namespace platform
