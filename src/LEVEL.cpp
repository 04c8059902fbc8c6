// LEVEL -- the camera, the three tile layers, their maps and the mode-7 floor.
#include "src/LEVEL.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "platform/files.h"
#include "platform/image.h"
#include "src/SCREEN.h"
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
std::int32_t PARALLAX_PIXEL(float CAMERAX) {
    const float PARCAMX = num::f32(0.15 * static_cast<double>(CAMERAX));
    return num::round_even(PARCAMX);
}

std::int32_t LAST_CAMERA(std::int32_t BAS_MAX_X) { return BAS_MAX_X * TILE - VIEW_W; }

// The map widths the level can show. Narrower base and foreground maps would make the view
// read cells left of the map or wrap the foreground ring more than once; a narrower parallax
// map would run past its rows' ends before the camera stops. All are refused at start-up, so
// the drawing never needs to look at a width again.
void CHECK_WIDTHS(const LEVELTYPE& L) {
    auto too_wide = [](const char* file, std::int32_t w) {
        if (w > LEVEL_MAX_MAP_WIDTH)
            throw DataError(file, "is " + std::to_string(w) + " columns wide; the level takes at most " +
                                      std::to_string(LEVEL_MAX_MAP_WIDTH));
    };
    too_wide(LEVEL_BAS_MAP_FILE, L.M_BAS_MAX_X);
    if (L.M_BAS_MAX_X < VIEW_COLUMNS)
        throw DataError(LEVEL_BAS_MAP_FILE, "is " + std::to_string(L.M_BAS_MAX_X) +
                                                " columns wide; the level needs at least 16 to fill the view");
    too_wide(LEVEL_PAR_MAP_FILE, L.M_PAR_MAX_X);
    const std::int32_t PAR_MIN = LEVEL_PARALLAX_MIN_WIDTH(L.M_BAS_MAX_X);
    if (L.M_PAR_MAX_X < PAR_MIN)
        throw DataError(LEVEL_PAR_MAP_FILE, "is " + std::to_string(L.M_PAR_MAX_X) + " columns wide; a base map of " +
                                                std::to_string(L.M_BAS_MAX_X) +
                                                " columns needs a parallax map of at least " + std::to_string(PAR_MIN));
    too_wide(LEVEL_FOR_MAP_FILE, L.M_FOR_MAX_X);
    if (L.M_FOR_MAX_X < VIEW_COLUMNS)
        throw DataError(LEVEL_FOR_MAP_FILE, "is " + std::to_string(L.M_FOR_MAX_X) +
                                                " columns wide; its ring needs at least 16 to fill the view");
}

// One map file read as text. Whatever the file cannot give is refused here, with the line.
class MAP_READER {
public:
    explicit MAP_READER(const char* NAME) : FILE_(NAME) {
        if (!READER_.open(FILE_)) throw DataError(FILE_, "cannot be opened");
    }
    // The three header values must be there and whole numbers.
    std::int32_t HEADER(const char* WHAT) {
        std::int32_t V = 0;
        switch (READER_.next_int(V)) {
        case platform::TextReader::Status::Ok: return V;
        case platform::TextReader::Status::End: throw DataError(FILE_, std::string("ends before its ") + WHAT);
        case platform::TextReader::Status::Bad: break;
        }
        throw DataError(FILE_, "line " + std::to_string(READER_.line()) + ": its " + WHAT + " is not a whole number");
    }
    // A cell: missing values at the end of the file read as 0 (empty cells); a value written
    // any other way than as a whole number (a decimal point, a word) is refused.
    std::int32_t CELL(std::int32_t X, std::int32_t Y) {
        std::int32_t V = 0;
        if (AT_END_) return 0;
        switch (READER_.next_int(V)) {
        case platform::TextReader::Status::Ok: return V;
        case platform::TextReader::Status::End: AT_END_ = true; return 0;
        case platform::TextReader::Status::Bad: break;
        }
        throw DataError(FILE_, "line " + std::to_string(READER_.line()) + ": the cell at column " + std::to_string(X) +
                                   ", row " + std::to_string(Y) + " is not a whole number");
    }
    int LINE() const { return READER_.line(); }

private:
    const char* FILE_;
    platform::TextReader READER_;
    bool AT_END_ = false;
};

