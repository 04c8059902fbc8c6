#include "main.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "IMAGE.h"
#include "numbers.h"
#include "platform/files.h"
#include "platform/image.h"
#include "platform/random.h"
#include "platform/system.h"

std::string PATH;

namespace {

void DRAW_TEXT(FONTTYPE& FONT, std::int32_t X, std::int32_t Y, const std::string& TEXT) {
    FONT.M_X = X;
    FONT.M_Y = Y;
    FONT.M_TEXT = TEXT;
    FONT.M_CENTERED = 0;
}

} // namespace

void MAIN_GENERATE_OBJECT_MAP(LEVELTYPE& LEVEL) {
    const std::int32_t W = LEVEL.M_BAS_MAX_X;
    std::int32_t* MAP = LEVEL.P_OBJ_MAP.data();
    auto CELL = [&](std::int32_t X, std::int32_t Y) -> std::int32_t& { return MAP[Y * W + X]; };
    for (std::int32_t Y = 0; Y < LEVEL.M_BAS_MAX_Y; ++Y) {
        for (std::int32_t X = 0; X < W; ++X) {
            // One cell in fifteen gets a small enemy of a random kind.
            const std::int32_t I = num::draw_int(15);
            CELL(X, Y) = (I == 0) ? num::draw_int(4) + 1 : 0;
            // Every 32nd column is a wall of kamikazes.
            if (X % 32 == 0) CELL(X, Y) = 4;
            // Main enemies are placed during the pass over row 5, into rows 3 to 6; row 6 is
            // written again when the pass reaches it, so what lands there does not survive.
            if (Y == 5) {
                if (X % 16 == 0) CELL(X, num::draw_int(4) + 3) = 1024;
                if (X % 50 == 0) CELL(X, 5) = 1028;
                if (X % 25 == 0) CELL(X, num::draw_int(4) + 3) = 1026;
                if (X % 8 == 0) CELL(X, num::draw_int(4) + 3) = 1025;
            }
        }
    }
}

void MAIN_START(GAMETYPE& GAME, std::uint32_t SEED) {
    platform::random_seed(SEED);

    // The page: header for 320x240, every pixel and the spare byte 0 (the new screen is black).
    GAME.MYPAGE.fill(0);
    platform::write_image_header(GAME.MYPAGE.data(), PAGE_W, PAGE_H);
    SCREEN_BUFFER = GAME.MYPAGE.data();
    SCREEN_BUFFER_PTR = SCREEN_BUFFER + 4;
    PATH = "";

    GAME.FONT.INIT();
    GAME.FONT.S_IMAGE.M_FILENAME = "kv_font.put";
    GAME.FONT.LOAD();

    GAME.LEVEL.START(PATH + "lv01_bas.bmp", PATH + "lv01_par.bmp", PATH + "lv01_for.bmp", PATH + "terrain.bmp");

    // After the bitmaps, so the colours shown are the palette file's.
    INIT_PALETTE_DATA(PATH + "kv.pal");

    GAME.SHIP.INIT();
    GAME.SHIP.S_IMAGE.M_FILENAME = PATH + "shootshp.put";
    GAME.SHIP.S_IMAGE_COLLIDE.M_FILENAME = PATH + "shootcld.put";
    GAME.SHIP.LOAD_IMAGE();

    MAIN_GENERATE_OBJECT_MAP(GAME.LEVEL);

    GAME.SCORE = 0;
    GAME.FRAMES = 0;
    GAME.FPS = 0;
    GAME.T = 0;
    GAME.STIME = 0;
    GAME.TIME_START = num::f32(platform::sys().timer());
}

void MAIN_LEVEL_BASE_ONLY(LEVELTYPE& LEVEL) {
    LEVEL.UPDATE();
    // Rows 232 to 239 keep the previous frame's status area; the base layer covers 0 to 199.
    platform::fill_box(SCREEN_BUFFER, 0, 0, LEVEL.M_SCREEN_W - 1, LEVEL.M_SCREEN_H + 31, 0);
    LEVEL.M_MODE = 0;
    LEVEL.M_DRAW_MODE = 0;
    LEVEL.DRAW();
}

