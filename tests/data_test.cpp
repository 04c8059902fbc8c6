// The level's data files as the game itself loads them: tile sets and floor texture through
// the image store, maps through the level's own readers. Then what makes the level playable:
// every tile number a map uses exists, the maps have the shapes the level needs, the ship's
// fly-in is clear of scenery and an open channel runs from the first column to the last.
// The data folder is built by kestrel-assets before this test runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/image.h"
#include "src/IMAGE.h"
#include "src/LEVEL.h"
#include "src/SCREEN.h"
#include "support/page_fixture.h"

namespace {

namespace fs = std::filesystem;

const fs::path DATA = fs::path(KESTREL_BINARY_DIR) / "data";

constexpr int SHIP_W = 28;  // the ship's box, as drawn at (M_X, M_Y)
constexpr int SHIP_H = 15;
constexpr int SHIP_Y = 85;  // fly-in height, also where a destroyed ship re-enters

// Each test runs inside the data folder: the game opens its map files by their bare names.
class LevelData : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::is_directory(DATA)) << DATA << " has not been built";
        old_ = fs::current_path();
        fs::current_path(DATA);
    }
    void TearDown() override { fs::current_path(old_); }

    // The level as start-up leaves it: headers, tile sets and texture, then the cells.
    void load(LEVELTYPE& level) {
        level.START("lv01_bas.bmp", "lv01_par.bmp", "lv01_for.bmp", "terrain.bmp");
    }

private:
    fs::path old_;
};

int cell(const std::vector<std::int32_t>& map, int width, int x, int y) {
    return map[static_cast<std::size_t>(y) * width + x];
}

TEST_F(LevelData, TileSetsAndTextureLoadThroughTheImageStore) {
    struct Case { const char* file; int w, h; bool set; };
    for (const Case c : {Case{"lv01_bas.bmp", 20, 20, true}, Case{"lv01_par.bmp", 20, 20, true},
                         Case{"lv01_for.bmp", 20, 20, true}, Case{"terrain.bmp", 256, 256, false}}) {
        SCOPED_TRACE(c.file);
        IMAGETYPE store;
        store.INIT();
        store.M_FILENAME = c.file;
        if (c.set) {
            store.LOAD_BMP_SET(c.w, c.h);
            ASSERT_GE(store.COUNT(), 2u);
        } else {
            store.LOAD_BMP(c.w, c.h);
            ASSERT_EQ(store.COUNT(), 1u);
        }
        for (std::uint32_t n = 0; n < store.COUNT(); ++n) {
            const std::uint8_t* img = store.IMAGE(n);
            ASSERT_NE(img, nullptr) << "image " << n;
            EXPECT_EQ(platform::image_width(img), c.w) << "image " << n;
            EXPECT_EQ(platform::image_height(img), c.h) << "image " << n;
        }
        EXPECT_EQ(store.IMAGE(store.COUNT()), nullptr);
        store.DESTROY();
    }
}

TEST_F(LevelData, MapsHaveTheShapesTheLevelNeeds) {
    LEVELTYPE level;
    load(level);
    EXPECT_EQ(level.M_BAS_MAX_Y, 10);
    EXPECT_EQ(level.M_PAR_MAX_Y, 10);
    EXPECT_EQ(level.M_FOR_MAX_Y, 10);
    // A few minutes of flight at half a pixel per frame.
    EXPECT_GE(level.M_BAS_MAX_X, 360);
    EXPECT_LE(level.M_BAS_MAX_X, 440);
    // The parallax view may not run past the end of its rows before the camera stops.
    const int travel = static_cast<int>(std::nearbyint(0.15 * (level.M_BAS_MAX_X * 20 - 320)));
    EXPECT_GE(level.M_PAR_MAX_X, travel / 20 + 17);
    EXPECT_GE(level.M_FOR_MAX_X, 16);
    level.DESTROY();
}

