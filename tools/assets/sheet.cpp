// Contact sheets for reviewing the art: every image of each image file (".put") of a data
// folder, enlarged on a grid with its number above it, in the game's own palette.
// Reads the image files only; writes PNGs into the folder it is given, nothing else.
#include <algorithm>
#include <fstream>
#include <iterator>

#include "assets.h"
#include "tools/common/png_out.h"

namespace assets {
namespace {

constexpr int SCALE = 3;        // every image pixel becomes SCALE x SCALE sheet pixels
constexpr int SHEET_W = 1280;   // rows of cells wrap at this width (wider images widen the sheet)
constexpr int GAP = 6;          // space around each cell
constexpr int DIGIT_SCALE = 2;  // the 3x5 digits drawn at this size

// Sheet colours, chosen from the game's palette so the sheet needs no colours of its own.
constexpr std::uint8_t SHEET_BG = C(GREY, 1);
constexpr std::uint8_t CHECK_A = C(GREY, 4);  // transparent pixels show as a checkerboard
constexpr std::uint8_t CHECK_B = C(GREY, 5);
constexpr std::uint8_t FRAME = C(GREY, 8);
constexpr std::uint8_t LABEL = C(YELLOW, 13);

// A 3x5 digit font, one row per entry, bit 2 the left column.
constexpr std::uint8_t DIGITS[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 2, 2}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
};
constexpr int DIGIT_W = 3 * DIGIT_SCALE;
constexpr int DIGIT_H = 5 * DIGIT_SCALE;
constexpr int DIGIT_STEP = DIGIT_W + DIGIT_SCALE;

int label_width(int n) {
    return static_cast<int>(std::to_string(n).size()) * DIGIT_STEP - DIGIT_SCALE;
}

void draw_number(Picture& sheet, int x, int y, int n) {
    for (char ch : std::to_string(n)) {
        const auto& glyph = DIGITS[ch - '0'];
        for (int row = 0; row < 5; ++row)
            for (int col = 0; col < 3; ++col)
                if (glyph[row] & (4 >> col))
                    for (int dy = 0; dy < DIGIT_SCALE; ++dy)
                        for (int dx = 0; dx < DIGIT_SCALE; ++dx)
                            sheet.plot(x + col * DIGIT_SCALE + dx, y + row * DIGIT_SCALE + dy, LABEL);
        x += DIGIT_STEP;
    }
}

// Reads the images of an image file as the game's loader indexes them: image buffers from
// offset 7 on, up to the first one that does not end inside the file.
std::vector<Picture> read_put(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw AssetError(path.string() + ": cannot be read");
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file),
                                          std::istreambuf_iterator<char>()};
    if (bytes.size() < 7 || bytes[0] != 0xFD) throw AssetError(path.string() + ": not an image file");
    std::vector<Picture> images;
    std::size_t at = 7;
    while (at + 4 <= bytes.size()) {
        const int w = (bytes[at] | bytes[at + 1] << 8) >> 3;
        const int h = bytes[at + 2] | bytes[at + 3] << 8;
        const std::size_t n = static_cast<std::size_t>(w) * h;
        if (at + 4 + n > bytes.size()) break;
        Picture p(w, h);
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at + 4), n, p.px.begin());
        images.push_back(std::move(p));
        at += 4 + n + (n & 1);
    }
    return images;
}

struct Cell {
    int x, y;
};

Picture lay_out(const std::vector<Picture>& images) {
    // Shelf packing: cells left to right, a new shelf when the row is full.
    std::vector<Cell> cells;
    int x = GAP, y = GAP, shelf_h = 0, width = 0;
    for (std::size_t i = 0; i < images.size(); ++i) {
        const int cw = std::max(images[i].w * SCALE + 2, label_width(static_cast<int>(i)));
        const int ch = DIGIT_H + 2 + images[i].h * SCALE + 2;
        if (x > GAP && x + cw + GAP > SHEET_W) {
            x = GAP;
            y += shelf_h + GAP;
            shelf_h = 0;
        }
        cells.push_back({x, y});
        x += cw + GAP;
        width = std::max(width, x);
        shelf_h = std::max(shelf_h, ch);
    }
    Picture sheet(std::max(width, 2 * GAP), y + shelf_h + GAP, SHEET_BG);
    for (std::size_t i = 0; i < images.size(); ++i) {
        const Picture& p = images[i];
        const int cx = cells[i].x, cy = cells[i].y;
        draw_number(sheet, cx, cy, static_cast<int>(i));
        const int ix = cx + 1, iy = cy + DIGIT_H + 3;
        for (int yy = -1; yy <= p.h * SCALE; ++yy)
            for (int xx = -1; xx <= p.w * SCALE; ++xx) {
                std::uint8_t c;
                if (yy < 0 || xx < 0 || yy == p.h * SCALE || xx == p.w * SCALE) {
                    c = FRAME;
                } else {
                    c = p.at(xx / SCALE, yy / SCALE);
                    if (c == 0) c = ((xx / (2 * SCALE) + yy / (2 * SCALE)) & 1) ? CHECK_A : CHECK_B;
                }
                sheet.plot(ix + xx, iy + yy, c);
            }
    }
    return sheet;
}

std::array<pngout::Rgb8, 256> rgb_palette() {
    std::array<pngout::Rgb8, 256> rgb{};
    const Palette& pal = game_palette();
    for (int i = 0; i < 256; ++i) {
        auto c = [&](int shift) { return static_cast<std::uint8_t>(((pal[i] >> shift) & 63) * 255 / 63); };
        rgb[i] = {c(0), c(8), c(16)};
    }
    return rgb;
}

void save_png(const fs::path& path, const Picture& p) {
    std::string error;
    if (!pngout::write_indexed(path.string(), p.w, p.h, p.px.data(), p.w, rgb_palette(), error))
        throw AssetError(error);
}

// The palette itself: 16 ramps as rows of 16 shades.
Picture palette_swatch() {
    constexpr int S = 24;
    Picture p(16 * S + 1, 16 * S + 1, SHEET_BG);
    for (int i = 0; i < 256; ++i)
        for (int y = 1; y < S; ++y)
            for (int x = 1; x < S; ++x) p.at(i % 16 * S + x, i / 16 * S + y) = static_cast<std::uint8_t>(i);
    return p;
}

}  // namespace

void write_sheets(const fs::path& data, const fs::path& out) {
    if (!fs::is_directory(data)) throw AssetError(data.string() + ": no such data folder");
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(data))
        if (entry.is_regular_file() && entry.path().extension() == ".put") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    fs::create_directories(out);
    for (const fs::path& file : files) {
        const std::vector<Picture> images = read_put(file);
        if (images.empty()) throw AssetError(file.string() + ": holds no image");
        save_png(out / (file.stem().string() + ".png"), lay_out(images));
    }
    save_png(out / "palette.png", palette_swatch());
}

}  // namespace assets
