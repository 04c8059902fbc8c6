// LEVEL -- the scrolling level: the camera, the base, parallax and foreground tile layers with
// their maps and tile sets, the object map's storage, and the mode-7 floor and ceiling.
// Reads its map files and bitmaps through platform/ and the image store; draws onto the page
// (SCREEN_BUFFER, SCREEN_BUFFER_PTR) and touches no other module's state.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "src/IMAGE.h"

// The level's map files, opened by their bare names (the data folder is the current one).
inline constexpr const char* LEVEL_BAS_MAP_FILE = "lv01_bas.map";
inline constexpr const char* LEVEL_PAR_MAP_FILE = "lv01_par.map";
inline constexpr const char* LEVEL_FOR_MAP_FILE = "lv01_for.map";

// The widest map the level takes, in columns. It bounds the memory a map file can ask for and
// keeps the camera's half-pixel steps exact in float32 all the way to the end.
inline constexpr std::int32_t LEVEL_MAX_MAP_WIDTH = 65536;

// Maps are flat arrays of int32 cells, row by row: column c of row r in a map W columns wide
// is element r*W + c; each holds W*10 cells plus two zero cells behind the last row. A cell
// above 0 is a tile number of the layer's set; 0 and below are empty.
class LEVELTYPE {
public:
    std::int32_t M_SCREEN_W = 0;    // level view: 320 x 200 pixels
    std::int32_t M_SCREEN_H = 0;
    std::int32_t M_TILE_SIZEX = 0;  // 20 x 20 pixels
    std::int32_t M_TILE_SIZEY = 0;
    float M_CAMERAX = 0.0f;         // scroll position of the base layer, pixels
    float M_SPEED = 0.0f;           // camera advance per frame; 0.5
    std::int32_t M_BAS_XOFFS = 0;   // pixel offset into the first visible column, 0..19
    std::int32_t M_BAS_TILEX = 0;   // map column at the left edge
    std::int32_t M_BAS_MAX_X = 0;   // map width in columns (from the map file)
    std::int32_t M_BAS_MAX_Y = 0;   // rows; 10
    std::int32_t M_PAR_XOFFS = 0;
    std::int32_t M_PAR_TILEX = 0;
    std::int32_t M_PAR_MAX_X = 0;
    std::int32_t M_PAR_MAX_Y = 0;
    std::int32_t M_FOR_XOFFS = 0;
    std::int32_t M_FOR_TILEX = 0;
    std::int32_t M_FOR_CAMX = 0;    // the foreground's own scroll position, whole pixels
    std::int32_t M_FOR_MAX_X = 0;
    std::int32_t M_FOR_MAX_Y = 0;
    std::int32_t M_STOPPED = 0;     // flag: -1 once the camera has reached the end of the base map
    float M_MINSPEED = 0.0f;        // not read
    float M_MAXSPEED = 0.0f;        // not read
    std::int32_t M_TRANS = 0;       // not read
    std::int32_t M_MODE = 0;        // what DRAW draws: 0 base, 1 foreground, 2 parallax, 3 floor
    std::int32_t M_DRAW_MODE = 0;   // foreground: 2 translucent, anything else transparent
    std::vector<std::int32_t> P_BAS_MAP;
    std::vector<std::int32_t> P_PAR_MAP;
    std::vector<std::int32_t> P_FOR_MAP;
    std::vector<std::int32_t> P_OBJ_MAP;  // the base map's shape; filled and read by others
    IMAGETYPE S_IMAGE_BAS;
    IMAGETYPE S_IMAGE_PAR;
    IMAGETYPE S_IMAGE_FOR;
    IMAGETYPE S_IMAGE_MD7;          // the floor texture: one 256x256 image
    std::string M_BAS_FILE;         // bitmaps of the tile sets and the floor texture
    std::string M_PAR_FILE;
    std::string M_FOR_FILE;
    std::string M_MD7_FILE;

    // Zeroes every field, empties maps and file names, initialises the four image stores.
    void INIT();
    // Fixes the geometry and the starting state, allocates the four zero-filled maps from the
    // three widths and loads the tile sets and the texture from the four file names; the
    // caller sets widths and names first. Throws platform::DataError for a map width the
    // level cannot show, naming its map file, and for bad bitmaps (through the image store).
    void LOAD();
    // Draws the layer M_MODE chooses onto the page; any other M_MODE draws nothing.
    void DRAW();
    // The scene the frame shows over the scenery: the view cleared to 0, then DRAW with M_MODE
    // 2 (parallax), 3 (the floor) and 0 (the base), leaving M_MODE 0. The page is the one that
    // plain order gives, but what the floor and ceiling paint over is not drawn first: the
    // parallax tiles they cover, and the clear under them and under parallax tiles. Page rows
    // from `repainted_from` down, which the caller paints over before anything reads them, may
    // keep what they held instead of the floor.
    void DRAW_SCENE(std::int32_t repainted_from);
    // Advances the camera one frame and recomputes every layer's column and offset.
    void UPDATE();
    // Frees the maps and the image stores' blocks.
    void DESTROY();

    // The level's whole start-up, as the game runs it: INIT; the three map files' headers
    // (widths into M_*_MAX_X, heights into M_*_MAX_Y); LOAD with the four bitmaps named here;
    // then the map cells (10 rows of M_*_MAX_X values after each header) into P_BAS_MAP,
    // P_PAR_MAP and P_FOR_MAP. The map files are opened by their bare names. Throws
    // platform::DataError for a missing map file, a value that is not a whole number, a height
    // other than 10 rows, a width the level cannot show, cells that end before the 10 rows of
    // the header's width, a tile number at or beyond the count of its layer's tile set, and
    // for bad bitmaps.
    void START(std::string bas_file, std::string par_file, std::string for_file, std::string md7_file);
};

// The widths of the parallax map that the camera's whole run needs for a base map of
// bas_max_x columns (the parallax view ends 17 columns right of its furthest left column).
std::int32_t LEVEL_PARALLAX_MIN_WIDTH(std::int32_t bas_max_x);

// Draws the floor (page rows 128 to 207) and its mirror image, the ceiling (rows 79 down to
// 0), in perspective from a 256x256 texture that repeats in both directions; rows 80 to 127
// are left alone. Writes through SCREEN_BUFFER_PTR, every pixel opaque. ANGLE in degrees.
// IMAGE is a 256x256 image buffer (header first); nullptr draws nothing.
void LEVEL_MODE7(std::int32_t SCALEX, std::int32_t SCALEY, std::int32_t SCALEZ, std::int32_t HORZ,
                 std::int32_t ANGLE, float CAMX, float CAMY, const std::uint8_t* IMAGE);
