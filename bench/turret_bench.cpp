// bench/turret_bench.cpp -- one frame of a cannon: LIST_MANAGE and SHOOT. Target: under 2
// microseconds with 64 bullets in flight.
#include <benchmark/benchmark.h>

#include <cstddef>

#include "src/TURRET_MODULE.h"

using namespace NBARRAGE;

namespace {

// A rotating cannon firing fans of 5, its pool full: 64 bullets standing in the field, so
// that the pool stays full however long the run; every fourth frame a volley finds no slot.
void BM_TurretFullPool(benchmark::State& state) {
    TURRET_TYPE T;
    T.INIT();
    TURRET_PARAM_TYPE P;
    P.ACTIVE = -1;
    P.X = 160.0f;
    P.Y = 100.0f;
    P.RADIUS = 10.0f;
    P.MAXROTATION = 360;
    P.ROTSPEED = 2;
    P.ROTDIR = 1;
    P.MAXSPAWNDELAY = 3;
    P.MAXBULLET = 64;
    P.BULLET_ENERGY = 10;
    P.BULLET_DEATH_ID = 1;
    P.BULLETS_PER_SHOT = 5;
    P.SPREAD_ROTATION = 15;
    P.BULLETSPEED = 2;
    P.BULLETOFFSET = 1.0f;
    P.BULLET_MIN_FRAME = 8;
    P.BULLET_NUM_FRAME = 4;
    T.LIST_ADD(P);
    T.SHOOT(T.LIST_MANAGE(0, 0));
    for (std::size_t i = 0; i < T.P_BULLETS.size(); ++i) {
        BULLET_TYPE& B = T.P_BULLETS[i];
        B.ACTIVE = -1;
        B.X = 20.0f + static_cast<float>(i * 4);
        B.Y = 30.0f + static_cast<float>(i % 8) * 20.0f;
        B.XV = B.YV = 0.0f;
    }
    for (auto _ : state) {
        T.SHOOT(T.LIST_MANAGE(160, 100));
        benchmark::DoNotOptimize(T.P_BULLETS.data());
        benchmark::ClobberMemory();
    }
    T.DESTROY();
}
BENCHMARK(BM_TurretFullPool);

// The same cannon in a steady barrage: fans of 5 every 4 frames at speed 3 keep the pool
// close to full while bullets leave the field and their slots are taken again.
void BM_TurretBarrage(benchmark::State& state) {
    TURRET_TYPE T;
    T.INIT();
    T.X = 160.0f;
    T.Y = 100.0f;
    T.RADIUS = 10.0f;
    T.BULLETS_PER_SHOT = 5;
    T.SPREAD_ROTATION = 15;
    T.BULLETSPEED = 3;
    for (int warm = 0; warm < 400; ++warm) T.SHOOT(T.LIST_MANAGE(0, 0));
    std::size_t flying = 0;
    for (auto _ : state) {
        T.SHOOT(T.LIST_MANAGE(0, 0));
        benchmark::DoNotOptimize(T.P_BULLETS.data());
        benchmark::ClobberMemory();
    }
    for (const BULLET_TYPE& B : T.P_BULLETS) flying += B.ACTIVE != 0;
    state.counters["in_flight"] = static_cast<double>(flying);
    T.DESTROY();
}
BENCHMARK(BM_TurretBarrage);

}  // namespace
