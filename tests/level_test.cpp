// The level: the camera and the layers' columns and offsets, the tile layers on the page, the
// mode-7 floor against a plain one-pixel-at-a-time version, and start-up from map files and
// bitmaps written by the test, with the maps it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/image.h"
#include "src/LEVEL.h"
#include "src/SCREEN.h"
#include "support/page_fixture.h"
#include "support/bmp_fixture.h"
#include "support/guarded_page.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// ---- the camera -------------------------------------------------------------------------------

// A level as LOAD leaves it, with the map widths given and no graphics.
LEVELTYPE moving_level(std::int32_t bas_w, std::int32_t par_w, std::int32_t for_w) {
    LEVELTYPE L;
    L.INIT();
    L.M_BAS_MAX_X = bas_w;
    L.M_PAR_MAX_X = par_w;
    L.M_FOR_MAX_X = for_w;
    L.M_SCREEN_W = 320;
    L.M_SCREEN_H = 200;
    L.M_TILE_SIZEX = L.M_TILE_SIZEY = 20;
    L.M_BAS_MAX_Y = L.M_PAR_MAX_Y = L.M_FOR_MAX_Y = 10;
    L.M_SPEED = 0.5f;
    return L;
}

TEST(LevelCamera, HalfPixelStepsRoundToTheEvenPixel) {
    LEVELTYPE L = moving_level(100, 40, 16);
    // Base pixel after each of the first ten frames.
    const int pattern[] = {0, 1, 2, 2, 2, 3, 4, 4, 4, 5};
    for (int f = 0; f < 10; ++f) {
        L.UPDATE();
        EXPECT_FLOAT_EQ(L.M_CAMERAX, 0.5f * (f + 1));
        EXPECT_EQ(L.M_BAS_TILEX * 20 + L.M_BAS_XOFFS, pattern[f]) << "frame " << f + 1;
        EXPECT_EQ(L.M_STOPPED, 0);
    }

    struct Case {
        float camera;
        int bas_tilex, bas_xoffs, par_tilex, par_xoffs;
    };
    const Case cases[] = {
        {2.5f, 0, 2, 0, 0},    {3.5f, 0, 4, 0, 1},      // 0.15 * 3.5 = 0.525
        {19.5f, 1, 0, 0, 3},   {20.5f, 1, 0, 0, 3},     // 20 both times
        {30.0f, 1, 10, 0, 4},  {70.0f, 3, 10, 0, 10},   // parallax 4.5 -> 4, 10.5 -> 10
        {130.0f, 6, 10, 1, 0}, {1279.5f, 64, 0, 9, 12}, // parallax 19.5 -> 20; 191.925 -> 192
        {190.0f, 9, 10, 1, 8},                          // 28.5 -> 28 (0.15 in float32 gives 29)
    };
    for (const Case& c : cases) {
        L.M_CAMERAX = c.camera - 0.5f;
        L.UPDATE();
        ASSERT_EQ(L.M_CAMERAX, c.camera);
        EXPECT_EQ(L.M_BAS_TILEX, c.bas_tilex) << "camera " << c.camera;
        EXPECT_EQ(L.M_BAS_XOFFS, c.bas_xoffs) << "camera " << c.camera;
        EXPECT_EQ(L.M_PAR_TILEX, c.par_tilex) << "camera " << c.camera;
        EXPECT_EQ(L.M_PAR_XOFFS, c.par_xoffs) << "camera " << c.camera;
    }
}

TEST(LevelCamera, StopsForGoodAtTheLastPositionThatFillsTheView) {
    LEVELTYPE L = moving_level(20, 40, 16);  // NMAX = 80
    L.M_CAMERAX = 79.0f;
    L.UPDATE();
    EXPECT_EQ(L.M_CAMERAX, 79.5f);
    EXPECT_EQ(L.M_STOPPED, 0);
    for (int f = 0; f < 5; ++f) {
        L.UPDATE();
        EXPECT_EQ(L.M_CAMERAX, 80.0f);
        EXPECT_EQ(L.M_STOPPED, -1);
        EXPECT_EQ(L.M_BAS_TILEX, 4);
        EXPECT_EQ(L.M_BAS_XOFFS, 0);
    }
    // A step that jumps past the end is clamped to it.
    LEVELTYPE M = moving_level(20, 40, 16);
    M.M_CAMERAX = 79.75f;
    M.UPDATE();
    EXPECT_EQ(M.M_CAMERAX, 80.0f);
    EXPECT_EQ(M.M_STOPPED, -1);

    // A base map exactly as wide as the view stops on the first frame.
    LEVELTYPE N = moving_level(16, 17, 16);
    N.UPDATE();
    EXPECT_EQ(N.M_CAMERAX, 0.0f);
    EXPECT_EQ(N.M_STOPPED, -1);
    EXPECT_EQ(N.M_BAS_TILEX, 0);
    EXPECT_EQ(N.M_BAS_XOFFS, 0);
}

