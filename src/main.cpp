#include "src/main.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <new>
#include <stdexcept>

#include "platform/files.h"
#include "platform/image.h"
#include "platform/quote.h"
#include "platform/random.h"
#include "platform/system.h"
#include "src/COLLIDE.h"
#include "src/IMAGE.h"
#include "src/numbers.h"

std::string PATH;

namespace {

// What the font's next DRAW shows, and where.
void set_text(FONTTYPE& font, std::int32_t x, std::int32_t y, const std::string& text) {
    font.M_X = x;
    font.M_Y = y;
    font.M_TEXT = text;
    font.M_CENTERED = 0;
}

} // namespace

void MAIN_GENERATE_OBJECT_MAP(LEVELTYPE& LEVEL) {
    const std::int32_t w = LEVEL.M_BAS_MAX_X;
    std::int32_t* map = LEVEL.P_OBJ_MAP.data();
    auto cell = [&](std::int32_t X, std::int32_t Y) -> std::int32_t& { return map[Y * w + X]; };
    for (std::int32_t Y = 0; Y < LEVEL.M_BAS_MAX_Y; ++Y) {
        for (std::int32_t X = 0; X < w; ++X) {
            // One cell in fifteen gets a small enemy of a random kind.
            const std::int32_t I = num::draw_int(15);
            cell(X, Y) = (I == 0) ? num::draw_int(4) + 1 : 0;
            // Every 32nd column is a wall of kamikazes.
            if (X % 32 == 0) cell(X, Y) = 4;
            // Main enemies are placed during the pass over row 5, into rows 3 to 6; row 6 is
            // written again when the pass reaches it, so what lands there does not survive.
            if (Y == 5) {
                if (X % 16 == 0) cell(X, num::draw_int(4) + 3) = 1024;
                if (X % 50 == 0) cell(X, 5) = 1028;
                if (X % 25 == 0) cell(X, num::draw_int(4) + 3) = 1026;
                if (X % 8 == 0) cell(X, num::draw_int(4) + 3) = 1025;
            }
        }
    }
}

void MAIN_START(GAMETYPE& game, std::uint32_t seed) {
    platform::random_seed(seed);

    // The page: header for 320x240, every pixel and the spare byte 0 (the new screen is black).
    game.MYPAGE.fill(0);
    platform::write_image_header(game.MYPAGE.data(), PAGE_W, PAGE_H);
    SCREEN_BUFFER = game.MYPAGE.data();
    SCREEN_BUFFER_PTR = SCREEN_BUFFER + 4;
    PATH = "";
    game.SOUNDS.CLEAR();
    SOUND_LIST = &game.SOUNDS;

    game.FONT.INIT();
    game.FONT.S_IMAGE.M_FILENAME = "kv_font.put";
    game.FONT.LOAD();

    game.LEVEL.START(PATH + "lv01_bas.bmp", PATH + "lv01_par.bmp", PATH + "lv01_for.bmp", PATH + "terrain.bmp");

    // After the bitmaps, so the colours shown are the palette file's.
    INIT_PALETTE_DATA(PATH + "kv.pal");

    game.SHIP.INIT();
    game.SHIP.S_IMAGE.M_FILENAME = PATH + "shootshp.put";
    game.SHIP.S_IMAGE_COLLIDE.M_FILENAME = PATH + "shootcld.put";
    game.SHIP.LOAD_IMAGE();

    // The object manager's start-up draws an angle for each small-enemy slot: before the
    // object map's draws, so it changes every seed's map.
    game.OBJECTS.INIT();
    game.OBJECTS.S_IMAGE.M_FILENAME = PATH + "shootene.put";
    game.OBJECTS.S_IMAGE_EXPLODE.M_FILENAME = PATH + "shootexp.put";
    game.OBJECTS.S_IMAGE_BULLET.M_FILENAME = PATH + "shootbul.put";
    game.OBJECTS.LOAD_IMAGE();

    MAIN_GENERATE_OBJECT_MAP(game.LEVEL);

    game.SCORE = 0;
    game.FRAMES = 0;
    game.FPS = 0;
    game.T = 0;
    game.STIME = 0;
    game.TIME_START = num::f32(platform::sys().timer());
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
    // The view cleared, then parallax, floor and base. The status area below the view is
    // repainted later in the frame, and nothing reads the page between, so the floor's rows
    // there are not drawn.
    LEVEL.DRAW_SCENE(LEVEL.M_SCREEN_H);
}

