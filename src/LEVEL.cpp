// LEVEL -- the camera, the three tile layers, their maps and the mode-7 floor.
#include "src/LEVEL.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <utility>

#include "platform/files.h"
#include "platform/image.h"
#include "src/SCREEN.h"
#include "src/SOUNDS.h"
#include "src/SPRITE.h"
#include "src/numbers.h"

namespace {

using platform::DataError;

// The level's fixed geometry: 20x20 tiles, a view of 320x200, 16 columns plus the partly
// visible one at the right, 10 rows.
constexpr std::int32_t TILE = 20;
constexpr std::int32_t VIEW_W = 320;
constexpr std::int32_t VIEW_H = PAGE_H - 40;
constexpr std::int32_t VIEW_COLUMNS = VIEW_W / TILE;   // 16
constexpr std::int32_t DRAWN_COLUMNS = VIEW_COLUMNS + 1;
constexpr std::int32_t ROWS = VIEW_H / TILE;           // 10
constexpr std::int32_t TEXTURE = 256;                  // the floor texture is 256x256

// Where the parallax layer's scroll position comes from; UPDATE and the width check share it
// so that the check covers exactly the columns UPDATE will ask for.
std::int32_t parallax_pixel(float camera_x) {
    const float PARCAMX = num::f32(0.15 * static_cast<double>(camera_x));
    return num::round_even(PARCAMX);
}

std::int32_t last_camera(std::int32_t bas_max_x) { return bas_max_x * TILE - VIEW_W; }

// "1 row", "10 rows": a count with its noun, for messages.
std::string count_of(std::int64_t n, const char* noun) {
    return std::to_string(n) + " " + noun + (n == 1 || n == -1 ? "" : "s");
}

// The map widths the level can show. Narrower base and foreground maps would make the view
// read cells left of the map or wrap the foreground ring more than once; a narrower parallax
// map would run past its rows' ends before the camera stops. All are refused at start-up, so
// the drawing never needs to look at a width again.
void check_widths(const LEVELTYPE& level) {
    auto too_wide = [](const char* file, std::int32_t w) {
        if (w > LEVEL_MAX_MAP_WIDTH)
            throw DataError(file, "is " + count_of(w, "column") + " wide; the level takes at most " +
                                      std::to_string(LEVEL_MAX_MAP_WIDTH));
    };
    too_wide(LEVEL_BAS_MAP_FILE, level.M_BAS_MAX_X);
    if (level.M_BAS_MAX_X < VIEW_COLUMNS)
        throw DataError(LEVEL_BAS_MAP_FILE, "is " + count_of(level.M_BAS_MAX_X, "column") +
                                                " wide; the level needs at least 16 to fill the view");
    too_wide(LEVEL_PAR_MAP_FILE, level.M_PAR_MAX_X);
    const std::int32_t par_min = LEVEL_PARALLAX_MIN_WIDTH(level.M_BAS_MAX_X);
    if (level.M_PAR_MAX_X < par_min)
        throw DataError(LEVEL_PAR_MAP_FILE, "is " + count_of(level.M_PAR_MAX_X, "column") + " wide; a base map of " +
                                                std::to_string(level.M_BAS_MAX_X) +
                                                " columns needs a parallax map of at least " + std::to_string(par_min));
    too_wide(LEVEL_FOR_MAP_FILE, level.M_FOR_MAX_X);
    if (level.M_FOR_MAX_X < VIEW_COLUMNS)
        throw DataError(LEVEL_FOR_MAP_FILE, "is " + count_of(level.M_FOR_MAX_X, "column") +
                                                " wide; its ring needs at least 16 to fill the view");
}

// One map file read as text. Whatever the file cannot give is refused here, with the line.
class MapReader {
public:
    explicit MapReader(const char* name) : file_(name) {
        if (!reader_.open(file_)) throw platform::cannot_open(file_);
    }
    // The three header values must be there and whole numbers.
    std::int32_t header(const char* what) {
        std::int32_t v = 0;
        switch (reader_.next_int(v)) {
        case platform::TextReader::Status::Ok: return v;
        case platform::TextReader::Status::End: throw DataError(file_, std::string("ends before its ") + what);
        case platform::TextReader::Status::Bad: break;
        }
        throw DataError(file_, "line " + std::to_string(reader_.line()) + ": its " + what + " is not a whole number");
    }
    // A cell. The header promises `total` of them: a file that ends sooner would play on with
    // walls or sky missing, so it is refused; so is a value written any other way than as a
    // whole number (a decimal point, a word).
    std::int32_t cell(std::int32_t X, std::int32_t Y, std::int32_t max_x, std::int32_t max_y) {
        std::int32_t v = 0;
        switch (reader_.next_int(v)) {
        case platform::TextReader::Status::Ok: return v;
        case platform::TextReader::Status::End: {
            const std::int64_t read = static_cast<std::int64_t>(Y) * max_x + X;
            throw DataError(file_, "ends after " + std::to_string(read) + " of the " +
                                       std::to_string(static_cast<std::int64_t>(max_x) * max_y) +
                                       " cells its header promises (" + count_of(max_x, "column") + " by " +
                                       count_of(max_y, "row") + ")");
        }
        case platform::TextReader::Status::Bad: break;
        }
        throw DataError(file_, "line " + std::to_string(reader_.line()) + ": the cell at column " + std::to_string(X) +
                                   ", row " + std::to_string(Y) + " is not a whole number");
    }
    int line() const { return reader_.line(); }

private:
    const char* file_;
    platform::TextReader reader_;
};

void read_header(const char* name, std::int32_t& max_x, std::int32_t& max_y) {
    MapReader map(name);
    map.header("element count");  // not used
    max_x = map.header("width");
    max_y = map.header("height");
    // The level shows exactly 10 rows and reads 10 rows of cells; a map of any other height
    // would be shown with its rows cut or its cells shifted, so it is refused.
    if (max_y != ROWS)
        throw DataError(name, "is " + count_of(max_y, "row") + " high; a level map has exactly 10");
}

void read_cells(const char* name, std::vector<std::int32_t>& cells, std::int32_t max_x, std::int32_t max_y,
                const IMAGETYPE& set) {
    MapReader map(name);
    map.header("element count");
    map.header("width");
    map.header("height");
    if (max_x < 0 || max_y < 0 ||
        cells.size() < static_cast<std::size_t>(max_x) * static_cast<std::size_t>(max_y))
        throw std::logic_error(std::string(name) + ": the level must be loaded before its map cells are read");
    const std::uint32_t tiles = set.COUNT();
    for (std::int32_t Y = 0; Y < max_y; ++Y) {
        for (std::int32_t X = 0; X < max_x; ++X) {
            const std::int32_t v = map.cell(X, Y, max_x, max_y);
            // A tile number the set does not hold is refused here, once, so that drawing
            // never meets one.
            if (v > 0 && static_cast<std::uint32_t>(v) >= tiles)
                throw DataError(name, "line " + std::to_string(map.line()) + ": tile " + std::to_string(v) +
                                          " at column " + std::to_string(X) + ", row " + std::to_string(Y) +
                                          " is beyond the " + std::to_string(tiles) + " tiles of " +
                                          set.M_FILENAME);
            cells[static_cast<std::size_t>(Y) * static_cast<std::size_t>(max_x) + static_cast<std::size_t>(X)] = v;
        }
    }
}

enum class LayerDraw { Transparent, Opaque, Translucent };

// The tile a layer shows at view column X (0..16) of row Y, from map column tilex on, or
// nullptr for an empty cell. A ring layer (the foreground) wraps columns past max_x round to
// the front, so that its max_x + 1 columns repeat. The index test cannot fail for a loaded
// level (the widths were checked and UPDATE keeps every column in range); it keeps a record
// set up by hand from reading outside its map.
const std::uint8_t* layer_tile(const std::vector<std::int32_t>& map, std::int32_t max_x, std::int32_t tilex,
                               std::int32_t X, std::int32_t Y, const IMAGETYPE& set, bool ring) {
    std::int64_t tx = std::int64_t{tilex} + X;
    if (ring && tx > max_x) tx = tx - max_x - 1;
    const std::int64_t at = std::int64_t{Y} * max_x + tx;
    if (tx < 0 || at < 0 || at >= static_cast<std::int64_t>(map.size())) return nullptr;
    const std::int32_t cell = map[static_cast<std::size_t>(at)];
    if (cell <= 0) return nullptr;  // empty: whatever was drawn before shows through
    return set.IMAGE(static_cast<std::uint32_t>(cell));
}

// A whole layer: the 17 columns of every row, shifted left by xoffs.
void draw_layer(const std::vector<std::int32_t>& map, std::int32_t max_x, std::int32_t max_y, std::int32_t tilex,
                std::int32_t xoffs, const IMAGETYPE& set, LayerDraw how, bool ring) {
    for (std::int32_t Y = 0; Y < max_y; ++Y) {
        for (std::int32_t X = 0; X < DRAWN_COLUMNS; ++X) {
            const std::uint8_t* img = layer_tile(map, max_x, tilex, X, Y, set, ring);
            if (!img) continue;
            const int px = X * TILE - xoffs, py = Y * TILE;
            switch (how) {
            case LayerDraw::Transparent: platform::put_image(SCREEN_BUFFER, px, py, img, platform::Put::Transparent); break;
            case LayerDraw::Opaque: platform::put_image(SCREEN_BUFFER, px, py, img, platform::Put::Opaque); break;
            case LayerDraw::Translucent: SPRITE_TRANS(px, py, img); break;
            }
        }
    }
}

// Fixed point with 10 fractional bits, rounded halves to even. A value that does not fit
// int32 (or is not a number) cannot be stepped along a row: the row is left undrawn.
bool fixed(float v, std::int32_t& out) {
    const double r = std::nearbyint(1024.0 * static_cast<double>(v));
    if (!(r >= std::numeric_limits<std::int32_t>::min() && r <= std::numeric_limits<std::int32_t>::max()))
        return false;
    out = static_cast<std::int32_t>(r);
    return true;
}

// Texel coordinate of a fixed-point position: shifted right by 10 with the sign kept, one
// added first to a negative position, then wrapped to 0..255. Done on the unsigned bit pattern:
// the low 8 bits after the shift are the same, and a position stepped past the int32 range
// wraps round as on the 32-bit machines the game was made for (2^32 is a whole number of
// texture widths, so the picture stays seamless) instead of overflowing.
inline std::uint32_t texel(std::uint32_t f) { return ((f + (f >> 31)) >> 10) & (TEXTURE - 1); }

// The level's floor: its scales, horizon and angle, and the texture from the image store. The
// floor reads its texture as 256x256 without looking at the header, so anything else in the
// store (nothing loaded yet) is not drawn.
constexpr std::int32_t FLOOR_SCALEX = 128, FLOOR_SCALEY = 128, FLOOR_SCALEZ = 32, FLOOR_HORZ = 8, FLOOR_ANGLE = 90;
const std::uint8_t* floor_texture(const IMAGETYPE& store) {
    const std::uint8_t* tex = store.IMAGE(0);
    if (tex && platform::image_width(tex) == TEXTURE && platform::image_height(tex) == TEXTURE) return tex;
    return nullptr;
}
float floor_camera(float camera_x) { return num::f32(0.4 * static_cast<double>(camera_x)); }

} // namespace

