// tools/common/replay.h -- a key script's header as a run's length and seed, the one rule of
// every program that replays one (the headless runner, the page): what the command line or
// the address gives wins over the header, so that a replay can be tried with another seed or
// cut short.
#pragma once
#include <cstdint>
#include <optional>

#include "platform/headless.h"

namespace cli {

inline void take_header(const platform::KeyScript& script, std::optional<std::uint32_t>& seed,
                        std::optional<long>& frames) {
    if (!seed) seed = script.seed();
    if (!frames) frames = script.frames();
}

} // namespace cli
