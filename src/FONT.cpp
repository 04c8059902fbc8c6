// FONT -- the bitmap font.
#include "src/FONT.h"

#include <algorithm>

#include "platform/image.h"
#include "src/SCREEN.h"

namespace {

// Draws one line of `text` as the font's fields place it.
void draw_line(const FONTTYPE& font, const std::string& text) {
    const std::uint8_t* blank = font.S_IMAGE.IMAGE(0);
    if (!blank) return;  // no glyphs at all
    const int spacing = platform::image_width(blank);
    int x = font.M_X;
    if (font.M_CENTERED != 0) x = (PAGE_W - static_cast<int>(text.size()) * spacing) / 2;
    const int y = font.M_Y;
    for (const char ch : text) {
        const unsigned code = static_cast<unsigned char>(ch);
        // Control codes and codes beyond the glyph file have no glyph: nothing is drawn, but
        // the character keeps its cell, as the centring counted it.
        const std::uint8_t* glyph = code < 32 ? nullptr : font.S_IMAGE.IMAGE(code - 32);
        if (glyph) platform::put_image(SCREEN_BUFFER, x, y, glyph, platform::Put::Transparent);
        x += spacing;
    }
}

} // namespace

std::string FONT_SCORE_TEXT(const std::string& TEXT, std::int32_t MAXLEN) {
    const std::size_t n = MAXLEN > 0 ? static_cast<std::size_t>(MAXLEN) : 0;
    std::string digits(n, '0');
    const std::size_t first = TEXT.find_first_not_of(' ');
    const std::string trimmed = first == std::string::npos ? std::string() : TEXT.substr(first, TEXT.find_last_not_of(' ') - first + 1);
    if (!trimmed.empty() && trimmed.size() <= n) digits.replace(n - trimmed.size(), trimmed.size(), trimmed);

    // Walk from the right; a comma goes before the 4th, 7th, 10th, ... character taken.
    std::string grouped;
    for (std::size_t taken = 0; taken < n; ++taken) {
        if (taken > 0 && taken % 3 == 0) grouped.push_back(',');
        grouped.push_back(digits[n - 1 - taken]);
    }
    std::reverse(grouped.begin(), grouped.end());
    return grouped;
}

void FONTTYPE::INIT() {
    M_SCREEN_W = 0;
    M_SCREEN_H = 0;
    M_X = 0;
    M_Y = 0;
    M_CENTERED = 0;
    M_DRAW_MODE = 0;
    S_IMAGE.M_FILENAME.clear();
    S_IMAGE.INIT();
}

void FONTTYPE::LOAD() {
    M_SCREEN_W = PAGE_W;
    M_SCREEN_H = PAGE_H;
    M_X = 0;
    M_Y = 0;
    M_CENTERED = 0;
    M_DRAW_MODE = 0;
    S_IMAGE.LOAD();
}

void FONTTYPE::DRAW() { draw_line(*this, M_TEXT); }

void FONTTYPE::DRAW_SCORE(std::int32_t MAXLEN) { draw_line(*this, FONT_SCORE_TEXT(M_TEXT, MAXLEN)); }

void FONTTYPE::DESTROY() { S_IMAGE.DESTROY(); }