// ---- the record's operations ------------------------------------------------------------

void LEVELTYPE::INIT() {
    *this = LEVELTYPE{};
    S_IMAGE_BAS.INIT();
    S_IMAGE_PAR.INIT();
    S_IMAGE_FOR.INIT();
    S_IMAGE_MD7.INIT();
}

void LEVELTYPE::LOAD() {
    check_widths(*this);

    M_SCREEN_W = VIEW_W;
    M_SCREEN_H = PAGE_H - 40;
    M_TILE_SIZEX = TILE;
    M_TILE_SIZEY = TILE;
    M_CAMERAX = 0.0f;
    M_SPEED = 0.5f;
    M_BAS_XOFFS = M_BAS_TILEX = 0;
    M_PAR_XOFFS = M_PAR_TILEX = 0;
    M_FOR_XOFFS = M_FOR_TILEX = 0;
    M_BAS_MAX_Y = M_PAR_MAX_Y = M_FOR_MAX_Y = M_SCREEN_H / TILE;
    M_FOR_CAMX = 0;
    M_STOPPED = 0;
    M_MINSPEED = M_MAXSPEED = 0.0f;
    M_TRANS = 0;
    M_MODE = 0;

    auto cells = [](std::int32_t W, std::int32_t H) { return static_cast<std::size_t>(W) * H + 2; };
    // The widths are bounded, so these are small; a lack of memory still names the map.
    const char* map = LEVEL_BAS_MAP_FILE;
    try {
        P_BAS_MAP.assign(cells(M_BAS_MAX_X, M_BAS_MAX_Y), 0);
        P_OBJ_MAP.assign(cells(M_BAS_MAX_X, M_BAS_MAX_Y), 0);
        map = LEVEL_PAR_MAP_FILE;
        P_PAR_MAP.assign(cells(M_PAR_MAX_X, M_PAR_MAX_Y), 0);
        map = LEVEL_FOR_MAP_FILE;
        P_FOR_MAP.assign(cells(M_FOR_MAX_X, M_FOR_MAX_Y), 0);
    } catch (const std::bad_alloc&) {
        platform::no_memory_for(map);
    }

    S_IMAGE_BAS.M_FILENAME = M_BAS_FILE;
    S_IMAGE_BAS.LOAD_BMP_SET(M_TILE_SIZEX, M_TILE_SIZEY);
    S_IMAGE_PAR.M_FILENAME = M_PAR_FILE;
    S_IMAGE_PAR.LOAD_BMP_SET(M_TILE_SIZEX, M_TILE_SIZEY);
    S_IMAGE_FOR.M_FILENAME = M_FOR_FILE;
    S_IMAGE_FOR.LOAD_BMP_SET(M_TILE_SIZEX, M_TILE_SIZEY);
    S_IMAGE_MD7.M_FILENAME = M_MD7_FILE;
    S_IMAGE_MD7.LOAD_BMP(TEXTURE, TEXTURE);
}

