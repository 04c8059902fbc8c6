// The SDL backend without a display (SDL's dummy video driver): game controllers as keys, with
// a virtual controller; the frame wait; and the picture the renderer is given, colour by colour.
#include <gtest/gtest.h>

#include <bitset>
#include <chrono>
#include <functional>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/headless.h"
#include "platform/image.h"
#include "platform/present.h"
#include "platform/sdl_system.h"
#include "tests/support/sdl_testing.h"
#include "src/SHIP.h"

namespace {

using sdl_testing::VirtualPad;
using Keys = std::bitset<platform::KEY_COUNT>;

constexpr int GAME_KEYS[] = {platform::KEY_ESCAPE, platform::KEY_SPACE, platform::KEY_UP,
                             platform::KEY_DOWN,   platform::KEY_LEFT,  platform::KEY_RIGHT};
constexpr const char* GAME_KEY_NAMES[] = {"escape", "space", "up", "down", "left", "right"};

Keys keys(std::initializer_list<int> codes) {
    Keys k;
    for (int c : codes) k.set(static_cast<std::size_t>(c));
    return k;
}

std::string names(const Keys& k) {
    std::string s;
    for (std::size_t i = 0; i < std::size(GAME_KEYS); ++i)
        if (k.test(static_cast<std::size_t>(GAME_KEYS[i]))) {
            s += ' ';
            s += GAME_KEY_NAMES[i];
        }
    return s.empty() ? " none" : s;
}

std::unique_ptr<platform::SdlSystem> dummy_backend(platform::Renderer renderer = platform::Renderer::Fit) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    // The dummy window never has the keyboard focus, without which SDL ignores controllers.
    setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
    std::string error;
    auto system = platform::make_sdl_system(error, true, renderer);
    EXPECT_TRUE(system) << error;
    return system;
}

class SdlBackend : public ::testing::Test {
protected:
    void SetUp() override {
        system_ = dummy_backend();
        ASSERT_TRUE(system_);
    }
    void TearDown() override {
        pad_.reset(); // before the backend, which shuts SDL down
        system_.reset();
    }
    VirtualPad& plug() {
        pad_ = std::make_unique<VirtualPad>();
        EXPECT_TRUE(pad_->plugged()) << pad_->error();
        return *pad_;
    }
    // A frame's end: taps read in it are spent, so only what is held now reads as held.
    void end_frame() { system_->wait_frame(static_cast<float>(system_->timer())); }
    // The game keys the backend reports as held now.
    Keys held() {
        Keys k;
        for (int c : GAME_KEYS) k.set(static_cast<std::size_t>(c), system_->key_down(c));
        return k;
    }

    std::unique_ptr<platform::SdlSystem> system_;
    std::unique_ptr<VirtualPad> pad_;
};

// ---- controllers -----------------------------------------------------------------------------

struct PadInput {
    std::vector<VirtualPad::Button> buttons;
    std::vector<std::pair<VirtualPad::Axis, int>> axes;
};