TEST(LevelCamera, ForegroundRunsRoundItsRingAndFinishesItsTileAfterTheStop) {
    LEVELTYPE L = moving_level(100, 40, 16);  // ring positions 0..340
    L.M_FOR_CAMX = 338;
    const int expect[] = {339, 340, 0, 1};
    for (int want : expect) {
        L.UPDATE();
        EXPECT_EQ(L.M_FOR_CAMX, want);
        EXPECT_EQ(L.M_FOR_TILEX, want / 20);
        EXPECT_EQ(L.M_FOR_XOFFS, want % 20);
    }
    // One whole turn is 341 frames.
    for (int f = 0; f < 341; ++f) L.UPDATE();
    EXPECT_EQ(L.M_FOR_CAMX, 1);

    // Stopped with offset 7: 13 more pixels, then it rests.
    LEVELTYPE S = moving_level(20, 40, 16);
    S.M_CAMERAX = 80.0f;
    S.M_STOPPED = -1;
    S.M_FOR_CAMX = 47;
    S.M_FOR_XOFFS = 7;
    for (int f = 0; f < 30; ++f) S.UPDATE();
    EXPECT_EQ(S.M_FOR_CAMX, 60);
    EXPECT_EQ(S.M_FOR_TILEX, 3);
    EXPECT_EQ(S.M_FOR_XOFFS, 0);
}

// ---- the tile layers --------------------------------------------------------------------------

class Page : public GuardedPage {
protected:
    // Colours from 0x80 up, which no tile uses.
    std::uint8_t background(int x, int y) const override {
        return static_cast<std::uint8_t>(0x80 | ((x * 3 + y * 5) & 0x7F));
    }
};

// Pixel (x, y) of tile k: tells the tile and the place, with a hole of colour 0 at the
// top-left corner. Tile 0 is all 0x7F: an empty cell that drew tile 0 would show it.
std::uint8_t tile_pixel(int k, int x, int y) {
    if (k == 0) return 0x7F;
    if (x == 0 && y == 0) return 0;
    return static_cast<std::uint8_t>(k * 8 + (x + y) % 8);
}

// An image store of `count` 20x20 tiles, built in memory as the bitmap cut would build it.
IMAGETYPE tile_set(int count) {
    IMAGETYPE set;
    set.INIT();
    fixture::fill_store(set, count, 20, 20, tile_pixel);
    return set;
}

// A map W columns wide (10 rows, two spare cells) whose cells cycle through 1..15 with
// empty cells (0) and negative ones among them.
std::vector<std::int32_t> map_cells(int w) {
    std::vector<std::int32_t> m(static_cast<std::size_t>(w) * 10 + 2, 0);
    for (int i = 0; i < w * 10; ++i) m[i] = (i % 7 == 3) ? 0 : (i % 11 == 5) ? -4 : 1 + (i * 5) % 15;
    return m;
}

enum class Rule { Transparent, Opaque, Translucent };

