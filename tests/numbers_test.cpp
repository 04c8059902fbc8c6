// The game's own sine, cosine and arc tangent: their error against a long-double reference
// over a million arguments each, the C library's answers at zeros, infinities and NaN, and the
// degree tables, entry for entry as the C library's sin and cos made them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <random>
#include <vector>

#include "src/numbers.h"

namespace {

// The error of `got` in units of the last place of the exact value `want` (a double's ulp at
// want's size; subnormal results are counted in the smallest ulp).
double ulps(double got, long double want) {
    const long double size = std::fabs(want);
    const int e = size < 0x1p-1022L ? -1022 : std::ilogb(static_cast<double>(size));
    return static_cast<double>(std::fabs(static_cast<long double>(got) - want) / std::ldexp(1.0L, e - 52));
}

std::uint64_t bits(double v) {
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// Arguments of sine and cosine: most across a few turns either way, as the game's angles lie,
// then magnitudes spread evenly in exponent from 2^-30 to the end of the accurate range, then
// points just beside multiples of pi/2, where the reduction cancels most.
std::vector<double> angles() {
    std::mt19937_64 random(2027);
    std::uniform_real_distribution<double> turns(-8 * std::numbers::pi, 8 * std::numbers::pi), exponent(-30.0, 20.6), offset(-1e-6, 1e-6);
    std::vector<double> x;
    for (int i = 0; i < 600000; ++i) x.push_back(turns(random));
    for (int i = 0; i < 300000; ++i) x.push_back((i % 2 ? -1 : 1) * std::exp2(exponent(random)));
    for (int i = 0; i < 100000; ++i) x.push_back((i - 50000) * (std::numbers::pi / 2) + offset(random) * (i % 7));
    return x;
}

TEST(GameMaths, SineAndCosineStayWithinAnUlp) {
    double worst_sin = 0, worst_cos = 0;
    for (const double x : angles()) {
        worst_sin = std::max(worst_sin, ulps(num::sin(x), std::sin(static_cast<long double>(x))));
        worst_cos = std::max(worst_cos, ulps(num::cos(x), std::cos(static_cast<long double>(x))));
    }
    // Measured on x86-64 against the 64-bit long double: 0.76 ulp for sine, 0.77 for cosine.
    EXPECT_LT(worst_sin, 0.8);
    EXPECT_LT(worst_cos, 0.8);
    RecordProperty("sin_max_ulp", std::to_string(worst_sin));
    RecordProperty("cos_max_ulp", std::to_string(worst_cos));
    std::printf("sin: %.3f ulp, cos: %.3f ulp at most\n", worst_sin, worst_cos);
}

TEST(GameMaths, ArcTangentStaysWithinAnUlp) {
    std::mt19937_64 random(2028);
    std::uniform_real_distribution<double> exponent(-1000.0, 1000.0), on_page(-400.0, 400.0);
    std::uniform_int_distribution<int> sign(0, 1), whole(-400, 400);
    double worst = 0;
    auto check = [&](double y, double x) {
        worst = std::max(worst, ulps(num::atan2(y, x), std::atan2(static_cast<long double>(y), static_cast<long double>(x))));
    };
    // Every size of double, then distances between things on the page, whole and not.
    for (int i = 0; i < 500000; ++i) {
        const double y = (sign(random) ? -1 : 1) * std::exp2(exponent(random));
        check(y, (sign(random) ? -1 : 1) * std::exp2(exponent(random)));
    }
    for (int i = 0; i < 300000; ++i) check(on_page(random), on_page(random));
    for (int i = 0; i < 200000; ++i) check(whole(random), whole(random));
    // Measured on x86-64 against the 64-bit long double: 0.62 ulp.
    EXPECT_LT(worst, 0.8);
    std::printf("atan2: %.3f ulp at most\n", worst);
}

TEST(GameMaths, EdgesGiveTheCLibrarysAnswers) {
    const double inf = INFINITY, nan = NAN, tiny = 0x1p-1074, huge = 0x1.fffffffffffffp+1023;
    const double values[] = {0.0, -0.0, 1.0, -1.0, tiny, -tiny, huge, -huge, inf, -inf};
    for (const double y : values)
        for (const double x : values) {
            EXPECT_EQ(bits(num::atan2(y, x)), bits(std::atan2(y, x))) << "atan2(" << y << ", " << x << ")";
        }
    EXPECT_TRUE(std::isnan(num::atan2(nan, 1.0)) && std::isnan(num::atan2(1.0, nan)));
    for (const double x : {0.0, -0.0, tiny, -tiny, 0x1p-28, -0x1p-28}) {
        EXPECT_EQ(bits(num::sin(x)), bits(std::sin(x))) << "sin(" << x << ")";
        EXPECT_EQ(bits(num::cos(x)), bits(std::cos(x))) << "cos(" << x << ")";
    }
    for (const double x : {inf, -inf, nan}) EXPECT_TRUE(std::isnan(num::sin(x)) && std::isnan(num::cos(x)));
}

TEST(GameMaths, DegreeTablesAreTheOnesTheCLibraryMade) {
    std::vector<float> sin_table, cos_table;
    num::fill_degree_tables(sin_table, cos_table);
    ASSERT_EQ(sin_table.size(), 360u);
    std::uint64_t hash = 14695981039346656037u;  // FNV-1a over the entries' bits, sine then cosine
    for (std::size_t i = 0; i < 360; ++i) {
        const double a = static_cast<double>(i) * num::PI / 180.0;
        EXPECT_EQ(sin_table[i], static_cast<float>(std::sin(a))) << "sin of " << i << " degrees";
        EXPECT_EQ(cos_table[i], static_cast<float>(std::cos(a))) << "cos of " << i << " degrees";
    }
    for (const std::vector<float>* table : {&sin_table, &cos_table})
        for (const float v : *table) {
            std::uint32_t b;
            std::memcpy(&b, &v, sizeof b);
            hash = (hash ^ b) * 1099511628211u;
        }
    // The tables as the game made them with glibc's sin and cos, before it had its own.
    EXPECT_EQ(hash, 6910332023821323407u);
}

} // namespace