// Map cells are tile numbers: 0 is empty, anything else must be a tile of the layer's set,
// and a tile the base or foreground uses must show something. The parallax layer is drawn
// opaque, so an empty cell there would leave a hole in the horizon.
TEST_F(LevelData, EveryTileNumberAMapUsesExistsInItsSet) {
    LEVELTYPE level;
    load(level);
    struct Layer { const char* name; const std::vector<std::int32_t>& map; int width; const IMAGETYPE& set; bool opaque; };
    for (const Layer& l : {Layer{"base", level.P_BAS_MAP, level.M_BAS_MAX_X, level.S_IMAGE_BAS, false},
                           Layer{"parallax", level.P_PAR_MAP, level.M_PAR_MAX_X, level.S_IMAGE_PAR, true},
                           Layer{"foreground", level.P_FOR_MAP, level.M_FOR_MAX_X, level.S_IMAGE_FOR, false}}) {
        SCOPED_TRACE(l.name);
        int used = 0;
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < l.width; ++x) {
                const int n = cell(l.map, l.width, x, y);
                ASSERT_GE(n, 0) << "column " << x << " row " << y;
                ASSERT_LT(static_cast<std::uint32_t>(n), l.set.COUNT()) << "column " << x << " row " << y;
                if (l.opaque) {
                    EXPECT_GT(n, 0) << "column " << x << " row " << y;
                }
                if (n == 0) continue;
                ++used;
                const std::uint8_t* img = l.set.IMAGE(static_cast<std::uint32_t>(n));
                bool shows = false;
                for (int i = 0; i < 20 * 20; ++i) shows = shows || img[platform::IMAGE_HEADER_BYTES + i] != 0;
                if (!l.opaque) {
                    EXPECT_TRUE(shows) << "tile " << n << " at column " << x << " row " << y << " is all transparent";
                }
            }
        EXPECT_GT(used, 0);
    }
    level.DESTROY();
}

// The page holding the base layer alone, as the frame draws it for the scenery collisions.
class BasePage {
public:
    void draw(LEVELTYPE& level) {
        page_.clear();
        level.M_MODE = 0;
        level.M_DRAW_MODE = 0;
        level.DRAW();
    }
    // First scenery pixel inside the ship's box at (x, y), clipped to the level view; -1 if none.
    int hit(int x, int y) const {
        for (int py = std::max(0, y); py < std::min(200, y + SHIP_H); ++py)
            for (int px = std::max(0, x); px < std::min(PAGE_W, x + SHIP_W); ++px)
                if (page_.at(px, py)) return py * PAGE_W + px;
        return -1;
    }

private:
    fixture::Page page_;
};

// The ship flies in at y 85 from x -10 (the start) or -30 (a return after being destroyed),
// one pixel a frame while the camera moves half a pixel, and keeps flying right to x 130.
TEST_F(LevelData, FlyInPathIsClearOfScenery) {
    for (const int start : {-10, -30}) {
        SCOPED_TRACE("fly-in from x " + std::to_string(start));
        LEVELTYPE level;
        load(level);
        BasePage page;
        for (int x = start; x <= 130; ++x) {
            level.UPDATE();
            page.draw(level);
            const int at = page.hit(x, SHIP_Y);
            ASSERT_EQ(at, -1) << "ship at x " << x << " (camera " << level.M_CAMERAX << ") touches scenery at page pixel ("
                              << at % PAGE_W << ", " << at / PAGE_W << ")";
        }
        level.DESTROY();
    }
}

// A destroyed ship re-enters at (-30, 85) wherever the camera stands and takes the keys at
// x 100, so the row it flies along (map row 4, page rows 80 to 99) holds no scenery anywhere.
TEST_F(LevelData, ReentryRowIsOpenAlongTheWholeLevel) {
    LEVELTYPE level;
    load(level);
    for (int x = 0; x < level.M_BAS_MAX_X; ++x) EXPECT_EQ(cell(level.P_BAS_MAP, level.M_BAS_MAX_X, x, 4), 0) << "column " << x;
    level.DESTROY();
}