// What a layer must leave on the page, worked out pixel by pixel: the page pixel (px, py) of
// the view shows pixel ((px + xoffs) % 20, py % 20) of the tile in map column
// tilex + (px + xoffs) / 20 (wrapped for a ring), row py / 20.
Bytes expected_layer(const Bytes& page, const std::vector<std::int32_t>& map, int w, int tilex, int xoffs, bool ring,
                     Rule rule) {
    Bytes out = page;
    for (int py = 0; py < 200; ++py) {
        for (int px = 0; px < 320; ++px) {
            int tx = tilex + (px + xoffs) / 20;
            if (ring && tx > w) tx -= w + 1;
            const int cell = map[static_cast<std::size_t>(py / 20) * w + tx];
            if (cell <= 0) continue;
            const std::uint8_t s = tile_pixel(cell, (px + xoffs) % 20, py % 20);
            std::uint8_t& d = out[static_cast<std::size_t>(py) * 320 + px];
            if (rule == Rule::Opaque) d = s;
            else if (s == 0) continue;
            else if (rule == Rule::Transparent) d = s;
            else d = static_cast<std::uint8_t>((s & 0xF0) + ((s & 15) + (d & 15)) / 2);
        }
    }
    return out;
}

class LevelDraw : public Page {
protected:
    LevelDraw() : L(moving_level(40, 40, 16)) {
        L.P_BAS_MAP = map_cells(40);
        L.P_PAR_MAP = map_cells(40);
        L.P_FOR_MAP = map_cells(16);
        L.S_IMAGE_BAS = tile_set(16);
        L.S_IMAGE_PAR = tile_set(16);
        L.S_IMAGE_FOR = tile_set(16);
    }
    LEVELTYPE L;
};

TEST_F(LevelDraw, BaseIsTransparentAndParallaxOpaqueAndEmptyCellsDrawNothing) {
    struct Case { int tilex, xoffs; };
    for (const Case c : {Case{0, 0}, Case{3, 7}, Case{24, 19}, Case{24, 0}}) {  // 24 = the base's last
        reset();
        L.M_BAS_TILEX = c.tilex;
        L.M_BAS_XOFFS = c.xoffs;
        L.M_MODE = 0;
        const Bytes before = pixels();
        L.DRAW();
        EXPECT_EQ(pixels(), expected_layer(before, L.P_BAS_MAP, 40, c.tilex, c.xoffs, false, Rule::Transparent))
            << "base at column " << c.tilex << " offset " << c.xoffs;

        reset();
        L.M_PAR_TILEX = c.tilex;
        L.M_PAR_XOFFS = c.xoffs;
        L.M_MODE = 2;
        L.DRAW();
        EXPECT_EQ(pixels(), expected_layer(before, L.P_PAR_MAP, 40, c.tilex, c.xoffs, false, Rule::Opaque))
            << "parallax at column " << c.tilex << " offset " << c.xoffs;
    }
    // The status area below the view is never touched by a tile layer.
    for (int i = 200 * 320; i < 240 * 320; ++i) ASSERT_EQ(pixels()[i], background(i % 320, i / 320));
}

TEST_F(LevelDraw, ForegroundIsARingOfOneColumnMoreThanItsMap) {
    // Positions 340 (column 17) and 0 show the same picture; at column 10 the ring's extra
    // column 16 shows the first cell of the next row (and of the spare cells for the last).
    for (int camx : {0, 340, 200, 207, 333}) {
        for (int draw_mode : {0, 2}) {
            reset();
            L.M_FOR_TILEX = camx / 20;
            L.M_FOR_XOFFS = camx % 20;
            L.M_MODE = 1;
            L.M_DRAW_MODE = draw_mode;
            const Bytes before = pixels();
            L.DRAW();
            EXPECT_EQ(pixels(), expected_layer(before, L.P_FOR_MAP, 16, camx / 20, camx % 20, true,
                                               draw_mode == 2 ? Rule::Translucent : Rule::Transparent))
                << "foreground at " << camx << ", draw mode " << draw_mode;
        }
    }
}

TEST_F(LevelDraw, OnlyModesZeroToThreeDrawAnything) {
    L.S_IMAGE_MD7 = tile_set(1);  // 20x20: not a texture, so mode 3 draws nothing either
    const Bytes before = pixels();
    for (int mode : {-1, 3, 4, 99}) {
        L.M_MODE = mode;
        L.DRAW();
        EXPECT_EQ(pixels(), before) << "mode " << mode;
    }
}

// ---- the floor --------------------------------------------------------------------------------

