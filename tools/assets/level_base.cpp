// Level 1 base layer: the solid scenery the ship flies through and collides with.
// The source, assets/level/base.txt, is a character map of materials laid out in sections
// (see the legend at its top). This builder shapes every cell from its neighbours (rock edges
// eroded, metal bevelled, slopes and spikes cut, girders, pipes and pillars joined), shades the
// whole level as one picture, cuts it into 20x20 tiles and keeps each distinct tile once.
// Small painted details (vents, lamps, crystals) come from assets/level/base_decals.txt.
// Writes "lv01_bas.bmp" (tile 0 left blank: a map cell of 0 is empty) and "lv01_bas.map".
#include <algorithm>
#include <cmath>
#include <sstream>

#include "assets.h"
#include "platform/quote.h"

namespace assets {
namespace {

constexpr int TILE = 20;
constexpr int ROWS = 10;
constexpr int VIEW_H = TILE * ROWS;

std::uint32_t hash3(int x, int y, int salt) {
    return mix32(static_cast<std::uint32_t>(x) * 0x9E3779B1u ^
                 mix32(static_cast<std::uint32_t>(y) * 0x85EBCA77u + static_cast<std::uint32_t>(salt)));
}

// ---- the source map ----------------------------------------------------------------------

struct CharMap {
    int width = 0;
    std::vector<std::string> rows = std::vector<std::string>(ROWS);
    // Beyond the left and right ends the first and last column repeat; above and below the
    // view lies solid structure ('@'), so nothing gets an edge facing off the page.
    char at(int x, int y) const {
        if (y < 0 || y >= ROWS) return '@';
        x = std::clamp(x, 0, width - 1);
        return rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
    }
};

const std::string LEGAL = ".#LW>DS%/\\^v=H-|+I";

// Sections of ten rows, joined left to right:  "section NAME", ten rows, "end".
CharMap read_sections(const fs::path& path) {
    std::istringstream file(read_source(path));
    CharMap map;
    std::string line, name;
    std::vector<std::string> rows;
    int lineno = 0;
    bool inside = false;
    auto where = [&] { return path.string() + ":" + std::to_string(lineno); };
    while (std::getline(file, line)) {
        ++lineno;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
        std::size_t lead = line.find_first_not_of(" \t");
        const std::string t = lead == std::string::npos ? "" : line.substr(lead);
        if (!inside) {
            if (t.empty() || t[0] == ';') continue;
            if (t.rfind("section", 0) != 0) throw AssetError(where() + ": expected 'section NAME'");
            name = t.substr(7);
            inside = true;
            rows.clear();
            continue;
        }
        if (t == "end") {
            if (rows.size() != ROWS)
                throw AssetError(where() + ": section" + name + " has " + std::to_string(rows.size()) +
                                 " rows, not 10");
            for (std::size_t r = 0; r < ROWS; ++r) {
                if (rows[r].size() != rows[0].size())
                    throw AssetError(where() + ": section" + name + " row " + std::to_string(r) +
                                     " is not as wide as its first row");
                for (char c : rows[r])
                    if (LEGAL.find(c) == std::string::npos)
                        throw AssetError(where() + ": section" + platform::printable(name, 40) + " uses " +
                                         platform::quote(std::string(1, c)) + ", which the legend does not know");
                map.rows[r] += rows[r];
            }
            map.width += static_cast<int>(rows[0].size());
            inside = false;
            continue;
        }
        rows.push_back(t);
    }
    if (inside) throw AssetError(path.string() + ": section" + name + " has no 'end'");
    if (map.width < 16) throw AssetError(path.string() + ": the level is narrower than the view");
    return map;
}

// ---- cell kinds ---------------------------------------------------------------------------

enum Mat : std::uint8_t { OPEN = 0, METAL = 1, STONE = 2, OUTSIDE = 3 };

bool is_block(char c) {
    return c == '#' || c == 'L' || c == 'W' || c == '>' || c == 'D' || c == 'S' || c == '%' || c == '@';
}
bool is_slope(char c) { return c == '/' || c == '\\'; }
bool is_spike(char c) { return c == '^' || c == 'v'; }
bool is_pipe(char c) { return c == '-' || c == '|' || c == '+'; }
Mat block_mat(char c) { return c == '%' ? STONE : c == '@' ? OUTSIDE : METAL; }

struct Slope {
    bool floor = true;  // solid below the diagonal (a floor) or above it (a ceiling)
    Mat mat = STONE;
};

// A slope fills the half of its cell on one side of the diagonal. '/' is either a floor (solid
// below-right, touching the right and bottom sides) or a ceiling (solid above-left, touching the
// left and top); '\' likewise (below-left or above-right). The half whose touched sides are
// blocks wins, and takes their material; the ground beyond the view counts for less.
Slope resolve_slope(const CharMap& m, int x, int y) {
    const bool rising = m.at(x, y) == '/';
    auto score = [](char c) { return c == '@' ? 1 : is_block(c) ? 2 : 0; };
    const char side_floor = m.at(x + (rising ? 1 : -1), y), side_ceil = m.at(x + (rising ? -1 : 1), y);
    const char below = m.at(x, y + 1), above = m.at(x, y - 1);
    const int floor_score = score(side_floor) + score(below), ceil_score = score(side_ceil) + score(above);
    Slope s;
    s.floor = floor_score != ceil_score ? floor_score > ceil_score : y >= ROWS / 2;
    const char a = s.floor ? below : above, b = s.floor ? side_floor : side_ceil;
    const char support = is_block(a) && a != '@' ? a : is_block(b) && b != '@' ? b : '%';
    s.mat = block_mat(support);
    return s;
}

// ---- palette choices ----------------------------------------------------------------------

struct MetalShades {
    std::uint8_t outline = C(NAVY, 1);
    std::uint8_t lit1 = C(STEEL, 14), lit2 = C(STEEL, 12);
    std::uint8_t mid1 = C(STEEL, 10), mid2 = C(STEEL, 9);
    std::uint8_t dark1 = C(STEEL, 5), dark2 = C(STEEL, 6);
    std::uint8_t face = C(STEEL, 8), face_dark = C(STEEL, 7), seam = C(STEEL, 4), seam_lit = C(STEEL, 10);
};
const MetalShades METAL_C;

// ---- little helpers ----------------------------------------------------------------------

constexpr int BAYER4[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
// Picks one of `count` shades for a value in [0,1), ordered-dithered between neighbours.
int dither_level(double v, int count, int x, int y) {
    const double s = std::clamp(v, 0.0, 0.9999) * (count - 1);
    const int base = static_cast<int>(s);
    const double frac = s - base;
    const double threshold = (BAYER4[y & 3][x & 3] + 0.5) / 16.0;
    return std::min(count - 1, base + (frac > threshold ? 1 : 0));
}

// Value noise on a lattice of `step` pixels that wraps every `period` pixels.
double value_noise(int x, int y, int step, int period, int salt) {
    const int n = period / step;
    const int ix = x / step, iy = y / step;
    const double fx = (x % step) / static_cast<double>(step), fy = (y % step) / static_cast<double>(step);
    auto v = [&](int a, int b) { return (hash3(((a % n) + n) % n, ((b % n) + n) % n, salt) & 0xFFFF) / 65535.0; };
    auto s = [](double t) { return t * t * (3 - 2 * t); };
    const double a = v(ix, iy) + (v(ix + 1, iy) - v(ix, iy)) * s(fx);
    const double b = v(ix, iy + 1) + (v(ix + 1, iy + 1) - v(ix, iy + 1)) * s(fx);
    return a + (b - a) * s(fy);
}

// ---- the level picture ---------------------------------------------------------------------

class LevelArt {
public:
    LevelArt(const CharMap& map, const std::map<int, Picture>& decals)
        : m_(map), decals_(decals), w_(map.width * TILE),
          mat_(w_, VIEW_H), colour_(w_, VIEW_H), object_(w_, VIEW_H) {}

    void build() {
        base_shapes();
        erode_rock();
        measure_depth();
        shade_blocks();
        paint_cells();
        draw_objects();
    }
    const Picture& picture() const { return colour_; }

private:
    const CharMap& m_;
    const std::map<int, Picture>& decals_;
    int w_;
    Picture mat_;     // material of every pixel (Mat)
    Picture colour_;  // the finished picture
    Picture object_;  // 1 where girders, pipes and pillars were drawn
    std::vector<int> corner_;  // depth at every cell corner, see measure_depth

    Mat mat_at(int x, int y) const {
        if (y < 0 || y >= VIEW_H) return OUTSIDE;
        x = std::clamp(x, 0, w_ - 1);
        return static_cast<Mat>(mat_.at(x, y));
    }

    // How deep inside a mass of blocks each cell lies: 0 next to open space, 1 when its eight
    // neighbours are blocks, 2 when the ring beyond them is too. Kept per cell corner, so the
    // shading it drives depends on the cell and its surroundings only and tiles still repeat.
    void measure_depth() {
        auto cell_depth = [&](int cx, int cy) {
            for (int ring = 1; ring <= 2; ++ring)
                for (int dy = -ring; dy <= ring; ++dy)
                    for (int dx = -ring; dx <= ring; ++dx)
                        if (!is_block(m_.at(cx + dx, cy + dy))) return ring - 1;
            return 2;
        };
        corner_.assign(static_cast<std::size_t>(m_.width + 1) * (ROWS + 1), 0);
        for (int cy = 0; cy <= ROWS; ++cy)
            for (int cx = 0; cx <= m_.width; ++cx) {
                int d = 2;
                for (int j = -1; j <= 0; ++j)
                    for (int i = -1; i <= 0; ++i) d = std::min(d, is_block(m_.at(cx + i, cy + j)) ? cell_depth(cx + i, cy + j) : 0);
                corner_[static_cast<std::size_t>(cy) * (m_.width + 1) + cx] = d;
            }
    }
    // 0 at the surface, rising to 1 deep inside a mass of scenery.
    double deep(int x, int y) const {
        const int cx = x / TILE, cy = y / TILE;
        const double fx = (x % TILE + 0.5) / TILE, fy = (y % TILE + 0.5) / TILE;
        auto c = [&](int i, int j) { return corner_[static_cast<std::size_t>(cy + j) * (m_.width + 1) + cx + i] / 2.0; };
        const double top = c(0, 0) + (c(1, 0) - c(0, 0)) * fx, bottom = c(0, 1) + (c(1, 1) - c(0, 1)) * fx;
        return top + (bottom - top) * fy;
    }

    // Profile of a wobbly rock edge, in pixels of depth, over `span` pixels; every profile
    // starts and ends at the same depth so that neighbouring cells meet.
    static int wobble(int t, int salt, int span = 2 * TILE) {
        const double pi = 3.141593;
        const std::uint32_t h = hash3(salt, 7, 99);
        const double a1 = ((h & 0xFF) / 255.0 - 0.5) * 6.0;
        const double a2 = (((h >> 8) & 0xFF) / 255.0 - 0.5) * 3.0;
        const double a3 = (((h >> 16) & 0xFF) / 255.0 - 0.5) * 2.0;
        const double u = t / (span - 1.0);
        const double d = 2.0 + a1 * std::sin(pi * u) + a2 * std::sin(2 * pi * u) + a3 * std::sin(3 * pi * u);
        return std::clamp(static_cast<int>(std::lround(d)), 0, 6);
    }

    void fill_cell(int cx, int cy, Mat m) {
        for (int y = 0; y < TILE; ++y)
            for (int x = 0; x < TILE; ++x) mat_.at(cx * TILE + x, cy * TILE + y) = m;
    }

    // First pass: every solid cell's shape before rock edges are worn away.
    void base_shapes() {
        for (int cy = 0; cy < ROWS; ++cy)
            for (int cx = 0; cx < m_.width; ++cx) {
                const char c = m_.at(cx, cy);
                if (is_block(c)) {
                    fill_cell(cx, cy, block_mat(c));
                } else if (is_slope(c)) {
                    const Slope s = resolve_slope(m_, cx, cy);
                    const bool rising = c == '/';
                    for (int y = 0; y < TILE; ++y)
                        for (int x = 0; x < TILE; ++x) {
                            // Distance above the diagonal, measured along y, for the floor case.
                            const int edge = rising ? TILE - 1 - x : x;  // y of the surface at x
                            int bump = 0;
                            if (s.mat == STONE) bump = (wobble((cx & 1) * TILE + x, 31 + (rising ? 1 : 0)) - 2) / 2;
                            const bool solid = s.floor ? y >= edge + bump : y <= edge - bump;
                            if (solid) mat_.at(cx * TILE + x, cy * TILE + y) = s.mat;
                        }
                } else if (is_spike(c)) {
                    const bool up = c == '^';
                    for (int y = 0; y < TILE; ++y) {
                        const int from_base = up ? TILE - 1 - y : y;    // 0 at the root
                        const double half = 9.6 * std::pow(1.0 - from_base / 20.0, 1.3);
                        const double lean = 1.2 * std::sin(from_base * 0.3);
                        for (int x = 0; x < TILE; ++x) {
                            const double dx = x - 9.5 - lean;
                            if (std::fabs(dx) <= half && from_base <= 18) mat_.at(cx * TILE + x, cy * TILE + y) = STONE;
                        }
                    }
                }
            }
    }

    // Second pass: full rock cells lose a wobbly rim wherever they face open space, and their
    // outer corners are rounded.
    void erode_rock() {
        Picture before = mat_;
        auto open_at = [&](int x, int y) {
            if (y < 0 || y >= VIEW_H) return false;
            x = std::clamp(x, 0, w_ - 1);
            return before.at(x, y) == OPEN;
        };
        for (int cy = 0; cy < ROWS; ++cy)
            for (int cx = 0; cx < m_.width; ++cx) {
                if (m_.at(cx, cy) != '%') continue;
                const int px = cx * TILE, py = cy * TILE;
                for (int t = 0; t < TILE; ++t) {
                    const int th = (cx & 1) * TILE + t;  // floors and roofs: a profile over two cells
                    if (open_at(px + t, py - 1))
                        for (int d = 0; d < wobble(th, 1); ++d) mat_.at(px + t, py + d) = OPEN;
                    if (open_at(px + t, py + TILE))
                        for (int d = 0; d < wobble(th, 2) - 1; ++d) mat_.at(px + t, py + TILE - 1 - d) = OPEN;
                    // Walls: a profile within the cell, so stacked cells meet whatever their row.
                    if (open_at(px - 1, py + t))
                        for (int d = 0; d < wobble(t, 3, TILE) - 1; ++d) mat_.at(px + d, py + t) = OPEN;
                    if (open_at(px + TILE, py + t))
                        for (int d = 0; d < wobble(t, 4, TILE) - 1; ++d) mat_.at(px + TILE - 1 - d, py + t) = OPEN;
                }
                // Round the outer corners: both sides and the diagonal open.
                constexpr int R = 6;
                for (int corner = 0; corner < 4; ++corner) {
                    const int sx = corner & 1 ? 1 : -1, sy = corner & 2 ? 1 : -1;
                    const int ox = sx < 0 ? px : px + TILE - 1, oy = sy < 0 ? py : py + TILE - 1;
                    if (!open_at(ox + sx, oy) || !open_at(ox, oy + sy) || !open_at(ox + sx, oy + sy)) continue;
                    for (int j = 0; j < R; ++j)
                        for (int i = 0; i < R; ++i) {
                            const double dx = R - 0.5 - i, dy = R - 0.5 - j;
                            if (dx * dx + dy * dy > R * R) mat_.at(ox - sx * i, oy - sy * j) = OPEN;
                        }
                }
            }
    }

    // Rock: cracked stones in a pattern that repeats every two cells across and every cell
    // down, so neighbouring tiles always fit while two tiles of plain rock still differ.
    std::uint8_t rock_face(int x, int y) const {
        constexpr int P = 2 * TILE, Q = TILE;
        const int lx = x % P, ly = y % Q;
        struct Stone { double x, y; int tone; };
        static const std::vector<Stone> stones = [] {
            std::vector<Stone> v;
            for (int i = 0; i < 6; ++i) {
                const std::uint32_t h = hash3(i, 3, 4321);
                v.push_back({(i % 3) * 13.3 + 3 + (h & 15) * 0.55 + (i / 3) * 6, (i / 3) * 10.0 + 2 + ((h >> 4) & 15) * 0.4,
                             static_cast<int>((h >> 8) % 4)});
            }
            return v;
        }();
        double f1 = 1e9, f2 = 1e9, bdx = 0, bdy = 0;
        int best = 0;
        for (std::size_t i = 0; i < stones.size(); ++i)
            for (int ox = -1; ox <= 1; ++ox)
                for (int oy = -1; oy <= 1; ++oy) {
                    const double dx = lx - (stones[i].x + ox * P), dy = ly - (stones[i].y + oy * Q);
                    // Stones a little wider than high, like bedded rock.
                    const double d = std::sqrt(dx * dx * 0.7 + dy * dy);
                    if (d < f1) {
                        f2 = f1;
                        f1 = d;
                        best = static_cast<int>(i);
                        bdx = dx;
                        bdy = dy;
                    } else if (d < f2) {
                        f2 = d;
                    }
                }
        if (f2 - f1 < 1.0) return C(ROCK, 2);
        // Each stone is lit from the upper left and darkens toward its cracks.
        const double lit = -(bdx * 0.6 + bdy * 0.8) / 7.0;
        const double grain = value_noise(lx, ly, 2, Q, 77) * 0.2;
        double v = 0.22 + stones[static_cast<std::size_t>(best)].tone * 0.1 + lit * 0.3 + grain - 0.3 * deep(x, y);
        if (f2 - f1 < 2.0) v -= 0.18;
        if (f2 - f1 > 2.0 && lit > 0.55) v += 0.2;
        return C(ROCK, 3 + dither_level(v, 6, x, y));
    }

    // Hull plating; `floodlit` plates (the dock's hall) are two shades lighter.
    std::uint8_t metal_face(int x, int y, bool floodlit = false) const {
        const int lx = x % TILE, ly = y % TILE;
        if (lx == TILE - 1 || ly == TILE - 1) return METAL_C.seam;
        if (lx == 0 || ly == 0) return METAL_C.seam_lit;
        const bool rivet = (lx == 2 || lx == TILE - 3) && (ly == 2 || ly == TILE - 3);
        if (rivet) return C(STEEL, 12);
        if ((lx == 2 || lx == TILE - 3) && (ly == 3 || ly == TILE - 2)) return C(STEEL, 5);
        // A faint vertical sheen so large walls do not look flat.
        const double v = 0.55 + 0.25 * std::cos((lx - 6) / 19.0 * 3.141593) + value_noise(lx, ly, 5, TILE, 11) * 0.2 -
                         0.5 * deep(x, y);
        if (floodlit) return dither_level(v, 2, x, y) ? C(STEEL, 10) : C(STEEL, 9);
        return dither_level(v, 2, x, y) ? METAL_C.face : METAL_C.face_dark;
    }

    // Yellow and black warning stripes, five pixels wide, repeating within every cell.
    static std::uint8_t hazard_face(int x, int y) {
        const int t = (x % TILE + y % TILE) % 10;
        if (t < 5) return t == 0 ? C(YELLOW, 13) : C(YELLOW, 10);
        return t == 9 ? C(GREY, 4) : C(GREY, 1);
    }

    // Shades every solid pixel by its distance to open space and the way that space lies:
    // a dark outline, then a bevel lit from the upper left, then the material's face.
    void shade_blocks() {
        constexpr int R = 4;
        const double lx = -0.6, ly = -0.8;
        for (int y = 0; y < VIEW_H; ++y)
            for (int x = 0; x < w_; ++x) {
                const Mat m = static_cast<Mat>(mat_.at(x, y));
                if (m == OPEN) continue;
                int best = 1000;
                double nx = 0, ny = 0;
                bool seam = false;
                for (int dy = -R; dy <= R; ++dy)
                    for (int dx = -R; dx <= R; ++dx) {
                        const int d2 = dx * dx + dy * dy;
                        if (d2 == 0 || d2 > R * R) continue;
                        const Mat o = mat_at(x + dx, y + dy);
                        if (o == OPEN) {
                            best = std::min(best, d2);
                            nx += dx / static_cast<double>(d2);
                            ny += dy / static_cast<double>(d2);
                        } else if (d2 == 1 && o != m && o != OUTSIDE) {
                            seam = true;
                        }
                    }
                const double len = std::sqrt(nx * nx + ny * ny);
                const double lit = len > 0 ? (nx * lx + ny * ly) / len : 0;
                const double up = len > 0 ? -ny / len : 0;
                std::uint8_t c;
                if (m == METAL) {
                    if (best <= 2 || seam) c = METAL_C.outline;
                    else if (best <= 5) c = lit > 0.35 ? METAL_C.lit1 : lit < -0.35 ? METAL_C.dark1 : METAL_C.mid1;
                    else if (best <= 10) c = lit > 0.35 ? METAL_C.lit2 : lit < -0.35 ? METAL_C.dark2 : METAL_C.mid2;
                    else {
                        const char cell = m_.at(x / TILE, y / TILE);
                        c = cell == 'W' ? hazard_face(x, y) : metal_face(x, y, cell == 'D');
                    }
                } else {
                    if (best <= 2 || seam) c = C(ROCK, 1);
                    else if (best <= 5) c = up > 0.6 ? C(SAND, 11) : lit > 0.3 ? C(ROCK, 11) : lit < -0.3 ? C(ROCK, 3) : C(ROCK, 8);
                    else if (best <= 10) c = up > 0.6 ? C(SAND, 8) : lit > 0.3 ? C(ROCK, 9) : lit < -0.3 ? C(ROCK, 4) : rock_face(x, y);
                    else c = rock_face(x, y);
                }
                colour_.at(x, y) = c;
            }
    }

    bool interior(int cx, int cy) const {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (!is_block(m_.at(cx + dx, cy + dy))) return false;
        return true;
    }

    // Copies decal `n` with its top-left at (x, y); colour 0 of a decal leaves the picture.
    void decal(int n, int x, int y) {
        const auto it = decals_.find(n);
        if (it == decals_.end()) throw AssetError("base_decals.txt: decal " + std::to_string(n) + " is missing");
        const Picture& d = it->second;
        for (int j = 0; j < d.h; ++j)
            for (int i = 0; i < d.w; ++i)
                if (d.at(i, j) && colour_.inside(x + i, y + j)) colour_.at(x + i, y + j) = d.at(i, j);
    }

    // Decal `n` upside down, its top-left at (x, y).
    void decal_flipped(int n, int x, int y) {
        const auto it = decals_.find(n);
        if (it == decals_.end()) throw AssetError("base_decals.txt: decal " + std::to_string(n) + " is missing");
        const Picture& d = it->second;
        for (int j = 0; j < d.h; ++j)
            for (int i = 0; i < d.w; ++i) {
                const std::uint8_t c = d.at(i, d.h - 1 - j);
                if (c && colour_.inside(x + i, y + j)) colour_.at(x + i, y + j) = c;
            }
    }

    // Details that belong to one cell: hazard stripes, window strips, vents, lamps, crystals;
    // then the dock's sign, which is wider than a cell and goes over whatever lies beside it.
    void paint_cells() {
        std::vector<std::pair<int, int>> signs;
        for (int cy = 0; cy < ROWS; ++cy)
            for (int cx = 0; cx < m_.width; ++cx) {
                const char c = m_.at(cx, cy);
                const int px = cx * TILE, py = cy * TILE;
                const std::uint32_t h = hash3(cx, cy, 5);
                if (c == 'L') {
                    // A strip of lit windows across the cell, joined with its neighbours.
                    for (int x = 0; x < TILE; ++x)
                        for (int y = 8; y <= 12; ++y) {
                            std::uint8_t& p = colour_.at(px + x, py + y);
                            if (p == METAL_C.outline) continue;
                            const bool frame = y == 8 || y == 12;
                            const bool mullion = (x % 5) == 4;
                            p = frame ? C(STEEL, 3) : mullion ? C(STEEL, 4) : y == 9 ? C(CYAN, 14) : C(CYAN, 10);
                        }
                } else if (c == '>') {
                    decal(8, px + 2, py + 5);  // approach arrows
                } else if (c == 'D') {
                    // A floodlight on the side of the cell that faces the dock's hall.
                    const bool ceiling = !is_block(m_.at(cx, cy + 1));
                    if (ceiling) decal_flipped(9, px + 2, py + 12);
                    else decal(9, px + 2, py + 3);
                } else if (c == 'S') {
                    signs.push_back({px, py});
                } else if (c == '#' && interior(cx, cy)) {
                    const int pick = static_cast<int>(h % 12);
                    if (pick < 2) decal(1, px + 4, py + 5);        // vent grille
                    else if (pick == 2) decal(4, px + 3, py + 3);  // hatch
                    else if (pick == 3) decal(2, px + 7, py + 7);  // status lamp
                } else if (c == '%' && interior(cx, cy)) {
                    const int pick = static_cast<int>(h % 16);
                    if (pick == 0) decal(5, px + 4, py + 5);       // crystals
                    else if (pick <= 2) decal(6, px + 5, py + 7);  // ore
                }
            }
        for (auto [px, py] : signs) decal(10, px + 6, py + 4);
    }

    // ---- girders, pipes and pillars: objects inside their own cell, outlined afterwards -----

    void body(int x, int y, std::uint8_t c) {
        if (!colour_.inside(x, y)) return;
        colour_.at(x, y) = c;
        object_.at(x, y) = 1;
    }

    // Shades of a girder chord or web bar across its thickness, lit side first.
    static std::uint8_t girder_shade(int i, int n) {
        static const std::uint8_t R[4] = {C(ORANGE, 13), C(ORANGE, 11), C(ORANGE, 8), C(ORANGE, 5)};
        return R[std::min(3, i * 4 / n)];
    }

    // A short steel strap from a girder to the block it hangs from or stands on.
    void strap(int x0, int y0, int w, int h) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) body(x0 + x, y0 + y, x == 0 ? C(STEEL, 12) : C(STEEL, 7));
    }

