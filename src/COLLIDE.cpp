// COLLIDE -- the rules of damage: who touches whom in a frame, in a fixed order, and what each
// contact costs. Every test is one of the two pixel tests, each party at its position
// rounded to whole pixels (halves to even) with its current image.
#include "src/COLLIDE.h"

#include <algorithm>
#include <array>
#include <bit>

#include "platform/contact.h"
#include "platform/image.h"
#include "src/OBJECTS.h"
#include "src/SCREEN.h"
#include "src/SHIP.h"
#include "src/SOUNDS.h"
#include "src/numbers.h"

namespace {

constexpr std::int32_t SCENERY_DAMAGE = 50;

// One party of a test: a rounded position and an image with its size (null: touches nothing).
struct Party {
    std::int32_t x = 0, y = 0;
    const std::uint8_t* image = nullptr;
    std::int32_t w = 0, h = 0;
};

Party party(float x, float y, const std::uint8_t* image) {
    Party p{num::round_even(x), num::round_even(y), image, 0, 0};
    if (image != nullptr) {
        p.w = platform::image_width(image);
        p.h = platform::image_height(image);
    }
    return p;
}

// COLLIDE_SPR, with its first step (the overlap of the two boxes) done here, where it is
// inlined: most pairs of a frame are far apart, and then the answer is 0 either way.
bool touch(const Party& a, const Party& b) {
    const std::int64_t dx = std::int64_t{a.x} - b.x, dy = std::int64_t{a.y} - b.y;
    if (COLLIDE_OVERLAP(dx, dy, a.w, a.h, b.w, b.h).empty()) return false;
    return COLLIDE_SPR(a.x, a.y, a.image, b.x, b.y, b.image) != 0;
}

// ---- the box sieve ----------------------------------------------------------------------------

// A party's box for the sieve: [x0, x1] x [y0, y1], corners included, positions clamped to
// +-2^24 so that nothing overflows. Two parties can only touch where their boxes overlap; the
// sieve keeps every such pair and some more (clamping moves no two positions further apart,
// and with the corners included it keeps those it brings edge to edge), and the pixel test
// decides. A party without an image or without pixels gets a box that meets none.
struct Box {
    std::int32_t x0, y0, x1, y1;
};
constexpr std::int32_t FAR = 1 << 24;
constexpr Box NO_BOX = {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};

Box box_of(const Party& p) {
    if (p.image == nullptr || p.w <= 0 || p.h <= 0) return NO_BOX;
    const std::int32_t x = std::clamp(p.x, -FAR, FAR), y = std::clamp(p.y, -FAR, FAR);
    return {x, y, x + p.w, y + p.h};
}

// N boxes side by side, four to a step, the steps past N filled with boxes that meet none.
template <std::size_t N>
class Sieve {
public:
    static constexpr std::size_t STEPS = (N + 3) / 4;
    static constexpr std::size_t WORDS = (STEPS * 4 + 63) / 64;
    using Bits = std::array<std::uint64_t, WORDS>;

    Sieve() {
        for (std::size_t i = 0; i < STEPS * 4; ++i) set(i, NO_BOX);
    }
    void set(std::size_t i, const Box& b) {
        x0_[i] = b.x0, y0_[i] = b.y0, x1_[i] = b.x1, y1_[i] = b.y1;
    }
    // Bit i set for every box i that may meet `b`: not (b.x0 > x1 or x0 > b.x1 or the same
    // in y), four boxes a step where the machine has vectors.
    Bits near(const Box& b) const {
        Bits bits{};
        platform::boxes_meeting(x0_.data(), y0_.data(), x1_.data(), y1_.data(), STEPS * 4, {b.x0, b.y0, b.x1, b.y1},
                                bits.data());
        return bits;
    }

private:
    using Column = std::array<std::int32_t, STEPS * 4>;
    alignas(16) Column x0_, y0_, x1_, y1_;
};

// Calls visit(i) for every bit set, lowest first.
template <class Bits, class Visit>
void each_bit(const Bits& bits, Visit visit) {
    for (std::size_t w = 0; w < bits.size(); ++w)
        for (std::uint64_t word = bits[w]; word != 0; word &= word - 1)
            visit(w * 64 + static_cast<std::size_t>(std::countr_zero(word)));
}

// ---- the scenery map ------------------------------------------------------------------------------

// Where the page holds anything, by cells of 8x8 pixels: bit c of row r set when a pixel of
// the cell (8c..8c+7, 8r..8r+7) is not 0. Made once per scenery call (the call draws nothing,
// so the page stays as it is); a party whose box meets no such cell cannot touch the page,
// and only the others are put to the pixel test. Most bullets fly in open air.
class SceneryMap {
public:
    static constexpr int CELL = 8;
    static constexpr int COLS = PAGE_W / CELL, ROWS = PAGE_H / CELL;
    static_assert(PAGE_W % 16 == 0 && PAGE_H % CELL == 0 && COLS <= 64);

