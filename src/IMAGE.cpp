// IMAGE -- the image store and its loaders, and the palette file.
#include "src/IMAGE.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <optional>

#include "platform/files.h"
#include "platform/image.h"
#include "platform/quote.h"
#include "platform/system.h"

// Image buffers are read from files straight into the 16-bit words of P_DATA.
static_assert(std::endian::native == std::endian::little, "image data is little-endian");

namespace {

using platform::DataError;

constexpr std::uint32_t MAX_IMAGES = 1999;  // the most images one image file may hold
constexpr std::uint64_t PUT_HEADER_BYTES = 7;

struct ImageRelease {
    void operator()(std::uint8_t* image) const { platform::release_image(image); }
};
// A working image of the platform's, released however the load ends.
using WorkingImage = std::unique_ptr<std::uint8_t, ImageRelease>;

// The one failure the game reports itself: shown on the screen, a key awaited, then the
// program ends (the entry turns IMAGE_FATAL into exit code 1).
[[noreturn]] void no_memory(const char* message, const std::string& file) {
    platform::sys().print_line(message);
    platform::sys().wait_key();
    throw IMAGE_FATAL(message, file);
}

// Words an image buffer of w x h pixels takes: header, pixels, and the pad byte when the
// pixel count is odd. Bitmaps and tiles of odd pixel count are given this rounded-up size
// too, so that they fit their space instead of losing their last pixel.
std::uint64_t image_words(std::int64_t w, std::int64_t h) {
    return (static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h) + 1) / 2 + 2;
}

std::uint32_t checked_words(const std::string& file, std::uint64_t words) {
    if (words > std::numeric_limits<std::uint32_t>::max())
        throw DataError(file, "its images need more than 2^32 words");
    return static_cast<std::uint32_t>(words);
}

std::uint8_t* word_address(std::vector<std::uint16_t>& data, std::uint64_t word) {
    return reinterpret_cast<std::uint8_t*>(data.data() + word);
}

// The description file of a bitmap strip: its name up to the first point, then ".txt".
// Only the file name is cut; a folder with a point in its name stays whole.
std::string description_name(const std::string& bitmap) {
    const std::size_t slash = bitmap.find_last_of('/');
    const std::size_t from = slash == std::string::npos ? 0 : slash + 1;
    return bitmap.substr(0, bitmap.find('.', from)) + ".txt";
}

std::string size_text(std::int64_t w, std::int64_t h) { return std::to_string(w) + "x" + std::to_string(h); }

} // namespace

void INIT_PALETTE_DATA(const std::string& FILENAME) {
    // A missing or empty palette would run the game in a black window without a word, a
    // failure that looks like success, so it is refused. A short one is taken as it is (a
    // palette of fewer colours may be meant): the entries it does not hold stay black.
    const std::optional<std::uint64_t> size = platform::file_size(FILENAME);
    if (!size) throw platform::cannot_open(FILENAME);
    if (*size == 0) throw DataError(FILENAME, "is empty; a palette file holds 256 colours of 4 bytes each");
    std::array<std::uint8_t, 256 * 4> bytes{};  // what the file does not hold stays black
    platform::read_bytes(FILENAME, 0, bytes.data(), bytes.size());
    for (int i = 0; i < 256; ++i) {
        const std::uint8_t* e = &bytes[static_cast<std::size_t>(i) * 4];
        const std::uint32_t entry = static_cast<std::uint32_t>(e[0]) | static_cast<std::uint32_t>(e[1]) << 8 |
                                    static_cast<std::uint32_t>(e[2]) << 16 | static_cast<std::uint32_t>(e[3]) << 24;
        platform::sys().set_palette(i, entry);
    }
}

// ---- image files --------------------------------------------------------------------------
// Each loader is a function-try-block: a lack of memory anywhere in it is reported as a
// DataError naming the file it was loading (the game's own on-screen message is kept for the working
// bitmap the platform could not give).

// The operations are the methods; the store holds no data of its own to set up.
void IMAGETYPE::INIT() {}