TEST_F(SdlBackend, ControllerHoldsTheGameKeys) {
    using P = VirtualPad;
    using namespace platform;
    const struct { const char* what; PadInput input; Keys want; } cases[] = {
        {"nothing", {}, {}},
        {"d-pad up", {{P::DPAD_UP}, {}}, keys({KEY_UP})},
        {"d-pad down", {{P::DPAD_DOWN}, {}}, keys({KEY_DOWN})},
        {"d-pad left", {{P::DPAD_LEFT}, {}}, keys({KEY_LEFT})},
        {"d-pad right", {{P::DPAD_RIGHT}, {}}, keys({KEY_RIGHT})},
        {"d-pad up and left", {{P::DPAD_UP, P::DPAD_LEFT}, {}}, keys({KEY_UP, KEY_LEFT})},
        {"stick full left", {{}, {{P::LEFT_X, -32768}}}, keys({KEY_LEFT})},
        {"stick full right", {{}, {{P::LEFT_X, 32767}}}, keys({KEY_RIGHT})},
        {"stick full up", {{}, {{P::LEFT_Y, -32768}}}, keys({KEY_UP})},
        {"stick full down", {{}, {{P::LEFT_Y, 32767}}}, keys({KEY_DOWN})},
        {"stick down and right", {{}, {{P::LEFT_X, 23170}, {P::LEFT_Y, 23170}}}, keys({KEY_RIGHT, KEY_DOWN})},
        {"stick resting off centre", {{}, {{P::LEFT_X, 6000}, {P::LEFT_Y, -7000}}}, {}},
        {"stick just inside a quarter", {{}, {{P::LEFT_X, -8000}, {P::LEFT_Y, 8000}}}, {}},
        {"stick just past a quarter", {{}, {{P::LEFT_X, -9000}, {P::LEFT_Y, 9000}}}, keys({KEY_LEFT, KEY_DOWN})},
        {"right stick", {{}, {{P::RIGHT_X, 32767}, {P::RIGHT_Y, -32768}}}, {}},
        {"south button", {{P::SOUTH}, {}}, keys({KEY_SPACE})},
        {"west button", {{P::WEST}, {}}, keys({KEY_SPACE})},
        {"east and north buttons", {{P::EAST, P::NORTH}, {}}, {}},
        {"back", {{P::BACK}, {}}, keys({KEY_ESCAPE})},
        {"fire while steering", {{P::SOUTH, P::DPAD_DOWN}, {{P::LEFT_X, -20000}}}, keys({KEY_SPACE, KEY_DOWN, KEY_LEFT})},
    };
    VirtualPad& pad = plug();
    ASSERT_EQ(held(), Keys{}) << "a controller just plugged in holds" << names(held());
    for (const auto& c : cases) {
        pad.release_all();
        end_frame();
        for (auto b : c.input.buttons) pad.press(b, true);
        for (auto [a, v] : c.input.axes) pad.tilt(a, v);
        const Keys got = held();
        EXPECT_EQ(got, c.want) << c.what << ": held" << names(got) << ", want" << names(c.want);
    }
}

TEST_F(SdlBackend, UnpluggingAControllerReleasesEverything) {
    VirtualPad& pad = plug();
    pad.press(VirtualPad::SOUTH, true);
    pad.press(VirtualPad::BACK, true);
    pad.press(VirtualPad::DPAD_UP, true);
    pad.tilt(VirtualPad::LEFT_X, 32767);
    using namespace platform;
    ASSERT_EQ(held(), keys({KEY_SPACE, KEY_ESCAPE, KEY_UP, KEY_RIGHT}));
    pad.unplug();
    end_frame();
    EXPECT_EQ(held(), Keys{}) << "held after unplugging:" << names(held());

    // Plugged in and out again and again, more times than controllers are kept at once, each
    // one plays and lets go.
    for (int i = 0; i < 12; ++i) {
        VirtualPad& again = plug();
        again.press(VirtualPad::WEST, true);
        ASSERT_EQ(held(), keys({KEY_SPACE})) << "plugged in, time " << i + 2;
        again.unplug();
        end_frame();
        ASSERT_EQ(held(), Keys{}) << "unplugged, time " << i + 2;
    }
}

TEST(SdlBackendStart, AControllerPluggedInBeforeStartPlays) {
    setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
    auto pad = std::make_unique<VirtualPad>();
    ASSERT_TRUE(pad->plugged()) << pad->error();
    auto system = dummy_backend();
    ASSERT_TRUE(system);
    pad->press(VirtualPad::DPAD_LEFT, true);
    EXPECT_TRUE(system->key_down(platform::KEY_LEFT));
    EXPECT_FALSE(system->key_down(platform::KEY_RIGHT));
    pad.reset();
    system->wait_frame(static_cast<float>(system->timer()));
    EXPECT_FALSE(system->key_down(platform::KEY_LEFT));
}

