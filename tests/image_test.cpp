// The image store: image files, bitmaps whole, cut into tiles and cut by a description
// file, the refusal of bad files, the lack-of-memory ending, and the palette file.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/headless.h"
#include "platform/image.h"
#include "src/IMAGE.h"

namespace fs = std::filesystem;

// ---- allocation failure on demand ----------------------------------------------------------
// The platform makes its images with the non-throwing array new; this replacement lets a
// test make the n-th such allocation fail, as a machine short of memory would.
namespace {
// Counts down as allocations are made and stands at 0 again once one has failed, so setting it
// arms a single failure. TearDown clears it as well, in case a test ends with it still armed.
int g_fail_in = 0;  // 0: never; n: the n-th non-throwing array allocation from now fails
}
// Replaces the library's form for the whole test program. Containers and the throwing new take
// other paths, so they neither fail here nor use up the count.
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    // The first test keeps the counter at 0 when nothing is armed. With 2 set, the first call
    // lowers it to 1 and gets its memory, the second lowers it to 0 and gets null, and later calls
    // succeed again.
    if (g_fail_in > 0 && --g_fail_in == 0) return nullptr;
    try {
        // The memory comes from the ordinary array new, so the standard array delete can release
        // it. That form throws on failure, and since this one is noexcept the exception must be
        // turned into null here.
        return ::operator new[](size);
    } catch (...) {
        return nullptr;
    }
}