void IMAGETYPE::LOAD() try {
    const std::string& file = M_FILENAME;
    P_DATAINDEX.clear();  // a failed load leaves no index into a changed block
    const std::optional<std::uint64_t> size = platform::file_size(file);
    if (!size) throw platform::cannot_open(file);
    if (*size < PUT_HEADER_BYTES)
        throw DataError(file, "is " + std::to_string(*size) + " bytes, shorter than the 7-byte header of an image file");
    std::uint8_t header[PUT_HEADER_BYTES];
    if (platform::read_bytes(file, 0, header, sizeof header) != sizeof header)
        throw DataError(file, "cannot be read");
    if (header[0] != 0xFD) throw DataError(file, "does not start with 0xFD, so it is not an image file");
    const std::uint64_t length = header[5] | static_cast<std::uint64_t>(header[6]) << 8;
    const std::uint64_t data_bytes = *size - PUT_HEADER_BYTES;
    if (length != data_bytes)
        throw DataError(file, "its length field says " + std::to_string(length) + " bytes of images follow the header, but " +
                                  std::to_string(data_bytes) + " do");

    // The length field is 16 bits wide, so this block is at most 32767 words.
    M_SIZE = static_cast<std::uint32_t>(data_bytes / 2);
    P_DATA.assign(M_SIZE, 0);
    const std::size_t want = static_cast<std::size_t>(M_SIZE) * 2;
    if (platform::read_bytes(file, PUT_HEADER_BYTES, P_DATA.data(), want) != want)
        throw DataError(file, "cannot be read");
    INDEX();
} catch (const std::bad_alloc&) {
    platform::no_memory_for(M_FILENAME);
}

void IMAGETYPE::INDEX() {
    std::array<std::uint32_t, MAX_IMAGES> scratch;
    std::uint32_t count = 0;
    // Never walk past the block actually held, whatever M_SIZE says.
    const std::uint64_t size = std::min<std::uint64_t>(M_SIZE, P_DATA.size());
    std::uint64_t offset = 0;
    while (offset + 2 <= size) {
        const std::uint64_t w = P_DATA[offset] / 8;
        const std::uint64_t h = P_DATA[offset + 1];
        const std::uint64_t words = (w * h + 5) / 2;  // header and pixels, rounded up to a word
        if (offset + words > size) break;             // an incomplete image ends the walk
        if (count == MAX_IMAGES)
            throw DataError(M_FILENAME, "holds more than " + std::to_string(MAX_IMAGES) + " images");
        scratch[count++] = static_cast<std::uint32_t>(offset);
        offset += words;
    }
    P_DATAINDEX.assign(scratch.begin(), scratch.begin() + count);
    M_MAXINDEX = count - 1;  // all bits set when the store holds none
}

void IMAGETYPE::DESTROY() {
    std::vector<std::uint16_t>().swap(P_DATA);
    std::vector<std::uint32_t>().swap(P_DATAINDEX);
}

// ---- bitmaps ------------------------------------------------------------------------------

namespace {

// A tile set or strip is loaded whole, and held twice while it is cut: bounded by the game's
// needs (its largest is 0.1 M pixels), not by the 8191 x 65535 an image could name, so no
// accepted data makes the game hold more than a few tens of megabytes.
constexpr std::int64_t MAX_TILE_SET_PIXELS = std::int64_t{16} << 20;

void check_tile_set_size(const std::string& file, const platform::BmpInfo& info) {
    if (std::int64_t{info.width} * info.height > MAX_TILE_SET_PIXELS)
        throw DataError(file, "is " + size_text(info.width, info.height) + " pixels; a tile set holds at most " +
                                  std::to_string(MAX_TILE_SET_PIXELS));
}

} // namespace

void IMAGETYPE::LOAD_BMP(std::int32_t WID, std::int32_t HEI) try {
    const std::string& file = M_FILENAME;
    P_DATAINDEX.clear();
    const platform::BmpInfo info = platform::bmp_probe(file);
    if (info.width != WID || info.height != HEI)
        throw DataError(file, "is " + size_text(info.width, info.height) + " pixels, expected " + size_text(WID, HEI));
    const std::uint32_t words = checked_words(file, image_words(WID, HEI));

    WorkingImage bitmap(platform::create_image(WID, HEI));
    if (!bitmap) no_memory("error allocating memory to hold BMP in image_load_BMP", file);
    platform::load_bmp(file, bitmap.get());

    M_SIZE = words;
    P_DATA.assign(words, 0);
    std::memcpy(P_DATA.data(), bitmap.get(), platform::image_bytes(WID, HEI));
    INDEX();
} catch (const std::bad_alloc&) {
    platform::no_memory_for(M_FILENAME);
}

