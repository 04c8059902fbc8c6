// kestrel-assets -- builds the game's data files in build/data/ from the editable sources in
// assets/ (text pixel art, text maps) and from the generator code beside this header.
// Each builder registers itself (KESTREL_ASSET_BUILDER) and writes its own files.
#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace assets {

namespace fs = std::filesystem;

// One 8-bit image of palette indices, row by row from the top; 0 is transparent in sprites.
struct Picture {
    int w = 0;
    int h = 0;
    std::vector<std::uint8_t> px;

    Picture() = default;
    Picture(int width, int height, std::uint8_t fill = 0)
        : w(width), h(height), px(static_cast<std::size_t>(width) * height, fill) {}
    std::uint8_t& at(int x, int y) { return px[static_cast<std::size_t>(y) * w + x]; }
    std::uint8_t at(int x, int y) const { return px[static_cast<std::size_t>(y) * w + x]; }
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h; }
    // Sets the pixel when it lies inside; drawing code may run over the edges.
    void plot(int x, int y, std::uint8_t c) { if (inside(x, y)) at(x, y) = c; }
};

// ---- palette: 16 ramps of 16 shades, index = ramp * 16 + shade, shade 0 darkest ----------
enum Ramp : int {
    GREY = 0,     // 0 black, 15 white flash; 2 and 14 are not grey (below)
    SKY = 1,      // sky and distant haze blues
    STEEL = 2,    // metal blue-greys: hulls, girders
    ROCK = 3,     // rock browns
    SAND = 4,     // sand, tan, rust
    GREEN = 5,    // bright greens
    OLIVE = 6,    // dark olive / moss
    RED = 7,      // fire reds
    ORANGE = 8,   // fire oranges
    YELLOW = 9,   // yellows, gold
    PURPLE = 10,  // purples
    CYAN = 11,    // cyans, energy
    MAGENTA = 12, // magenta / pink
    TEAL = 13,    // teal / sea green
    FLESH = 14,   // warm peach / copper
    NAVY = 15,    // deep night blue
};
constexpr std::uint8_t C(int ramp, int shade) { return static_cast<std::uint8_t>(ramp * 16 + shade); }
// The two colours the game fills the status strip with (its background and the energy bar).
// They belong to the status area alone: no image, tile or texture may use them.
constexpr std::uint8_t STATUS_BACKGROUND = 2;
constexpr std::uint8_t ENERGY_BAR = 14;

// Palette-file entries: bits 0-7 red, 8-15 green, 16-23 blue, each 0..63.
using Palette = std::array<std::uint32_t, 256>;
const Palette& game_palette();

// ---- writers for every data format of the game ----------------------------------------
class AssetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// Image file ".put": 0xFD, 4 unused bytes, u16 data length, then the images as 8-bit image
// buffers end to end, each padded to a whole 16-bit word.
void write_put(const fs::path& path, const std::vector<Picture>& images);
// Uncompressed 8-bit Windows BMP (bottom-up rows padded to 4 bytes), with the palette as its
// colour table so that ordinary viewers show the right colours.
void write_bmp8(const fs::path& path, const Picture& picture, const Palette& palette);
void write_pal(const fs::path& path, const Palette& palette);
// Text map: element count, width, height, then `height` rows of `width` tile numbers.
void write_map(const fs::path& path, int width, int height, const std::vector<std::int32_t>& cells);
// Bytes made elsewhere (the sound's data files), written whole and checked through the close.
void write_data(const fs::path& path, const std::string& bytes);

// ---- readers for the editable sources -----------------------------------------------
// Every source file is read whole through this: refused (AssetError naming it) when it is
// missing, a folder, empty or larger than MAX_SOURCE_BYTES.
constexpr std::uintmax_t MAX_SOURCE_BYTES = 16u << 20;
std::string read_source(const fs::path& path);
// Text pixel art. A file holds legend blocks and images:
//   legend            each line "CHAR = COLOUR"; COLOUR is an index (12, 0x2c) or ramp:shade
//     . = 0           (3:12, or a ramp name: rock:12); later legends add or replace chars
//     K = steel:3
//   end
//   image 7           the image's number in its store; rows follow, all the same length
//   ..KK..
//   end
// Blank lines and lines starting with '#' are ignored outside images.
std::map<int, Picture> load_art(const fs::path& path);
std::map<int, Picture> parse_art(const std::string& text, const std::string& name);
// Text map source: rows of whitespace-separated integers; returns width and cells.
struct MapSource { int width = 0; int height = 0; std::vector<std::int32_t> cells; };

// Turns numbered images into a store's list: every number from 0 to the highest used gets
// an image; gaps are filled with `filler` (a valid small image) so the numbering holds.
std::vector<Picture> number_images(const std::map<int, Picture>& images, const Picture& filler,
                                   int min_count = 0);

// ---- drawing helpers for the generators ------------------------------------------------
// Fills every transparent pixel that touches an opaque one (4-neighbourhood) with `ink`.
Picture outlined(const Picture& p, std::uint8_t ink);
// A well-mixed 32-bit integer hash, for repeatable noise.
std::uint32_t mix32(std::uint32_t a);

// A layer cut into distinct 20x20 tiles: tile 0 is the blank, cells hold tile numbers for
// 10 rows of `width` columns (row by row).
struct TileSet {
    std::vector<Picture> tiles;
    std::vector<std::int32_t> cells;
};
// Cuts `picture` (width 0: as many whole columns as it holds) into tiles, each distinct tile
// kept once. A cell of colour 0 only stays tile 0 unless keep_blank_cells.
TileSet cut_tiles(const Picture& picture, int width, bool keep_blank_cells);
// The tiles sixteen to a row, as the game numbers them: the tile set's bitmap.
Picture tile_sheet(const std::vector<Picture>& tiles);

// ---- builders ---------------------------------------------------------------------------
struct Context {
    fs::path src;  // assets/
    fs::path out;  // build/data/
};
using Builder = std::function<void(const Context&)>;
// Builders run in the order of their names.
void register_builder(const std::string& name, Builder builder);
const std::map<std::string, Builder>& builders();
#define KESTREL_ASSET_BUILDER(name, fn) \
    static const bool kestrel_builder_##fn = (::assets::register_builder(name, fn), true)

// Contact sheets: one PNG per image file of `data`, every image enlarged on a numbered grid.
void write_sheets(const fs::path& data, const fs::path& out);
// The sound sheet: NAME.wav and NAME.png (its spectrogram) for every effect, named after its
// sound event kind, and music.wav and music.png with the music's first loop, from the sound
// data in `data`. Throws platform::DataError for sound data that cannot be used.
void write_sound_sheet(const fs::path& data, const fs::path& out);

} // namespace assets
