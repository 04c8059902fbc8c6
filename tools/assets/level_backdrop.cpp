// Level 1 backdrop: the parallax horizon and the foreground set.
// Parallax: the band between the ceiling and the floor (page rows 80 to 127) shows a sunset
// beyond the deck: a dithered sky, the sun, two mountain ranges lit from the sun's side, a city
// with lit windows at their foot and haze over the far ground, and at the far end a ringed planet
// rising. It is painted here as one panorama, cut into 20x20 tiles and each distinct tile kept
// once; the rows the ceiling and floor always cover get plain sky and ground tiles.
// Foreground: a few dark silhouettes of nearby structure (text pixel art in
// assets/level/foreground.txt) placed by the character map assets/level/foreground_map.txt.
// Writes "lv01_par.bmp", "lv01_par.map", "lv01_for.bmp", "lv01_for.map".
#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "assets.h"
#include "platform/quote.h"

namespace assets {
namespace {

constexpr int TILE = 20;
constexpr int ROWS = 10;
constexpr int BAND_TOP = 80;  // first page row the parallax shows through (to row 127)

double noise01(int x, int salt) { return (mix32(static_cast<std::uint32_t>(x) * 0x9E3779B1u + salt) & 0xFFFF) / 65535.0; }
// Smooth 1-D noise with features `step` pixels apart.
double smooth_noise(double x, double step, int salt) {
    const double u = x / step;
    const int i = static_cast<int>(std::floor(u));
    const double f = u - i, s = f * f * (3 - 2 * f);
    return noise01(i, salt) + (noise01(i + 1, salt) - noise01(i, salt)) * s;
}

constexpr int BAYER4[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
bool dither_on(double frac, int x, int y) { return frac > (BAYER4[y & 3][x & 3] + 0.5) / 16.0; }

// ---- the panorama ---------------------------------------------------------------------------

// The parallax layer moves 0.15 of the base layer: round(0.15 * (base width * 20 - 320)) / 20
// columns over the whole level, and 17 more are on screen at the end.
int parallax_columns(int base_width) {
    const double travel = 0.15 * (base_width * TILE - 320);
    return static_cast<int>(std::nearbyint(travel)) / TILE + 17;
}

struct Scene {
    int width;
    double sun_x = 232, sun_y = 106, sun_r = 15;
    double planet_x, planet_y = 98, planet_r = 17;
    double city_from = 420, city_to = 960;
};

// Sky from deep purple at the top of the band to a hot orange at the horizon, in bands of
// palette shades mixed by ordered dither; a glow widens the warm colours around the sun.
std::uint8_t sky(const Scene& s, int x, int y) {
    static const std::uint8_t STEPS[] = {C(NAVY, 3),    C(PURPLE, 3),  C(PURPLE, 4),  C(PURPLE, 5),  C(MAGENTA, 5),
                                         C(MAGENTA, 6), C(MAGENTA, 7), C(RED, 8),     C(ORANGE, 9),  C(ORANGE, 11),
                                         C(YELLOW, 12), C(YELLOW, 13)};
    constexpr int N = sizeof STEPS;
    const double dx = x - s.sun_x;
    const double glow = std::exp(-(dx * dx) / (2 * 120.0 * 120.0));
    // 0 at the top of the band, 1 at the horizon line (row 116).
    double t = (y - BAND_TOP) / 36.0;
    t = std::clamp(t, 0.0, 1.0);
    double v = std::pow(t, 1.2 - 0.4 * glow) * (N - 1) * (0.8 + 0.2 * glow);
    v = std::clamp(v, 0.0, N - 1.0);
    const int i = static_cast<int>(v);
    const int k = std::min(N - 1, i + (dither_on(v - i, x, y) ? 1 : 0));
    return STEPS[k];
}

// Mountain ridges as the page row of their crest. Valleys open where the sun and the planet
// stand, so both show above the mountains.
double opening(const Scene& s, int x) {
    const double a = (x - s.sun_x) / 70.0, b = (x - s.planet_x) / 80.0;
    return std::exp(-a * a) + std::exp(-b * b);
}
double far_ridge(const Scene& s, int x) {
    return 111 - 13 * smooth_noise(x, 80, 11) - 6 * smooth_noise(x, 29, 12) - 2.5 * smooth_noise(x, 9, 13) + 9 * opening(s, x);
}
double near_ridge(const Scene& s, int x) {
    return 121 - 9 * std::pow(smooth_noise(x, 60, 21), 1.5) - 3.5 * smooth_noise(x, 19, 22) - 1.5 * smooth_noise(x, 6, 23) +
           2 * opening(s, x);
}

// City blocks: each 7 to 18 pixels wide with its own height, windows lit at random.
struct Building { int x0, x1, top; bool antenna; };
std::vector<Building> city(const Scene& s) {
    std::vector<Building> out;
    int x = static_cast<int>(s.city_from);
    int i = 0;
    while (x < s.city_to) {
        const std::uint32_t h = mix32(static_cast<std::uint32_t>(i) * 7919u + 5);
        const int w = 7 + static_cast<int>(h % 12);
        // Taller towers toward the middle of the city.
        const double mid = 1.0 - std::fabs((x - (s.city_from + s.city_to) / 2) / ((s.city_to - s.city_from) / 2));
        const int top = 122 - static_cast<int>((4 + ((h >> 8) % 10)) * (0.45 + mid));
        out.push_back({x, x + w - 1, top, ((h >> 16) % 5) == 0});
        x += w + static_cast<int>((h >> 20) % 3);
        ++i;
    }
    return out;
}

Picture panorama(const Scene& s) {
    Picture p(s.width, ROWS * TILE);
    const auto blocks = city(s);
    for (int x = 0; x < s.width; ++x) {
        const double fr = far_ridge(s, x), nr = near_ridge(s, x);
        // Slopes that face the sun catch its light along the ridge.
        const bool far_lit = (far_ridge(s, x + 1) - far_ridge(s, x - 1)) * (x < s.sun_x ? -1 : 1) > 0.15;
        const bool near_lit = (near_ridge(s, x + 1) - near_ridge(s, x - 1)) * (x < s.sun_x ? -1 : 1) > 0.15;
        for (int y = 0; y < ROWS * TILE; ++y) {
            std::uint8_t c = sky(s, x, y);
            // The sun, cut by thin bands of haze toward its lower edge.
            const double sx = x - s.sun_x, sy = y - s.sun_y;
            const double sr = std::sqrt(sx * sx + sy * sy);
            if (sr <= s.sun_r) {
                const bool band = sy > -2 && (static_cast<int>(sy) % 5) >= 3 - static_cast<int>(sy / 8);
                c = sr > s.sun_r - 1.5 ? C(ORANGE, 12) : sy < -8 ? C(YELLOW, 15) : sy < 0 ? C(YELLOW, 14) : C(YELLOW, 13);
                if (band) c = sky(s, x, y);
            }
            // The ringed planet at the far end, lit from the sunset side; its ring passes in
            // front of the planet below and behind it above.
            const double px = x - s.planet_x, py = y - s.planet_y;
            const double pr = std::sqrt(px * px + py * py);
            const double u = (px * 0.96 + py * 0.28) / (2.0 * s.planet_r), w = (-px * 0.28 + py * 0.96) / (0.42 * s.planet_r);
            const double e = std::sqrt(u * u + w * w);
            const bool ring = e > 0.62 && e < 1.0;
            const std::uint8_t ring_c = e < 0.72 ? C(SAND, 8) : e < 0.86 ? C(SAND, 12) : C(SAND, 10);
            if (ring && w < 0) c = ring_c;
            if (pr <= s.planet_r) {
                const double light = (-px * 0.7 - py * 0.7) / s.planet_r;
                const double band = std::sin(py * 0.5 + px * 0.1);
                const double v = 0.42 + 0.45 * light + 0.1 * band;
                static const std::uint8_t PL[] = {C(NAVY, 3), C(TEAL, 3), C(TEAL, 5), C(TEAL, 7), C(TEAL, 9), C(TEAL, 11), C(TEAL, 13)};
                const double q = std::clamp(v, 0.0, 0.999) * 6;
                c = PL[static_cast<int>(q) + (dither_on(q - static_cast<int>(q), x, y) && q < 6 ? 1 : 0)];
            }
            if (ring && w >= 0) c = ring_c;
            if (y >= fr) {
                // Far mountains fade into the glow of the horizon toward their feet.
                const double haze = std::clamp((y - 104.0) / 14.0, 0.0, 1.0);
                c = dither_on(haze, x, y) ? C(MAGENTA, 6) : C(PURPLE, 5);
                if (y < fr + 1.5 && far_lit) c = C(MAGENTA, 9);
            }
            if (y >= nr) c = y < nr + 1.5 && near_lit ? C(ORANGE, 7) : C(PURPLE, 2);
            // Haze lying on the far ground.
            if (y >= 119 && y >= nr) {
                const double haze = (y - 119) / 9.0;
                if (dither_on(haze * 0.6, x, y)) c = C(PURPLE, 4);
            }
            p.at(x, y) = c;
        }
    }
    for (const Building& b : blocks) {
        for (int x = b.x0; x <= b.x1 && x < s.width; ++x) {
            for (int y = b.top; y < ROWS * TILE; ++y) {
                std::uint8_t c = x == b.x0 ? C(NAVY, 3) : C(NAVY, 2);
                // Lit windows: a grid of pixels, about one in three lit.
                const int wx = x - b.x0, wy = y - b.top;
                if (wx % 2 == 1 && wy % 3 == 1 && x < b.x1 && y < 126) {
                    const std::uint32_t h = mix32(static_cast<std::uint32_t>(x * 131 + y * 7));
                    if (h % 3 == 0) c = h % 7 == 0 ? C(CYAN, 12) : C(YELLOW, 12);
                }
                p.at(x, y) = c;
            }
            if (b.antenna && x == (b.x0 + b.x1) / 2) {
                for (int y = b.top - 5; y < b.top; ++y) p.at(x, y) = C(NAVY, 2);
                p.at(x, b.top - 6) = C(RED, 13);
            }
        }
    }
    // Rows that the ceiling and floor always cover: a plain sky above and plain ground below,
    // so they cut into one tile each.
    for (int x = 0; x < s.width; ++x) {
        for (int y = 0; y < 4 * TILE; ++y) p.at(x, y) = ((x + y) & 1) ? C(NAVY, 3) : C(PURPLE, 3);
        for (int y = 7 * TILE; y < ROWS * TILE; ++y) p.at(x, y) = C(PURPLE, 3);
    }
    return p;
}


// Width of the base map, read back from the file the base builder has written.
int base_width(const fs::path& map) {
    std::ifstream in(map);
    long count = 0, width = 0;
    char comma = 0;
    if (!(in >> count >> comma >> width) || width < 16)
        throw AssetError(map.string() + ": the base map must be built before the backdrop");
    return static_cast<int>(width);
}

void build_parallax(const Context& ctx) {
    Scene s;
    s.width = (parallax_columns(base_width(ctx.out / "lv01_bas.map")) + 2) * TILE;
    // The planet rises near the far end, where the last screen of the level shows it.
    s.planet_x = s.width - 150;
    const TileSet set = cut_tiles(panorama(s), 0, true);
    write_bmp8(ctx.out / "lv01_par.bmp", tile_sheet(set.tiles), game_palette());
    write_map(ctx.out / "lv01_par.map", s.width / TILE, ROWS, set.cells);
}

// ---- foreground ------------------------------------------------------------------------------

// The character map names tiles: '.' is empty, '1'-'9' and 'a'-'z' are tiles 1-9 and 10-35.
void build_foreground(const Context& ctx) {
    const fs::path art = ctx.src / "level" / "foreground.txt";
    const fs::path src = ctx.src / "level" / "foreground_map.txt";
    const auto images = load_art(art);
    // At least tile 0, the empty one, even when the art names no tile at all.
    std::vector<Picture> tiles = number_images(images, Picture(TILE, TILE, 0), 1);
    for (std::size_t n = 0; n < tiles.size(); ++n)
        if (tiles[n].w != TILE || tiles[n].h != TILE)
            throw AssetError(art.string() + ": tile " + std::to_string(n) + " is not 20x20");
    tiles[0] = Picture(TILE, TILE, 0);

    std::istringstream in(read_source(src));
    std::vector<std::string> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == ';') continue;
        rows.push_back(line);
    }
    if (rows.size() != ROWS) throw AssetError(src.string() + ": needs 10 rows, has " + std::to_string(rows.size()));
    const int width = static_cast<int>(rows[0].size());
    if (width < 16) throw AssetError(src.string() + ": the foreground must be at least 16 columns wide");
    std::vector<std::int32_t> cells;
    for (const std::string& r : rows) {
        if (static_cast<int>(r.size()) != width) throw AssetError(src.string() + ": rows differ in width");
        for (char c : r) {
            int n = c == '.' ? 0 : c >= '1' && c <= '9' ? c - '0' : c >= 'a' && c <= 'z' ? c - 'a' + 10 : -1;
            if (n < 0 || (n > 0 && static_cast<std::size_t>(n) >= tiles.size()))
                throw AssetError(src.string() + ": " + platform::quote(std::string(1, c)) + " names no tile of foreground.txt");
            cells.push_back(n);
        }
    }
    write_bmp8(ctx.out / "lv01_for.bmp", tile_sheet(tiles), game_palette());
    write_map(ctx.out / "lv01_for.map", width, ROWS, cells);
}

void build_backdrop(const Context& ctx) {
    build_parallax(ctx);
    build_foreground(ctx);
}

} // namespace
// Named to run after "30-base": the parallax width follows the base map's.
KESTREL_ASSET_BUILDER("30-horizon", build_backdrop);
} // namespace assets