void MAIN_FRAME(GAMETYPE& game) {
    LEVELTYPE& LEVEL = game.LEVEL;
    SHIPTYPE& SHIP = game.SHIP;
    OBJECTTYPE& OBJECTS = game.OBJECTS;
    FONTTYPE& FONT = game.FONT;
    game.SOUNDS.CLEAR();

    MAIN_LEVEL_BASE_ONLY(LEVEL);
    // While the page holds the scenery alone: the ship, its shots and every bullet against it.
    COLLIDE_DO_COLLISION_LAYER(SHIP, OBJECTS, LEVEL);
    MAIN_LEVEL_SCENE(LEVEL);

    // The enemies enter, move (aiming at the ship where it is now, before it moves) and are
    // drawn over the level and under the ship.
    OBJECTS.START_ENEMY(LEVEL);
    OBJECTS.DO_ENEMIES(SHIP);
    OBJECTS.START_MAIN_ENEMY(LEVEL);
    OBJECTS.DO_MAIN_ENEMIES(SHIP);
    OBJECTS.DO_EXPLOSIONS(SHIP);
    OBJECTS.DO_BULLETS(SHIP);
    OBJECTS.DRAW_ALL();

    if (SHIP.M_ACTIVE != 0) {
        SHIP.CONTROL();
        SHIP.DO_OPTIONS();
        SHIP.DO_SHOTS();
        SHIP_DO_HOMING(SHIP, OBJECTS);
        SHIP.SET_VALUES(LEVEL);
        COLLIDE_DO_COLLISION(SHIP, OBJECTS, LEVEL);
        SHIP.DRAW();
        // Energy below 0 destroys the ship: it explodes where it was and re-enters just below.
        if (SHIP.M_ENERGY < 0) {
            OBJECTS.START_EXPLOSION(SHIP, 1, TAG_SHIP);
            SOUND_RAISE(SOUND_LOST, SHIP.M_X);
            SHIP.M_ACTIVE = 0;
        }
    }
    // A destroyed ship re-enters at once, in the same frame.
    if (SHIP.M_ACTIVE != -1) {
        SHIP_REENTER(SHIP);
        SOUND_RAISE(SOUND_ENTER, SHIP.M_X);
    }

    SHIP_DRAW_ENERGY(SHIP);
    game.SOUNDS.BATTLE = static_cast<std::int32_t>(std::count_if(
        OBJECTS.PS_MAIN_ENEMIES.begin(), OBJECTS.PS_MAIN_ENEMIES.end(), [](const MAINENEMYTYPE& m) {
            return m.M_ACTIVE != 0 && m.AI_ROUTINE == &MAINENEMYTYPE::MAIN_ENEMY_AI_STAY_RIGHT;
        }));

    // Frame rate over windows of about three seconds of timer time.
    game.FRAMES = game.FRAMES + 1;
    game.T = num::round_even(platform::sys().timer() - game.STIME);
    if (game.T > 2) {
        game.FPS = num::round_even(static_cast<double>(game.FRAMES) / game.T);
        game.STIME = num::round_even(platform::sys().timer());
        game.FRAMES = 0;
    }

    set_text(FONT, 0, 200, "FPS:");
    FONT.DRAW();
    set_text(FONT, 32, 200, std::to_string(game.FPS));
    FONT.DRAW();
    set_text(FONT, 32, 220, std::to_string(game.SCORE));
    FONT.DRAW_SCORE(9);

    game.SCORE = game.SCORE + 1;
    if (game.SCORE > 999999999) game.SCORE = 999999999;

    // The limiter measures from the end of the previous wait, so showing the page and the
    // pause count into the next frame.
    game.TIME_START = num::f32(platform::sys().wait_frame(game.TIME_START));
    SCALE_2X(SCREEN_BUFFER);
    platform::sys().pause_ms(1);
}

bool MAIN_ESCAPE() { return platform::sys().key_down(platform::KEY_ESCAPE); }

void MAIN_END(GAMETYPE& game) {
    game.LEVEL.DESTROY();
    game.SHIP.DESTROY();
    game.OBJECTS.DESTROY();
    game.FONT.DESTROY();
    if (SOUND_LIST == &game.SOUNDS) SOUND_LIST = nullptr;
}

GAME_LOOP::GAME_LOOP(FRAME_OBSERVER* observer) : OBSERVER_(observer), GAME_(std::make_unique<GAMETYPE>()) {}

void GAME_LOOP::START(std::optional<std::uint32_t> seed) {
    SEED_ = seed ? *seed : platform::sys().seed_seconds();
    MAIN_START(*GAME_, SEED_);
    if (OBSERVER_) OBSERVER_->STARTED(*GAME_);
}

bool GAME_LOOP::FRAME() {
    ++FRAME_;
    if (OBSERVER_) OBSERVER_->FRAME_BEGIN(FRAME_);
    MAIN_FRAME(*GAME_);
    if (OBSERVER_) OBSERVER_->FRAME_END(FRAME_, *GAME_);
    const bool escape = MAIN_ESCAPE();
    return !(escape || (END_AFTER_ && FRAME_ >= *END_AFTER_));
}

int GAME_LOOP::END() {
    MAIN_END(*GAME_);
    return 0;
}

int MAIN_RUN(std::optional<std::uint32_t> seed, FRAME_OBSERVER* observer, const char* program,
             const char* find_data, std::optional<long> frames) {
    GAME_LOOP loop(observer);
    loop.END_AFTER(frames);
    try {
        loop.START(seed);
    } catch (const IMAGE_FATAL& e) {
        // Its message has been shown on the screen already; stderr names the file as well.
        std::fprintf(stderr, "%s: %s: there is not the memory to load it\n", program,
                     platform::printable(e.file, 200).c_str());
        return 1;
    } catch (const std::logic_error& e) {
        // A routine called against its contract: a fault of the program, not of the data, so
        // it is not dressed up as a bad data file.
        std::fprintf(stderr, "%s: internal error: %s\n", program, e.what());
        return 3;
    } catch (const platform::DataError& e) {
        if (e.unopened() && find_data) std::fprintf(stderr, "%s: %s; %s\n", program, e.what(), find_data);
        else std::fprintf(stderr, "%s: %s\n", program, e.what());
        return 1;
    } catch (const std::bad_alloc&) {
        // A loader names its file itself; this is what is left (the pools, the game's record).
        std::fprintf(stderr, "%s: there is not the memory to start the game\n", program);
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", program, e.what());
        return 1;
    }
    while (loop.FRAME()) {
    }
    return loop.END();
}