    explicit SceneryMap(const std::uint8_t* page) {
        for (int r = 0; r < ROWS; ++r)
            cells_[static_cast<std::size_t>(r)] =
                platform::filled_cells(page + static_cast<std::ptrdiff_t>(r) * CELL * PAGE_W, PAGE_W, PAGE_W);
    }
    // Whether the page may hold something under the party's box (false: it holds only 0 there).
    bool may_touch(const Party& p) const {
        if (p.image == nullptr) return false;
        const OverlapRect on_page = COLLIDE_OVERLAP(p.x, p.y, p.w, p.h, PAGE_W, PAGE_H);
        if (on_page.empty()) return false;
        std::uint64_t cells = 0;
        for (std::int64_t r = on_page.top / CELL; r <= (on_page.bottom - 1) / CELL; ++r)
            cells |= cells_[static_cast<std::size_t>(r)];
        const std::int64_t c0 = on_page.left / CELL, c1 = (on_page.right - 1) / CELL;
        const std::uint64_t span = ((std::uint64_t{2} << c1) - 1) & ~((std::uint64_t{1} << c0) - 1);
        return (cells & span) != 0;
    }

private:
    std::array<std::uint64_t, ROWS> cells_{};
};

// What a hit sounds like: a flash, or the end by the explosion it dies with.
SOUND_KIND hit_sound(const ENEMYTYPE& e) { return e.M_ENERGY > 0 ? SOUND_HIT : SOUND_DESTROYED(e.M_DEATH_ID); }
SOUND_KIND hit_sound(const MAINENEMYTYPE& m) { return m.M_ENERGY > 0 ? SOUND_CLANG : SOUND_WRECK; }

// ---- the parties --------------------------------------------------------------------------------

// The followers that take part: 0, 8, ..., 120, all with the head follower's image.
constexpr std::size_t DRAWN_FOLLOWERS =
    (OBJECT_FOLLOWER_COUNT + OBJECT_FOLLOWER_STEP - 1) / OBJECT_FOLLOWER_STEP;

// A slot index as the object manager's routines take it (pools are far below 2^31).
std::int32_t slot_number(std::size_t i) { return static_cast<std::int32_t>(i); }

Party bullet_party(const OBJECTTYPE& obj, const NBARRAGE::BULLET_TYPE& b) {
    return party(b.X, b.Y, OBJECT_IMAGE(obj.S_IMAGE_BULLET, b.MINFRAME + b.FRAME));
}
Party bullet_party(const OBJECTTYPE& obj, const BULLETTYPE& b) {
    return party(b.M_X, b.M_Y, OBJECT_IMAGE(obj.S_IMAGE_BULLET, b.M_START_FRAME + b.M_FRAME));
}
template <class Enemy>
Party enemy_party(const OBJECTTYPE& obj, const Enemy& e) {
    return party(e.M_X, e.M_Y, OBJECT_IMAGE(obj.S_IMAGE, e.M_START_FRAME + e.M_FRAME));
}

// Every cannon bullet and then every enemy bullet in flight that `touches` (given its party)
// ends: `hit` is told what it costs, then it bursts where it is and its slot is freed.
template <class Touches, class Hit>
void end_touching_bullets(SHIPTYPE& ship, OBJECTTYPE& obj, std::int32_t& first_free, Touches touches,
                          Hit hit) {
    using Bullet = NBARRAGE::BULLET_TYPE;
    OBJECT_EACH_LIVE_CANNON_BULLET(obj, [&](std::size_t i, std::size_t j, std::size_t k, Bullet& b) {
        if (!touches(bullet_party(obj, b))) return;
        hit(b.ENERGY);
        obj.START_TURRET_BEXPLOSION(slot_number(i), slot_number(j), slot_number(k), first_free);
        b.ACTIVE = 0;
    });
    for (std::size_t i = 0; i < obj.PS_BULLETS.size(); ++i) {
        BULLETTYPE& b = obj.PS_BULLETS[i];
        if (b.M_ACTIVE == 0 || !touches(bullet_party(obj, b))) continue;
        hit(b.M_MAX_ENERGY);
        obj.START_EXPLOSION(ship, slot_number(i), TAG_BULLET, first_free);
        b.M_ACTIVE = 0;
    }
}

// Every shot or missile in flight of the first `used` slots: visit(slot, projectile).
template <class Pool, class Visit>
void each_flying(Pool& pool, std::size_t used, Visit visit) {
    for (std::size_t n = 0; n < used; ++n)
        if (pool[n].M_ACTIVE != 0) visit(slot_number(n), pool[n]);
}

// The enemy side of a call, taken once for the enemies live at its start: while contacts are
// settled nothing on it moves or changes its image (hits lower energies and free slots, a
// destroyed main enemy's CLEARED keeps its position, image and followers), and no slot
// becomes live. Whether a slot is live is still read when a loop reaches it.
struct EnemySide {
    std::size_t main_count = 0;
    std::array<Party, OBJECT_ENEMY_COUNT> enemies;
    Sieve<OBJECT_ENEMY_COUNT> enemy_boxes;
    std::array<Party, OBJECT_MAIN_ENEMY_COUNT> bodies;
    std::array<std::array<Party, DRAWN_FOLLOWERS>, OBJECT_MAIN_ENEMY_COUNT> followers;
    std::array<Sieve<DRAWN_FOLLOWERS>, OBJECT_MAIN_ENEMY_COUNT> follower_boxes;