// The floor as one would write it first: every pixel worked out on its own, int32 throughout.
void plain_mode7(std::uint8_t* page, std::int32_t SCALEX, std::int32_t SCALEY, std::int32_t SCALEZ, std::int32_t HORZ,
                 std::int32_t ANGLE, float CAMX, float CAMY, const std::uint8_t* IMAGE) {
    const float ANGLE_RAD = static_cast<float>(ANGLE * 3.141593 / 180);
    const float XV = static_cast<float>(std::cos(static_cast<double>(ANGLE_RAD)));
    const float YV = static_cast<float>(std::sin(static_cast<double>(ANGLE_RAD)));
    for (int YA = 0; YA < 80; ++YA) {
        const float DISTANCE = static_cast<float>(static_cast<double>(SCALEY * SCALEZ) / (HORZ + YA));
        const float HORIZSCALE = static_cast<float>(static_cast<double>(DISTANCE) / SCALEX);
        const float LDX = static_cast<float>(-static_cast<double>(YV) * HORIZSCALE);
        const float LDY = static_cast<float>(static_cast<double>(HORIZSCALE) * XV);
        const float SX = static_cast<float>(static_cast<double>(XV) * DISTANCE - CAMX - 160.0 * LDX);
        const float SY = static_cast<float>(static_cast<double>(YV) * DISTANCE + CAMY - 120.0 * LDY);
        const std::int32_t FLDX = static_cast<std::int32_t>(std::nearbyint(1024.0 * LDX));
        const std::int32_t FLDY = static_cast<std::int32_t>(std::nearbyint(1024.0 * LDY));
        std::int32_t FSX = static_cast<std::int32_t>(std::nearbyint(1024.0 * SX));
        std::int32_t FSY = static_cast<std::int32_t>(std::nearbyint(1024.0 * SY));
        for (int XA = 0; XA < 320; ++XA) {
            const std::int32_t XX = ((FSX + (FSX < 0 ? 1 : 0)) >> 10) & 255;
            const std::int32_t YY = ((FSY + (FSY < 0 ? 1 : 0)) >> 10) & 255;
            const std::uint8_t C = IMAGE[4 + YY * 256 + XX];
            page[(128 + YA) * 320 + XA] = C;
            page[(79 - YA) * 320 + XA] = C;
            // Wrapped round as on the 32-bit machines the game was made for.
            FSX = static_cast<std::int32_t>(static_cast<std::uint32_t>(FSX) + static_cast<std::uint32_t>(FLDX));
            FSY = static_cast<std::int32_t>(static_cast<std::uint32_t>(FSY) + static_cast<std::uint32_t>(FLDY));
        }
    }
}

Bytes texture(std::uint8_t (*texel)(int x, int y)) {
    Bytes t(platform::image_bytes(256, 256));
    platform::write_image_header(t.data(), 256, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) t[4 + y * 256 + x] = texel(x, y);
    return t;
}
std::uint8_t column_texel(int x, int) { return static_cast<std::uint8_t>(x); }
// Both coordinates show, zeros included.
std::uint8_t mixed_texel(int x, int y) { return static_cast<std::uint8_t>((x * 7) ^ (y * 29) ^ (y >> 3)); }

using LevelFloor = Page;

TEST_F(LevelFloor, MatchesThePlainVersionByteForByte) {
    const Bytes tex = texture(mixed_texel);
    struct Case { std::int32_t sx, sy, sz, horz, angle; float camx, camy; };
    const Case cases[] = {
        {128, 128, 32, 8, 90, 0.0f, 0.0f},        // the level's view, from the start
        {128, 128, 32, 8, 90, 123.4f, 0.0f},
        {128, 128, 32, 8, 90, 0.4f * 4711.5f, 0.0f},
        {128, 128, 32, 8, 90, -777.7f, 0.0f},     // positions left of the texture's origin
        {128, 128, 32, 8, 30, 55.5f, -31.25f},    // turned: both texture axes change along a row
        {128, 128, 32, 8, 225, 1000.0f, 999.0f},
        {64, 200, 16, 3, 0, -0.001f, 17.0f},
        {128, 128, 32, 8, 180, 3.0e5f, -2.0e5f},  // far from the origin: the texture repeats
        {128, 128, 32, 8, 270, -400.0f, 0.0f},    // turned back: positions climb through 0
        {128, 128, 32, 8, 270, -2096800.0f, 0.0f},  // positions wrap past int32 along a row
    };
    for (const Case& c : cases) {
        reset();
        Bytes want = pixels();
        plain_mode7(want.data(), c.sx, c.sy, c.sz, c.horz, c.angle, c.camx, c.camy, tex.data());
        LEVEL_MODE7(c.sx, c.sy, c.sz, c.horz, c.angle, c.camx, c.camy, tex.data());
        EXPECT_EQ(pixels(), want) << "angle " << c.angle << " camera " << c.camx << ", " << c.camy;
    }
    // Rows 80 to 127 and from 208 down are left alone.
    for (int y : {80, 127, 208, 239}) EXPECT_EQ(pixels()[y * 320 + 5], background(5, y)) << "row " << y;
}

