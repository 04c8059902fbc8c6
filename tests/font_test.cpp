// The bitmap font: a line of glyphs, centring, the score field, skipped characters, and the
// game's own glyph file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/image.h"
#include "src/FONT.h"
#include "src/SCREEN.h"
#include "support/page_fixture.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::uint8_t BACKGROUND = 200;
constexpr int GLYPH_W = 7;  // odd, so that centring shows its rounding
constexpr int GLYPHS = 64;  // codes 32 to 95

void put16(Bytes& b, unsigned v) {
    b.push_back(static_cast<std::uint8_t>(v & 0xFF));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

// A glyph file for codes 32 to 95: glyph n is 7x2, colour n + 1 except its last column,
// which is transparent; the blank (n = 0) is all transparent.
Bytes test_glyph_file(int count = GLYPHS) {
    Bytes data;
    for (int n = 0; n < count; ++n) {
        put16(data, GLYPH_W * 8 + 1);
        put16(data, 2);
        for (int i = 0; i < GLYPH_W * 2; ++i)
            data.push_back(n == 0 || i % GLYPH_W == GLYPH_W - 1 ? 0 : static_cast<std::uint8_t>(n + 1));
    }
    Bytes file{0xFD, 0, 0, 0, 0};
    put16(file, static_cast<unsigned>(data.size()));
    file.insert(file.end(), data.begin(), data.end());
    return file;
}

class Font : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::temp_directory_path() / (std::string("kestrel-font_test-") + info->name());
        fs::create_directories(dir_);
        page_.clear(BACKGROUND);
        page_.install();
        font_.INIT();
        font_.S_IMAGE.M_FILENAME = write("kv_font.put", test_glyph_file());
        font_.LOAD();
    }
    void TearDown() override {
        font_.DESTROY();
        SCREEN_BUFFER = SCREEN_BUFFER_PTR = nullptr;
        fs::remove_all(dir_);
    }
    std::string write(const std::string& name, const Bytes& bytes) const {
        const std::string path = (dir_ / name).string();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    std::uint8_t at(int x, int y) const { return page_.at(x, y); }

    // Reads `cells` glyph cells of the line at row y from column x back as text: '.' where
    // nothing shows (the blank too). Checks each glyph's transparent column.
    std::string read_line(int x, int y, int cells) const {
        std::string text;
        for (int c = 0; c < cells; ++c, x += GLYPH_W) {
            const std::uint8_t v = at(x, y);
            EXPECT_EQ(at(x + GLYPH_W - 1, y), BACKGROUND) << "transparent column drawn at x " << x;
            text += v == BACKGROUND ? '.' : static_cast<char>(v - 1 + 32);
        }
        return text;
    }
    bool untouched() const {
        for (int i = 0; i < PAGE_W * PAGE_H; ++i)
            if (page_.pixels()[i] != BACKGROUND) return false;
        return true;
    }
    void draw(const std::string& text, int x, int y, bool centred = false) {
        font_.M_TEXT = text;
        font_.M_X = x;
        font_.M_Y = y;
        font_.M_CENTERED = centred ? -1 : 0;
        font_.DRAW();
    }

    fs::path dir_;
    fixture::Page page_;
    FONTTYPE font_;
};

TEST_F(Font, InitAndLoadSetTheFields) {
    FONTTYPE f;
    f.M_X = 5;
    f.M_CENTERED = -1;
    f.S_IMAGE.M_FILENAME = "left over";
    f.INIT();
    EXPECT_EQ(f.M_SCREEN_W, 0);
    EXPECT_EQ(f.M_X, 0);
    EXPECT_EQ(f.M_CENTERED, 0);
    EXPECT_EQ(f.S_IMAGE.M_FILENAME, "");
    f.S_IMAGE.M_FILENAME = font_.S_IMAGE.M_FILENAME;
    f.M_Y = 9;
    f.LOAD();
    EXPECT_EQ(f.M_SCREEN_W, 320);
    EXPECT_EQ(f.M_SCREEN_H, 240);
    EXPECT_EQ(f.M_Y, 0);
    EXPECT_EQ(f.M_DRAW_MODE, 0);
    EXPECT_EQ(f.S_IMAGE.COUNT(), 64u);
    f.DESTROY();
    EXPECT_EQ(f.S_IMAGE.COUNT(), 0u);

    FONTTYPE missing;
    missing.INIT();
    missing.S_IMAGE.M_FILENAME = (dir_ / "none.put").string();
    EXPECT_THROW(missing.LOAD(), platform::DataError);
}

TEST_F(Font, DrawsTheLineGlyphByGlyphWithTheBlankAsAdvance) {
    draw("FPS: 60", 0, 200);
    EXPECT_EQ(read_line(0, 200, 8), "FPS:.60.");
    EXPECT_EQ(at(0, 199), BACKGROUND);
    EXPECT_EQ(at(0, 202), BACKGROUND);
    EXPECT_EQ(font_.M_TEXT, "FPS: 60");

    draw("", 0, 100);
    draw("_", 313, 239);  // clipped at the page's right and bottom edges
    EXPECT_EQ(at(313, 239), '_' - 32 + 1);
    draw("A", -3, 50);  // clipped at the left: columns 3 to 6 of the glyph show
    EXPECT_EQ(at(0, 50), 'A' - 32 + 1);
}