void READ_HEADER(const char* NAME, std::int32_t& MAX_X, std::int32_t& MAX_Y) {
    MAP_READER MAP(NAME);
    MAP.HEADER("element count");  // not used
    MAX_X = MAP.HEADER("width");
    MAX_Y = MAP.HEADER("height");
    // The level shows exactly 10 rows and reads 10 rows of cells; a map of any other height
    // would be shown with its rows cut or its cells shifted, so it is refused.
    if (MAX_Y != ROWS)
        throw DataError(NAME, "is " + std::to_string(MAX_Y) + " rows high; a level map has exactly 10");
}

void READ_CELLS(const char* NAME, std::vector<std::int32_t>& CELLS, std::int32_t MAX_X, std::int32_t MAX_Y,
                const IMAGETYPE& SET) {
    MAP_READER MAP(NAME);
    MAP.HEADER("element count");
    MAP.HEADER("width");
    MAP.HEADER("height");
    if (MAX_X < 0 || MAX_Y < 0 ||
        CELLS.size() < static_cast<std::size_t>(MAX_X) * static_cast<std::size_t>(MAX_Y))
        throw std::logic_error(std::string(NAME) + ": the level must be loaded before its map cells are read");
    const std::uint32_t TILES = SET.COUNT();
    for (std::int32_t Y = 0; Y < MAX_Y; ++Y) {
        for (std::int32_t X = 0; X < MAX_X; ++X) {
            const std::int32_t V = MAP.CELL(X, Y);
            // A tile number the set does not hold is refused here, once, so that drawing
            // never meets one.
            if (V > 0 && static_cast<std::uint32_t>(V) >= TILES)
                throw DataError(NAME, "line " + std::to_string(MAP.LINE()) + ": tile " + std::to_string(V) +
                                          " at column " + std::to_string(X) + ", row " + std::to_string(Y) +
                                          " is beyond the " + std::to_string(TILES) + " tiles of " +
                                          SET.M_FILENAME);
            CELLS[static_cast<std::size_t>(Y) * static_cast<std::size_t>(MAX_X) + static_cast<std::size_t>(X)] = V;
        }
    }
}

enum class HOW { TRANSPARENT, OPAQUE, TRANSLUCENT };

// One tile layer: 17 columns of every row from map column TILEX on, shifted left by XOFFS.
// A ring layer (the foreground) wraps columns past MAX_X round to the front, so that its
// MAX_X + 1 columns repeat. The index test cannot fail for a loaded level (the widths were
// checked and UPDATE keeps every column in range); it keeps a record set up by hand from
// reading outside its map.
void DRAW_LAYER(const std::vector<std::int32_t>& MAP, std::int32_t MAX_X, std::int32_t MAX_Y, std::int32_t TILEX,
                std::int32_t XOFFS, const IMAGETYPE& SET, HOW MODE, bool RING) {
    const std::int64_t SIZE = static_cast<std::int64_t>(MAP.size());
    for (std::int32_t Y = 0; Y < MAX_Y; ++Y) {
        for (std::int32_t X = 0; X < DRAWN_COLUMNS; ++X) {
            std::int64_t TX = std::int64_t{TILEX} + X;
            if (RING && TX > MAX_X) TX = TX - MAX_X - 1;
            const std::int64_t AT = std::int64_t{Y} * MAX_X + TX;
            if (TX < 0 || AT < 0 || AT >= SIZE) continue;
            const std::int32_t CELL = MAP[static_cast<std::size_t>(AT)];
            if (CELL <= 0) continue;  // empty: whatever was drawn before shows through
            const std::uint8_t* IMG = SET.IMAGE(static_cast<std::uint32_t>(CELL));
            if (!IMG) continue;
            const int PX = X * TILE - XOFFS, PY = Y * TILE;
            switch (MODE) {
            case HOW::TRANSPARENT: platform::put_image(SCREEN_BUFFER, PX, PY, IMG, platform::Put::Transparent); break;
            case HOW::OPAQUE: platform::put_image(SCREEN_BUFFER, PX, PY, IMG, platform::Put::Opaque); break;
            case HOW::TRANSLUCENT: SPRITE_TRANS(PX, PY, IMG); break;
            }
        }
    }
}

