// kestrel-headless: the game without a window, for tests, reviews and bug reports.
#include <CLI/CLI.hpp>

#include <charconv>
#include <limits>
#include <string>

#include "tools/headless/runner.h"

namespace {

// A whole number from `lo` to the largest the option's type holds. CLI11's own PositiveNumber
// and NonNegativeNumber check through a double and print its range, some 300 digits long;
// this says the plain range, and refuses a sign the type cannot hold instead of wrapping it.
template <class T>
CLI::Validator whole_number(T lo) {
    const T hi = std::numeric_limits<T>::max();
    return CLI::Validator(
        [lo, hi](std::string& text) -> std::string {
            T v{};
            const char* end = text.data() + text.size();
            const auto [p, ec] = std::from_chars(text.data(), end, v);
            if (ec == std::errc() && p == end && v >= lo) return "";
            return text + " is not a whole number from " + std::to_string(lo) + " to " + std::to_string(hi);
        },
        "");
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"kestrel-headless: runs the game on the headless backend"};
    headless::Options o;
    std::uint32_t seed = 0;
    long frames = 0;
    std::uint64_t random_keys = 0;
    app.add_option("--data", o.data, "folder of the data files")->capture_default_str();
    auto* seed_opt = app.add_option("--seed", seed, "seed of the random source (default: the key script's header, else from the clock)")
                         ->check(whole_number<std::uint32_t>(0));
    auto* frames_opt = app.add_option("--frames", frames, "run N frames, then end as if Escape were held (default: the key script's header)")
                           ->check(whole_number<long>(1));
    auto* keys_opt = app.add_option("--keys", o.keys, "key script: lines 'FRAME KEY...', header '# seed N frames N'");
    auto* random_opt = app.add_option("--random-keys", random_keys, "hold random keys (seeded by N), never Escape")
                           ->check(whole_number<std::uint64_t>(0))  // -1 would wrap to a huge seed
                           ->excludes(keys_opt);
    app.add_option("--png", o.png_dir, "write the 640x480 screen as DIR/frame-NNNNNN.png");
    app.add_option("--png-every", o.png_every, "write a PNG every K frames")
        ->check(whole_number<long>(1))->capture_default_str();
    app.add_flag("--page-png", o.page_png, "also write the 320x240 page as DIR/page-NNNNNN.png");
    app.add_option("--state", o.state_file, "JSON Lines state, one object per frame");
    app.add_option("--objmap", o.objmap_file, "the object map as start-up made it: the width, then 10 lines of codes");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e);
        return code == 0 ? 0 : 2;
    }
    if (*seed_opt) o.seed = seed;
    if (*frames_opt) o.frames = frames;
    if (*random_opt) o.random_keys = random_keys;
    return headless::run(o);
}