    // Horizontal truss: two chords and a zigzag web, end posts where it stops in the air,
    // mounting plates where it meets a wall and straps to a block above or below.
    void girder_h(int cx, int cy) {
        const int px = cx * TILE, py = cy * TILE;
        const char l = m_.at(cx - 1, cy), r = m_.at(cx + 1, cy);
        for (int x = 0; x < TILE; ++x)
            for (int i = 0; i < 4; ++i) {
                body(px + x, py + 2 + i, girder_shade(i, 4));
                body(px + x, py + 14 + i, girder_shade(i, 4));
            }
        for (int x = 0; x < TILE; ++x) {
            // Web: a V from each end of the cell down to its middle, three pixels thick.
            const int t = x <= 9 ? x : TILE - 1 - x;
            const int y = 6 + t * 7 / 9;
            for (int i = 0; i < 3; ++i) body(px + x, py + y + i - 1, girder_shade(i, 3));
        }
        for (int x : {3, 16}) {
            body(px + x, py + 3, C(YELLOW, 15));
            body(px + x, py + 15, C(YELLOW, 14));
        }
        if (is_block(m_.at(cx, cy - 1))) { strap(px + 4, py, 2, 2); strap(px + 14, py, 2, 2); }
        if (is_block(m_.at(cx, cy + 1))) { strap(px + 4, py + 18, 2, 2); strap(px + 14, py + 18, 2, 2); }
        auto end = [&](bool left, char other) {
            const int x0 = left ? 0 : TILE - 3;
            if (is_block(other)) {
                for (int y = 0; y < TILE; ++y)
                    for (int x = 0; x < 3; ++x) body(px + x0 + x, py + y, x == 1 ? C(STEEL, 11) : C(STEEL, 7));
                body(px + x0 + 1, py + 1, C(STEEL, 14));
                body(px + x0 + 1, py + TILE - 2, C(STEEL, 14));
            } else if (other != '=' && other != 'H') {
                for (int y = 2; y < 18; ++y)
                    for (int x = 0; x < 3; ++x) body(px + x0 + x, py + y, girder_shade(left ? x : 2 - x, 3));
            }
        };
        end(true, l);
        end(false, r);
    }