TEST_F(LevelFloor, FirstTexelAtTheStartAndTheShiftOfNegativePositions) {
    const Bytes tex = texture(column_texel);
    // The level's view at camera 0: row 0 starts at texel column 128 and steps 4 texels left.
    LEVEL_MODE7(128, 128, 32, 8, 90, 0.0f, 0.0f, tex.data());
    for (int xa : {0, 1, 2, 31, 32, 33}) {
        const std::uint8_t want = static_cast<std::uint8_t>(128 - 4 * xa);
        EXPECT_EQ(pixels()[128 * 320 + xa], want) << "floor pixel " << xa;
        EXPECT_EQ(pixels()[79 * 320 + xa], want) << "ceiling pixel " << xa;
    }

    // With no height every pixel sits at (-CAMX, CAMY): the fixed-point position is
    // -1024 * CAMX, and its texel column shows how a negative position is shifted.
    struct Case { std::int32_t fsx; int xx; };
    for (const Case c : {Case{-1, 0}, Case{-1024, 255}, Case{-1025, 255}, Case{-2047, 254}, Case{-2048, 254},
                         Case{1023, 0}, Case{1024, 1}}) {
        LEVEL_MODE7(128, 0, 32, 8, 0, static_cast<float>(-c.fsx / 1024.0), 0.0f, tex.data());
        EXPECT_EQ(pixels()[150 * 320 + 200], c.xx) << "position " << c.fsx;
    }
}

TEST_F(LevelFloor, OpaqueEvenForColourZeroAndRowsWithoutDistanceAreLeftAlone) {
    const Bytes zero = texture([](int, int) -> std::uint8_t { return 0; });
    LEVEL_MODE7(128, 128, 32, -5, 90, 10.0f, 0.0f, zero.data());  // row 5 is at the eye's height
    for (int y = 0; y < 240; ++y) {
        const bool drawn = (y <= 79 || (y >= 128 && y <= 207)) && y != 128 + 5 && y != 79 - 5;
        for (int x : {0, 160, 319})
            EXPECT_EQ(pixels()[y * 320 + x], drawn ? 0 : background(x, y)) << "row " << y << " column " << x;
    }
}

TEST_F(LevelDraw, ModeThreeDrawsTheFloorFollowingTheCamera) {
    const Bytes tex = texture(mixed_texel);
    L.S_IMAGE_MD7.P_DATA.assign(tex.size() / 2, 0);
    std::memcpy(L.S_IMAGE_MD7.P_DATA.data(), tex.data(), tex.size());
    L.S_IMAGE_MD7.P_DATAINDEX = {0};
    L.M_CAMERAX = 333.5f;
    L.M_MODE = 3;
    Bytes want = pixels();
    plain_mode7(want.data(), 128, 128, 32, 8, 90, static_cast<float>(0.4 * 333.5), 0.0f, tex.data());
    L.DRAW();
    EXPECT_EQ(pixels(), want);
}

// ---- the scene --------------------------------------------------------------------------------

// The scene in the plain order: the view cleared, then every layer in full.
void plain_scene(LEVELTYPE& L) {
    platform::fill_box(SCREEN_BUFFER, 0, 0, L.M_SCREEN_W - 1, L.M_SCREEN_H - 1, 0);
    for (int mode : {2, 3, 0}) {
        L.M_MODE = mode;
        L.DRAW();
    }
}

