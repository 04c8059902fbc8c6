// OBJECTS_BARRAGE -- the four barrage presets as tables: one row per field of a parameter set,
// one column per phase, and a routine that turns a table into the cannons' lists.
#include "src/OBJECTS_BARRAGE.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <utility>

#include "src/OBJECTS.h"
#include "src/numbers.h"

namespace {

using NBARRAGE::TURRET_PARAM_TYPE;
using NBARRAGE::TURRET_TYPE;
using P = TURRET_PARAM_TYPE;

// A field of a parameter set, whole-number or float32. The tables write both kinds from one
// column of numbers; every whole-number cell is exact in a double, and a float cell is
// stored as the float32 nearest to the number written.
struct Field {
    std::int32_t P::*whole = nullptr;
    float P::*real = nullptr;
    constexpr Field() = default;
    constexpr Field(std::int32_t P::*m) : whole(m) {}
    constexpr Field(float P::*m) : real(m) {}
    void put(P& set, double v) const {
        if (whole != nullptr)
            set.*whole = static_cast<std::int32_t>(v);
        else
            set.*real = num::f32(v);
    }
    constexpr bool same(const Field& o) const { return whole == o.whole && real == o.real; }
};

// One cell of a table: one value for both cannons, or {cannon 0, cannon 1} where a phase
// gives them different values. No default: a column left out of a row does not compile.
struct Cell {
    double cannon0;
    double cannon1;
    constexpr Cell(double both) : cannon0(both), cannon1(both) {}
    constexpr Cell(double c0, double c1) : cannon0(c0), cannon1(c1) {}
    constexpr bool split() const { return cannon0 != cannon1; }
};

template <std::size_t PHASES>
struct Row {
    Field target;
    Cell phase[PHASES];  // phases 1, 2, ...: phase 0 is the same in every preset
};

constexpr std::size_t TABLE_ROWS = 25;

// Every phase from 1 on, in every preset and for both cannons: a working, unmoving cannon
// with the full pool, bullets that appear 10 pixels out, do 10 damage, burst with kind 1 and
// play four images.
constexpr std::pair<Field, double> EVERY_PHASE[] = {
    {&P::XV, 0.0},         {&P::YV, 0.0},
    {&P::ACTIVE, -1},      {&P::RADIUS, 10.0},
    {&P::MAXBULLET, 64},   {&P::BULLET_ENERGY, 10},
    {&P::BULLET_DEATH_ID, 1}, {&P::BULLETCOUNTER, 0},
    {&P::BULLETSHOOT, -1}, {&P::BULLET_NUM_FRAME, 4},
};

// Main enemies 1027 and 1028. Phase 1 aims fans of 3 in waves of 5 speeding up volleys
// (cannon 0 at (180, 100), cannon 1 at (0, 0)); phase 2 spins fans of 3 from 0 and 180
// degrees; phase 3 aims waves of alternately narrowed fans of 5 that slow down; phase 4 stops.
constexpr Row<4> STAY_RIGHT[] = {
    // field                     phase 1           phase 2        phase 3           phase 4
    {&P::INDEX,               {0,               1,             2,                3}},
    {&P::DELAY,               {200,             400,           300,              400}},
    {&P::TARGETING,           {-1,              0,             -1,               0}},
    {&P::X,                   {0.0,             160.0,         0.0,              0.0}},
    {&P::Y,                   {200.0,           100.0,         200.0,            200.0}},
    {&P::TARGETX,             {{180.0, 0.0},    0.0,           {180.0, 0.0},     0.0}},
    {&P::TARGETY,             {{100.0, 0.0},    0.0,           {100.0, 0.0},     0.0}},
    {&P::ROTATION,            {{225, 135},      {0, 180},      {225, 135},       135}},
    {&P::MINROTATION,         {0,               0,             0,                0}},
    {&P::MAXROTATION,         {360,             360,           360,              360}},
    {&P::ROTSPEED,            {2,               2,             2,                2}},
    {&P::ROTDIR,              {1,               1,             1,                1}},
    {&P::SPAWNDELAY,          {10,              0,             10,               10}},
    {&P::MAXSPAWNDELAY,       {20,              7,             30,               30}},
    {&P::BULLETS_PER_SHOT,    {3,               3,             5,                0}},
    {&P::SPREAD_ROTATION,     {6,               15,            20,               20}},
    {&P::BULLETSPEED,         {2,               2,             4,                4}},
    {&P::BULLETSPEED_DELTA,   {0.42,            0.0,           -0.1,             -0.1}},
    {&P::BULLETOFFSET,        {1.0,             1.0,           0.4,              0.4}},
    {&P::WAVEMODE,            {0,               0,             3,                3}},
    {&P::BULLETWAVEMAX,       {4,               10,            4,                4}},
    {&P::BULLETWAVEMAXDELAY,  {3,               15,            3,                3}},
    {&P::ROTATION_AI,         {0,               0,             0,                0}},
    {&P::BULLET_MODE_AI,      {1,               0,             1,                1}},
    {&P::BULLET_MIN_FRAME,    {8,               0,             12,               12}},
};

// Main enemy 1025, timed to its flight (in until frame 150, standing until 399, then on):
// aimed single bullets while it flies, a back-and-forth sweep of fans of 4 while it stands
// (cannon 0 turning down first, cannon 1 up), aimed singles again, then silence.
constexpr Row<4> STRAIGHT[] = {
    // field                     phase 1           phase 2        phase 3           phase 4
    {&P::INDEX,               {0,               0,             0,                3}},
    {&P::DELAY,               {50,              100,           250,              200}},
    {&P::TARGETING,           {-1,              0,             -1,               0}},
    {&P::X,                   {0.0,             0.0,           0.0,              0.0}},
    {&P::Y,                   {200.0,           200.0,         200.0,            200.0}},
    {&P::TARGETX,             {{180.0, 0.0},    {180.0, 0.0},  {180.0, 0.0},     0.0}},
    {&P::TARGETY,             {{100.0, 0.0},    {100.0, 0.0},  {100.0, 0.0},     0.0}},
    {&P::ROTATION,            {{225, 135},      180,           {225, 135},       135}},
    {&P::MINROTATION,         {0,               90,            0,                0}},
    {&P::MAXROTATION,         {360,             270,           360,              360}},
    {&P::ROTSPEED,            {2,               2,             2,                2}},
    {&P::ROTDIR,              {1,               {-1, 1},       1,                1}},
    {&P::SPAWNDELAY,          {5,               5,             5,                5}},
    {&P::MAXSPAWNDELAY,       {40,              6,             40,               40}},
    {&P::BULLETS_PER_SHOT,    {1,               4,             1,                0}},
    {&P::SPREAD_ROTATION,     {0,               1,             0,                0}},
    {&P::BULLETSPEED,         {4,               3,             4,                4}},
    {&P::BULLETSPEED_DELTA,   {0.0,             0.0,           0.0,              0.0}},
    {&P::BULLETOFFSET,        {1.0,             1.0,           1.0,              1.0}},
    {&P::WAVEMODE,            {0,               0,             0,                0}},
    {&P::BULLETWAVEMAX,       {10,              1,             10,               10}},
    {&P::BULLETWAVEMAXDELAY,  {3,               3,             3,                3}},
    {&P::ROTATION_AI,         {0,               1,             0,                0}},
    {&P::BULLET_MODE_AI,      {0,               0,             0,                0}},
    {&P::BULLET_MIN_FRAME,    {4,               12,            4,                4}},
};

// Main enemy 1024: one long aimed wave of fans of 4, alternately almost closed, that slows
// down (cannon 0 at (0, 200), cannon 1 at (0, 0)); then wide fans of 4 from cannons that
// spin 100 degrees a frame; then silence.
constexpr Row<3> WAVE[] = {
    // field                     phase 1           phase 2        phase 3
    {&P::INDEX,               {0,               0,             3}},
    {&P::DELAY,               {60,              200,           200}},
    {&P::TARGETING,           {-1,              0,             0}},
    {&P::X,                   {0.0,             0.0,           0.0}},
    {&P::Y,                   {200.0,           200.0,         200.0}},
    {&P::TARGETX,             {0.0,             {180.0, 0.0},  0.0}},
    {&P::TARGETY,             {{200.0, 0.0},    {100.0, 0.0},  0.0}},
    {&P::ROTATION,            {{180, 0},        {180, 0},      0}},
    {&P::MINROTATION,         {0,               0,             0}},
    {&P::MAXROTATION,         {360,             360,           360}},
    {&P::ROTSPEED,            {2,               100,           100}},
    {&P::ROTDIR,              {1,               1,             1}},
    {&P::SPAWNDELAY,          {5,               8,             8}},
    {&P::MAXSPAWNDELAY,       {190,             6,             6}},
    {&P::BULLETS_PER_SHOT,    {4,               4,             0}},
    {&P::SPREAD_ROTATION,     {10,              65,            65}},
    {&P::BULLETSPEED,         {3,               3,             3}},
    {&P::BULLETSPEED_DELTA,   {-0.15,           0.0,           0.0}},
    {&P::BULLETOFFSET,        {0.1,             1.0,           1.0}},
    {&P::WAVEMODE,            {3,               0,             0}},
    {&P::BULLETWAVEMAX,       {10,              1,             1}},
    {&P::BULLETWAVEMAXDELAY,  {8,               3,             3}},
    {&P::ROTATION_AI,         {0,               0,             0}},
    {&P::BULLET_MODE_AI,      {0,               0,             0}},
    {&P::BULLET_MIN_FRAME,    {4,               12,            12}},
};

// Main enemy 1026: cannon 0 aims short streams of fans of 3 at (0, 100), cannon 1 throws a
// fixed fan of 15 to the left every 31 frames; then both fall silent.
constexpr Row<2> ROLL[] = {
    // field                     phase 1           phase 2
    {&P::INDEX,               {0,               3}},
    {&P::DELAY,               {60,              200}},
    {&P::TARGETING,           {{-1, 0},         0}},
    {&P::X,                   {0.0,             0.0}},
    {&P::Y,                   {200.0,           200.0}},
    {&P::TARGETX,             {0.0,             0.0}},
    {&P::TARGETY,             {100.0,           100.0}},
    {&P::ROTATION,            {{90, 180},       180}},
    {&P::MINROTATION,         {0,               0}},
    {&P::MAXROTATION,         {360,             360}},
    {&P::ROTSPEED,            {{2, 0},          0}},
    {&P::ROTDIR,              {1,               1}},
    {&P::SPAWNDELAY,          {{0, 25},         25}},
    {&P::MAXSPAWNDELAY,       {{80, 30},        30}},
    {&P::BULLETS_PER_SHOT,    {{3, 15},         0}},
    {&P::SPREAD_ROTATION,     {{1, 10},         10}},
    {&P::BULLETSPEED,         {2,               2}},
    {&P::BULLETSPEED_DELTA,   {{0.516, 0.0},    0.0}},
    {&P::BULLETOFFSET,        {1.0,             1.0}},
    {&P::WAVEMODE,            {0,               0}},
    {&P::BULLETWAVEMAX,       {5,               5}},
    {&P::BULLETWAVEMAXDELAY,  {0,               0}},
    {&P::ROTATION_AI,         {0,               0}},
    {&P::BULLET_MODE_AI,      {0,               0}},
    {&P::BULLET_MIN_FRAME,    {{15, 8},         8}},
};

// A table names every field of a set but the ten shared ones, each once: 35 in all.
template <std::size_t PHASES>
constexpr bool covers_every_field(const Row<PHASES> (&table)[TABLE_ROWS]) {
    Field all[TABLE_ROWS + std::size(EVERY_PHASE)];
    for (std::size_t r = 0; r < TABLE_ROWS; ++r) all[r] = table[r].target;
    for (std::size_t r = 0; r < std::size(EVERY_PHASE); ++r) all[TABLE_ROWS + r] = EVERY_PHASE[r].first;
    for (std::size_t a = 0; a < std::size(all); ++a)
        for (std::size_t b = a + 1; b < std::size(all); ++b)
            if (all[a].same(all[b])) return false;
    return std::size(all) == sizeof(TURRET_PARAM_TYPE) / 4;
}
static_assert(covers_every_field(STAY_RIGHT) && covers_every_field(STRAIGHT) && covers_every_field(WAVE) &&
              covers_every_field(ROLL));

// One record serves every phase of both cannons, as the phases are written out one after
// the other: a phase's values for cannon 0, append; the cells where cannon 1 differs,
// append. A field no later phase changes keeps its value.
template <std::size_t PHASES>
void load(const Row<PHASES> (&table)[TABLE_ROWS], TURRET_TYPE& cannon0, TURRET_TYPE& cannon1) {
    TURRET_PARAM_TYPE parameters{};  // zero-filled

    // Phase 0, applied on the first frame: both cannons off, no bullet slots.
    parameters.INDEX = -1;
    parameters.DELAY = 0;
    parameters.TARGETING = 0;
    parameters.BULLETS_PER_SHOT = 0;
    cannon0.LIST_ADD(parameters);
    cannon1.LIST_ADD(parameters);

    for (std::size_t k = 0; k < PHASES; ++k) {
        for (const auto& [target, value] : EVERY_PHASE) target.put(parameters, value);
        for (const Row<PHASES>& r : table) r.target.put(parameters, r.phase[k].cannon0);
        cannon0.LIST_ADD(parameters);
        for (const Row<PHASES>& r : table)
            if (r.phase[k].split()) r.target.put(parameters, r.phase[k].cannon1);
        cannon1.LIST_ADD(parameters);
    }
}

}  // namespace