void LEVELTYPE::DRAW() {
    if (!SCREEN_BUFFER) return;
    switch (M_MODE) {
    case 0:
        draw_layer(P_BAS_MAP, M_BAS_MAX_X, M_BAS_MAX_Y, M_BAS_TILEX, M_BAS_XOFFS,
                   S_IMAGE_BAS, LayerDraw::Transparent, false);
        break;
    case 1:
        draw_layer(P_FOR_MAP, M_FOR_MAX_X, M_FOR_MAX_Y, M_FOR_TILEX, M_FOR_XOFFS,
                   S_IMAGE_FOR, M_DRAW_MODE == 2 ? LayerDraw::Translucent : LayerDraw::Transparent, true);
        break;
    case 2:
        draw_layer(P_PAR_MAP, M_PAR_MAX_X, M_PAR_MAX_Y, M_PAR_TILEX, M_PAR_XOFFS,
                   S_IMAGE_PAR, LayerDraw::Opaque, false);
        break;
    case 3:
        if (const std::uint8_t* tex = floor_texture(S_IMAGE_MD7))
            LEVEL_MODE7(FLOOR_SCALEX, FLOOR_SCALEY, FLOOR_SCALEZ, FLOOR_HORZ, FLOOR_ANGLE, floor_camera(M_CAMERAX),
                        0.0f, tex);
        break;
    default: break;  // no such layer: nothing is drawn
    }
}