    explicit EnemySide(const OBJECTTYPE& obj) {
        const std::size_t enemy_count = std::min(obj.PS_ENEMIES.size(), enemies.size());
        for (std::size_t k = 0; k < enemy_count; ++k) {
            if (obj.PS_ENEMIES[k].M_ACTIVE == 0) continue;
            enemies[k] = enemy_party(obj, obj.PS_ENEMIES[k]);
            enemy_boxes.set(k, box_of(enemies[k]));
        }
        main_count = std::min(obj.PS_MAIN_ENEMIES.size(), bodies.size());
        for (std::size_t k = 0; k < main_count; ++k) {
            const MAINENEMYTYPE& m = obj.PS_MAIN_ENEMIES[k];
            if (m.M_ACTIVE == 0) continue;
            bodies[k] = enemy_party(obj, m);
            const std::vector<FOLLOWERTYPE>& f = m.PS_FOLLOWERS;
            if (f.empty()) continue;
            const std::uint8_t* image = OBJECT_IMAGE(obj.S_IMAGE, f[0].M_START_FRAME + f[0].M_FRAME);
            OBJECT_EACH_DRAWN_FOLLOWER(m, [&](std::size_t j, const FOLLOWERTYPE& follower) {
                const std::size_t n = j / OBJECT_FOLLOWER_STEP;
                if (n >= DRAWN_FOLLOWERS) return false;
                followers[k][n] = party(follower.M_X, follower.M_Y, image);
                follower_boxes[k].set(n, box_of(followers[k][n]));
                return true;
            });
        }
    }
};

// One call's work. No contact frees an explosion, so every start of the call searches the
// explosion pool on from where the last one stopped (see OBJECTTYPE::START_EXPLOSION).
struct Contacts {
    SHIPTYPE& ship;
    OBJECTTYPE& obj;
    std::int32_t first_free = 0;

    // The ship against everything on the enemy side.
    void ship_contacts(const EnemySide& side) {
        const Party s = party(ship.M_X, ship.M_Y, OBJECT_IMAGE(ship.S_IMAGE_COLLIDE, 0));
        const Box near = box_of(s);
        each_bit(side.enemy_boxes.near(near), [&](std::size_t k) {
            const ENEMYTYPE& e = obj.PS_ENEMIES[k];
            if (e.M_ACTIVE != 0 && touch(s, side.enemies[k])) SHIP_HIT(ship, e.M_MAX_ENERGY);
        });

        for (std::size_t k = 0; k < side.main_count; ++k) {
            const MAINENEMYTYPE& m = obj.PS_MAIN_ENEMIES[k];
            if (m.M_ACTIVE == 0) continue;
            if (touch(s, side.bodies[k])) SHIP_HIT(ship, m.M_MAX_ENERGY);
            if (m.M_HAS_FOLLOWERS == -1)
                each_bit(side.follower_boxes[k].near(near), [&](std::size_t j) {
                    if (touch(s, side.followers[k][j])) SHIP_HIT(ship, m.M_MAX_ENERGY);
                });
        }

        end_touching_bullets(
            ship, obj, first_free, [&](const Party& b) { return touch(s, b); },
            [&](std::int32_t damage) { SHIP_HIT(ship, damage); });
    }

    // A shot or missile N (tag TAG_SHOT or TAG_HOMING) that touched something: it ends in its
    // explosion (and goes on being tested: its image and position were taken already).
    template <class Projectile>
    void stop(Projectile& p, std::int32_t n, std::int32_t tag) {
        p.M_ACTIVE = 0;
        obj.START_EXPLOSION(ship, n, tag, first_free);
    }
    // ... and when it touched an enemy or a main enemy's body: the enemy loses the projectile's
    // energy and is shown hit. Whether that destroyed it.
    template <class Projectile, class Enemy>
    bool hit(Projectile& p, std::int32_t n, std::int32_t tag, Enemy& e) {
        stop(p, n, tag);
        e.M_ENERGY = e.M_ENERGY - p.M_ENERGY;
        e.M_DRAW_MODE = 1;
        SOUND_RAISE(hit_sound(e), e.M_X);
        return e.M_ENERGY <= 0;
    }