class LevelScene : public LevelDraw {
protected:
    LevelScene() {
        const Bytes tex = texture(mixed_texel);
        L.S_IMAGE_MD7.P_DATA.assign(tex.size() / 2, 0);
        std::memcpy(L.S_IMAGE_MD7.P_DATA.data(), tex.data(), tex.size());
        L.S_IMAGE_MD7.P_DATAINDEX = {0};
        // Every seventh cell of the map is empty, so each of the rows the floor and ceiling
        // leave open (4 to 6) has some in view wherever the camera is, and the clear must stay
        // under them; one more at the left edge of row 5.
        L.P_PAR_MAP[5 * 40 + 0] = 0;
    }
    // The scene both ways on the same page; every pixel must agree. With the status area left
    // to the caller, the view must agree, and where the floor and ceiling cover (so that
    // the scene is not drawn in the plain order) rows 200 down must be as they were.
    void expect_plain_scene(const std::string& what, bool covered = true) {
        reset();
        plain_scene(L);
        const Bytes want = pixels();
        reset();
        L.M_MODE = 2;
        L.DRAW_SCENE(PAGE_H);
        EXPECT_EQ(pixels(), want) << what;
        EXPECT_EQ(L.M_MODE, 0) << what;
        reset();
        L.DRAW_SCENE(200);
        const Bytes got = pixels();
        EXPECT_TRUE(std::equal(want.begin(), want.begin() + 200 * 320, got.begin())) << what << ": the view";
        for (int i = 200 * 320; covered && i < 240 * 320; ++i)
            ASSERT_EQ(got[i], background(i % 320, i / 320)) << what << ": status area at row " << i / 320;
    }
};

TEST_F(LevelScene, PaintsWhatThePlainOrderPaintsAtEveryCameraPosition) {
    // Camera positions through the map (each giving its own parallax column and offset), then
    // parallax positions set by hand round every offset.
    for (float camx : {0.0f, 0.5f, 63.5f, 133.0f, 333.5f, 480.0f}) {
        L.M_CAMERAX = camx - 0.5f;
        L.UPDATE();
        expect_plain_scene("camera " + std::to_string(camx));
    }
    for (int par : {0, 1, 19, 20, 137, 200, 459}) {
        L.M_PAR_TILEX = par / 20;
        L.M_PAR_XOFFS = par % 20;
        expect_plain_scene("parallax at " + std::to_string(par));
    }
}

TEST_F(LevelScene, DrawsInThePlainOrderWhereTheFloorOrTheTilesMightNotCover) {
    struct Case {
        const char* what;
        void (*change)(LEVELTYPE&);
    };
    const Case cases[] = {
        {"no floor texture", [](LEVELTYPE& L) { L.S_IMAGE_MD7 = IMAGETYPE{}; }},
        // 0.4 * 1e7 does not fit the floor's fixed point: its rows are left as they were.
        {"the floor's camera too far out", [](LEVELTYPE& L) { L.M_CAMERAX = 1.0e7f; }},
        {"a parallax offset set past a tile", [](LEVELTYPE& L) { L.M_PAR_XOFFS = 25; }},
        {"a negative parallax offset", [](LEVELTYPE& L) { L.M_PAR_XOFFS = -3; }},
        {"a view reaching over the status area", [](LEVELTYPE& L) { L.M_SCREEN_H = 240; }},
        // A tile taller than the grid, above the open rows, reaches down into them.
        {"a 40x40 tile in row 3", [](LEVELTYPE& L) {
             IMAGETYPE& set = L.S_IMAGE_PAR;
             set.P_DATAINDEX.push_back(fixture::append_image(set, 40, 40, [](int x, int y) {
                 return static_cast<std::uint8_t>(1 + (x + y) % 50);
             }));
             set.M_MAXINDEX = static_cast<std::uint32_t>(set.P_DATAINDEX.size() - 1);
             L.P_PAR_MAP[3 * 40 + L.M_PAR_TILEX + 4] = static_cast<std::int32_t>(set.M_MAXINDEX);
         }},
    };
    for (const Case& c : cases) {
        const LEVELTYPE saved = L;
        c.change(L);
        expect_plain_scene(c.what, false);
        L = saved;
    }
}

// ---- start-up from files ------------------------------------------------------------------------