// The channel: every column has a run of at least three empty cells (60 pixels, the ship is
// 15 high) that shares a row with such a run in the next column, so the way never closes.
TEST_F(LevelData, OpenChannelRunsThroughTheWholeLevel) {
    LEVELTYPE level;
    load(level);
    const int w = level.M_BAS_MAX_X;
    auto runs = [&](int x) {
        std::vector<std::pair<int, int>> out;
        int from = -1;
        for (int y = 0; y <= 10; ++y) {
            const bool open = y < 10 && cell(level.P_BAS_MAP, w, x, y) <= 0;
            if (open && from < 0) from = y;
            if (!open && from >= 0) {
                if (y - from >= 3) out.push_back({from, y - 1});
                from = -1;
            }
        }
        return out;
    };
    auto previous = runs(0);
    ASSERT_FALSE(previous.empty()) << "column 0";
    for (int x = 1; x < w; ++x) {
        const auto here = runs(x);
        ASSERT_FALSE(here.empty()) << "column " << x << " has no three open rows together";
        bool joined = false;
        for (auto a : previous)
            for (auto b : here) joined = joined || (a.first <= b.second && b.first <= a.second);
        ASSERT_TRUE(joined) << "the channel breaks between columns " << x - 1 << " and " << x;
        previous = here;
    }
    level.DESTROY();
}

// Colours 2 and 14 fill the status strip and the energy bar; nothing in the level may wear
// them, so that they can be chosen for the status area alone.
TEST_F(LevelData, LevelArtLeavesTheStatusColoursAlone) {
    LEVELTYPE level;
    load(level);
    for (const IMAGETYPE* set : {&level.S_IMAGE_BAS, &level.S_IMAGE_PAR, &level.S_IMAGE_FOR, &level.S_IMAGE_MD7})
        for (std::uint32_t n = 0; n < set->COUNT(); ++n) {
            const std::uint8_t* img = set->IMAGE(n);
            const int size = platform::image_width(img) * platform::image_height(img);
            for (int i = 0; i < size; ++i) {
                const std::uint8_t c = img[platform::IMAGE_HEADER_BYTES + i];
                ASSERT_TRUE(c != 2 && c != 14) << set->M_FILENAME << " image " << n << " uses colour " << int(c);
            }
        }
    level.DESTROY();
}

// A whole tile layer laid out as the level shows it, one picture of width * 20 by 200 pixels.
struct Layout {
    int w = 0, h = 0;
    std::vector<std::uint8_t> px;
    std::uint8_t at(int x, int y) const { return px[static_cast<std::size_t>(y) * w + x]; }
};
Layout lay_out(const std::vector<std::int32_t>& map, int width, const IMAGETYPE& set) {
    Layout l{width * 20, 200, {}};
    l.px.assign(static_cast<std::size_t>(l.w) * l.h, 0);
    for (int cy = 0; cy < 10; ++cy)
        for (int cx = 0; cx < width; ++cx) {
            const int n = cell(map, width, cx, cy);
            if (n <= 0) continue;
            const std::uint8_t* img = set.IMAGE(static_cast<std::uint32_t>(n)) + platform::IMAGE_HEADER_BYTES;
            for (int y = 0; y < 20; ++y)
                for (int x = 0; x < 20; ++x) l.px[static_cast<std::size_t>(cy * 20 + y) * l.w + cx * 20 + x] = img[y * 20 + x];
        }
    return l;
}

// Palette layout of the built data: 16 ramps of 16 shades, ramp 0 the greys.
int ramp(std::uint8_t c) { return c / 16; }
int shade(std::uint8_t c) { return c % 16; }

