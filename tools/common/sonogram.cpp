#include "tools/common/sonogram.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "tools/common/png_out.h"

namespace sonogram {
namespace {

constexpr int N = 1024;  // FFT length: 21 ms, 46.875 Hz a bin
constexpr int LOG_N = 10;
constexpr int LEVELS = 256;
// One colour step of loudness: 72 dB over 255 steps, as a power ratio (10^(-72/2550)).
constexpr double STEP_POWER = 0.9370541877259619;

// A complex number with its products spelt out, in one order on every compiler.
struct cplx {
    double re = 0.0, im = 0.0;
    double real() const { return re; }
    double imag() const { return im; }
};
cplx operator*(cplx a, cplx b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
cplx operator+(cplx a, cplx b) { return {a.re + b.re, a.im + b.im}; }
cplx operator-(cplx a, cplx b) { return {a.re - b.re, a.im - b.im}; }

// e^(-2 pi i k / N) for k = 0 .. N-1, built from the roots e^(-2 pi i / 2^m): each by the
// half-angle rule from the one before (square roots are exact to the last bit on every IEEE
// machine, unlike a library's cos), each twiddle the product of the roots its bits name.
std::array<cplx, N> make_twiddles() {
    constexpr std::size_t ROOTS = LOG_N + 1;
    std::array<cplx, ROOTS> root{};  // root[m] = e^(-2 pi i / 2^m)
    root[0] = {1.0, 0.0};
    root[1] = {-1.0, 0.0};
    root[2] = {0.0, -1.0};
    for (int m = 3; m <= LOG_N; ++m) {
        const double c = std::sqrt((1.0 + root[static_cast<std::size_t>(m - 1)].real()) / 2.0);
        const double s = root[static_cast<std::size_t>(m - 1)].imag() / (2.0 * c);
        root[static_cast<std::size_t>(m)] = {c, s};
    }
    std::array<cplx, N> w{};
    for (int k = 0; k < N; ++k) {
        cplx v{1.0, 0.0};
        // Bit b of k (from the top) is a turn of 2 pi 2^b / N = the root of 2^(LOG_N - b).
        for (int b = 0; b < LOG_N; ++b)
            if (k >> b & 1) v = v * root[static_cast<std::size_t>(LOG_N - b)];
        w[static_cast<std::size_t>(k)] = v;
    }
    return w;
}

void fft(std::array<cplx, N>& x, const std::array<cplx, N>& w) {
    for (int i = 1, j = 0; i < N; ++i) {
        int bit = N >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(x[static_cast<std::size_t>(i)], x[static_cast<std::size_t>(j)]);
    }
    for (int len = 2; len <= N; len <<= 1) {
        const int stride = N / len;
        for (int i = 0; i < N; i += len)
            for (int k = 0; k < len / 2; ++k) {
                const auto a = static_cast<std::size_t>(i + k), b = static_cast<std::size_t>(i + k + len / 2);
                const cplx t = x[b] * w[static_cast<std::size_t>(k * stride)];
                x[b] = x[a] - t;
                x[a] = x[a] + t;
            }
    }
}

// Black, then blue, purple, red, orange, yellow, white: a ramp through these stops.
std::array<pngout::Rgb8, 256> make_palette() {
    const int stops[][3] = {{0, 0, 0}, {20, 10, 90}, {120, 20, 140}, {210, 40, 60}, {250, 140, 20},
                            {255, 230, 60}, {255, 255, 255}};
    constexpr int SPANS = 6;
    std::array<pngout::Rgb8, 256> p{};
    for (int i = 0; i < 256; ++i) {
        const int at = i * SPANS;  // in 255ths of the spans
        const int s = std::min(at / 255, SPANS - 1), f = at - s * 255;
        auto mix = [&](int c) { return static_cast<std::uint8_t>((stops[s][c] * (255 - f) + stops[s + 1][c] * f) / 255); };
        p[static_cast<std::size_t>(i)] = {mix(0), mix(1), mix(2)};
    }
    return p;
}

} // namespace

std::vector<std::uint8_t> levels(const std::int16_t* samples, std::size_t frames, int hop, int& columns) {
    static const std::array<cplx, N> w = make_twiddles();
    // Hann window, 0.5 - 0.5 cos(2 pi n / N), from the same twiddles.
    std::array<double, N> window{};
    for (int n = 0; n < N; ++n) window[static_cast<std::size_t>(n)] = 0.5 - 0.5 * w[static_cast<std::size_t>(n)].real();
    // Power thresholds of the colour levels, against a full-scale sine under the window.
    const double full = 32767.0 * N / 4.0;
    std::array<double, LEVELS> threshold{};  // level i for power above threshold[i], falling
    double t = full * full;
    for (int i = LEVELS - 1; i >= 0; --i) {
        threshold[static_cast<std::size_t>(i)] = t;
        t = t * STEP_POWER;
    }

    columns = std::max<int>(1, static_cast<int>((frames + static_cast<std::size_t>(hop) - 1) / static_cast<std::size_t>(hop)));
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(columns) * HEIGHT, 0);
    std::array<cplx, N> x{};
    for (int col = 0; col < columns; ++col) {
        // The window centred on the column's first sample frame; outside the sound, silence.
        const long start = static_cast<long>(col) * hop - N / 2;
        for (int n = 0; n < N; ++n) {
            const long at = start + n;
            double v = 0.0;
            if (at >= 0 && static_cast<std::size_t>(at) < frames) {
                const std::size_t i = 2 * static_cast<std::size_t>(at);
                v = (static_cast<double>(samples[i]) + static_cast<double>(samples[i + 1])) / 2.0;
            }
            x[static_cast<std::size_t>(n)] = {v * window[static_cast<std::size_t>(n)], 0.0};
        }
        fft(x, w);
        for (int bin = 0; bin < HEIGHT; ++bin) {
            const cplx c = x[static_cast<std::size_t>(bin)];
            const double power = c.real() * c.real() + c.imag() * c.imag();
            // The highest level whose threshold the power reaches (thresholds rise with level).
            const auto level = std::upper_bound(threshold.begin(), threshold.end(), power) - threshold.begin();
            pixels[static_cast<std::size_t>(HEIGHT - 1 - bin) * static_cast<std::size_t>(columns) +
                   static_cast<std::size_t>(col)] = static_cast<std::uint8_t>(std::max<long>(0, level - 1) & 0xff);
        }
    }
    return pixels;
}

bool write_png(const std::string& path, const std::int16_t* samples, std::size_t frames, int hop, std::string& error) {
    int columns = 0;
    const std::vector<std::uint8_t> pixels = levels(samples, frames, hop, columns);
    static const std::array<pngout::Rgb8, 256> palette = make_palette();
    return pngout::write_indexed(path, columns, HEIGHT, pixels.data(), columns, palette, error);
}

} // namespace sonogram
