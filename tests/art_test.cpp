// The built sprite files, read through the game's own image store: every file loads, every
// image number the game draws or tests holds a real image, animations keep their size, the
// ship's collision silhouette fits its body, and bullets keep their bright cores and dark rims.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "src/IMAGE.h"

namespace {

const std::string DATA = KESTREL_BINARY_DIR "/data/";

struct Image {
    int w = 0, h = 0;
    const std::uint8_t* px = nullptr;
    std::uint8_t at(int x, int y) const { return px[y * w + x]; }
    int opaque() const {
        return static_cast<int>(std::count_if(px, px + w * h, [](std::uint8_t c) { return c != 0; }));
    }
};

// Loads a store the way the game does: file name, INIT, LOAD.
class Store {
public:
    explicit Store(const std::string& file) {
        s_.M_FILENAME = DATA + file;
        s_.INIT();
        s_.LOAD();
    }
    ~Store() { s_.DESTROY(); }
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;
    std::uint32_t count() const { return s_.COUNT(); }
    // Image n, or an empty image when the store has none.
    Image image(int n) const {
        const std::uint8_t* b = s_.IMAGE(static_cast<std::uint32_t>(n));
        if (!b) return {};
        return {(b[0] | b[1] << 8) >> 3, b[2] | b[3] << 8, b + 4};
    }

private:
    IMAGETYPE s_;
};

// What the game draws or tests, by file and image numbers (first..last), with the role.
struct Use {
    const char* file;
    int first, last;
    const char* role;
    bool animation;  // drawn in turn at one position: every image must have the same size
};
const Use USES[] = {
    {"shootshp.put", 1, 5, "ship body, dive to climb", true},
    {"shootshp.put", 6, 9, "jet flame", true},
    {"shootshp.put", 10, 13, "option", true},
    {"shootshp.put", 16, 16, "option 0's shot", false},
    {"shootshp.put", 17, 18, "the ship's alternating shots", false},
    {"shootshp.put", 20, 23, "homing missile", true},
    {"shootcld.put", 0, 0, "the ship's collision silhouette", false},
    {"shootene.put", 144, 146, "wave flyer", true},
    {"shootene.put", 120, 123, "straight flyer", true},
    {"shootene.put", 147, 148, "rolling flyer", true},
    {"shootene.put", 73, 75, "kamikaze (and the fifth main kind)", true},
    {"shootene.put", 138, 138, "main enemy: wave", false},
    {"shootene.put", 78, 78, "main enemy: straight", false},
    {"shootene.put", 77, 77, "main enemy: roll", false},
    {"shootene.put", 76, 76, "main enemy: stay right", false},
    {"shootene.put", 128, 133, "followers: trail and large ring", true},
    {"shootene.put", 156, 161, "followers: small ring", true},
    {"shootene.put", 91, 94, "spare follower set", true},
    {"shootexp.put", 1, 4, "explosion: wave flyers, kamikazes", true},
    {"shootexp.put", 5, 10, "explosion: rolling flyers", true},
    {"shootexp.put", 11, 18, "explosion: straight flyers, follower pieces", true},
    {"shootexp.put", 19, 23, "explosion: the ship", true},
    {"shootexp.put", 24, 28, "explosion: a projectile's end", true},
    {"shootexp.put", 29, 32, "explosion: main enemies", true},
    {"shootbul.put", 0, 3, "bullets", true},
    {"shootbul.put", 4, 7, "bullets, also the small enemies' aimed shots", true},
    {"shootbul.put", 8, 11, "bullets", true},
    {"shootbul.put", 12, 18, "bullets 12-15 and 15-18, sharing 15", true},
};

// The fewest images each file must hold so that every number the game may form exists.
const std::pair<const char*, std::uint32_t> MIN_COUNT[] = {
    {"shootshp.put", 24}, {"shootcld.put", 1},  {"shootene.put", 162},
    {"shootexp.put", 33}, {"shootbul.put", 19},
};

TEST(Art, EveryFileLoadsWithAllItsNumbers) {
    for (const auto& [file, count] : MIN_COUNT) {
        SCOPED_TRACE(file);
        Store store(file);
        EXPECT_GE(store.count(), count);
        // Numbers no role uses still hold valid images, so the numbering cannot slip.
        for (std::uint32_t n = 0; n < store.count(); ++n) {
            const Image im = store.image(static_cast<int>(n));
            EXPECT_TRUE(im.w > 0 && im.h > 0) << "image " << n;
        }
    }
}

TEST(Art, EveryImageTheGameUsesIsDrawn) {
    for (const Use& u : USES) {
        Store store(u.file);
        const Image first = store.image(u.first);
        for (int n = u.first; n <= u.last; ++n) {
            SCOPED_TRACE(std::string(u.file) + " image " + std::to_string(n) + ": " + u.role);
            const Image im = store.image(n);
            ASSERT_NE(im.px, nullptr);
            EXPECT_GT(im.w, 0);
            EXPECT_GT(im.h, 0);
            EXPECT_GT(im.opaque(), 0);
            if (u.animation) {
                EXPECT_EQ(im.w, first.w);
                EXPECT_EQ(im.h, first.h);
            }
        }
    }
}

TEST(Art, CollisionSilhouetteIsTheSolidCoreOfEveryTilt) {
    Store ship("shootshp.put"), cld("shootcld.put");
    const Image core = cld.image(0);
    ASSERT_NE(core.px, nullptr);
    for (int n = 1; n <= 5; ++n) {
        SCOPED_TRACE("body image " + std::to_string(n));
        const Image body = ship.image(n);
        ASSERT_EQ(core.w, body.w);
        ASSERT_EQ(core.h, body.h);
        // Fair: nothing counts as a hit where the drawn ship shows background.
        for (int y = 0; y < core.h; ++y)
            for (int x = 0; x < core.w; ++x)
                if (core.at(x, y)) {
                    EXPECT_NE(body.at(x, y), 0) << "at " << x << "," << y;
                }
        // And not a token: the core is most of the hull.
        EXPECT_GE(core.opaque() * 2, body.opaque());
    }
}

TEST(Art, MainEnemiesAreClearlyBiggerThanSmallOnes) {
    Store enemies("shootene.put");
    int small = 0;
    for (int n : {144, 120, 147, 73}) {
        const Image im = enemies.image(n);
        small = std::max(small, im.w * im.h);
    }
    for (int n : {138, 78, 77, 76}) {
        const Image im = enemies.image(n);
        EXPECT_GE(im.w * im.h, 2 * small) << "main enemy " << n;
    }
}

// Palette shade of a colour: 0 darkest, 15 palest, in each ramp of 16.
int shade(std::uint8_t c) {
    return c % 16;
}

TEST(Art, BulletsHaveBrightCoresAndDarkRims) {
    Store bullets("shootbul.put");
    for (int n = 0; n <= 18; ++n) {
        SCOPED_TRACE("bullet image " + std::to_string(n));
        const Image im = bullets.image(n);
        bool bright = false, dark = false;
        for (int i = 0; i < im.w * im.h; ++i) {
            if (!im.px[i]) continue;
            bright |= shade(im.px[i]) >= 13;
            dark |= shade(im.px[i]) <= 2;
        }
        EXPECT_TRUE(bright);
        EXPECT_TRUE(dark);
    }
}

// Colours 2 and 14 fill the status strip and the energy bar; no sprite may wear them, so
// that they can be chosen for the status area alone.
TEST(Art, SpritesLeaveTheStatusColoursAlone) {
    for (const char* file : {"shootshp.put", "shootcld.put", "shootene.put", "shootexp.put", "shootbul.put", "kv_font.put"}) {
        Store store(file);
        for (std::uint32_t n = 0; n < store.count(); ++n) {
            const Image im = store.image(static_cast<int>(n));
            for (int i = 0; i < im.w * im.h; ++i)
                ASSERT_TRUE(im.px[i] != 2 && im.px[i] != 14) << file << " image " << n << " uses colour " << int(im.px[i]);
        }
    }
}

}  // namespace