// Fixed point with 10 fractional bits, rounded halves to even. A value that does not fit
// int32 (or is not a number) cannot be stepped along a row: the row is left undrawn.
bool FIXED(float V, std::int32_t& OUT) {
    const double R = std::nearbyint(1024.0 * static_cast<double>(V));
    if (!(R >= std::numeric_limits<std::int32_t>::min() && R <= std::numeric_limits<std::int32_t>::max()))
        return false;
    OUT = static_cast<std::int32_t>(R);
    return true;
}

// Texel coordinate of a fixed-point position: shifted right by 10 with the sign kept, one
// added first to a negative position, then wrapped to 0..255. Done on the unsigned bit pattern:
// the low 8 bits after the shift are the same, and a position stepped past the int32 range
// wraps round as on the 32-bit machines the game was made for (2^32 is a whole number of
// texture widths, so the picture stays seamless) instead of overflowing.
inline std::uint32_t TEXEL(std::uint32_t F) { return ((F + (F >> 31)) >> 10) & (TEXTURE - 1); }

} // namespace

// ---- the record's operations ------------------------------------------------------------

void LEVELTYPE::INIT() { LEVEL_INIT(*this); }
void LEVELTYPE::LOAD() { LEVEL_LOAD(*this); }
void LEVELTYPE::DRAW() { LEVEL_DRAW(*this); }
void LEVELTYPE::UPDATE() { LEVEL_UPDATE(*this); }
void LEVELTYPE::DESTROY() { LEVEL_DESTROY(*this); }

void LEVEL_INIT(LEVELTYPE& LEVEL) {
    LEVEL = LEVELTYPE{};
    LEVEL.S_IMAGE_BAS.INIT();
    LEVEL.S_IMAGE_PAR.INIT();
    LEVEL.S_IMAGE_FOR.INIT();
    LEVEL.S_IMAGE_MD7.INIT();
}