// The ship cannot tell a controller from the keyboard: the same steps, once as held keys on
// the headless machine and once on a controller, fly it through the same positions, velocities,
// firing countdowns and shots.
TEST_F(SdlBackend, ControllerFliesTheShipAsTheArrowKeysDo) {
    using P = VirtualPad;
    using namespace platform;
    const struct { int frames; PadInput pad; Keys keys; } steps[] = {
        {12, {{P::DPAD_RIGHT, P::DPAD_DOWN}, {}}, keys({KEY_RIGHT, KEY_DOWN})},
        {12, {{}, {{P::LEFT_X, -30000}, {P::LEFT_Y, -20000}}}, keys({KEY_LEFT, KEY_UP})},
        {10, {{P::SOUTH}, {{P::LEFT_X, 32767}}}, keys({KEY_SPACE, KEY_RIGHT})},
        {6, {{}, {{P::LEFT_X, 5000}, {P::LEFT_Y, 5000}}}, {}},
        {10, {{P::WEST, P::DPAD_UP}, {}}, keys({KEY_SPACE, KEY_UP})},
        {20, {{}, {{P::LEFT_Y, 32767}}}, keys({KEY_DOWN})},
    };
    struct Trace {
        float x, y, xv, yv;
        std::int32_t shot_delay, homing_delay;
        std::vector<float> shots; // x, y of every live shot, slot by slot
        bool operator==(const Trace&) const = default;
    };
    auto fly = [&](platform::System& machine, auto&& hold) {
        platform::set_system(&machine);
        SHIP_STATE() = SHIP_PERSISTENT{};
        SHIPTYPE ship;
        ship.INIT();
        ship.M_CONTROL_MODE = 0; // past the fly-in
        ship.M_X = 100.0f;
        ship.M_Y = 80.0f;
        std::vector<Trace> trace;
        for (const auto& step : steps) {
            hold(step);
            for (int f = 0; f < step.frames; ++f) {
                ship.CONTROL();
                machine.wait_frame(static_cast<float>(machine.timer()));
                Trace t{ship.M_X, ship.M_Y, ship.M_XV, ship.M_YV, ship.M_SHOT_DELAY, ship.M_HOMING_DELAY, {}};
                for (const SHOTTYPE& s : ship.PS_SHOTS)
                    if (s.M_ACTIVE == -1) t.shots.insert(t.shots.end(), {s.M_X, s.M_Y});
                trace.push_back(std::move(t));
            }
        }
        ship.DESTROY();
        platform::set_system(nullptr);
        return trace;
    };

    platform::HeadlessSystem keyboard;
    const auto by_keys = fly(keyboard, [&](const auto& step) { keyboard.hold_keys(step.keys); });
    VirtualPad& pad = plug();
    const auto by_pad = fly(*system_, [&](const auto& step) {
        pad.release_all();
        for (auto b : step.pad.buttons) pad.press(b, true);
        for (auto [a, v] : step.pad.axes) pad.tilt(a, v);
    });

    ASSERT_EQ(by_keys.size(), by_pad.size());
    for (std::size_t f = 0; f < by_keys.size(); ++f) {
        ASSERT_TRUE(by_keys[f] == by_pad[f]) << "frame " << f + 1 << ": keys fly to (" << by_keys[f].x << ", "
                                             << by_keys[f].y << "), the controller to (" << by_pad[f].x << ", "
                                             << by_pad[f].y << ")";
    }
    // The steps did move the ship and fire.
    EXPECT_NE(by_keys.front().x, by_keys.back().x);
    EXPECT_FALSE(by_keys.back().shots.empty());
}

// ---- frame wait ---------------------------------------------------------------------------------

// The wait returns a fresh clock reading, the first at least 1/60 s after the start it is given,
// whether that start is now, a little while ago or long past.
TEST_F(SdlBackend, FrameWaitEndsAtTheFirstReadingOneSixtiethAfterItsStart) {
    for (const double ago : {0.0, 0.004, 0.0150, 1.0}) {
        const double now = system_->timer();
        const float start = static_cast<float>(now - ago);
        const double before = system_->timer();
        const double end = system_->wait_frame(start);
        const double after = system_->timer();
        EXPECT_GE(end - static_cast<double>(start), 1.0 / 60.0) << ago;
        EXPECT_GE(end, before) << ago;
        EXPECT_LE(end, after) << ago << ": not a reading of the clock";
    }
}