// On screen a small, round, lit dot means a bullet. The hue of each bullet's body is the
// commonest lit colour ramp of its image; no lit blob of those hues in the scenery may be a
// bullet's size and shape: 3 to 12 pixels across, about as wide as high, its bounding box's
// corners empty and at least half the box filled. A strip of windows (full corners) or a
// ring of lettering (half empty) passes; a round lamp in a bullet's colour does not.
TEST_F(LevelData, NoSmallRoundDetailOfTheSceneryWearsABulletsHue) {
    std::set<int> hues;
    {
        IMAGETYPE bullets;
        bullets.INIT();
        bullets.M_FILENAME = "shootbul.put";
        bullets.LOAD();
        ASSERT_GE(bullets.COUNT(), 19u);
        for (std::uint32_t n = 0; n < bullets.COUNT(); ++n) {
            const std::uint8_t* img = bullets.IMAGE(n);
            std::array<int, 16> count{};
            for (int i = 0; i < platform::image_width(img) * platform::image_height(img); ++i) {
                const std::uint8_t c = img[platform::IMAGE_HEADER_BYTES + i];
                if (c && ramp(c) != 0 && shade(c) >= 5) ++count[static_cast<std::size_t>(ramp(c))];
            }
            hues.insert(static_cast<int>(std::max_element(count.begin(), count.end()) - count.begin()));
        }
        bullets.DESTROY();
    }
    LEVELTYPE level;
    load(level);
    struct Layer { const char* name; Layout pic; };
    Layout floor{256, 256, {}};
    const std::uint8_t* md7 = level.S_IMAGE_MD7.IMAGE(0) + platform::IMAGE_HEADER_BYTES;
    floor.px.assign(md7, md7 + 256 * 256);
    const Layer layers[] = {{"base", lay_out(level.P_BAS_MAP, level.M_BAS_MAX_X, level.S_IMAGE_BAS)},
                            {"parallax", lay_out(level.P_PAR_MAP, level.M_PAR_MAX_X, level.S_IMAGE_PAR)},
                            {"floor texture", floor}};
    level.DESTROY();
    for (const Layer& layer : layers) {
        SCOPED_TRACE(layer.name);
        const Layout& p = layer.pic;
        auto lit_hue = [&](int x, int y) {
            const std::uint8_t c = p.at(x, y);
            return c != 0 && shade(c) >= 5 && hues.count(ramp(c)) > 0;
        };
        std::vector<std::uint8_t> seen(p.px.size(), 0);
        std::vector<std::pair<int, int>> stack, blob;
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w; ++x) {
                if (seen[static_cast<std::size_t>(y) * p.w + x] || !lit_hue(x, y)) continue;
                // Gather the 4-connected blob of lit bullet hues.
                blob.clear();
                stack.assign(1, {x, y});
                seen[static_cast<std::size_t>(y) * p.w + x] = 1;
                int x0 = x, x1 = x, y0 = y, y1 = y;
                while (!stack.empty()) {
                    const auto [bx, by] = stack.back();
                    stack.pop_back();
                    blob.push_back({bx, by});
                    x0 = std::min(x0, bx), x1 = std::max(x1, bx), y0 = std::min(y0, by), y1 = std::max(y1, by);
                    for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                        const int nx = bx + dx, ny = by + dy;
                        if (nx < 0 || ny < 0 || nx >= p.w || ny >= p.h) continue;
                        std::uint8_t& s = seen[static_cast<std::size_t>(ny) * p.w + nx];
                        if (s || !lit_hue(nx, ny)) continue;
                        s = 1;
                        stack.push_back({nx, ny});
                    }
                }
                const int bw = x1 - x0 + 1, bh = y1 - y0 + 1;
                if (bw < 3 || bh < 3 || bw > 12 || bh > 12 || std::max(bw, bh) * 2 > std::min(bw, bh) * 3) continue;
                auto in_blob = [&](int cx, int cy) {
                    return std::find(blob.begin(), blob.end(), std::pair{cx, cy}) != blob.end();
                };
                const bool corners_empty = !in_blob(x0, y0) && !in_blob(x1, y0) && !in_blob(x0, y1) && !in_blob(x1, y1);
                const bool filled = static_cast<int>(blob.size()) * 2 >= bw * bh;
                EXPECT_FALSE(corners_empty && filled)
                    << "a round " << bw << "x" << bh << " detail in colour ramp " << ramp(p.at(x, y))
                    << ", a bullet's hue, at pixel (" << x0 << ", " << y0 << ")";
            }
    }
}