TEST_F(Font, CentringUsesThePageWidthAndTruncatesTowardZero) {
    draw("ABC", 99, 10, true);  // (320 - 21) / 2 = 149; M_X is ignored
    EXPECT_EQ(read_line(149, 10, 3), "ABC");
    EXPECT_EQ(at(148, 10), BACKGROUND);

    // 47 glyphs are 329 pixels: (320 - 329) / 2 = -4 (not -5); the line is cut at both ends.
    std::string wide;
    for (int i = 0; i < 47; ++i) wide += static_cast<char>('0' + i % 10);
    draw(wide, 0, 20, true);
    EXPECT_EQ(at(0, 20), '0' - 32 + 1);    // glyph 0 covers -4..2
    EXPECT_EQ(at(3, 20), '1' - 32 + 1);    // glyph 1 starts at 3
    EXPECT_EQ(read_line(3, 20, 45), wide.substr(1, 45));
    EXPECT_EQ(at(318, 20), '6' - 32 + 1);  // glyph 46 at 318, its last columns cut off
}

TEST_F(Font, CharactersWithoutAGlyphShowAsBlanks) {
    // Nothing is drawn for them, but each keeps its cell, so the line has the width that
    // centring reckons with.
    draw(std::string("A\x01\x1F" "B") + "a~" + "\xC8" + "C", 0, 0);
    EXPECT_EQ(read_line(0, 0, 9), "A..B...C.");
    draw("\x01" "AB\x7F", 0, 5, true);  // 4 cells, 28 pixels: (320 - 28) / 2 = 146
    EXPECT_EQ(read_line(146, 5, 4), ".AB.");
    SetUp();

    FONTTYPE none;  // a glyph file with no images draws nothing at all
    none.INIT();
    none.S_IMAGE.M_FILENAME = write("empty.put", test_glyph_file(0));
    none.LOAD();
    none.M_TEXT = "ABC";
    none.DRAW();
    none.DRAW_SCORE(9);
    EXPECT_TRUE(untouched());
}

TEST_F(Font, ScoreFieldIsZeroPaddedAndGroupedInThrees) {
    struct Case {
        const char* text;
        int maxlen;
        const char* shown;
    };
    const Case cases[] = {
        {"1234", 9, "000,001,234"},
        {"0", 9, "000,000,000"},
        {"", 9, "000,000,000"},
        {"1234567890", 9, "000,000,000"},  // longer than the field
        {" 42 ", 9, "000,000,042"},
        {"987654321", 9, "987,654,321"},
        {"56", 4, "0,056"},
        {"56", 3, "056"},
        {"7", 1, "7"},
        {"7", 0, ""},
        {"12", -3, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("'") + c.text + "' in " + std::to_string(c.maxlen));
        EXPECT_EQ(FONT_SCORE_TEXT(c.text, c.maxlen), c.shown);
        SetUp();
        font_.M_TEXT = c.text;
        font_.M_X = 32;
        font_.M_Y = 220;
        font_.DRAW_SCORE(c.maxlen);
        const std::string shown = c.shown;
        EXPECT_EQ(read_line(32, 220, static_cast<int>(shown.size()) + 1), shown + ".");
        EXPECT_EQ(font_.M_TEXT, c.text);
    }
}

TEST_F(Font, CentredScoreCentresTheGroupedField) {
    font_.M_TEXT = "5";
    font_.M_CENTERED = -1;
    font_.DRAW_SCORE(6);  // "000,005": 7 glyphs, 49 pixels -> (320 - 49) / 2 = 135
    EXPECT_EQ(read_line(135, 0, 7), "000,005");
}

// ---- the game's glyph file, as the asset tool builds it ----------------------------------------

TEST(GameFont, GlyphsCoverTheTextsAndFitTheStatusRows) {
    const std::string file = std::string(KESTREL_BINARY_DIR) + "/data/kv_font.put";
    ASSERT_TRUE(platform::file_size(file)) << file << " is built by the data target";
    IMAGETYPE store;
    store.INIT();
    store.M_FILENAME = file;
    store.LOAD();
    ASSERT_GE(store.COUNT(), 64u);  // codes 32 to 95 at least
    const std::uint8_t* blank = store.IMAGE(0);
    EXPECT_EQ(platform::image_width(blank), 8);
    for (std::uint32_t n = 0; n < store.COUNT(); ++n) {
        SCOPED_TRACE("glyph for code " + std::to_string(n + 32));
        const std::uint8_t* g = store.IMAGE(n);
        const int w = platform::image_width(g), h = platform::image_height(g);
        EXPECT_EQ(w, 8);  // monospaced
        EXPECT_GE(h, 8);
        EXPECT_LE(h, 20);  // one status row
        int lit = 0;
        for (int i = 0; i < w * h; ++i) {
            lit += g[4 + i] != 0;
            EXPECT_NE(g[4 + i], 2) << "the status background colour would hide the pixel";
        }
        if (n == 0) {
            EXPECT_EQ(lit, 0);
        } else {
            EXPECT_GT(lit, 0);
        }
    }
}

} // namespace