void LEVELTYPE::UPDATE() {
    const std::int32_t NMAX = last_camera(M_BAS_MAX_X);
    M_CAMERAX = num::f32(static_cast<double>(M_CAMERAX) + static_cast<double>(M_SPEED));
    if (static_cast<double>(M_CAMERAX) >= NMAX) {
        M_CAMERAX = static_cast<float>(NMAX);
        if (M_STOPPED == 0) SOUND_RAISE(SOUND_DOCK, 160.0f);  // the dock comes into view: the closing phrase
        M_STOPPED = -1;  // for good: only INIT and LOAD clear it
    }

    const std::int32_t c = num::round_even(M_CAMERAX);
    M_BAS_TILEX = c / TILE;
    M_BAS_XOFFS = c % TILE;

    const std::int32_t p = parallax_pixel(M_CAMERAX);
    M_PAR_TILEX = p / TILE;
    M_PAR_XOFFS = p % TILE;

    // The foreground runs at twice the camera's speed round a ring of positions 0..FMAX, and
    // after the camera stops it runs on until it rests on a whole tile.
    const std::int32_t FMAX = M_FOR_MAX_X * TILE + TILE;
    if (M_STOPPED == 0 || M_FOR_XOFFS != 0) {
        M_FOR_CAMX = num::round_even(static_cast<double>(M_FOR_CAMX) + 2.0 * static_cast<double>(M_SPEED));
        if (M_FOR_CAMX > FMAX) M_FOR_CAMX = M_FOR_CAMX - FMAX - 1;
    }
    M_FOR_TILEX = M_FOR_CAMX / TILE;
    M_FOR_XOFFS = M_FOR_CAMX % TILE;
}