// Sixty frames of waiting leave the core mostly idle: the wait sleeps and polls only its end.
TEST_F(SdlBackend, FrameWaitSleepsThroughMostOfTheWait) {
    const std::clock_t cpu_start = std::clock();
    const double wall_start = system_->timer();
    float start = static_cast<float>(wall_start);
    for (int i = 0; i < 60; ++i) start = static_cast<float>(system_->wait_frame(start));
    const double wall = system_->timer() - wall_start;
    const double cpu = static_cast<double>(std::clock() - cpu_start) / CLOCKS_PER_SEC;
    EXPECT_GE(wall, 60.0 / 60.0);
    EXPECT_LT(cpu, wall / 2) << "the waits kept the processor busy for " << cpu << " s of " << wall << " s";
}

// ---- pause and taps ---------------------------------------------------------------------------

using sdl_testing::Key;

// A frame wait during which `during` runs on another thread, `after` seconds into the wait:
// the wall time the wait took and how far the backend's timer moved across it.
struct Waited { double wall, timer; };
template <class During>
Waited wait_with(platform::SdlSystem& system, double after, During during) {
    std::thread helper([&] {
        std::this_thread::sleep_for(std::chrono::duration<double>(after));
        during();
    });
    const auto wall_start = std::chrono::steady_clock::now();
    const double timer_start = system.timer();
    system.wait_frame(static_cast<float>(timer_start));
    const double timer = system.timer() - timer_start;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
    helper.join();
    return {wall, timer};
}

// Every way to pause holds the next frame wait until its way to resume, and the game's timer
// does not count the pause; the focus coming back alone does not resume a game it paused.
TEST_F(SdlBackend, PauseHoldsTheFrameAndStopsTheTimer) {
    using P = VirtualPad;
    const struct { const char* what; std::function<void()> pause, resume; } cases[] = {
        {"P, then P", [] { sdl_testing::send_key(Key::P, true); },
         [] { sdl_testing::send_key(Key::P, true); }},
        {"Pause, then Pause", [] { sdl_testing::send_key(Key::PAUSE, true); },
         [] { sdl_testing::send_key(Key::PAUSE, true); }},
        {"Start, then Start", [] { sdl_testing::send_pad_button(P::START); },
         [] { sdl_testing::send_pad_button(P::START); }},
        {"P, then a click", [] { sdl_testing::send_key(Key::P, true); }, [] { sdl_testing::send_click(); }},
        {"focus lost, then a click", [] { sdl_testing::send_focus(false); }, [] { sdl_testing::send_click(); }},
        {"focus lost, then focus back and P", [] { sdl_testing::send_focus(false); },
         [] {
             sdl_testing::send_focus(true);
             std::this_thread::sleep_for(std::chrono::milliseconds(150));
             sdl_testing::send_key(Key::P, true);
         }},
    };
    constexpr double HOLD = 0.25;
    for (const auto& c : cases) {
        c.pause();
        ASSERT_TRUE(held() == Keys{}) << c.what << ": a pause key reached the game";
        ASSERT_TRUE(system_->paused()) << c.what;
        const Waited w = wait_with(*system_, HOLD, c.resume);
        EXPECT_GE(w.wall, HOLD) << c.what << ": the wait did not hold";
        EXPECT_LT(w.timer, 0.1) << c.what << ": the timer ran on through the pause";
        EXPECT_GE(w.timer, 1.0 / 60.0) << c.what << ": the frame itself was cut short";
        EXPECT_FALSE(system_->paused()) << c.what;
    }
    // Unpaused, a wait is one frame long.
    const Waited w = wait_with(*system_, 0.0, [] {});
    EXPECT_LT(w.wall, 0.1);
}