void IMAGETYPE::LOAD_BMP_SET(std::int32_t TILE_WID, std::int32_t TILE_HEI) try {
    // The probe also handles bitmaps stored top-down, whose height field is negative.
    const platform::BmpInfo info = platform::bmp_probe(M_FILENAME);
    check_tile_set_size(M_FILENAME, info);
    LOAD_BMP(info.width, info.height);
    INDEX_BMP(TILE_WID, TILE_HEI, info.width, info.height);
} catch (const std::bad_alloc&) {
    platform::no_memory_for(M_FILENAME);
}

void IMAGETYPE::INDEX_BMP(std::int32_t TILE_WID, std::int32_t TILE_HEI, std::int32_t BMP_WID,
                          std::int32_t BMP_HEI) try {
    const std::string& file = M_FILENAME;
    if (TILE_WID <= 0 || TILE_HEI <= 0)
        throw DataError(file, "cannot be cut into tiles of " + size_text(TILE_WID, TILE_HEI) + " pixels");
    const std::uint8_t* whole = IMAGE(0);
    if (!whole || platform::image_width(whole) != BMP_WID || platform::image_height(whole) != BMP_HEI)
        throw DataError(file, "the tile cut needs the whole " + size_text(BMP_WID, BMP_HEI) + " bitmap loaded first");

    // A strip at the right or bottom edge narrower than a tile is left out.
    const std::int32_t cols = BMP_WID / TILE_WID;
    const std::int32_t rows = BMP_HEI / TILE_HEI;
    const std::uint64_t numtiles = static_cast<std::uint64_t>(cols) * static_cast<std::uint64_t>(rows);
    const std::uint64_t size = image_words(TILE_WID, TILE_HEI);
    const std::uint32_t total = checked_words(file, size * numtiles);

    WorkingImage buffer(platform::create_image(BMP_WID, BMP_HEI));
    if (!buffer) no_memory("error allocating memory to hold BMP in image_index_BMP", file);
    platform::put_image(buffer.get(), 0, 0, whole, platform::Put::Opaque);

    M_SIZE = total;
    P_DATAINDEX.clear();
    P_DATA.assign(total, 0);  // `whole` is gone from here on
    std::vector<std::uint32_t> index(numtiles);
    std::uint64_t i = 0;
    for (std::int32_t y = 0; y < rows; ++y) {
        for (std::int32_t x = 0; x < cols; ++x) {
            const int x1 = x * TILE_WID, y1 = y * TILE_HEI;
            platform::capture_image(buffer.get(), x1, y1, x1 + TILE_WID - 1, y1 + TILE_HEI - 1,
                                    word_address(P_DATA, i * size));
            index[i] = static_cast<std::uint32_t>(i * size);
            ++i;
        }
    }
    P_DATAINDEX = std::move(index);
    M_MAXINDEX = static_cast<std::uint32_t>(numtiles) - 1;
} catch (const std::bad_alloc&) {
    platform::no_memory_for(M_FILENAME);
}

namespace {

// The description file's items are read with the text reader: a record's name is a label, so
// it runs to the next comma or line break ("nose left" is one name) unless it is quoted.
std::int32_t read_int(platform::TextReader& reader, const std::string& file, const std::string& what) {
    std::int32_t value = 0;
    switch (reader.next_int(value)) {
    case platform::TextReader::Status::Ok: return value;
    case platform::TextReader::Status::End: throw DataError(file, "ends before " + what);
    case platform::TextReader::Status::Bad: break;
    }
    throw DataError(file, "line " + std::to_string(reader.line()) + ": " + what + " is not a whole number");
}

struct StripRecord {
    std::int32_t start, wid, hei, offset;
    std::string where;  // "record N ("name")", for messages
    // The bytes of the block the record's image takes: [first, end).
    std::uint64_t first() const { return static_cast<std::uint64_t>(offset) * 2; }
    std::uint64_t end() const { return first() + platform::image_bytes(wid, hei); }
};

// Records whose images share bytes of the block would overwrite each other, a later one the
// header of an earlier, whose drawing would then read past the block: refused, naming both.
void refuse_overlaps(const std::string& desc, std::vector<StripRecord> records) {
    // Stable: of two records at one place, the earlier in the file is named as the one overlapped.
    std::stable_sort(records.begin(), records.end(),
                     [](const StripRecord& a, const StripRecord& b) { return a.first() < b.first(); });
    for (std::size_t i = 1; i < records.size(); ++i) {
        const StripRecord& a = records[i - 1];
        const StripRecord& b = records[i];
        if (b.first() < a.end())
            throw DataError(desc, b.where + ": its image at bytes " + std::to_string(b.first()) + " to " +
                                      std::to_string(b.end() - 1) + " of the block overlaps that of " + a.where +
                                      " at bytes " + std::to_string(a.first()) + " to " + std::to_string(a.end() - 1));
    }
}

} // namespace

