// numbers -- the game's number rules, written once for every module: how a float becomes a
// whole number, how a double result is stored in a float32 field, the game's pi and its
// degree/radian conversion, the INT(r * N) random draw, the game's own sine, cosine and arc
// tangent, and the 360-entry degree tables.
// Header only; depends on nothing of the game (the turret engine may include it).
#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/random.h"

namespace num {

// The game's pi, in every table and every conversion between degrees and radians. Every
// whole-degree angle gives the same float radian value with this quotient as with the
// decimal 0.01745329444444444.
constexpr double PI = 3.141593;
constexpr double DEG_TO_RAD = PI / 180.0;
constexpr double RAD_TO_DEG = 180.0 / PI;

// A float32 field is worked in double and stored back as float.
inline float f32(double v) { return static_cast<float>(v); }

// round(): nearest whole number, halves to the even neighbour (the default rounding mode).
inline std::int32_t round_even(double v) { return static_cast<std::int32_t>(std::nearbyint(v)); }

// A fresh draw of the random source as INT(r * n): rounds down. One draw per call, so the
// order of draws is the order of the calls; never put two in one expression.
inline std::int32_t draw_int(std::int32_t n) {
    return static_cast<std::int32_t>(std::floor(platform::random_draw() * n));
}

// ---- the game's own sine, cosine and arc tangent ------------------------------------------------
// The C library's sin, cos and atan2 differ in the last bit between libraries (glibc, musl in
// the page) and machines, and a last bit that crosses a float32 rounding would make a replay
// part ways. These are fixed sequences of IEEE double operations (no fused multiply-add: the
// build says -ffp-contract=off), so they give the same bits with any library on any machine.
// Their errors against the exact values are measured in tests/numbers_test.cpp: within an ulp,
// for sin and cos wherever |x| < 1.6e6 (every angle the game makes is within a few turns).
// Past that the reduction loses bits, but the result stays the same on every machine.
namespace detail {

struct Pair {
    double hi, lo;  // the value hi + lo, lo below an ulp of hi
};

// a + b = hi + lo exactly, whatever their sizes.
inline Pair exact_sum(double a, double b) {
    const double s = a + b;
    const double b_part = s - a;
    return {s, (a - (s - b_part)) + (b - b_part)};
}
// a * b = hi + lo exactly (a and b well inside the double range), by halves of 26 bits.
inline Pair exact_product(double a, double b) {
    auto halves = [](double v) {
        const double c = 134217729.0 * v;  // 2^27 + 1
        const double high = c - (c - v);
        return Pair{high, v - high};
    };
    const double p = a * b;
    const Pair x = halves(a), y = halves(b);
    return {p, ((x.hi * y.hi - p) + x.hi * y.lo + x.lo * y.hi) + x.lo * y.lo};
}

// pi/2 in three parts; the first two hold 33 bits each, so that k times them is exact while
// |k| < 2^20.
constexpr double PIO2_1 = 0x1.921fb544p+0;
constexpr double PIO2_2 = 0x1.0b4611a6p-34;
constexpr double PIO2_3 = 0x1.3198a2e037073p-69;
constexpr double TWO_OVER_PI = 0x1.45f306dc9c883p-1;
constexpr Pair PIO2 = {0x1.921fb54442d18p+0, 0x1.1a62633145c07p-54};
constexpr Pair PI_PAIR = {0x1.921fb54442d18p+1, 0x1.1a62633145c07p-53};

// x = k pi/2 + r with |r| <= pi/4 (a hair more where k rounds), r as hi + lo; returns k mod 4.
// x finite.
inline int reduce(double x, Pair& r) {
    const double k = std::nearbyint(x * TWO_OVER_PI);
    const double near = x - k * PIO2_1;  // exact: x and k * PIO2_1 lie within a factor 2
    const Pair first = exact_sum(near, -(k * PIO2_2));
    r = exact_sum(first.hi, first.lo - k * PIO2_3);
    return static_cast<int>(k - 4.0 * std::floor(k * 0.25));
}

// sin(hi + lo) for |hi| <= pi/4: the Taylor series to x^17 (the next term is below 2^-62 of
// the result), and lo's share as lo cos(hi), cos(hi) taken as 1 - hi^2/2.
inline double sin_kernel(const Pair& r) {
    const double x = r.hi, z = x * x;
    const double p = -1.0 / 6 + z * (1.0 / 120 + z * (-1.0 / 5040 + z * (1.0 / 362880 + z * (-1.0 / 39916800
                     + z * (1.0 / 6227020800 + z * (-1.0 / 1307674368000 + z * (1.0 / 355687428096000)))))));
    return x + ((z * x) * p + r.lo * (1.0 - 0.5 * z));
}
// cos(hi + lo) for |hi| <= pi/4: 1 - x^2/2 with x^2 exact and the rounding of 1 - x^2/2 kept,
// then the Taylor series' rest to x^18, and lo's share as -lo sin(hi), sin(hi) taken as hi.
inline double cos_kernel(const Pair& r) {
    const double x = r.hi;
    const Pair square = exact_product(x, x);
    const double z = square.hi;
    const double q = 1.0 / 24 + z * (-1.0 / 720 + z * (1.0 / 40320 + z * (-1.0 / 3628800 + z * (1.0 / 479001600
                     + z * (-1.0 / 87178291200 + z * (1.0 / 20922789888000 + z * (-1.0 / 6402373705728000)))))));
    const double half = 0.5 * z;
    const double w = 1.0 - half;
    return w + ((((1.0 - w) - half) - 0.5 * square.lo) + ((z * z) * q - x * r.lo));
}

// atan(k / 64), k = 0..64, as hi + lo (tools/maths/atan_table.py).
constexpr Pair ATAN_TABLE[65] = {
    {0x0.0p+0, 0x0.0p+0},  // atan(0/64)
    {0x1.fff555bbb729bp-7, -0x1.220c39d4dff50p-61},  // atan(1/64)
    {0x1.ffd55bba97625p-6, -0x1.5ec431444912cp-60},  // atan(2/64)
    {0x1.7fb818430da2ap-5, -0x1.86ef8f794f105p-63},  // atan(3/64)
    {0x1.ff55bb72cfdeap-5, -0x1.c934d86d23f1dp-60},  // atan(4/64)
    {0x1.3f59f0e7c559dp-4, 0x1.ac4ce285df847p-58},  // atan(5/64)
    {0x1.7ee182602f10fp-4, -0x1.cfb654c0c3d98p-58},  // atan(6/64)
    {0x1.be39ebe6f07c3p-4, 0x1.f7b8f29a05987p-58},  // atan(7/64)
    {0x1.fd5ba9aac2f6ep-4, -0x1.cd37686760c17p-59},  // atan(8/64)
    {0x1.1e1fafb043727p-3, -0x1.b485914dacf8cp-59},  // atan(9/64)
    {0x1.3d6eee8c6626cp-3, 0x1.61a3b0ce9281bp-57},  // atan(10/64)
    {0x1.5c9811e3ec26ap-3, -0x1.054ab2c010f3dp-58},  // atan(11/64)
    {0x1.7b97b4bce5b02p-3, 0x1.347b0b4f881cap-58},  // atan(12/64)
    {0x1.9a6a8e96c8626p-3, 0x1.cf601e7b4348ep-59},  // atan(13/64)
    {0x1.b90d7529260a2p-3, 0x1.17b10d2e0e5abp-61},  // atan(14/64)
    {0x1.d77d5df205736p-3, 0x1.c648d1534597ep-57},  // atan(15/64)
    {0x1.f5b75f92c80ddp-3, 0x1.8ab6e3cf7afbdp-57},  // atan(16/64)
    {0x1.09dc597d86362p-2, 0x1.62e47390cb865p-56},  // atan(17/64)
    {0x1.18bf5a30bf178p-2, 0x1.30ca4748b1bf9p-57},  // atan(18/64)
    {0x1.278372057ef46p-2, -0x1.077cdd36dfc81p-56},  // atan(19/64)
    {0x1.362773707ebccp-2, -0x1.963a544b672d8p-57},  // atan(20/64)
    {0x1.44aa436c2af0ap-2, -0x1.5d5e43c55b3bap-56},  // atan(21/64)
    {0x1.530ad9951cd4ap-2, -0x1.2566480884082p-57},  // atan(22/64)
    {0x1.614840309cfe2p-2, -0x1.a725715711f00p-56},  // atan(23/64)
    {0x1.6f61941e4def1p-2, -0x1.c63aae6f6e918p-56},  // atan(24/64)
    {0x1.7d5604b63b3f7p-2, 0x1.69c885c2b249ap-56},  // atan(25/64)
    {0x1.8b24d394a1b25p-2, 0x1.b6d0ba3748fa8p-56},  // atan(26/64)
    {0x1.98cd5454d6b18p-2, 0x1.9e6c988fd0a77p-56},  // atan(27/64)
    {0x1.a64eec3cc23fdp-2, -0x1.24dec1b50b7ffp-56},  // atan(28/64)
    {0x1.b3a911da65c6cp-2, 0x1.ae187b1ca5040p-56},  // atan(29/64)
    {0x1.c0db4c94ec9f0p-2, -0x1.cc1ce70934c34p-56},  // atan(30/64)
    {0x1.cde53432c1351p-2, -0x1.a2cfa4418f1adp-56},  // atan(31/64)
    {0x1.dac670561bb4fp-2, 0x1.a2b7f222f65e2p-56},  // atan(32/64)
    {0x1.e77eb7f175a34p-2, 0x1.0e53dc1bf3435p-56},  // atan(33/64)
    {0x1.f40dd0b541418p-2, -0x1.a3992dc382a23p-57},  // atan(34/64)
    {0x1.0039c73c1a40cp-1, -0x1.b32c949c9d593p-55},  // atan(35/64)
    {0x1.0657e94db30d0p-1, -0x1.d5b495f6349e6p-56},  // atan(36/64)
    {0x1.0c6145b5b43dap-1, 0x1.974fa13b5404fp-58},  // atan(37/64)
    {0x1.1255d9bfbd2a9p-1, -0x1.2bdaee1c0ee35p-58},  // atan(38/64)
    {0x1.1835a88be7c13p-1, 0x1.c621cec00c301p-55},  // atan(39/64)
    {0x1.1e00babdefeb4p-1, -0x1.928df287a668fp-58},  // atan(40/64)
    {0x1.23b71e2cc9e6ap-1, 0x1.c421c9f38224ep-57},  // atan(41/64)
    {0x1.2958e59308e31p-1, -0x1.09e73b0c6c087p-56},  // atan(42/64)
    {0x1.2ee628406cbcap-1, 0x1.c5d5e9ff0cf8dp-55},  // atan(43/64)
    {0x1.345f01cce37bbp-1, 0x1.1021137c71102p-55},  // atan(44/64)
    {0x1.39c391cd4171ap-1, -0x1.2304331d8bf46p-55},  // atan(45/64)
    {0x1.3f13fb89e96f4p-1, 0x1.ecf8b492644f0p-56},  // atan(46/64)
    {0x1.445065b795b56p-1, -0x1.f76d0163f79c8p-56},  // atan(47/64)
    {0x1.4978fa3269ee1p-1, 0x1.2419a87f2a458p-56},  // atan(48/64)
    {0x1.4e8de5bb6ec04p-1, 0x1.4a33dbeb3796cp-55},  // atan(49/64)
    {0x1.538f57b89061fp-1, -0x1.1bb74abda520cp-55},  // atan(50/64)
    {0x1.587d81f732fbbp-1, -0x1.5e5c9d8c5a950p-56},  // atan(51/64)
    {0x1.5d58987169b18p-1, 0x1.0028e4bc5e7cap-57},  // atan(52/64)
    {0x1.6220d115d7b8ep-1, -0x1.2b785350ee8c1p-57},  // atan(53/64)
    {0x1.66d663923e087p-1, -0x1.6ea6febe8bbbap-56},  // atan(54/64)
    {0x1.6b798920b3d99p-1, -0x1.a80386188c50ep-55},  // atan(55/64)
    {0x1.700a7c5784634p-1, -0x1.8c34d25aadef6p-56},  // atan(56/64)
    {0x1.748978fba8e0fp-1, 0x1.7b2a6165884a1p-59},  // atan(57/64)
    {0x1.78f6bbd5d315ep-1, 0x1.406a089803740p-55},  // atan(58/64)
    {0x1.7d528289fa093p-1, 0x1.560821e2f3aa9p-55},  // atan(59/64)
    {0x1.819d0b7158a4dp-1, -0x1.bf76229d3b917p-56},  // atan(60/64)
    {0x1.85d69576cc2c5p-1, 0x1.6b66e7fc8b8c3p-57},  // atan(61/64)
    {0x1.89ff5ff57f1f8p-1, -0x1.55b9a5e177a1bp-55},  // atan(62/64)
    {0x1.8e17aa99cc05ep-1, -0x1.ec182ab042f61p-56},  // atan(63/64)
    {0x1.921fb54442d18p-1, 0x1.1a62633145c07p-55},  // atan(64/64)
};

// atan(t) as hi + lo for t = th + tl in [0, 1]. Below 1/16 the Taylor series to t^17 (the next
// term is below 2^-68 of the result); above, atan t = atan c + atan u for the nearest c = k/64
// and u = (t - c) / (1 + t c), |u| <= 1/128, whose series to u^7 suffices.
inline Pair atan_unit(double th, double tl) {
    if (th < 0x1p-4) {
        const double z = th * th;
        const double p = -1.0 / 3 + z * (1.0 / 5 + z * (-1.0 / 7 + z * (1.0 / 9 + z * (-1.0 / 11
                         + z * (1.0 / 13 + z * (-1.0 / 15 + z * (1.0 / 17)))))));
        return {th, (z * th) * p + tl * (1.0 - z)};
    }
    const int k = static_cast<int>(std::nearbyint(th * 64.0));
    const double c = k / 64.0;
    const double u = ((th - c) + tl) / (1.0 + th * c);  // th - c is exact
    const double z = u * u;
    const double atan_u = u + (z * u) * (-1.0 / 3 + z * (1.0 / 5 + z * (-1.0 / 7)));
    const Pair& at = ATAN_TABLE[k];
    return {at.hi, at.lo + atan_u};
}

// a - b as hi + lo, for a > b >= 0.
inline Pair minus(const Pair& a, const Pair& b) {
    const Pair s = exact_sum(a.hi, -b.hi);
    return {s.hi, s.lo + (a.lo - b.lo)};
}

}  // namespace detail

// sin and cos of x radians.
inline double sin(double x) {
    if (!std::isfinite(x)) return x - x;  // NaN
    if (std::fabs(x) < 0x1p-27) return x;  // x^3/6 is below half an ulp of x (and -0 stays -0)
    detail::Pair r{};
    switch (detail::reduce(x, r)) {
    case 0: return detail::sin_kernel(r);
    case 1: return detail::cos_kernel(r);
    case 2: return -detail::sin_kernel(r);
    default: return -detail::cos_kernel(r);
    }
}
inline double cos(double x) {
    if (!std::isfinite(x)) return x - x;
    if (std::fabs(x) < 0x1p-27) return 1.0;
    detail::Pair r{};
    switch (detail::reduce(x, r)) {
    case 0: return detail::cos_kernel(r);
    case 1: return -detail::sin_kernel(r);
    case 2: return -detail::cos_kernel(r);
    default: return detail::sin_kernel(r);
    }
}

// The angle of the point (x, y) from the x axis in radians, -pi to pi, with the C library's
// answers for zeros, infinities and NaN (atan2(+-0, -0) = +-pi, atan2(+-0, +0) = +-0).
inline double atan2(double y, double x) {
    if (std::isnan(x) || std::isnan(y)) return x + y;
    const double ax = std::fabs(x), ay = std::fabs(y);
    double angle = 0.0;  // in the upper half, then given y's sign
    if (std::isinf(ax) || std::isinf(ay)) {
        if (std::isinf(ax) && std::isinf(ay))
            angle = x > 0 ? 0.5 * detail::PIO2.hi : 0x1.2d97c7f3321d2p+1;  // pi/4, 3 pi/4
        else if (std::isinf(ax))
            angle = x > 0 ? 0.0 : detail::PI_PAIR.hi;
        else
            angle = detail::PIO2.hi;
    } else if (ay == 0.0) {
        angle = std::signbit(x) ? detail::PI_PAIR.hi : 0.0;
    } else if (ax == 0.0) {
        angle = detail::PIO2.hi;
    } else {
        // t = the smaller over the larger, in [0, 1], as th + tl. Where t is not so small that
        // atan t rounds to t, tl is what the division left: both are scaled by the same power of
        // two first (exact, and far from underflow then), so that the exact product cannot
        // overflow.
        const bool steep = ay > ax;
        const double th = steep ? ax / ay : ay / ax;
        double tl = 0.0;
        if (th >= 0x1p-30) {
            const int e = std::ilogb(steep ? ay : ax);
            const double n = std::ldexp(steep ? ax : ay, -e), d = std::ldexp(steep ? ay : ax, -e);
            const detail::Pair back = detail::exact_product(th, d);
            tl = ((n - back.hi) - back.lo) / d;
        }
        detail::Pair a = detail::atan_unit(th, tl);
        if (steep) a = detail::minus(detail::PIO2, a);
        if (x < 0) a = detail::minus(detail::PI_PAIR, a);
        angle = a.hi + a.lo;
    }
    return std::copysign(angle, y);
}

// Whole-degree tables: entry i is sin / cos of i * PI / 180, worked in double and stored as
// float32. The ship and the object manager each own an identical pair.
constexpr std::size_t TABLE_DEGREES = 360;
inline void fill_degree_tables(std::vector<float>& sin_table, std::vector<float>& cos_table) {
    sin_table.assign(TABLE_DEGREES, 0.0f);
    cos_table.assign(TABLE_DEGREES, 0.0f);
    for (std::size_t i = 0; i < TABLE_DEGREES; ++i) {
        const double a = static_cast<double>(i) * PI / 180.0;
        sin_table[i] = f32(num::sin(a));
        cos_table[i] = f32(num::cos(a));
    }
}

}  // namespace num