    // One shot or missile N (tag TAG_SHOT or TAG_HOMING) against the enemies. Its image and
    // position are taken once; freed by a hit, it goes on being tested against the rest.
    template <class Projectile>
    void projectile_contacts(const EnemySide& side, Projectile& p, std::int32_t n, std::int32_t tag) {
        const Party s = party(p.M_X, p.M_Y, OBJECT_IMAGE(ship.S_IMAGE, p.M_START_FRAME + p.M_FRAME));
        const Box near = box_of(s);
        each_bit(side.enemy_boxes.near(near), [&](std::size_t k) {
            ENEMYTYPE& e = obj.PS_ENEMIES[k];
            if (e.M_ACTIVE == 0 || !touch(s, side.enemies[k])) return;
            if (hit(p, n, tag, e)) {
                e.M_ACTIVE = 0;
                obj.START_EXPLOSION(ship, slot_number(k), TAG_ENEMY, first_free);
            }
        });
        for (std::size_t k = 0; k < side.main_count; ++k) {
            MAINENEMYTYPE& m = obj.PS_MAIN_ENEMIES[k];
            if (m.M_ACTIVE == 0) continue;
            if (touch(s, side.bodies[k]) && hit(p, n, tag, m)) {
                // Its bullets fly on as enemy bullets; the explosion reads what CLEARED leaves.
                obj.COPY_BULLETS(m);
                m.CLEARED();
                obj.START_EXPLOSION(ship, slot_number(k), TAG_MAIN_ENEMY, first_free);
            }
            // Followers shield the body: they stop projectiles and take no damage.
            if (m.M_HAS_FOLLOWERS == -1)
                each_bit(side.follower_boxes[k].near(near), [&](std::size_t j) {
                    if (!touch(s, side.followers[k][j])) return;
                    SOUND_RAISE(SOUND_STRIKE, m.PS_FOLLOWERS[j * OBJECT_FOLLOWER_STEP].M_X);
                    stop(p, n, tag);
                });
        }
    }
};

} // namespace

void COLLIDE_DO_COLLISION(SHIPTYPE& SHIP, OBJECTTYPE& OBJ, LEVELTYPE&) {
    const EnemySide side(OBJ);
    Contacts contacts{SHIP, OBJ};
    if (SHIP.M_COUNTER <= 0) {
        contacts.ship_contacts(side);
        if (SHIP.M_COUNTER > 0) SOUND_RAISE(SOUND_DAMAGE, SHIP.M_X);  // a hit starts its blinking
    }

    each_flying(SHIP.PS_SHOTS, SHIP_SHOTS_USED(SHIP), [&](std::int32_t n, SHOTTYPE& shot) {
        contacts.projectile_contacts(side, shot, n, TAG_SHOT);
    });
    each_flying(SHIP.PS_HOMING, SHIP_MISSILES_USED(SHIP), [&](std::int32_t n, HOMINGTYPE& missile) {
        contacts.projectile_contacts(side, missile, n, TAG_HOMING);
    });
}

void COLLIDE_DO_COLLISION_LAYER(SHIPTYPE& SHIP, OBJECTTYPE& OBJ, LEVELTYPE&) {
    if (SCREEN_BUFFER_PTR == nullptr) return;  // no page: nothing touches it
    const SceneryMap scenery(SCREEN_BUFFER_PTR);
    auto on_scenery = [&scenery](const Party& p) {
        return scenery.may_touch(p) && COLLIDE_LAYER(p.x, p.y, p.image) != 0;
    };
    std::int32_t first_free = 0;  // as in COLLIDE_DO_COLLISION: nothing here frees an explosion

    if (SHIP.M_COUNTER <= 0 && on_scenery(party(SHIP.M_X, SHIP.M_Y, OBJECT_IMAGE(SHIP.S_IMAGE_COLLIDE, 0)))) {
        SHIP_HIT(SHIP, SCENERY_DAMAGE);
        SOUND_RAISE(SOUND_SCRAPE, SHIP.M_X);
    }

    each_flying(SHIP.PS_SHOTS, SHIP_SHOTS_USED(SHIP), [&](std::int32_t n, SHOTTYPE& shot) {
        if (!on_scenery(party(shot.M_X, shot.M_Y, OBJECT_IMAGE(SHIP.S_IMAGE, shot.M_START_FRAME + shot.M_FRAME))))
            return;
        shot.M_ACTIVE = 0;
        SOUND_RAISE(SOUND_SPARK, shot.M_X);
        OBJ.START_EXPLOSION(SHIP, n, TAG_SHOT, first_free);
    });
    // The scenery costs the bullets nothing but their flight.
    end_touching_bullets(SHIP, OBJ, first_free, on_scenery, [](std::int32_t) {});
}