void OBJECT_LOAD_BARRAGE(BarragePreset preset, TURRET_TYPE& cannon0, TURRET_TYPE& cannon1) {
    switch (preset) {
        case BarragePreset::STAY_RIGHT: load(STAY_RIGHT, cannon0, cannon1); break;
        case BarragePreset::STRAIGHT: load(STRAIGHT, cannon0, cannon1); break;
        case BarragePreset::WAVE: load(WAVE, cannon0, cannon1); break;
        case BarragePreset::ROLL: load(ROLL, cannon0, cannon1); break;
    }
}

namespace {

void load_main_enemy(MAINENEMYTYPE& main_enemy, BarragePreset preset) {
    if (main_enemy.P_CANNONS.size() < 2) return;
    OBJECT_LOAD_BARRAGE(preset, main_enemy.P_CANNONS[0], main_enemy.P_CANNONS[1]);
}

}  // namespace

void SET_STAY_RIGHT_BARRAGE(MAINENEMYTYPE& MAINENEMY) { load_main_enemy(MAINENEMY, BarragePreset::STAY_RIGHT); }
void SET_STRAIGHT_BARRAGE(MAINENEMYTYPE& MAINENEMY) { load_main_enemy(MAINENEMY, BarragePreset::STRAIGHT); }
void SET_WAVE_BARRAGE(MAINENEMYTYPE& MAINENEMY) { load_main_enemy(MAINENEMY, BarragePreset::WAVE); }
void SET_ROLL_BARRAGE(MAINENEMYTYPE& MAINENEMY) { load_main_enemy(MAINENEMY, BarragePreset::ROLL); }
