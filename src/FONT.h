// FONT -- one line of text drawn onto the page from a store of glyph images, and the
// zero-padded, comma-grouped score field. Owns its glyph store; draws through the platform
// onto SCREEN_BUFFER and touches nothing else of the page.
#pragma once
#include <cstdint>
#include <string>

#include "src/IMAGE.h"

// Character code c is drawn with glyph image c - 32. The font is monospaced: each character
// advances by the width of image 0 (the blank). A character below 32 or without an image in
// the store shows as a blank: nothing is drawn for it, but it takes its cell.
class FONTTYPE {
public:
    std::int32_t M_SCREEN_W = 0;  // page size; 320 x 240 after LOAD
    std::int32_t M_SCREEN_H = 0;
    std::int32_t M_X = 0;         // left edge of the first character
    std::int32_t M_Y = 0;         // top edge of the line
    std::string M_TEXT;
    std::int32_t M_CENTERED = 0;  // flag: centre the line on the page, ignoring M_X
    std::int32_t M_DRAW_MODE = 0; // always 0; not read by the drawing
    IMAGETYPE S_IMAGE;            // the glyphs

    // Zeroes the fields and the store's file name, and initialises the store.
    void INIT();
    // Loads the glyph store from S_IMAGE.M_FILENAME, which the caller sets after INIT.
    // Throws platform::DataError for a missing or malformed glyph file.
    void LOAD();
    // Draws M_TEXT at (M_X, M_Y), or centred, with colour 0 transparent, clipped to the page.
    void DRAW();
    // Draws M_TEXT, blanks trimmed, as a field of MAXLEN digits: right-aligned over zeros,
    // groups of three separated by commas ("000,001,234" for 1234 and 9). A text that is
    // empty or longer than MAXLEN gives all zeros. M_TEXT is not changed.
    void DRAW_SCORE(std::int32_t MAXLEN);
    void DESTROY();
};

// The score field DRAW_SCORE draws, as text (for the drawing and for tests).
std::string FONT_SCORE_TEXT(const std::string& TEXT, std::int32_t MAXLEN);