void LEVELTYPE::DESTROY() {
    std::vector<std::int32_t>().swap(P_BAS_MAP);
    std::vector<std::int32_t>().swap(P_PAR_MAP);
    std::vector<std::int32_t>().swap(P_FOR_MAP);
    std::vector<std::int32_t>().swap(P_OBJ_MAP);
    S_IMAGE_BAS.DESTROY();
    S_IMAGE_PAR.DESTROY();
    S_IMAGE_FOR.DESTROY();
    S_IMAGE_MD7.DESTROY();
}

// ---- start-up: the map files ---------------------------------------------------------------

namespace {

// The map files' headers, before LOAD: the widths and heights of the three maps.
void read_map_headers(LEVELTYPE& level) {
    read_header(LEVEL_BAS_MAP_FILE, level.M_BAS_MAX_X, level.M_BAS_MAX_Y);
    read_header(LEVEL_PAR_MAP_FILE, level.M_PAR_MAX_X, level.M_PAR_MAX_Y);
    read_header(LEVEL_FOR_MAP_FILE, level.M_FOR_MAX_X, level.M_FOR_MAX_Y);
}

// The map files' cells, after LOAD has made room for them.
void read_map_cells(LEVELTYPE& level) {
    read_cells(LEVEL_BAS_MAP_FILE, level.P_BAS_MAP, level.M_BAS_MAX_X, level.M_BAS_MAX_Y, level.S_IMAGE_BAS);
    read_cells(LEVEL_PAR_MAP_FILE, level.P_PAR_MAP, level.M_PAR_MAX_X, level.M_PAR_MAX_Y, level.S_IMAGE_PAR);
    read_cells(LEVEL_FOR_MAP_FILE, level.P_FOR_MAP, level.M_FOR_MAX_X, level.M_FOR_MAX_Y, level.S_IMAGE_FOR);
}

} // namespace

void LEVELTYPE::START(std::string bas_file, std::string par_file, std::string for_file, std::string md7_file) {
    INIT();
    read_map_headers(*this);
    M_BAS_FILE = std::move(bas_file);
    M_PAR_FILE = std::move(par_file);
    M_FOR_FILE = std::move(for_file);
    M_MD7_FILE = std::move(md7_file);
    LOAD();
    read_map_cells(*this);
}