// A folder with a level's files in it, made the current folder while the test runs (the map
// files are opened by their bare names).
class LevelFiles : public Page {
protected:
    LevelFiles() : dir_("level"), old_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir_.path(""));
        // 40x40 tile sets: four tiles, numbers 0 to 3; tile k is colour 10 * (layer + 1) + k.
        write_set("bas.bmp", 10);
        write_set("par.bmp", 20);
        write_set("for.bmp", 30);
        bmp_fixture::Bmp t{.width = 256, .height = 256, .pixels = {}};
        for (int i = 0; i < 256 * 256; ++i) t.pixels.push_back(static_cast<std::uint8_t>(i % 253));
        dir_.write("terrain.bmp", bmp_fixture::bytes(t));
        map("lv01_bas.map", 16, 1);
        map("lv01_par.map", 17, 2);
        map("lv01_for.map", 16, 3);
    }
    ~LevelFiles() override { std::filesystem::current_path(old_); }

    void write_set(const std::string& name, int colour) {
        bmp_fixture::Bmp b{.width = 40, .height = 40, .pixels = {}};
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) b.pixels.push_back(static_cast<std::uint8_t>(colour + (y / 20) * 2 + x / 20));
        dir_.write(name, bmp_fixture::bytes(b));
    }
    // A map of w columns and 10 rows: cell (x, y) = (x + y + salt) % 5 - 1, so -1 to 3, one row
    // to a line, commas and blanks mixed.
    void map(const std::string& name, int w, int salt) {
        std::string text = std::to_string(w * 10) + "," + std::to_string(w) + ", 10\n";
        for (int y = 0; y < 10; ++y) {
            for (int x = 0; x < w; ++x) text += std::to_string((x + y + salt) % 5 - 1) + (x % 3 ? " , " : ",");
            text += "\n";
        }
        dir_.write(name, text);
    }
    static int cell(int x, int y, int salt) { return (x + y + salt) % 5 - 1; }

    // The level's start-up, as the game's entry runs it.
    void start() {
        L.START("bas.bmp", "par.bmp", "for.bmp", "terrain.bmp");
    }
    // The line a refused start-up gives.
    std::string refusal() {
        try {
            start();
        } catch (const platform::DataError& e) {
            return e.what();
        }
        return "(accepted)";
    }

    bmp_fixture::ScratchDir dir_;
    std::filesystem::path old_;
    LEVELTYPE L;
};

TEST_F(LevelFiles, StartUpReadsTheMapsIntoTheirCells) {
    start();

    EXPECT_EQ(L.M_BAS_MAX_X, 16);
    EXPECT_EQ(L.M_PAR_MAX_X, 17);
    EXPECT_EQ(L.M_FOR_MAX_X, 16);
    EXPECT_EQ(L.M_BAS_MAX_Y, 10);
    EXPECT_EQ(L.M_SCREEN_W, 320);
    EXPECT_EQ(L.M_SCREEN_H, 200);
    EXPECT_EQ(L.M_SPEED, 0.5f);
    EXPECT_EQ(L.S_IMAGE_BAS.COUNT(), 4u);
    ASSERT_EQ(L.P_BAS_MAP.size(), 162u);
    ASSERT_EQ(L.P_OBJ_MAP.size(), 162u);
    ASSERT_EQ(L.P_PAR_MAP.size(), 172u);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 16; ++x) {
            EXPECT_EQ(L.P_BAS_MAP[y * 16 + x], cell(x, y, 1)) << x << "," << y;
            EXPECT_EQ(L.P_FOR_MAP[y * 16 + x], cell(x, y, 3)) << x << "," << y;
        }
        for (int x = 0; x < 17; ++x) EXPECT_EQ(L.P_PAR_MAP[y * 17 + x], cell(x, y, 2)) << x << "," << y;
    }
    EXPECT_EQ(L.P_BAS_MAP[160], 0);
    EXPECT_EQ(L.P_BAS_MAP[161], 0);

    // Exactly as wide as the view: the camera stops at once, and the base layer draws the
    // map's 16 columns with tiles cut from the bitmap (tile k of the base set is colour 10 + k
    // with k = 2 * tile row + tile column).
    L.UPDATE();
    EXPECT_EQ(L.M_STOPPED, -1);
    L.M_MODE = 0;
    L.DRAW();
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 16; ++x) {
            const int c = cell(x, y, 1);
            const int px = x * 20 + 9, py = y * 20 + 9;
            EXPECT_EQ(pixels()[py * 320 + px], c > 0 ? 10 + c : background(px, py)) << x << "," << y;
        }
    L.DESTROY();
    EXPECT_TRUE(L.P_BAS_MAP.empty());
    EXPECT_EQ(L.S_IMAGE_BAS.COUNT(), 0u);
}