    // Vertical truss, the same idea turned upright; stubs reach out to horizontal girders.
    void girder_v(int cx, int cy) {
        const int px = cx * TILE, py = cy * TILE;
        const char u = m_.at(cx, cy - 1), d = m_.at(cx, cy + 1);
        for (int y = 0; y < TILE; ++y) {
            for (int i = 0; i < 4; ++i) {
                body(px + 2 + i, py + y, girder_shade(i, 4));
                body(px + 14 + i, py + y, girder_shade(i, 4));
            }
            const int t = y <= 9 ? y : TILE - 1 - y;
            const int x = 6 + t * 7 / 9;
            for (int i = 0; i < 3; ++i) body(px + x + i - 1, py + y, girder_shade(i, 3));
        }
        for (int y : {3, 16}) {
            body(px + 3, py + y, C(YELLOW, 15));
            body(px + 15, py + y, C(YELLOW, 14));
        }
        auto end = [&](bool top, char other) {
            const int y0 = top ? 0 : TILE - 3;
            if (is_block(other) || is_slope(other)) {
                for (int y = 0; y < 3; ++y)
                    for (int x = 0; x < TILE; ++x) body(px + x, py + y0 + y, y == 1 ? C(STEEL, 11) : C(STEEL, 7));
                body(px + 1, py + y0 + 1, C(STEEL, 14));
                body(px + TILE - 2, py + y0 + 1, C(STEEL, 14));
            } else if (other != 'H' && other != '=') {
                for (int y = 0; y < 3; ++y)
                    for (int x = 2; x < 18; ++x) body(px + x, py + y0 + y, girder_shade(top ? y : 2 - y, 3));
            }
        };
        end(true, u);
        end(false, d);
        for (int side = 0; side < 2; ++side) {
            if (m_.at(cx + (side ? 1 : -1), cy) != '=') continue;
            const int xa = side ? 18 : 0, xb = side ? TILE : 2;
            for (int x = xa; x < xb; ++x)
                for (int i = 0; i < 4; ++i) {
                    body(px + x, py + 2 + i, girder_shade(i, 4));
                    body(px + x, py + 14 + i, girder_shade(i, 4));
                }
        }
    }

