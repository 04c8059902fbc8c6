// bench/main_enemy_bench.cpp -- one frame of a main enemy of each kind (its flight, both
// cannons, its followers) in the busiest phase of its barrage, every cannon's pool full.
// Target: at most a twentieth of BM_LevelFrame in the same run.
#include <benchmark/benchmark.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "platform/random.h"
#include "src/OBJECTS.h"
#include "src/SHIP.h"
#include "src/numbers.h"

namespace {

// A frame inside each kind's busiest phase: the wave kind's spinning fans of 4, the straight
// kind's sweep, the roll kind's fan of 15, the stay-right preset's waves of fans of 5.
std::int32_t busiest_frame(std::int32_t kind) {
    switch (kind) {
        case 1024: return 300;
        case 1025: return 200;
        case 1026: return 100;
        default: return 950;  // 1027, 1028
    }
}

void BM_MainEnemyFrame(benchmark::State& state) {
    const std::int32_t kind = static_cast<std::int32_t>(state.range(0));
    std::vector<float> sin_t, cos_t;
    num::fill_degree_tables(sin_t, cos_t);
    SHIPTYPE ship;
    MAINENEMYTYPE m;
    m.PS_FOLLOWERS.assign(OBJECT_FOLLOWER_COUNT, FOLLOWERTYPE{});
    platform::random_seed(2024);
    m.M_ACTION = kind;
    m.INIT(16, 5);

    // Held in the middle of the page, so that it neither leaves nor is retired, while its
    // barrage runs up to the phase.
    auto frame = [&] {
        m.AI(ship, sin_t.data(), cos_t.data());
        if (m.M_HAS_FOLLOWERS == -1) m.DO_FOLLOWERS(ship, sin_t.data(), cos_t.data());
        m.M_X = 200.0f;
        m.M_Y = 90.0f;
    };
    for (std::int32_t f = 1; f < busiest_frame(kind); ++f) frame();
    // The phase never ends, and every bullet slot is in flight, standing inside the field.
    for (NBARRAGE::TURRET_TYPE& cannon : m.P_CANNONS) {
        if (NBARRAGE::TURRET_PARAM_TYPE* next = NBARRAGE::PARAM_GETDATA(cannon.P_NODE)) next->DELAY = INT_MAX;
        for (std::size_t i = 0; i < cannon.P_BULLETS.size(); ++i) {
            NBARRAGE::BULLET_TYPE& b = cannon.P_BULLETS[i];
            b.ACTIVE = -1;
            b.X = 20.0f + static_cast<float>(i * 4);
            b.Y = 30.0f + static_cast<float>(i % 8) * 20.0f;
            b.XV = 0.0f;
            b.YV = 0.0f;
        }
    }

    for (auto _ : state) {
        frame();
        benchmark::ClobberMemory();
    }
    m.CLEARED();
}
BENCHMARK(BM_MainEnemyFrame)
    ->Arg(1024)
    ->Arg(1025)
    ->Arg(1026)
    ->Arg(1027)
    ->Arg(1028)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