std::int32_t LEVEL_PARALLAX_MIN_WIDTH(std::int32_t bas_max_x) {
    // The parallax position grows with the camera, so its furthest column is the one at the
    // camera's last position.
    return parallax_pixel(static_cast<float>(last_camera(bas_max_x))) / TILE + DRAWN_COLUMNS;
}

// ---- the mode-7 floor ------------------------------------------------------------------------

namespace {

// n pixels of a floor row along one texture row, from fixed-point position u on by du: each
// takes texel (u >> 10) & 255 of `trow`. The position is carried shifted left by 14, so that
// those eight bits are its top byte (the bits shifted out never reach them), and the loop is
// unrolled: per pixel, a shift, a load, a store and a step.
void texture_run(std::uint8_t* out, const std::uint8_t* trow, std::uint32_t u, std::uint32_t du, int n) {
    std::uint32_t w = u << 14;
    const std::uint32_t dw = du << 14;
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        out[i] = trow[w >> 24]; w += dw;
        out[i + 1] = trow[w >> 24]; w += dw;
        out[i + 2] = trow[w >> 24]; w += dw;
        out[i + 3] = trow[w >> 24]; w += dw;
        out[i + 4] = trow[w >> 24]; w += dw;
        out[i + 5] = trow[w >> 24]; w += dw;
        out[i + 6] = trow[w >> 24]; w += dw;
        out[i + 7] = trow[w >> 24]; w += dw;
    }
    for (; i < n; ++i, w += dw) out[i] = trow[w >> 24];
}

// A floor row along one texture row: out[XA] = trow[texel(u + XA * du)]. texel() adds one to a
// negative position before its shift; while the positions stay within int32 they change
// monotonically, so their sign changes at most once along the row, and each of the two runs
// has that one added to its start instead. A row whose positions leave int32 (and wrap) is
// drawn a pixel at a time.
void texture_row(std::uint8_t* out, const std::uint8_t* trow, std::uint32_t u, std::uint32_t du) {
    const std::int64_t first = static_cast<std::int32_t>(u), step = static_cast<std::int32_t>(du);
    const std::int64_t last = first + (PAGE_W - 1) * step;
    if (last < std::numeric_limits<std::int32_t>::min() || last > std::numeric_limits<std::int32_t>::max()) {
        for (int XA = 0; XA < PAGE_W; ++XA, u += du) out[XA] = trow[texel(u)];
        return;
    }
    const bool negative = first < 0;
    std::int64_t split = PAGE_W;  // the first pixel of the other sign
    if (negative != (last < 0)) split = negative ? (-first + step - 1) / step : first / -step + 1;
    const int k = static_cast<int>(split);
    texture_run(out, trow, u + (negative ? 1u : 0u), du, k);
    texture_run(out + k, trow, u + static_cast<std::uint32_t>(k) * du + (negative ? 0u : 1u), du, PAGE_W - k);
}