    // Pipes: '-' runs across, '|' up and down, '+' is a valve box joining whatever pipes touch it.
    // A pipe ends in a flange against a wall and in a cap in the air.
    void pipe(int cx, int cy) {
        const int px = cx * TILE, py = cy * TILE;
        const char c = m_.at(cx, cy);
        const char l = m_.at(cx - 1, cy), r = m_.at(cx + 1, cy), u = m_.at(cx, cy - 1), d = m_.at(cx, cy + 1);
        static const std::uint8_t ACROSS[10] = {C(TEAL, 13), C(TEAL, 14), C(TEAL, 12), C(TEAL, 11), C(TEAL, 10),
                                                 C(TEAL, 9), C(TEAL, 8), C(TEAL, 7), C(TEAL, 5), C(TEAL, 4)};
        auto run_h = [&](int x0, int x1) {
            for (int x = x0; x < x1; ++x)
                for (int j = 0; j < 10; ++j) body(px + x, py + 5 + j, ACROSS[j]);
        };
        auto run_v = [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y)
                for (int j = 0; j < 10; ++j) body(px + 5 + j, py + y, ACROSS[j]);
        };
        auto flange_v = [&](int x0) {  // a ring around a horizontal pipe
            for (int y = 3; y < 17; ++y)
                for (int x = x0; x < x0 + 2; ++x) body(px + x, py + y, y < 6 ? C(STEEL, 13) : y > 13 ? C(STEEL, 6) : C(STEEL, 10));
        };
        auto flange_h = [&](int y0) {
            for (int x = 3; x < 17; ++x)
                for (int y = y0; y < y0 + 2; ++y) body(px + x, py + y, x < 6 ? C(STEEL, 13) : x > 13 ? C(STEEL, 6) : C(STEEL, 10));
        };
        const bool cl = (c == '-' || c == '+') && (l == '-' || l == '+' || is_block(l));
        const bool cr = (c == '-' || c == '+') && (r == '-' || r == '+' || is_block(r));
        const bool cu = (c == '|' || c == '+') && (u == '|' || u == '+' || is_block(u));
        const bool cd = (c == '|' || c == '+') && (d == '|' || d == '+' || is_block(d));
        if (c == '-') {
            run_h(0, TILE);
            flange_v(cl ? 0 : 1);
            if (!cr || is_block(r)) flange_v(TILE - 2);
            if (is_block(l)) flange_v(2);
        } else if (c == '|') {
            run_v(0, TILE);
            flange_h(cu ? 0 : 1);
            if (!cd || is_block(d)) flange_h(TILE - 2);
            if (is_block(u)) flange_h(2);
        } else {
            if (cl) run_h(0, 10);
            if (cr) run_h(10, TILE);
            if (cu) run_v(0, 10);
            if (cd) run_v(10, TILE);
            // The valve box with its wheel.
            for (int y = 3; y < 17; ++y)
                for (int x = 3; x < 17; ++x) {
                    const bool edge = x == 3 || y == 3 || x == 16 || y == 16;
                    const std::uint8_t col = edge ? (x + y < 20 ? C(STEEL, 13) : C(STEEL, 5)) : C(STEEL, 9);
                    body(px + x, py + y, col);
                }
            for (int y = 6; y < 14; ++y)
                for (int x = 6; x < 14; ++x) {
                    const double dx = x - 9.5, dy = y - 9.5, r2 = dx * dx + dy * dy;
                    if (r2 > 16) continue;
                    // A yellow hand wheel on a steel hub: the wheel reads as a ring with
                    // spokes, not as a bright dot.
                    body(px + x, py + y, r2 > 9 ? C(YELLOW, 10) : (x == 9 || x == 10 || y == 9 || y == 10) ? C(YELLOW, 7) : C(STEEL, 6));
                }
            body(px + 9, py + 9, C(STEEL, 11));
        }
    }