namespace {

using Bytes = std::vector<std::uint8_t>;

// A folder of its own per test, with a point in its name: the description file's name is
// cut at the file name's first point, never at the folder's.
class ImageFiles : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::temp_directory_path() / (std::string("kestrel.image_test-") + info->name());
        // Files left by a run that broke off would otherwise be found by the tests that expect a
        // file to be missing.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // The palette tests read back what was set through headless_, so it has to be the current
        // system before anything is loaded.
        platform::set_system(&headless_);
    }
    void TearDown() override {
        g_fail_in = 0;
        fs::remove_all(dir_);
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    // Returns the full path so that a call can stand directly inside store_for or a load. The
    // stream is a temporary that closes at the end of its statement, so the bytes are on disk
    // before the path is handed out.
    std::string write(const std::string& name, const Bytes& bytes) const {
        std::ofstream(path(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path(name);
    }
    std::string write_text(const std::string& name, const std::string& text) const {
        std::ofstream(path(name), std::ios::binary) << text;
        return path(name);
    }

    fs::path dir_;
    platform::HeadlessSystem headless_;
};

// Low byte first, and bits above the sixteenth are dropped.
void put16(Bytes& b, unsigned v) {
    b.push_back(static_cast<std::uint8_t>(v & 0xFF));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(Bytes& b, std::uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// One image buffer as it lies in an image file: header, pixels, pad byte when odd.
Bytes image_buffer(int w, int h, std::uint8_t first = 1) {
    Bytes b;
    // The width is held times eight with 1 in the low three bits: a width of 3 gives 25.
    // expect_region checks those low bits again after loading.
    put16(b, static_cast<unsigned>(w) * 8 + 1);
    put16(b, static_cast<unsigned>(h));
    for (int i = 0; i < w * h; ++i) b.push_back(static_cast<std::uint8_t>(first + i));
    // The header is four bytes, so the pixel count alone decides whether the buffer ends on a
    // whole word: 3x3 takes 4 + 9 = 13 bytes and one pad byte makes 14.
    if ((w * h) % 2) b.push_back(0xEE);
    return b;
}

// An image file around `data`, with the length field given or taken from the data.
Bytes put_file(const Bytes& data, int length = -1) {
    // Five bytes here and the 16-bit length make the 7-byte header. A length given by the caller
    // may disagree with the data, which is how the files with a wrong length are made; -1 means
    // use the true size.
    Bytes b{0xFD, 0, 0, 0, 0};
    put16(b, length < 0 ? static_cast<unsigned>(data.size()) : static_cast<unsigned>(length));
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// The left operand is taken by value, so a buffer such as `many` can be extended for one file and
// used again unchanged for the next.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// An uncompressed 8-bit BMP with pixel (x, y) = px(x, y), rows padded to 4 bytes.
Bytes bmp_file(int w, int h, const std::function<std::uint8_t(int, int)>& px, bool top_down = false) {
    // Rounds the row up to a multiple of four: a width of 50 gives 53 with the low two bits
    // cleared, which is 52.
    const std::uint32_t stride = (static_cast<std::uint32_t>(w) + 3) & ~3u;
    // File header, info header and 256 colours of four bytes put the first pixel at byte 1078.
    const std::uint32_t offset = 14 + 40 + 1024;
    Bytes b{'B', 'M'};
    put32(b, offset + stride * static_cast<std::uint32_t>(h));
    put32(b, 0);
    put32(b, offset);
    put32(b, 40);
    put32(b, static_cast<std::uint32_t>(w));
    // A negative height is the BMP format's mark for rows stored from the top down.
    put32(b, static_cast<std::uint32_t>(top_down ? -h : h));
    put16(b, 1);
    put16(b, 8);
    // These six fields complete the 40-byte info header. The first is the compression, where 0
    // means none.
    for (int i = 0; i < 6; ++i) put32(b, 0);
    b.resize(offset, 0x55);  // a colour table the game ignores
    for (int r = 0; r < h; ++r) {
        // r counts rows as they lie in the file. In a bottom-up file of 45 rows the first one
        // stored is row 44 of the picture.
        const int y = top_down ? r : h - 1 - r;
        // The padding gets a value of its own, so a loader that took it for pixels would shift the
        // following rows and fail the comparison.
        for (std::uint32_t x = 0; x < stride; ++x)
            b.push_back(x < static_cast<std::uint32_t>(w) ? px(static_cast<int>(x), y) : 0xAA);
    }
    return b;
}

// Both factors are odd, so values along a row or down a column repeat only after 256 steps, and an
// image cut one pixel off shows up at once. Pixel (2, 1) is 14 + 31 + 1 = 46.
std::uint8_t pattern(int x, int y) { return static_cast<std::uint8_t>(x * 7 + y * 31 + 1); }

// Checks that `image` is a w x h buffer showing the bitmap's rectangle from (x0, y0).
void expect_region(const std::uint8_t* image, int w, int h, int x0, int y0,
                   std::uint8_t (*px)(int, int) = pattern) {
    // The size is read through this pointer, so a null one must stop the check first. A failed
    // ASSERT leaves this helper only; the calling test goes on.
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(platform::image_width(image), w);
    ASSERT_EQ(platform::image_height(image), h);
    EXPECT_EQ(image[0] & 7, 1);  // one byte per pixel
    // Pixels follow the four header bytes row by row with no padding between rows, unlike in the
    // BMP.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ASSERT_EQ(image[4 + y * w + x], px(x0 + x, y0 + y)) << "pixel " << x << "," << y;
}

// The loads take no path; they read the file named in M_FILENAME. The name is set after INIT so
// that INIT cannot disturb it.
IMAGETYPE store_for(const std::string& file) {
    IMAGETYPE s;
    s.INIT();
    s.M_FILENAME = file;
    return s;
}

// `file` is the file the message must blame, which for a strip may be the description and not the
// bitmap that was asked for. An exception of another type is not caught here and fails the test.
void expect_refused(const std::function<void()>& load, const std::string& file, const std::string& words) {
    try {
        load();
        ADD_FAILURE() << "accepted; expected a refusal mentioning '" << words << "'";
    } catch (const platform::DataError& e) {
        const std::string what = e.what();
        // Searching backwards from position 0 can match only at the very start, so this asks
        // whether the message begins with the file name.
        EXPECT_EQ(what.rfind(file + ": ", 0), 0u) << what;
        EXPECT_NE(what.find(words), std::string::npos) << what;
        EXPECT_EQ(what.find('\n'), std::string::npos);
    }
}

// ---- image files -----------------------------------------------------------------------------

TEST_F(ImageFiles, ImagesAreIndexedInFileOrderByTheirWordOffsets) {
    // The first image takes 14 bytes with its pad, or 7 words, so the second starts at word 7. Its
    // 8 bytes bring the total to 11 words.
    IMAGETYPE s = store_for(write("two.put", put_file(image_buffer(3, 3, 10) + image_buffer(2, 2, 50))));
    s.LOAD();
    EXPECT_EQ(s.M_SIZE, 11u);  // 13 bytes + pad, then 8 bytes
    EXPECT_EQ(s.P_DATAINDEX, (std::vector<std::uint32_t>{0, 7}));
    EXPECT_EQ(s.M_MAXINDEX, 1u);
    EXPECT_EQ(s.COUNT(), 2u);
    const std::uint8_t* second = s.IMAGE(1);
    ASSERT_NE(second, nullptr);
    // The index counts 16-bit words while IMAGE gives byte pointers, so word 7 lies 14 bytes on.
    EXPECT_EQ(second - s.IMAGE(0), 14);
    EXPECT_EQ(platform::image_width(second), 2);
    EXPECT_EQ(platform::image_height(second), 2);
    EXPECT_EQ(Bytes(second + 4, second + 8), (Bytes{50, 51, 52, 53}));
    // The ninth and last pixel of the 3x3 image: 10 + 8.
    EXPECT_EQ(s.IMAGE(0)[4 + 8], 18);
    EXPECT_EQ(s.IMAGE(2), nullptr);
    // The largest index would wrap to 0 if a bounds test added one to it.
    EXPECT_EQ(s.IMAGE(0xFFFFFFFFu), nullptr);

    s.DESTROY();
    EXPECT_TRUE(s.P_DATA.empty());
    EXPECT_EQ(s.COUNT(), 0u);
    EXPECT_EQ(s.IMAGE(0), nullptr);
}

TEST_F(ImageFiles, SizeIsWholeWordsAndOnlyCompleteImagesAreIndexed) {
    struct Case {
        const char* what;
        Bytes data;
        std::uint32_t words;
        std::vector<std::uint32_t> index;
    };
    // A complete 3x3 buffer, from which one case takes the first 9 bytes: the header and five of
    // the nine pixels.
    const Bytes lone_header = image_buffer(3, 3);
    // Sizes are in words and count all the data read, even where the last piece is not indexed. In
    // the cut-short case 8 + 9 = 17 bytes give 8 words, but the second image would need 13 bytes
    // of its own and only 8 whole-word bytes remain.
    const std::vector<Case> cases = {
        {"no data: an empty store", {}, 0, {}},
        {"odd byte count: the last byte is not read", image_buffer(2, 2) + Bytes{9}, 4, {0}},
        {"last image cut short", image_buffer(2, 2) + Bytes(lone_header.begin(), lone_header.begin() + 9), 8, {0}},
        {"a header without its pixels", image_buffer(1, 2) + Bytes{2 * 8 + 1, 0, 2, 0}, 5, {0}},
        {"half a header", image_buffer(1, 2) + Bytes{2 * 8 + 1, 0}, 4, {0}},
        {"an image of no pixels takes its header", image_buffer(0, 0) + image_buffer(1, 1), 5, {0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IMAGETYPE s = store_for(write("case.put", put_file(c.data)));
        s.LOAD();
        EXPECT_EQ(s.M_SIZE, c.words);
        EXPECT_EQ(s.P_DATA.size(), c.words);
        EXPECT_EQ(s.P_DATAINDEX, c.index);
        // With no images the unsigned subtraction wraps to 0xFFFFFFFF, which is the value an empty
        // store holds.
        EXPECT_EQ(s.M_MAXINDEX, static_cast<std::uint32_t>(c.index.size()) - 1);  // all bits when empty
        EXPECT_EQ(s.IMAGE(static_cast<std::uint32_t>(c.index.size())), nullptr);
    }
}

TEST_F(ImageFiles, HoldsAtMost1999Images) {
    Bytes many;
    // Each 1x1 image takes 6 bytes with its pad, so 1999 of them make 11994 bytes, well within the
    // file's 16-bit length field.
    for (int i = 0; i < 1999; ++i) many = many + image_buffer(1, 1, static_cast<std::uint8_t>(i));
    IMAGETYPE full = store_for(write("full.put", put_file(many)));
    full.LOAD();
    EXPECT_EQ(full.M_MAXINDEX, 1998u);
    // The pixel value was cut to a byte when the image was made: 1998 leaves 206.
    EXPECT_EQ(full.IMAGE(1998)[4], static_cast<std::uint8_t>(1998));

    // Trailing bytes that form no complete image do not count as one more.
    IMAGETYPE tail = store_for(write("tail.put", put_file(many + Bytes{1, 2, 3})));
    tail.LOAD();
    EXPECT_EQ(tail.COUNT(), 1999u);

    // One complete image more than the limit refuses the whole file; the store is not filled up to
    // 1999 and the rest dropped.
    const std::string over = write("over.put", put_file(many + image_buffer(1, 1)));
    IMAGETYPE s = store_for(over);
    expect_refused([&] { s.LOAD(); }, over, "more than 1999 images");
}

TEST_F(ImageFiles, MalformedImageFilesAreRefusedNamingTheFile) {
    struct Case {
        const char* name;
        Bytes bytes;
        const char* words;
    };
    // Everything but the first byte is valid, so the refusal can only come from that byte.
    Bytes wrong_magic = put_file(image_buffer(2, 2));
    wrong_magic[0] = 0xFC;
    // The length field must match the data exactly: for 8 bytes of data both 9 and 7 are refused.
    const std::vector<Case> cases = {
        {"empty.put", {}, "shorter than the 7-byte header"},
        {"six.put", {0xFD, 0, 0, 0, 0, 0}, "shorter than the 7-byte header"},
        {"magic.put", wrong_magic, "0xFD"},
        {"long.put", put_file(image_buffer(2, 2), 9), "says 9 bytes"},
        {"short.put", put_file(image_buffer(2, 2), 7), "says 7 bytes"},
        {"nodata.put", put_file({}, 1), "says 1 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = write(c.name, c.bytes);
        IMAGETYPE s = store_for(file);
        expect_refused([&] { s.LOAD(); }, file, c.words);
        // A refused load must not leave an image behind that could be drawn.
        EXPECT_EQ(s.IMAGE(0), nullptr);
    }
    IMAGETYPE missing = store_for(path("missing.put"));
    expect_refused([&] { missing.LOAD(); }, path("missing.put"), "cannot be opened");
}

// ---- bitmaps ---------------------------------------------------------------------------------

TEST_F(ImageFiles, WholeBitmapBecomesImageZero) {
    IMAGETYPE s = store_for(write("terrain.bmp", bmp_file(256, 256, pattern)));
    s.LOAD_BMP(256, 256);
    // 4 + 65536 bytes are 65540, or 32770 words. This is more than an image file's length field
    // could state, so a bitmap's size must not pass through 16 bits.
    EXPECT_EQ(s.M_SIZE, 32770u);
    EXPECT_EQ(s.P_DATAINDEX, (std::vector<std::uint32_t>{0}));
    EXPECT_EQ(s.M_MAXINDEX, 0u);
    expect_region(s.IMAGE(0), 256, 256, 0, 0);
    EXPECT_EQ(s.IMAGE(1), nullptr);
}

TEST_F(ImageFiles, OddPixelCountsAreRoundedUpToAWholeWord) {
    IMAGETYPE whole = store_for(write("odd.bmp", bmp_file(3, 3, pattern)));
    whole.LOAD_BMP(3, 3);
    EXPECT_EQ(whole.M_SIZE, 7u);  // 4 + 9 bytes, rounded up
    expect_region(whole.IMAGE(0), 3, 3, 0, 0);

    // Three tiles fit across and one down, with the fourth row left over. Each takes 7 words
    // including its rounding, so the next tile starts on a whole word.
    IMAGETYPE tiles = store_for(write("oddtiles.bmp", bmp_file(9, 4, pattern)));
    tiles.LOAD_BMP_SET(3, 3);
    EXPECT_EQ(tiles.M_SIZE, 21u);
    EXPECT_EQ(tiles.P_DATAINDEX, (std::vector<std::uint32_t>{0, 7, 14}));
    for (int n = 0; n < 3; ++n) expect_region(tiles.IMAGE(static_cast<std::uint32_t>(n)), 3, 3, 3 * n, 0);
}

TEST_F(ImageFiles, TilesAreNumberedRowByRowAndEdgeStripsLeftOut) {
    for (const bool top_down : {false, true}) {
        SCOPED_TRACE(top_down ? "top-down file" : "bottom-up file");
        // The bitmap holds two whole tiles each way, leaving 10 columns and 5 rows unused. Both
        // passes write the same picture under the same name, so the row order in the file must
        // make no difference to the tiles.
        IMAGETYPE s = store_for(write("lv.bmp", bmp_file(50, 45, pattern, top_down)));
        s.LOAD_BMP_SET(20, 20);
        ASSERT_EQ(s.COUNT(), 4u);
        EXPECT_EQ(s.M_MAXINDEX, 3u);
        // One tile is 4 + 400 bytes, or 202 words.
        EXPECT_EQ(s.M_SIZE, 4u * 202);
        EXPECT_EQ(s.P_DATA.size(), 4u * 202);
        for (std::uint32_t n = 0; n < 4; ++n) {
            EXPECT_EQ(s.P_DATAINDEX[n], 202 * n);
            // The column is n % 2 and the row n / 2, so tile 1 starts at (20, 0) and tile 2 at (0,
            // 20).
            expect_region(s.IMAGE(n), 20, 20, static_cast<int>(n % 2) * 20, static_cast<int>(n / 2) * 20);
        }
    }
}

TEST_F(ImageFiles, TileCutSizesAtTheEdges) {
    IMAGETYPE one = store_for(write("one.bmp", bmp_file(20, 20, pattern)));
    one.LOAD_BMP_SET(20, 20);
    EXPECT_EQ(one.P_DATAINDEX, (std::vector<std::uint32_t>{0}));
    expect_region(one.IMAGE(0), 20, 20, 0, 0);

    // Two tiles would fit down but none across, one column short. That gives an empty store and
    // not a refusal.
    IMAGETYPE small = store_for(write("small.bmp", bmp_file(19, 40, pattern)));
    small.LOAD_BMP_SET(20, 20);
    EXPECT_EQ(small.COUNT(), 0u);
    EXPECT_EQ(small.M_MAXINDEX, 0xFFFFFFFFu);

    // A tile width of 0 gives no usable number of tiles across, so it is refused, unlike a tile
    // that is merely too large.
    const std::string file = write("zero.bmp", bmp_file(20, 20, pattern));
    IMAGETYPE zero = store_for(file);
    expect_refused([&] { zero.LOAD_BMP_SET(0, 20); }, file, "tiles of 0x20");
}

TEST_F(ImageFiles, BadBitmapsAreRefusedNamingTheFile) {
    const std::string file = write("lv.bmp", bmp_file(8, 4, pattern));
    IMAGETYPE s = store_for(file);
    expect_refused([&] { s.LOAD_BMP(8, 5); }, file, "is 8x4 pixels, expected 8x5");

    Bytes not_bmp = bmp_file(8, 4, pattern);
    not_bmp[0] = 'X';
    const std::string bad = write("bad.bmp", not_bmp);
    IMAGETYPE b = store_for(bad);
    expect_refused([&] { b.LOAD_BMP(8, 4); }, bad, "BM");
    expect_refused([&] { b.LOAD_BMP_SET(4, 4); }, bad, "BM");
    // There is no bad.txt beside this bitmap, yet the message names the bitmap: its own check
    // comes before the missing description is reported.
    expect_refused([&] { b.LOAD_BMP_SETL(); }, bad, "BM");

    IMAGETYPE m = store_for(path("none.bmp"));
    expect_refused([&] { m.LOAD_BMP_SET(20, 20); }, path("none.bmp"), "cannot be opened");
}

// ---- bitmap strips with a description file -----------------------------------------------

TEST_F(ImageFiles, StripImagesGoWhereTheDescriptionSays) {
    write("ship.v2.bmp", bmp_file(30, 10, pattern));
    // Both endings of the bitmap's name go before ".txt" is added.
    write_text("ship.txt",
               "70, 1\n"
               "\"nose, left\", 7, 0, 4, 3, 0\n"
               "tail piece, 8 10 5 10 8\n");  // a name runs to the comma, numbers split at blanks
    // The first line gives the block's size in bytes and the highest index, then each record has a
    // name, number, left column, width, height and word offset. The tail piece starts at word 8,
    // byte 16, and its 4 + 50 bytes end exactly at 70. The numbers 7 and 8 do not affect the
    // indexes, which follow record order.
    IMAGETYPE s = store_for(path("ship.v2.bmp"));
    s.LOAD_BMP_SETL();
    EXPECT_EQ(s.M_MAXINDEX, 1u);
    EXPECT_EQ(s.P_DATAINDEX, (std::vector<std::uint32_t>{0, 8}));
    EXPECT_EQ(s.P_DATA.size(), 35u);
    EXPECT_EQ(s.M_SIZE, 0u);  // left as it was
    expect_region(s.IMAGE(0), 4, 3, 0, 0);
    expect_region(s.IMAGE(1), 5, 10, 10, 0);

    // An image of odd size may be followed at the very next word.
    write_text("ship.txt", "40, 1\na, 0, 0, 3, 3, 0\nb, 1, 4, 4, 3, 7\n");
    // The 3x3 image ends after 13 bytes, inside word 6, so word 7 is the first free one.
    IMAGETYPE odd = store_for(path("ship.v2.bmp"));
    odd.LOAD_BMP_SETL();
    EXPECT_EQ(odd.P_DATAINDEX, (std::vector<std::uint32_t>{0, 7}));
    expect_region(odd.IMAGE(0), 3, 3, 0, 0);
    expect_region(odd.IMAGE(1), 4, 3, 4, 0);

    // A highest index of -1 declares no records at all, and becomes 0xFFFFFFFF in the unsigned
    // field.
    write_text("ship.txt", "0, -1\n");
    IMAGETYPE empty = store_for(path("ship.v2.bmp"));
    empty.LOAD_BMP_SETL();
    EXPECT_EQ(empty.COUNT(), 0u);
    EXPECT_EQ(empty.M_MAXINDEX, 0xFFFFFFFFu);
}

TEST_F(ImageFiles, BadDescriptionsAreRefusedNamingTheDescription) {
    write("strip.bmp", bmp_file(30, 10, pattern));
    const std::string desc = path("strip.txt");
    struct Case {
        const char* text;
        const char* words;
    };
    // Ranges in the messages include both ends: column 27 with width 4 reaches 30, while the
    // bitmap ends at 29. For an overlap the message names the image lying later in the block, even
    // if its record comes first, as when record 0 is at word 4 and record 1 at word 0. In the 3x3
    // case bytes 0 to 12 and 12 to 27 share a single byte, which is enough to refuse.
    const std::vector<Case> cases = {
        {"40, 0\na, 0, 27, 4, 3, 0\n", "columns 27 to 30"},   // past the right edge
        {"40, 0\na, 0, -1, 4, 3, 0\n", "columns -1 to 2"},
        {"400, 0\na, 0, 0, 4, 11, 0\n", "rows 0 to 10"},       // taller than the bitmap
        {"40, 0\na, 0, 0, 0, 3, 0\n", "size 0x3"},
        {"40, 0\na, 0, 0, 4, 3, 15\n", "does not fit the block of 40 bytes"},  // ends at byte 46
        {"40, 0\na, 0, 0, 4, 3, -1\n", "at word -1"},
        {"-2, 0\n", "block size -2"},
        {"40, -2\n", "below -1"},
        {"40, 1\na, 0, 0, 4, 3, 0\n", "ends before record 1 of 2"},
        {"40, 0\na, 0, 0, 4\n", "ends before record 0's height"},
        {"40, 0\nnose 0 0 4 3 0\n", "ends before record 0's number"},  // the whole line is the name
        {"40, 0\na, 0, 0, four, 3, 0\n", "line 2: record 0's width is not a whole number"},
        {"forty, 0\n", "the block size is not a whole number"},
        // Overlapping images: the later one would overwrite the earlier's header or pixels.
        {"80, 1\na, 0, 0, 4, 3, 0\nb, 1, 4, 4, 3, 1\n",
         "record 1 (\"b\"): its image at bytes 2 to 17 of the block overlaps that of record 0 (\"a\") at bytes 0 to 15"},
        {"80, 1\na, 0, 0, 4, 3, 0\nb, 1, 4, 4, 3, 0\n", "record 1 (\"b\"): its image at bytes 0 to 15"},
        {"80, 1\na, 0, 0, 4, 3, 4\nb, 1, 4, 4, 3, 0\n", "record 0 (\"a\"): its image at bytes 8 to 23"},
        {"80, 1\na, 0, 0, 3, 3, 0\nb, 1, 4, 4, 3, 6\n", "record 1 (\"b\"): its image at bytes 12 to 27"},
        // A name is quoted short and escaped, whatever the file holds.
        {"40, 0\n\x1b[31m\x01nose, 0, 0, 0, 3, 0\n", "record 0 (\"\\x1b[31m\\x01nose\"): size 0x3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        write_text("strip.txt", c.text);
        IMAGETYPE s = store_for(path("strip.bmp"));
        // The bitmap itself is good in all these cases, so the message must name the description.
        expect_refused([&] { s.LOAD_BMP_SETL(); }, desc, c.words);
    }
    fs::remove(desc);
    IMAGETYPE s = store_for(path("strip.bmp"));
    expect_refused([&] { s.LOAD_BMP_SETL(); }, desc, "cannot be opened");
}

// ---- lack of memory --------------------------------------------------------------------------

TEST_F(ImageFiles, LackOfMemoryForABitmapShowsItsMessageAndEndsTheProgram) {
    write("strip.bmp", bmp_file(40, 20, pattern));
    write_text("strip.txt", "8, 0\na 0 0 2 2 0\n");
    struct Case {
        const char* what;
        // Counted from the start of the load: LOAD_BMP_SET first makes an image for the whole
        // bitmap and then one for the tile cut, so 2 reaches the tile.
        int fail_in;  // which of the operation's working images cannot be had
        std::function<void(IMAGETYPE&)> load;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"LOAD_BMP", 1, [](IMAGETYPE& s) { s.LOAD_BMP(40, 20); },
         "error allocating memory to hold BMP in image_load_BMP"},
        {"LOAD_BMP_SET, its whole bitmap", 1, [](IMAGETYPE& s) { s.LOAD_BMP_SET(20, 20); },
         "error allocating memory to hold BMP in image_load_BMP"},
        {"LOAD_BMP_SET, the tile cut", 2, [](IMAGETYPE& s) { s.LOAD_BMP_SET(20, 20); },
         "error allocating memory to hold BMP in image_index_BMP"},
        {"LOAD_BMP_SETL", 1, [](IMAGETYPE& s) { s.LOAD_BMP_SETL(); },
         "error allocating memory to hold BMP in image_load_BMP_setl"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh system for each case, so printed() holds this case's message alone.
        platform::HeadlessSystem machine;
        platform::set_system(&machine);
        IMAGETYPE s = store_for(path("strip.bmp"));
        // Armed right before the load, so that nothing done while setting up the store uses up the
        // count.
        g_fail_in = c.fail_in;
        try {
            c.load(s);
            ADD_FAILURE() << "the load went on";
        } catch (const IMAGE_FATAL& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        // Disarmed before the checks: had the load made fewer allocations than expected, the
        // failure would otherwise strike later code.
        g_fail_in = 0;
        EXPECT_EQ(machine.printed(), (std::vector<std::string>{c.message}));
    }
    // `machine` is destroyed at the end of each pass, so the current system must be set back to
    // one that outlives the loop.
    platform::set_system(&headless_);
}

// ---- the palette file ------------------------------------------------------------------------

TEST_F(ImageFiles, PaletteEntriesAreSixBitComponents) {
    Bytes pal(1024, 0);
    // Entries are four bytes each. Copying the bytes avoids any demand on alignment and stores the
    // value in the machine's own byte order, so on a little-endian machine red, the lowest byte,
    // comes first.
    auto set = [&](int i, std::uint32_t v) { std::memcpy(&pal[static_cast<std::size_t>(i) * 4], &v, 4); };
    set(1, 0x003F3F3F);  // white
    set(2, 0x00000020);  // red 32
    set(3, 0xFFC0C0E0);  // top byte and top two bits of each colour: red 32 again
    set(255, 0x00102030);
    INIT_PALETTE_DATA(write("kv.pal", pal));
    const auto& p = headless_.palette();
    EXPECT_EQ((std::array<int, 3>{p[1].r, p[1].g, p[1].b}), (std::array<int, 3>{255, 255, 255}));
    // Six bits are scaled to eight by 255 / 63 with the fraction cut off: 32 gives 129.5 and so
    // 129, and 63 gives exactly 255.
    EXPECT_EQ((std::array<int, 3>{p[2].r, p[2].g, p[2].b}), (std::array<int, 3>{129, 0, 0}));
    EXPECT_EQ((std::array<int, 3>{p[3].r, p[3].g, p[3].b}), (std::array<int, 3>{129, 0, 0}));
    // palette_entries holds the value as it stood in the file, before any bits are masked or
    // scaled.
    EXPECT_EQ(headless_.palette_entries()[255], 0x00102030u);
    EXPECT_EQ(p[0].r + p[0].g + p[0].b, 0);
}

// A missing or empty palette would show the game as a black window with no word; a short
// one may be meant, and leaves the entries it does not hold black.
TEST_F(ImageFiles, MissingPaletteIsRefusedAndAShortOneLeavesTheUnreadEntriesBlack) {
    // Gives every entry a colour first; without this the black entries checked below could simply
    // be ones that had never been set.
    auto paint_all = [&] {
        for (int i = 0; i < 256; ++i) headless_.set_palette(i, 0x3F3F3F);
    };
    expect_refused([&] { INIT_PALETTE_DATA(path("none.pal")); }, path("none.pal"),
                   "cannot be opened in " + std::filesystem::path(path("none.pal")).parent_path().string() + ": no such file");
    expect_refused([&] { INIT_PALETTE_DATA(write("empty.pal", {})); }, path("empty.pal"), "is empty");

    paint_all();
    Bytes pal(10, 0x3F);  // two entries and half of a third
    INIT_PALETTE_DATA(write("short.pal", pal));
    const auto& e = headless_.palette_entries();
    EXPECT_EQ(e[0], 0x3F3F3F3Fu);
    EXPECT_EQ(e[1], 0x3F3F3F3Fu);
    // The two bytes missing from the file count as 0. Had they been left from the painting, the
    // entry would read 0x003F3F3F.
    EXPECT_EQ(e[2], 0x00003F3Fu);  // what the file holds of it
    for (int i = 3; i < 256; ++i) EXPECT_EQ(e[static_cast<std::size_t>(i)], 0u) << i;
}

} // namespace