// The floor and the ceiling, as LEVEL_MODE7 says; only the first `floor_rows` rows of the floor
// (0..80) are written to it, while every row of the ceiling is.
void draw_floor(std::int32_t SCALEX, std::int32_t SCALEY, std::int32_t SCALEZ, std::int32_t HORZ, std::int32_t ANGLE,
                float CAMX, float CAMY, const std::uint8_t* IMAGE, std::int32_t floor_rows) {
    // A horizontal scale of 0 has no picture; it is drawn as nothing.
    if (!IMAGE || !SCREEN_BUFFER_PTR || SCALEX == 0) return;
    const std::uint8_t* tex = IMAGE + platform::IMAGE_HEADER_BYTES;
    const float ANGLE_RAD = num::f32(ANGLE * num::PI / 180.0);
    const float XV = num::f32(num::cos(static_cast<double>(ANGLE_RAD)));
    const float YV = num::f32(num::sin(static_cast<double>(ANGLE_RAD)));
    // The product is an int32 one: wrapped like the 32-bit multiply it stands for.
    const std::int32_t height = static_cast<std::int32_t>(static_cast<std::int64_t>(SCALEY) * SCALEZ);

    for (std::int32_t YA = 0; YA < 80; ++YA) {
        // A row at the eye's own height has no distance: it is left as it was.
        const std::int64_t depth = std::int64_t{HORZ} + YA;
        if (depth == 0) continue;
        const float DISTANCE = num::f32(static_cast<double>(height) / static_cast<double>(depth));
        const float HORIZSCALE = num::f32(static_cast<double>(DISTANCE) / SCALEX);
        const float LDX = num::f32(-static_cast<double>(YV) * HORIZSCALE);
        const float LDY = num::f32(static_cast<double>(HORIZSCALE) * XV);
        const float SX = num::f32(static_cast<double>(XV) * DISTANCE - CAMX - 160.0 * LDX);
        const float SY = num::f32(static_cast<double>(YV) * DISTANCE + CAMY - 120.0 * LDY);
        std::int32_t FLDX, FLDY, FSX, FSY;
        if (!fixed(LDX, FLDX) || !fixed(LDY, FLDY) || !fixed(SX, FSX) || !fixed(SY, FSY)) continue;

        // The ceiling is the floor's row mirrored about the horizon; a floor row nobody sees
        // is drawn straight into the ceiling.
        std::uint8_t* ceiling_row = SCREEN_BUFFER_PTR + (79 - YA) * PAGE_W;
        const bool floor_shown = YA < floor_rows;
        std::uint8_t* row = floor_shown ? SCREEN_BUFFER_PTR + (128 + YA) * PAGE_W : ceiling_row;
        std::uint32_t u = static_cast<std::uint32_t>(FSX), v = static_cast<std::uint32_t>(FSY);
        const std::uint32_t du = static_cast<std::uint32_t>(FLDX), dv = static_cast<std::uint32_t>(FLDY);
        if (dv == 0) {
            // Looking straight along a texture axis (the level's view): one texture row.
            texture_row(row, tex + texel(v) * TEXTURE, u, du);
        } else {
            for (int XA = 0; XA < PAGE_W; ++XA, u += du, v += dv) row[XA] = tex[texel(v) * TEXTURE + texel(u)];
        }
        if (floor_shown) std::memcpy(ceiling_row, row, PAGE_W);
    }
}

} // namespace

void LEVEL_MODE7(std::int32_t SCALEX, std::int32_t SCALEY, std::int32_t SCALEZ, std::int32_t HORZ,
                 std::int32_t ANGLE, float CAMX, float CAMY, const std::uint8_t* IMAGE) {
    draw_floor(SCALEX, SCALEY, SCALEZ, HORZ, ANGLE, CAMX, CAMY, IMAGE, 80);
}

// ---- the scene, painting each pixel once -------------------------------------------------------