void IMAGETYPE::LOAD_BMP_SETL() try {
    const std::string& file = M_FILENAME;
    P_DATAINDEX.clear();
    const platform::BmpInfo info = platform::bmp_probe(file);
    check_tile_set_size(file, info);
    WorkingImage buffer(platform::create_image(info.width, info.height));
    if (!buffer) no_memory("error allocating memory to hold BMP in image_load_BMP_setl", file);
    platform::load_bmp(file, buffer.get());

    const std::string desc = description_name(file);
    platform::TextReader reader;
    if (!reader.open(desc)) throw platform::cannot_open(desc);
    const std::int32_t max_element = read_int(reader, desc, "the block size");
    const std::int32_t max_index = read_int(reader, desc, "the number of the last image");
    if (max_element < 0) throw DataError(desc, "the block size " + std::to_string(max_element) + " is negative");
    if (max_index < -1) throw DataError(desc, "the number of the last image " + std::to_string(max_index) + " is below -1");

    // Every record is read and checked before anything is allocated from the file's numbers;
    // a record list that ends early is refused by the reads.
    std::vector<StripRecord> records;
    for (std::int64_t i = 0; i <= max_index; ++i) {
        const std::string rec = "record " + std::to_string(i);
        std::string name;
        if (reader.next_label(name) != platform::TextReader::Status::Ok)
            throw DataError(desc, "ends before " + rec + " of " + std::to_string(max_index + 1));
        read_int(reader, desc, rec + "'s number");
        StripRecord r{};
        r.start = read_int(reader, desc, rec + "'s left edge");
        r.wid = read_int(reader, desc, rec + "'s width");
        r.hei = read_int(reader, desc, rec + "'s height");
        r.offset = read_int(reader, desc, rec + "'s offset");
        const std::string where = rec + " (" + platform::quote(name) + ")";
        if (r.wid <= 0 || r.hei <= 0)
            throw DataError(desc, where + ": size " + size_text(r.wid, r.hei) + " is not positive");
        if (r.start < 0 || static_cast<std::int64_t>(r.start) + r.wid > info.width || r.hei > info.height)
            throw DataError(desc, where + ": columns " + std::to_string(r.start) + " to " +
                                      std::to_string(static_cast<std::int64_t>(r.start) + r.wid - 1) + ", rows 0 to " +
                                      std::to_string(r.hei - 1) + " fall outside the " +
                                      size_text(info.width, info.height) + " bitmap");
        const std::uint64_t end = static_cast<std::uint64_t>(r.offset) * 2 + platform::image_bytes(r.wid, r.hei);
        if (r.offset < 0 || end > static_cast<std::uint64_t>(max_element))
            throw DataError(desc, where + ": a " + size_text(r.wid, r.hei) + " image at word " +
                                      std::to_string(r.offset) + " does not fit the block of " +
                                      std::to_string(max_element) + " bytes");
        r.where = where;
        records.push_back(std::move(r));
    }
    refuse_overlaps(desc, records);

    // The block is max_element bytes, rounded up to whole words; M_SIZE is left as it was.
    P_DATA.assign((static_cast<std::size_t>(max_element) + 1) / 2, 0);
    std::vector<std::uint32_t> index(records.size(), 0);
    for (std::size_t i = 0; i < records.size(); ++i) {
        const StripRecord& r = records[i];
        platform::capture_image(buffer.get(), r.start, 0, r.start + r.wid - 1, r.hei - 1,
                                word_address(P_DATA, static_cast<std::uint64_t>(r.offset)));
        index[i] = static_cast<std::uint32_t>(r.offset);
    }
    P_DATAINDEX = std::move(index);
    M_MAXINDEX = static_cast<std::uint32_t>(max_index);
} catch (const std::bad_alloc&) {
    platform::no_memory_for(M_FILENAME);
}