void LEVEL_LOAD(LEVELTYPE& LEVEL) {
    CHECK_WIDTHS(LEVEL);

    LEVEL.M_SCREEN_W = VIEW_W;
    LEVEL.M_SCREEN_H = PAGE_H - 40;
    LEVEL.M_TILE_SIZEX = TILE;
    LEVEL.M_TILE_SIZEY = TILE;
    LEVEL.M_CAMERAX = 0.0f;
    LEVEL.M_SPEED = 0.5f;
    LEVEL.M_BAS_XOFFS = LEVEL.M_BAS_TILEX = 0;
    LEVEL.M_PAR_XOFFS = LEVEL.M_PAR_TILEX = 0;
    LEVEL.M_FOR_XOFFS = LEVEL.M_FOR_TILEX = 0;
    LEVEL.M_BAS_MAX_Y = LEVEL.M_PAR_MAX_Y = LEVEL.M_FOR_MAX_Y = LEVEL.M_SCREEN_H / TILE;
    LEVEL.M_FOR_CAMX = 0;
    LEVEL.M_STOPPED = 0;
    LEVEL.M_MINSPEED = LEVEL.M_MAXSPEED = 0.0f;
    LEVEL.M_TRANS = 0;
    LEVEL.M_MODE = 0;

    auto cells = [](std::int32_t W, std::int32_t H) { return static_cast<std::size_t>(W) * H + 2; };
    LEVEL.P_BAS_MAP.assign(cells(LEVEL.M_BAS_MAX_X, LEVEL.M_BAS_MAX_Y), 0);
    LEVEL.P_OBJ_MAP.assign(cells(LEVEL.M_BAS_MAX_X, LEVEL.M_BAS_MAX_Y), 0);
    LEVEL.P_PAR_MAP.assign(cells(LEVEL.M_PAR_MAX_X, LEVEL.M_PAR_MAX_Y), 0);
    LEVEL.P_FOR_MAP.assign(cells(LEVEL.M_FOR_MAX_X, LEVEL.M_FOR_MAX_Y), 0);

    LEVEL.S_IMAGE_BAS.M_FILENAME = LEVEL.M_BAS_FILE;
    LEVEL.S_IMAGE_BAS.LOAD_BMP_SET(LEVEL.M_TILE_SIZEX, LEVEL.M_TILE_SIZEY);
    LEVEL.S_IMAGE_PAR.M_FILENAME = LEVEL.M_PAR_FILE;
    LEVEL.S_IMAGE_PAR.LOAD_BMP_SET(LEVEL.M_TILE_SIZEX, LEVEL.M_TILE_SIZEY);
    LEVEL.S_IMAGE_FOR.M_FILENAME = LEVEL.M_FOR_FILE;
    LEVEL.S_IMAGE_FOR.LOAD_BMP_SET(LEVEL.M_TILE_SIZEX, LEVEL.M_TILE_SIZEY);
    LEVEL.S_IMAGE_MD7.M_FILENAME = LEVEL.M_MD7_FILE;
    LEVEL.S_IMAGE_MD7.LOAD_BMP(TEXTURE, TEXTURE);
}

void LEVEL_DRAW(LEVELTYPE& LEVEL) {
    if (!SCREEN_BUFFER) return;
    switch (LEVEL.M_MODE) {
    case 0:
        DRAW_LAYER(LEVEL.P_BAS_MAP, LEVEL.M_BAS_MAX_X, LEVEL.M_BAS_MAX_Y, LEVEL.M_BAS_TILEX, LEVEL.M_BAS_XOFFS,
                   LEVEL.S_IMAGE_BAS, HOW::TRANSPARENT, false);
        break;
    case 1:
        DRAW_LAYER(LEVEL.P_FOR_MAP, LEVEL.M_FOR_MAX_X, LEVEL.M_FOR_MAX_Y, LEVEL.M_FOR_TILEX, LEVEL.M_FOR_XOFFS,
                   LEVEL.S_IMAGE_FOR, LEVEL.M_DRAW_MODE == 2 ? HOW::TRANSLUCENT : HOW::TRANSPARENT, true);
        break;
    case 2:
        DRAW_LAYER(LEVEL.P_PAR_MAP, LEVEL.M_PAR_MAX_X, LEVEL.M_PAR_MAX_Y, LEVEL.M_PAR_TILEX, LEVEL.M_PAR_XOFFS,
                   LEVEL.S_IMAGE_PAR, HOW::OPAQUE, false);
        break;
    case 3: {
        // The floor reads its texture as 256x256 without looking at the header, so anything
        // else in the store (nothing loaded yet) is not drawn.
        const std::uint8_t* TEX = LEVEL.S_IMAGE_MD7.IMAGE(0);
        if (TEX && platform::image_width(TEX) == TEXTURE && platform::image_height(TEX) == TEXTURE)
            LEVEL_MODE7(128, 128, 32, 8, 90, num::f32(0.4 * static_cast<double>(LEVEL.M_CAMERAX)), 0.0f,
                        TEX);
        break;
    }
    default: break;  // no such layer: nothing is drawn
    }
}

