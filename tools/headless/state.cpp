#include "tools/headless/state.h"

#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/random.h"
#include "src/main.h"

namespace headless {

nlohmann::ordered_json float_value(float v) {
    // Nine significant digits (%.9g) are enough for every float32 to read back as itself, and
    // they are what the lines have always shown. The value stored is the double nearest those
    // digits, which the JSON writer prints with the same digits nearly always (its search for
    // the shortest digits misses about one number in a few thousand: 78.6439667 comes out as
    // 78.64396669999999, the same double, so the same float32). A whole number is stored as an
    // integer, so a position of 85 reads 85, not 85.0. Not-a-number and the infinities have no
    // JSON form: null.
    if (!std::isfinite(v)) return nullptr;
    if (v == std::trunc(v) && std::fabs(v) < 1e15f && !(v == 0.0f && std::signbit(v)))
        return static_cast<long long>(v);
    char digits[32];
    std::snprintf(digits, sizeof digits, "%.9g", static_cast<double>(v));
    return std::strtod(digits, nullptr);
}

std::uint32_t page_crc(const GAMETYPE& game) {
    // The 320 x 240 pixel bytes of the page, row by row from the top-left: the bytes after the
    // page's 4-byte image header, without the header and without the spare byte at the end.
    const unsigned char* pixels = game.MYPAGE.data() + 4;
    return static_cast<std::uint32_t>(::crc32(0L, pixels, static_cast<uInt>(PAGE_W * PAGE_H)));
}

namespace {

using Json = nlohmann::ordered_json;

Json level_state(const LEVELTYPE& level) {
    return {{"camera_x", float_value(level.M_CAMERAX)},
            {"bas_tilex", level.M_BAS_TILEX},
            {"bas_xoffs", level.M_BAS_XOFFS},
            {"par_tilex", level.M_PAR_TILEX},
            {"par_xoffs", level.M_PAR_XOFFS},
            {"for_camx", level.M_FOR_CAMX},
            {"for_tilex", level.M_FOR_TILEX},
            {"for_xoffs", level.M_FOR_XOFFS},
            {"stopped", level.M_STOPPED}};
}

Json ship_state(const SHIPTYPE& ship) {
    return {{"x", float_value(ship.M_X)},
            {"y", float_value(ship.M_Y)},
            {"xv", float_value(ship.M_XV)},
            {"yv", float_value(ship.M_YV)},
            {"energy", ship.M_ENERGY},
            {"active", ship.M_ACTIVE},
            {"counter", ship.M_COUNTER},
            {"draw_mode", ship.M_DRAW_MODE},
            {"control_mode", ship.M_CONTROL_MODE},
            {"frame", ship.M_FRAME}};
}

Json option_state(const OPTIONTYPE& option) {
    return {{"x", float_value(option.M_X)},
            {"y", float_value(option.M_Y)},
            {"angle", option.M_ANGLE},
            {"frame", option.M_FRAME}};
}

// The live slots of a pool (M_ACTIVE not 0), in slot order: each entry is {"slot": i}
// followed by what fields(element) gives.
template <class POOL, class FIELDS>
Json live_slots(const POOL& pool, FIELDS fields) {
    Json live = Json::array();
    for (std::size_t i = 0; i < pool.size(); ++i) {
        if (pool[i].M_ACTIVE == 0) continue;
        Json entry = {{"slot", i}};
        Json more = fields(pool[i]);
        for (auto& field : more.items()) entry[field.key()] = std::move(field.value());
        live.push_back(std::move(entry));
    }
    return live;
}

// Only the shots in flight.
Json shots_state(const SHIPTYPE& ship) {
    return live_slots(ship.PS_SHOTS, [](const SHOTTYPE& shot) -> Json {
        return {{"x", float_value(shot.M_X)},
                {"y", float_value(shot.M_Y)},
                {"image", shot.M_START_FRAME + shot.M_FRAME}};
    });
}

// The live small enemies; "kind" is the map code that placed it.
Json enemies_state(const OBJECTTYPE& objects) {
    return live_slots(objects.PS_ENEMIES, [](const ENEMYTYPE& e) -> Json {
        return {{"kind", e.M_ACTION},
                {"x", float_value(e.M_X)},
                {"y", float_value(e.M_Y)},
                {"xv", float_value(e.M_XV)},
                {"yv", float_value(e.M_YV)},
                {"angle", e.M_ANGLE},
                {"energy", e.M_ENERGY},
                {"frame", e.M_FRAME},
                {"counter", e.M_COUNTER},
                {"targeting", e.M_TARGETING},
                {"bullet_delay", e.M_BULLET_DELAY},
                {"draw_mode", e.M_DRAW_MODE}};
    });
}

// The live enemy bullets with the image each shows.
Json bullets_state(const OBJECTTYPE& objects) {
    return live_slots(objects.PS_BULLETS, [](const BULLETTYPE& b) -> Json {
        return {{"x", float_value(b.M_X)},
                {"y", float_value(b.M_Y)},
                {"xv", float_value(b.M_XV)},
                {"yv", float_value(b.M_YV)},
                {"image", b.M_START_FRAME + b.M_FRAME}};
    });
}

// The live explosions, each with its kind and the frame of its animation it is at.
Json explosions_state(const OBJECTTYPE& objects) {
    return live_slots(objects.PS_EXPLOSIONS, [](const EXPLOSIONTYPE& ex) -> Json {
        return {{"kind", ex.M_ACTION},
                {"x", float_value(ex.M_X)},
                {"y", float_value(ex.M_Y)},
                {"xv", float_value(ex.M_XV)},
                {"yv", float_value(ex.M_YV)},
                {"frame", ex.M_FRAME}};
    });
}

// The missiles in flight, each with its heading and what it aims at. A slot's target fields
// are what the missile step left there, carried over from the slot's earlier flights while
// there was nothing to aim at.
Json homing_state(const SHIPTYPE& ship) {
    return live_slots(ship.PS_HOMING, [](const HOMINGTYPE& h) -> Json {
        return {{"x", float_value(h.M_X)},
                {"y", float_value(h.M_Y)},
                {"angle", h.M_ANGLE},
                {"target_type", h.M_TARGET_TYPE},
                {"target_idx", h.M_TARGET_IDX},
                {"target_new", h.M_TARGET_NEW},
                {"tx", float_value(h.M_TX)},
                {"ty", float_value(h.M_TY)}};
    });
}

// One cannon of a main enemy; its "bullets" are filled in by the walk over the cannon bullets.
Json cannon_state(const NBARRAGE::TURRET_TYPE& cannon) {
    return {{"x", float_value(cannon.X)},
            {"y", float_value(cannon.Y)},
            {"rotation", cannon.ROTATION},
            {"rotdir", cannon.ROTDIR},
            {"targeting", cannon.TARGETING},
            {"active", cannon.ACTIVE},
            {"spawndelay", cannon.SPAWNDELAY},
            {"bulletcounter", cannon.BULLETCOUNTER},
            {"bullets", Json::array()}};
}

// The live main enemies with their cannons and the followers that are drawn (every eighth;
// none for a kind without followers).
Json main_enemies_state(const OBJECTTYPE& objects) {
    Json mains = Json::array();
    for (std::size_t i = 0; i < objects.PS_MAIN_ENEMIES.size(); ++i) {
        const MAINENEMYTYPE& m = objects.PS_MAIN_ENEMIES[i];
        if (m.M_ACTIVE == 0) continue;
        Json cannons = Json::array();
        for (std::size_t j = 0; j < OBJECT_CANNONS_USED(m); ++j)
            cannons.push_back(cannon_state(m.P_CANNONS[j]));
        // Each cannon's bullets in flight, each with its slot and image.
        OBJECT_EACH_CANNON_BULLET(m, [&](std::size_t j, std::size_t k, const NBARRAGE::BULLET_TYPE& b) {
            cannons[j]["bullets"].push_back({{"slot", k},
                                             {"x", float_value(b.X)},
                                             {"y", float_value(b.Y)},
                                             {"xv", float_value(b.XV)},
                                             {"yv", float_value(b.YV)},
                                             {"image", b.MINFRAME + b.FRAME}});
        });
        Json followers = Json::array();
        OBJECT_EACH_DRAWN_FOLLOWER(m, [&](std::size_t k, const FOLLOWERTYPE& f) {
            followers.push_back({{"i", k}, {"x", float_value(f.M_X)}, {"y", float_value(f.M_Y)}});
        });
        mains.push_back({{"slot", i},
                         {"kind", m.M_ACTION},
                         {"x", float_value(m.M_X)},
                         {"y", float_value(m.M_Y)},
                         {"xv", float_value(m.M_XV)},
                         {"energy", m.M_ENERGY},
                         {"counter", m.M_COUNTER},
                         {"angle", m.M_ANGLE},
                         {"frame", m.M_FRAME},
                         {"draw_mode", m.M_DRAW_MODE},
                         {"cannons", std::move(cannons)},
                         {"followers", std::move(followers)}});
    }
    return mains;
}

} // namespace

void state_line(long frame, const GAMETYPE& game, std::uint32_t audio_crc, std::string& out) {
    Json sounds = Json::array();
    for (std::size_t i = 0; i < game.SOUNDS.COUNT && i < game.SOUNDS.LIST.size(); ++i) {
        const SOUND_EVENT& e = game.SOUNDS.LIST[i];
        sounds.push_back({{"kind", e.KIND < SOUND_KIND_COUNT ? SOUND_NAMES[e.KIND] : "?"}, {"x", e.X}});
    }
    Json options = Json::array();
    for (const OPTIONTYPE& option : game.SHIP.PS_OPTIONS) options.push_back(option_state(option));
    const Json line = {{"version", STATE_VERSION},
                       {"frame", frame},
                       {"score", game.SCORE},
                       {"fps", game.FPS},
                       {"level", level_state(game.LEVEL)},
                       {"ship", ship_state(game.SHIP)},
                       {"options", std::move(options)},
                       {"shots", shots_state(game.SHIP)},
                       {"homing", homing_state(game.SHIP)},
                       {"enemies", enemies_state(game.OBJECTS)},
                       {"main_enemies", main_enemies_state(game.OBJECTS)},
                       {"bullets", bullets_state(game.OBJECTS)},
                       {"explosions", explosions_state(game.OBJECTS)},
                       {"sounds", std::move(sounds)},
                       {"page_crc", page_crc(game)},
                       {"audio_crc", audio_crc},
                       {"draws", platform::random_draws()}};
    out = line.dump();
}

} // namespace headless