    // Round pillars: copper columns with a steel collar in every cell, a capital against a
    // block and a dome with a red obstruction light on a free end.
    void pillar(int cx, int cy) {
        const int px = cx * TILE, py = cy * TILE;
        const char u = m_.at(cx, cy - 1), d = m_.at(cx, cy + 1);
        static const std::uint8_t ROUND[16] = {C(FLESH, 8), C(FLESH, 12), C(FLESH, 14), C(FLESH, 13), C(FLESH, 11), C(FLESH, 11),
                                               C(FLESH, 10), C(FLESH, 10), C(FLESH, 9), C(FLESH, 9), C(FLESH, 8), C(FLESH, 7),
                                               C(FLESH, 6), C(FLESH, 5), C(FLESH, 4), C(FLESH, 3)};
        static const std::uint8_t COLLAR[18] = {C(STEEL, 9), C(STEEL, 13), C(STEEL, 14), C(STEEL, 12), C(STEEL, 11), C(STEEL, 10),
                                                C(STEEL, 10), C(STEEL, 9), C(STEEL, 9), C(STEEL, 8), C(STEEL, 8), C(STEEL, 7),
                                                C(STEEL, 7), C(STEEL, 6), C(STEEL, 5), C(STEEL, 4), C(STEEL, 3), C(STEEL, 3)};
        for (int y = 0; y < TILE; ++y) {
            const bool collar = y >= 8 && y <= 12;
            for (int j = 0; j < (collar ? 18 : 16); ++j) {
                std::uint8_t col = collar ? COLLAR[j] : ROUND[j];
                if (collar && (y == 8 || y == 12)) col = C(STEEL, 4);
                if (collar && y == 10 && (j == 4 || j == 9 || j == 14)) col = C(STEEL, 15);
                body(px + (collar ? 1 : 2) + j, py + y, col);
            }
        }
        auto plate = [&](int y0, bool top) {
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < TILE; ++x) {
                    const int yy = top ? y : 3 - y;
                    body(px + x, py + y0 + y, yy == 3 ? C(FLESH, 4) : yy == 2 ? C(FLESH, 8) : C(FLESH, 12));
                }
        };
        auto cap = [&](bool top) {
            for (int y = 0; y < 7; ++y)
                for (int x = 2; x < 18; ++x) {
                    const double dx = x - 9.5, dy = 7 - y;
                    const bool in = dx * dx / 64.0 + dy * dy / 49.0 <= 1.0;
                    const int yy = top ? y : TILE - 1 - y;
                    if (!in) {
                        colour_.at(px + x, py + yy) = 0;
                        object_.at(px + x, py + yy) = 0;
                    } else {
                        body(px + x, py + yy, x < 8 ? C(FLESH, 13) : x < 12 ? C(FLESH, 10) : C(FLESH, 6));
                    }
                }
            decal(7, px + 7, top ? py : py + TILE - 5);
        };
        if (is_block(u) || is_slope(u)) plate(0, true);
        else if (u != 'I') cap(true);
        if (is_block(d) || is_slope(d)) plate(TILE - 4, false);
        else if (d != 'I') cap(false);
    }

    void draw_objects() {
        for (int cy = 0; cy < ROWS; ++cy)
            for (int cx = 0; cx < m_.width; ++cx) {
                const char c = m_.at(cx, cy);
                if (c == '=') girder_h(cx, cy);
                else if (c == 'H') girder_v(cx, cy);
                else if (is_pipe(c)) pipe(cx, cy);
                else if (c == 'I') pillar(cx, cy);
            }
        // Outline objects where they meet anything that is not part of an object.
        Picture lined = colour_;
        for (int y = 0; y < VIEW_H; ++y)
            for (int x = 0; x < w_; ++x) {
                if (!object_.at(x, y)) continue;
                bool edge = false;
                for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                    const int nx = x + dx, ny = y + dy;
                    if (ny < 0 || ny >= VIEW_H || nx < 0 || nx >= w_) continue;
                    if (!object_.at(nx, ny) && mat_.at(nx, ny) == OPEN) edge = true;
                }
                if (edge) lined.at(x, y) = C(NAVY, 1);
            }
        colour_ = std::move(lined);
    }
};