// Escape, a controller's Back, or closing the window end a paused game at once: the wait
// returns and Escape reads as held, though no key is down any more; a key tapped while paused
// was not meant for the game.
TEST_F(SdlBackend, EscapeEndsAPausedGame) {
    const struct { const char* what; std::function<void()> end; } cases[] = {
        {"Escape", [] {
             sdl_testing::send_key(Key::SPACE, true);
             sdl_testing::send_key(Key::SPACE, false);
             sdl_testing::send_key(Key::ESCAPE, true);
             sdl_testing::send_key(Key::ESCAPE, false);
         }},
        {"Back", [] { sdl_testing::send_pad_button(VirtualPad::BACK); }},
    };
    for (const auto& c : cases) {
        sdl_testing::send_key(Key::P, true);
        ASSERT_FALSE(system_->key_down(platform::KEY_ESCAPE));
        const Waited w = wait_with(*system_, 0.15, c.end);
        EXPECT_LT(w.wall, 1.0) << c.what;
        EXPECT_LT(w.timer, 0.1) << c.what;
        EXPECT_TRUE(system_->key_down(platform::KEY_ESCAPE)) << c.what << " did not end the game";
        EXPECT_FALSE(system_->key_down(platform::KEY_SPACE)) << c.what;
        end_frame();
    }
}

// A press and release between two readings of the keyboard (SDL's keyboard state never saw the
// key down) reads as held until the end of the first frame that read it, and no longer.
TEST_F(SdlBackend, ATapShorterThanAFrameIsHeldForOneFrame) {
    using namespace platform;
    auto tap = [](Key key) {
        sdl_testing::send_key(key, true);
        sdl_testing::send_key(key, false);
    };
    // Tapped before the frame read it: held all through that frame.
    tap(Key::SPACE);
    EXPECT_EQ(held(), keys({KEY_SPACE}));
    EXPECT_EQ(held(), keys({KEY_SPACE})) << "a second reading in the same frame";
    end_frame();
    EXPECT_EQ(held(), Keys{}) << "the tap outlived its frame";
    // Tapped after this frame's reading: the next frame has it.
    end_frame();
    EXPECT_FALSE(system_->key_down(KEY_LEFT));
    tap(Key::LEFT);
    EXPECT_FALSE(system_->key_down(KEY_UP));  // takes the events in, reads another key
    end_frame();
    EXPECT_EQ(held(), keys({KEY_LEFT}));
    end_frame();
    EXPECT_EQ(held(), Keys{});
}

// ---- presentation ---------------------------------------------------------------------------------

// Palette entries with every bit the screen ignores set as well: the top byte and the top two
// bits of each component.
std::uint32_t noisy_entry(int i) {
    const std::uint32_t r = static_cast<std::uint32_t>(i) & 63, g = static_cast<std::uint32_t>(255 - i) & 63,
                        b = static_cast<std::uint32_t>(i * 37 + 11) & 63;
    return (r | g << 8 | b << 16) | (static_cast<std::uint32_t>(i) << 24) | 0x00C0C0C0u * static_cast<std::uint32_t>(i & 1);
}