// Colours as the screen shows them: kv.pal's 6-bit components scaled to 0..255.
struct Rgb {
    double r = 0, g = 0, b = 0;
};
std::array<Rgb, 256> screen_colours() {
    const auto bytes = platform::read_file("kv.pal");
    std::array<Rgb, 256> out{};
    if (!bytes || bytes->size() < 1024) {
        ADD_FAILURE() << "kv.pal cannot be read";
        return out;
    }
    for (std::size_t i = 0; i < 256; ++i) {
        auto c = [&](std::size_t k) { return (static_cast<std::uint8_t>((*bytes)[i * 4 + k]) & 63) * 255 / 63; };
        out[i] = {double(c(0)), double(c(1)), double(c(2))};
    }
    return out;
}

// Each image of a store, as its opaque pixels' colour indices.
std::vector<std::vector<std::uint8_t>> opaque_pixels(const char* file, int first, int last) {
    IMAGETYPE store;
    store.INIT();
    store.M_FILENAME = file;
    store.LOAD();
    std::vector<std::vector<std::uint8_t>> images;
    for (int n = first; n <= last; ++n) {
        const std::uint8_t* img = store.IMAGE(static_cast<std::uint32_t>(n));
        std::vector<std::uint8_t> px;
        for (int i = 0; img && i < platform::image_width(img) * platform::image_height(img); ++i)
            if (const std::uint8_t c = img[platform::IMAGE_HEADER_BYTES + i]) px.push_back(c);
        images.push_back(std::move(px));
    }
    store.DESTROY();
    return images;
}

// A homing missile must never pass for the puff a shot leaves where it ends: the mean colour
// of each missile image's opaque pixels lies far (Euclidean, 0-255 per channel) from the mean
// colour of every puff image.
TEST_F(LevelData, MissilesLookNothingLikeAPuff) {
    const auto colours = screen_colours();
    auto mean = [&](const std::vector<std::uint8_t>& px) {
        Rgb m;
        for (std::uint8_t c : px) m.r += colours[c].r, m.g += colours[c].g, m.b += colours[c].b;
        const double n = std::max<std::size_t>(px.size(), 1);
        return Rgb{m.r / n, m.g / n, m.b / n};
    };
    const auto missiles = opaque_pixels("shootshp.put", 20, 23), puffs = opaque_pixels("shootexp.put", 24, 28);
    for (std::size_t m = 0; m < missiles.size(); ++m)
        for (std::size_t p = 0; p < puffs.size(); ++p) {
            ASSERT_FALSE(missiles[m].empty() || puffs[p].empty());
            const Rgb a = mean(missiles[m]), b = mean(puffs[p]);
            const double d = std::sqrt((a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b));
            EXPECT_GE(d, 90.0) << "missile image " << 20 + m << " and puff image " << 24 + p;
        }
}

// Losing the ship must be noticed: its burst is the largest of every explosion (most opaque
// pixels in one image) and the brightest (most white-hot pixels in one image).
TEST_F(LevelData, TheShipsBurstIsTheLargestAndBrightest) {
    const auto colours = screen_colours();
    struct Kind { const char* name; int first, last; };
    const Kind kinds[] = {{"wave flyers", 1, 4}, {"rolling flyers", 5, 10}, {"straight flyers", 11, 18},
                          {"the ship", 19, 23}, {"a projectile's end", 24, 28}, {"main enemies", 29, 32}};
    auto peak = [&](const Kind& k) {
        std::pair<std::size_t, std::size_t> most{0, 0};  // opaque, white-hot
        for (const auto& px : opaque_pixels("shootexp.put", k.first, k.last)) {
            const auto hot = std::count_if(px.begin(), px.end(), [&](std::uint8_t c) {
                const Rgb& v = colours[c];
                return 0.2126 * v.r + 0.7152 * v.g + 0.0722 * v.b >= 220.0;
            });
            most = {std::max(most.first, px.size()), std::max(most.second, static_cast<std::size_t>(hot))};
        }
        return most;
    };
    const auto ship = peak(kinds[3]);
    for (const Kind& k : kinds) {
        if (k.first == 19) continue;
        const auto other = peak(k);
        EXPECT_GT(ship.first, other.first) << "the ship's burst is not larger than that of " << k.name;
        EXPECT_GT(ship.second, other.second) << "the ship's burst is not brighter than that of " << k.name;
    }
}

} // namespace