// ---- checks the level must pass before it is written ---------------------------------------

bool cell_empty(char c) { return c == '.'; }

// The flyable channel: every column needs three empty cells in a row, and such a run must
// share a row with a run of the next column, so the way through is never closed.
void check_channel(const CharMap& m, const fs::path& src) {
    auto runs = [&](int x) {
        std::vector<std::pair<int, int>> out;
        int start = -1;
        for (int y = 0; y <= ROWS; ++y) {
            const bool e = y < ROWS && cell_empty(m.at(x, y));
            if (e && start < 0) start = y;
            if (!e && start >= 0) {
                if (y - start >= 3) out.push_back({start, y - 1});
                start = -1;
            }
        }
        return out;
    };
    for (int x = 0; x < m.width; ++x) {
        const auto here = runs(x);
        if (here.empty()) throw AssetError(src.string() + ": column " + std::to_string(x) + " has no gap of 3 empty rows");
        if (x + 1 == m.width) break;
        const auto next = runs(x + 1);
        bool joined = false;
        for (auto a : here)
            for (auto b : next)
                if (a.first <= b.second && b.first <= a.second) joined = true;
        if (!joined) throw AssetError(src.string() + ": the channel breaks between columns " + std::to_string(x) +
                                      " and " + std::to_string(x + 1));
    }
}


void build_base(const Context& ctx) {
    const fs::path src = ctx.src / "level" / "base.txt";
    const CharMap map = read_sections(src);
    check_channel(map, src);
    const auto decals = load_art(ctx.src / "level" / "base_decals.txt");
    LevelArt art(map, decals);
    art.build();
    const TileSet set = cut_tiles(art.picture(), map.width, false);
    if (set.tiles.size() > 480)
        throw AssetError(src.string() + ": " + std::to_string(set.tiles.size()) + " distinct tiles, more than 480");
    write_bmp8(ctx.out / "lv01_bas.bmp", tile_sheet(set.tiles), game_palette());
    write_map(ctx.out / "lv01_bas.map", map.width, ROWS, set.cells);
}

} // namespace
KESTREL_ASSET_BUILDER("30-base", build_base);
} // namespace assets
