// Small drawing helpers shared by the generators.
#include "assets.h"

namespace assets {

// Fills every transparent pixel that touches an opaque one (4-neighbourhood) with `ink`.
Picture outlined(const Picture& p, std::uint8_t ink) {
    Picture out = p;
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            if (p.at(x, y)) continue;
            const bool touches =
                (p.inside(x - 1, y) && p.at(x - 1, y)) || (p.inside(x + 1, y) && p.at(x + 1, y)) ||
                (p.inside(x, y - 1) && p.at(x, y - 1)) || (p.inside(x, y + 1) && p.at(x, y + 1));
            if (touches) out.at(x, y) = ink;
        }
    return out;
}

// A well-mixed 32-bit integer hash: repeatable noise for the generators, the same on every machine.
std::uint32_t mix32(std::uint32_t a) {
    a ^= a >> 16;
    a *= 0x7feb352du;
    a ^= a >> 15;
    a *= 0x846ca68bu;
    a ^= a >> 16;
    return a;
}

} // namespace assets