void MAIN_LEVEL_SCENE(LEVELTYPE& LEVEL) {
    platform::fill_box(SCREEN_BUFFER, 0, 0, LEVEL.M_SCREEN_W - 1, LEVEL.M_SCREEN_H - 1, 0);
    LEVEL.M_MODE = 2;
    LEVEL.DRAW();
    LEVEL.M_MODE = 3;
    LEVEL.DRAW();
    LEVEL.M_MODE = 0;
    LEVEL.DRAW();
}

void MAIN_FRAME(GAMETYPE& GAME) {
    LEVELTYPE& LEVEL = GAME.LEVEL;
    SHIPTYPE& SHIP = GAME.SHIP;
    FONTTYPE& FONT = GAME.FONT;

    MAIN_LEVEL_BASE_ONLY(LEVEL);
    MAIN_LEVEL_SCENE(LEVEL);

    if (SHIP.M_ACTIVE != 0) {
        SHIP.CONTROL();
        SHIP.DO_OPTIONS();
        SHIP.DO_SHOTS();
        SHIP.SET_VALUES(LEVEL);
        SHIP.DRAW();
        // Energy below 0 destroys the ship (its explosion starts here once there are
        // explosions); it re-enters just below.
        if (SHIP.M_ENERGY < 0) SHIP.M_ACTIVE = 0;
    }
    // A destroyed ship re-enters at once, in the same frame.
    if (SHIP.M_ACTIVE != -1) SHIP_REENTER(SHIP);

    SHIP_DRAW_ENERGY(SHIP);

    // Frame rate over windows of about three seconds of timer time.
    GAME.FRAMES = GAME.FRAMES + 1;
    GAME.T = num::round_even(platform::sys().timer() - GAME.STIME);
    if (GAME.T > 2) {
        GAME.FPS = num::round_even(static_cast<double>(GAME.FRAMES) / GAME.T);
        GAME.STIME = num::round_even(platform::sys().timer());
        GAME.FRAMES = 0;
    }

    DRAW_TEXT(FONT, 0, 200, "FPS:");
    FONT.DRAW();
    DRAW_TEXT(FONT, 32, 200, std::to_string(GAME.FPS));
    FONT.DRAW();
    DRAW_TEXT(FONT, 32, 220, std::to_string(GAME.SCORE));
    FONT.DRAW_SCORE(9);

    GAME.SCORE = GAME.SCORE + 1;
    if (GAME.SCORE > 999999999) GAME.SCORE = 999999999;

    // The limiter measures from the end of the previous wait, so showing the page and the
    // pause count into the next frame.
    GAME.TIME_START = num::f32(platform::sys().wait_frame(GAME.TIME_START));
    SCALE_2X(SCREEN_BUFFER);
    platform::sys().pause_ms(1);
}

bool MAIN_ESCAPE() { return platform::sys().key_down(platform::KEY_ESCAPE); }

void MAIN_END(GAMETYPE& GAME) {
    GAME.LEVEL.DESTROY();
    GAME.SHIP.DESTROY();
    GAME.FONT.DESTROY();
}

int MAIN_RUN(std::optional<std::uint32_t> SEED, FRAME_OBSERVER* OBSERVER, const char* PROGRAM) {
    auto GAME = std::make_unique<GAMETYPE>();
    try {
        MAIN_START(*GAME, SEED ? *SEED : platform::sys().seed_seconds());
    } catch (const IMAGE_FATAL&) {
        return 1;  // its message has been shown on the screen already
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", PROGRAM, e.what());
        return 1;
    }
    long FRAME = 0;
    bool ESCAPE = false;
    while (!ESCAPE) {
        ++FRAME;
        if (OBSERVER) OBSERVER->FRAME_BEGIN(FRAME);
        MAIN_FRAME(*GAME);
        if (OBSERVER) OBSERVER->FRAME_END(FRAME, *GAME);
        ESCAPE = MAIN_ESCAPE();
    }
    MAIN_END(*GAME);
    return 0;
}
