// IMAGE -- the image store (many small 8-bit images in one block, with an index), its loaders
// from image files and from bitmaps, and the loading of the palette file.
// Reads files through platform/; draws nothing. Everything it allocates is released by DESTROY.
#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// The lack of memory for a bitmap's image ends the program. By the time this is thrown the
// message has been shown with print_line and a key press awaited; the program's entry
// catches it (before platform::DataError), names the file on stderr and exits with code 1.
struct IMAGE_FATAL : std::runtime_error {
    IMAGE_FATAL(const std::string& message, std::string bitmap)
        : std::runtime_error(message), file(std::move(bitmap)) {}
    std::string file;  // the bitmap that was being loaded
};

// Bad data files (missing, truncated, malformed, a bitmap of the wrong size, description
// records outside the bitmap or the block or over each other) are refused with
// platform::DataError, whose what() names the file and the fault in one line; so is a lack
// of memory for the store's block.

// Loads the 256-entry palette file and sets the screen palette from it. A short file leaves
// the unread entries black (every byte beyond the file's end reads as 0); a missing or empty
// one is refused with platform::DataError.
void INIT_PALETTE_DATA(const std::string& FILENAME);

class IMAGETYPE {
public:
    std::uint32_t M_SIZE = 0;      // image data size in 16-bit words
    std::uint32_t M_PITCH = 0;     // unused, 0
    std::uint32_t M_MAXINDEX = 0;  // number of the last image; all bits set when empty
    // (a zero-filled store reads 0 here and holds no image: COUNT() is the count to trust)
    std::string M_FILENAME;        // set by the owner before a load
    std::vector<std::uint16_t> P_DATA;       // image buffers end to end, each on a word boundary
    std::vector<std::uint32_t> P_DATAINDEX;  // word offset of each image in P_DATA

    void INIT();
    void LOAD();                                        // image file ".put"
    // The bitmap must be exactly WID x HEI. Images of odd pixel count get their last word
    // rounded up, here and in the tile cut, so every image fits its space.
    void LOAD_BMP(std::int32_t WID, std::int32_t HEI);  // a whole bitmap as image 0
    void LOAD_BMP_SET(std::int32_t TILE_WID, std::int32_t TILE_HEI);  // bitmap cut into tiles
    void LOAD_BMP_SETL();                               // strip with a description file
    void DESTROY();

    // Number of images held (M_MAXINDEX + 1, 0 when empty).
    std::uint32_t COUNT() const { return static_cast<std::uint32_t>(P_DATAINDEX.size()); }
    // Address of image n's buffer (its header), or nullptr when the store has no image n.
    // Inline: every drawing pass and every pixel test looks up each object's image.
    const std::uint8_t* IMAGE(std::uint32_t n) const {
        if (n >= P_DATAINDEX.size()) return nullptr;
        return reinterpret_cast<const std::uint8_t*>(P_DATA.data() + P_DATAINDEX[n]);
    }

private:
    // Builds P_DATAINDEX and M_MAXINDEX from P_DATA and M_SIZE (after LOAD and LOAD_BMP).
    void INDEX();
    // Cuts the BMP_WID x BMP_HEI bitmap LOAD_BMP has just loaded into tiles (for LOAD_BMP_SET).
    void INDEX_BMP(std::int32_t TILE_WID, std::int32_t TILE_HEI, std::int32_t BMP_WID, std::int32_t BMP_HEI);
};