TEST_F(LevelFiles, MapsTheLevelCannotShowAreRefusedNamingTheFile) {
    // A base map of 100 columns ends at camera 1680, parallax pixel 252: its view reaches
    // parallax column 12 + 16, so the parallax map needs 29 columns.
    map("lv01_bas.map", 100, 1);
    map("lv01_par.map", 29, 2);
    EXPECT_EQ(refusal(), "(accepted)");
    EXPECT_EQ(LEVEL_PARALLAX_MIN_WIDTH(100), 29);
    EXPECT_EQ(LEVEL_PARALLAX_MIN_WIDTH(16), 17);

    struct Case {
        const char* file;
        bool missing;
        std::string text;
        std::string line;
    };
    const std::string here = std::filesystem::current_path().string();
    const std::string rows = std::string(10, '\n');
    std::string zeros;
    for (int y = 0; y < 9; ++y) zeros += "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n";
    const Case cases[] = {
        {"lv01_par.map", true, "", "lv01_par.map: cannot be opened in " + here + ": no such file"},
        {"lv01_bas.map", true, "", "lv01_bas.map: cannot be opened in " + here + ": no such file"},
        {"lv01_par.map", false, "", "lv01_par.map: ends before its element count"},
        {"lv01_par.map", false, "160,\n16", "lv01_par.map: ends before its height"},
        {"lv01_par.map", false, "160, 16.5, 10", "lv01_par.map: line 1: its width is not a whole number"},
        {"lv01_bas.map", false, "160, 16, 9" + rows, "lv01_bas.map: is 9 rows high; a level map has exactly 10"},
        {"lv01_bas.map", false, "16, 16, 1\n", "lv01_bas.map: is 1 row high; a level map has exactly 10"},
        {"lv01_for.map", false, "10, 1, 10" + rows, "lv01_for.map: is 1 column wide; its ring needs at least 16 to fill the view"},
        // Cells that stop before the header's promise would play on with walls or sky missing.
        {"lv01_for.map", false, "160, 16, 10\n" + zeros + "1 2 3",
         "lv01_for.map: ends after 147 of the 160 cells its header promises (16 columns by 10 rows)"},
        {"lv01_par.map", false, "290, 29, 10\n", "lv01_par.map: ends after 0 of the 290 cells its header promises (29 columns by 10 rows)"},
        {"lv01_bas.map", false, "150, 15, 10" + rows,
         "lv01_bas.map: is 15 columns wide; the level needs at least 16 to fill the view"},
        {"lv01_par.map", false, "280, 28, 10" + rows,
         "lv01_par.map: is 28 columns wide; a base map of 100 columns needs a parallax map of at least 29"},
        {"lv01_for.map", false, "150, 15, 10" + rows,
         "lv01_for.map: is 15 columns wide; its ring needs at least 16 to fill the view"},
        {"lv01_for.map", false, "160, -16, 10", "lv01_for.map: is -16 columns wide; its ring needs at least 16 to fill the view"},
        {"lv01_for.map", false, "0, 70000, 10", "lv01_for.map: is 70000 columns wide; the level takes at most 65536"},
        {"lv01_for.map", false, "160, 16, 10\n1 2 3\n0 2.5 1\n",
         "lv01_for.map: line 3: the cell at column 4, row 0 is not a whole number"},
        {"lv01_for.map", false, "160, 16, 10\n" + zeros + "3 4\n",
         "lv01_for.map: line 11: tile 4 at column 1, row 9 is beyond the 4 tiles of for.bmp"},
    };
    for (const Case& c : cases) {
        map("lv01_bas.map", 100, 1);
        map("lv01_par.map", 29, 2);
        map("lv01_for.map", 16, 3);
        if (c.missing) std::filesystem::remove(dir_.path(c.file));
        else dir_.write(c.file, c.text);
        const std::string got = refusal();
        EXPECT_EQ(got, c.line) << c.file << " holding \"" << c.text << "\"";
    }
}

} // namespace