void LEVEL_UPDATE(LEVELTYPE& LEVEL) {
    const std::int32_t NMAX = LAST_CAMERA(LEVEL.M_BAS_MAX_X);
    LEVEL.M_CAMERAX = num::f32(static_cast<double>(LEVEL.M_CAMERAX) + static_cast<double>(LEVEL.M_SPEED));
    if (static_cast<double>(LEVEL.M_CAMERAX) >= NMAX) {
        LEVEL.M_CAMERAX = static_cast<float>(NMAX);
        LEVEL.M_STOPPED = -1;  // for good: only INIT and LOAD clear it
    }

    const std::int32_t C = num::round_even(LEVEL.M_CAMERAX);
    LEVEL.M_BAS_TILEX = C / TILE;
    LEVEL.M_BAS_XOFFS = C % TILE;

    const std::int32_t P = PARALLAX_PIXEL(LEVEL.M_CAMERAX);
    LEVEL.M_PAR_TILEX = P / TILE;
    LEVEL.M_PAR_XOFFS = P % TILE;

    // The foreground runs at twice the camera's speed round a ring of positions 0..FMAX, and
    // after the camera stops it runs on until it rests on a whole tile.
    const std::int32_t FMAX = LEVEL.M_FOR_MAX_X * TILE + TILE;
    if (LEVEL.M_STOPPED == 0 || LEVEL.M_FOR_XOFFS != 0) {
        LEVEL.M_FOR_CAMX = num::round_even(static_cast<double>(LEVEL.M_FOR_CAMX) + 2.0 * static_cast<double>(LEVEL.M_SPEED));
        if (LEVEL.M_FOR_CAMX > FMAX) LEVEL.M_FOR_CAMX = LEVEL.M_FOR_CAMX - FMAX - 1;
    }
    LEVEL.M_FOR_TILEX = LEVEL.M_FOR_CAMX / TILE;
    LEVEL.M_FOR_XOFFS = LEVEL.M_FOR_CAMX % TILE;
}

void LEVEL_DESTROY(LEVELTYPE& LEVEL) {
    std::vector<std::int32_t>().swap(LEVEL.P_BAS_MAP);
    std::vector<std::int32_t>().swap(LEVEL.P_PAR_MAP);
    std::vector<std::int32_t>().swap(LEVEL.P_FOR_MAP);
    std::vector<std::int32_t>().swap(LEVEL.P_OBJ_MAP);
    LEVEL.S_IMAGE_BAS.DESTROY();
    LEVEL.S_IMAGE_PAR.DESTROY();
    LEVEL.S_IMAGE_FOR.DESTROY();
    LEVEL.S_IMAGE_MD7.DESTROY();
}

// ---- start-up: the map files ---------------------------------------------------------------

void LEVEL_READ_MAP_HEADERS(LEVELTYPE& LEVEL) {
    READ_HEADER(LEVEL_BAS_MAP_FILE, LEVEL.M_BAS_MAX_X, LEVEL.M_BAS_MAX_Y);
    READ_HEADER(LEVEL_PAR_MAP_FILE, LEVEL.M_PAR_MAX_X, LEVEL.M_PAR_MAX_Y);
    READ_HEADER(LEVEL_FOR_MAP_FILE, LEVEL.M_FOR_MAX_X, LEVEL.M_FOR_MAX_Y);
}

void LEVEL_READ_MAP_CELLS(LEVELTYPE& LEVEL) {
    READ_CELLS(LEVEL_BAS_MAP_FILE, LEVEL.P_BAS_MAP, LEVEL.M_BAS_MAX_X, LEVEL.M_BAS_MAX_Y, LEVEL.S_IMAGE_BAS);
    READ_CELLS(LEVEL_PAR_MAP_FILE, LEVEL.P_PAR_MAP, LEVEL.M_PAR_MAX_X, LEVEL.M_PAR_MAX_Y, LEVEL.S_IMAGE_PAR);
    READ_CELLS(LEVEL_FOR_MAP_FILE, LEVEL.P_FOR_MAP, LEVEL.M_FOR_MAX_X, LEVEL.M_FOR_MAX_Y, LEVEL.S_IMAGE_FOR);
}