namespace {

// The rows the level's floor and ceiling leave to the parallax layer, and the parallax tile
// rows that reach into them (row 6 only with its top 8 pixel rows).
constexpr std::int32_t GAP_TOP = 80, GAP_END = 128;
constexpr std::int32_t GAP_FIRST_TILE_ROW = GAP_TOP / TILE, GAP_LAST_TILE_ROW = (GAP_END - 1) / TILE;
constexpr std::int32_t GAP_TILE_ROWS = GAP_LAST_TILE_ROW - GAP_FIRST_TILE_ROW + 1;
// With the level's floor settings no row is at the eye's height, and every fixed-point position
// fits int32 while the floor's camera stays this close to the origin (the widest map's last
// camera position puts it at 0.4 * 1,310,400 = 524,160): then the floor and ceiling cover
// every pixel outside the gap.
constexpr float FLOOR_CAMERA_COVERED = 1.0e6f;

using GapTiles = std::array<std::array<const std::uint8_t*, DRAWN_COLUMNS>, GAP_TILE_ROWS>;

bool is_tile(const std::uint8_t* img) {
    return platform::image_width(img) == TILE && platform::image_height(img) == TILE;
}

// The parallax tiles of the gap's rows, when the parallax layer paints nothing outside its
// cells: every tile that could reach the gap (those of the rows above it too) is 20x20.
bool gap_tiles(const LEVELTYPE& L, GapTiles& tiles) {
    for (std::int32_t Y = 0; Y <= GAP_LAST_TILE_ROW; ++Y) {
        for (std::int32_t X = 0; X < DRAWN_COLUMNS; ++X) {
            const std::uint8_t* img = layer_tile(L.P_PAR_MAP, L.M_PAR_MAX_X, L.M_PAR_TILEX, X, Y, L.S_IMAGE_PAR, false);
            if (img && !is_tile(img)) return false;
            if (Y >= GAP_FIRST_TILE_ROW) tiles[Y - GAP_FIRST_TILE_ROW][X] = img;
        }
    }
    return true;
}

// The gap's rows: parallax tiles copied where there are some, cleared to 0 where a cell is
// empty, cut to the page's 320 columns.
void draw_gap(const GapTiles& tiles, std::int32_t xoffs) {
    for (std::int32_t y = GAP_TOP; y < GAP_END; ++y) {
        const std::int32_t Y = y / TILE;
        const auto& row_tiles = tiles[Y - GAP_FIRST_TILE_ROW];
        const std::int32_t ty = y - Y * TILE;
        std::uint8_t* out = SCREEN_BUFFER_PTR + y * PAGE_W;
        for (std::int32_t X = 0; X < DRAWN_COLUMNS; ++X) {
            const std::int32_t left = std::max(X * TILE - xoffs, 0);
            const std::int32_t right = std::min(X * TILE - xoffs + TILE, PAGE_W);
            if (left >= right) continue;
            const std::uint8_t* img = row_tiles[X];
            if (!img) {
                std::memset(out + left, 0, static_cast<std::size_t>(right - left));
            } else if (right - left == TILE) {
                std::memcpy(out + left, img + platform::IMAGE_HEADER_BYTES + ty * TILE, TILE);
            } else {
                const std::int32_t from = left - (X * TILE - xoffs);
                std::memcpy(out + left, img + platform::IMAGE_HEADER_BYTES + ty * TILE + from,
                            static_cast<std::size_t>(right - left));
            }
        }
    }
}

} // namespace

void LEVELTYPE::DRAW_SCENE(std::int32_t repainted_from) {
    const std::uint8_t* tex = floor_texture(S_IMAGE_MD7);
    const float camx = floor_camera(M_CAMERAX);
    GapTiles tiles;
    const bool covered = SCREEN_BUFFER && SCREEN_BUFFER_PTR == SCREEN_BUFFER + platform::IMAGE_HEADER_BYTES &&
                         platform::image_width(SCREEN_BUFFER) == PAGE_W &&
                         platform::image_height(SCREEN_BUFFER) == PAGE_H && M_SCREEN_W == VIEW_W &&
                         M_SCREEN_H == VIEW_H && tex && std::fabs(camx) < FLOOR_CAMERA_COVERED &&
                         M_PAR_MAX_Y == ROWS && M_PAR_XOFFS >= 0 && M_PAR_XOFFS < TILE && gap_tiles(*this, tiles);
    if (!covered) {
        // Anything else, drawn in the plain order.
        if (SCREEN_BUFFER) platform::fill_box(SCREEN_BUFFER, 0, 0, M_SCREEN_W - 1, M_SCREEN_H - 1, 0);
        M_MODE = 2;
        DRAW();
        M_MODE = 3;
        DRAW();
        M_MODE = 0;
        DRAW();
        return;
    }
    draw_gap(tiles, M_PAR_XOFFS);
    const std::int32_t floor_rows = std::clamp(repainted_from - 128, 0, 80);
    draw_floor(FLOOR_SCALEX, FLOOR_SCALEY, FLOOR_SCALEZ, FLOOR_HORZ, FLOOR_ANGLE, camx, 0.0f, tex, floor_rows);
    M_MODE = 0;
    DRAW();
}