// Every palette index, at every position within a row's runs of sixteen, shows in its colour
// in the picture shown, after a palette change as before it: written straight into the
// window's surface, and through a renderer's texture.
TEST(SdlBackendPicture, EveryScreenByteShowsInItsPaletteColour) {
    for (const auto renderer : {platform::Renderer::Software, platform::Renderer::Accelerated}) {
        SCOPED_TRACE(renderer == platform::Renderer::Software ? "the window's surface" : "a renderer");
        std::unique_ptr<platform::SdlSystem> system = dummy_backend(renderer);
        ASSERT_TRUE(system);
        EXPECT_EQ(system->renderer_name().find(renderer == platform::Renderer::Software ? "software" : "accelerated"), 0u)
            << system->renderer_name();
        std::vector<std::uint32_t> entries(256);
        for (int i = 0; i < 256; ++i) system->set_palette(i, entries[static_cast<std::size_t>(i)] = noisy_entry(i));
        std::uint8_t* screen = system->lock_screen();
        const int pitch = system->pitch();
        for (int y = 0; y < platform::SCREEN_H; ++y)
            for (int x = 0; x < platform::SCREEN_W; ++x)
                screen[y * pitch + x] = static_cast<std::uint8_t>(x * 7 + y * 11);
        system->unlock_screen();

        auto check = [&](const char* when) {
            std::vector<platform::Rgb> picture;
            ASSERT_TRUE(sdl_testing::shown_picture(*system, picture)) << when;
            ASSERT_EQ(picture.size(), static_cast<std::size_t>(platform::SCREEN_W) * platform::SCREEN_H);
            for (int y = 0; y < platform::SCREEN_H; ++y)
                for (int x = 0; x < platform::SCREEN_W; ++x) {
                    const std::uint8_t index = screen[y * pitch + x];
                    const platform::Rgb want = platform::palette_rgb(entries[index]);
                    const platform::Rgb got = picture[static_cast<std::size_t>(y) * platform::SCREEN_W + x];
                    ASSERT_TRUE(got.r == want.r && got.g == want.g && got.b == want.b)
                        << when << ": pixel (" << x << ", " << y << ") of index " << int(index) << " shows rgb("
                        << int(got.r) << ", " << int(got.g) << ", " << int(got.b) << "), not rgb(" << int(want.r)
                        << ", " << int(want.g) << ", " << int(want.b) << ")";
                }
        };
        check("first palette");
        for (int i = 0; i < 256; i += 3) system->set_palette(i, entries[static_cast<std::size_t>(i)] = noisy_entry(255 - i));
        system->lock_screen();
        system->unlock_screen();
        check("after a palette change");
    }
}

// The game's frames take the one pass from the page: the picture is the page doubled by the
// Scale2x rule, each pixel in its palette colour, in the window's surface as in a texture.
TEST(SdlBackendPicture, AShownPageIsThePageDoubledInItsPaletteColours) {
    std::vector<std::uint8_t> page(4 + platform::PAGE_WIDTH * platform::PAGE_HEIGHT + 1, 0);
    platform::write_image_header(page.data(), platform::PAGE_WIDTH, platform::PAGE_HEIGHT);
    for (int y = 0; y < platform::PAGE_HEIGHT; ++y)
        for (int x = 0; x < platform::PAGE_WIDTH; ++x)  // edges of every slope for the rule to round
            page[4 + static_cast<std::size_t>(y) * platform::PAGE_WIDTH + x] =
                static_cast<std::uint8_t>((x + y / 3) % 5 * 50 + (x * y) % 3);
    std::vector<std::uint8_t> doubled(static_cast<std::size_t>(platform::SCREEN_W) * platform::SCREEN_H);
    platform::scale_2x(page.data(), doubled.data(), platform::SCREEN_W);
    for (const auto renderer : {platform::Renderer::Software, platform::Renderer::Accelerated}) {
        SCOPED_TRACE(renderer == platform::Renderer::Software ? "the window's surface" : "a renderer");
        std::unique_ptr<platform::SdlSystem> system = dummy_backend(renderer);
        ASSERT_TRUE(system);
        for (int i = 0; i < 256; ++i) system->set_palette(i, noisy_entry(i));
        system->show_page(page.data());
        std::vector<platform::Rgb> picture;
        ASSERT_TRUE(sdl_testing::shown_picture(*system, picture));
        ASSERT_EQ(picture.size(), doubled.size());
        for (std::size_t i = 0; i < doubled.size(); ++i) {
            const platform::Rgb want = platform::palette_rgb(noisy_entry(doubled[i]));
            ASSERT_TRUE(picture[i].r == want.r && picture[i].g == want.g && picture[i].b == want.b)
                << "pixel (" << i % platform::SCREEN_W << ", " << i / platform::SCREEN_W << ")";
        }
    }
}

} // namespace