std::int32_t LEVEL_PARALLAX_MIN_WIDTH(std::int32_t BAS_MAX_X) {
    // The parallax position grows with the camera, so its furthest column is the one at the
    // camera's last position.
    return PARALLAX_PIXEL(static_cast<float>(LAST_CAMERA(BAS_MAX_X))) / TILE + DRAWN_COLUMNS;
}

// ---- the mode-7 floor ------------------------------------------------------------------------

void LEVEL_MODE7(std::int32_t SCALEX, std::int32_t SCALEY, std::int32_t SCALEZ, std::int32_t HORZ,
                 std::int32_t ANGLE, float CAMX, float CAMY, const std::uint8_t* IMAGE) {
    // A horizontal scale of 0 has no picture; it is drawn as nothing.
    if (!IMAGE || !SCREEN_BUFFER_PTR || SCALEX == 0) return;
    const std::uint8_t* TEX = IMAGE + platform::IMAGE_HEADER_BYTES;
    const float ANGLE_RAD = num::f32(ANGLE * num::PI / 180.0);
    const float XV = num::f32(std::cos(static_cast<double>(ANGLE_RAD)));
    const float YV = num::f32(std::sin(static_cast<double>(ANGLE_RAD)));
    // The product is an int32 one: wrapped like the 32-bit multiply it stands for.
    const std::int32_t HEIGHT = static_cast<std::int32_t>(static_cast<std::int64_t>(SCALEY) * SCALEZ);

    for (std::int32_t YA = 0; YA < 80; ++YA) {
        // A row at the eye's own height has no distance: it is left as it was.
        const std::int64_t DEPTH = std::int64_t{HORZ} + YA;
        if (DEPTH == 0) continue;
        const float DISTANCE = num::f32(static_cast<double>(HEIGHT) / static_cast<double>(DEPTH));
        const float HORIZSCALE = num::f32(static_cast<double>(DISTANCE) / SCALEX);
        const float LDX = num::f32(-static_cast<double>(YV) * HORIZSCALE);
        const float LDY = num::f32(static_cast<double>(HORIZSCALE) * XV);
        const float SX = num::f32(static_cast<double>(XV) * DISTANCE - CAMX - 160.0 * LDX);
        const float SY = num::f32(static_cast<double>(YV) * DISTANCE + CAMY - 120.0 * LDY);
        std::int32_t FLDX, FLDY, FSX, FSY;
        if (!FIXED(LDX, FLDX) || !FIXED(LDY, FLDY) || !FIXED(SX, FSX) || !FIXED(SY, FSY)) continue;

        std::uint8_t* FLOOR = SCREEN_BUFFER_PTR + (128 + YA) * PAGE_W;
        std::uint32_t U = static_cast<std::uint32_t>(FSX), V = static_cast<std::uint32_t>(FSY);
        const std::uint32_t DU = static_cast<std::uint32_t>(FLDX), DV = static_cast<std::uint32_t>(FLDY);
        if (DV == 0) {
            // Looking straight along a texture axis (the level's view): one texture row.
            const std::uint8_t* TROW = TEX + TEXEL(V) * TEXTURE;
            for (int XA = 0; XA < PAGE_W; ++XA, U += DU) FLOOR[XA] = TROW[TEXEL(U)];
        } else {
            for (int XA = 0; XA < PAGE_W; ++XA, U += DU, V += DV) FLOOR[XA] = TEX[TEXEL(V) * TEXTURE + TEXEL(U)];
        }
        // The ceiling is the floor's row mirrored about the horizon.
        std::memcpy(SCREEN_BUFFER_PTR + (79 - YA) * PAGE_W, FLOOR, PAGE_W);
    }
}
