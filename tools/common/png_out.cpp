#include "tools/common/png_out.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/quote.h"
#include "platform/whole_file.h"

namespace pngout {

namespace {
[[noreturn]] void quiet_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void quiet_warning(png_structp, png_const_charp) {}

// The encoder alone, in a frame of its own: nothing in it that a longjmp from the encoder
// could leave half-changed (the caller's strings and the output file live outside).
bool encode(std::FILE* file, int width, int height, const std::uint8_t* pixels, int pitch, const png_color* colours) {
    // The encoder's own messages would make a second line; the failure is reported once, by the caller.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, quiet_error, quiet_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        // The encoder stops here when a write fails, too.
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, colours, 256);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(pixels + static_cast<std::size_t>(y) * pitch));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

bool write_indexed(const std::string& path, int width, int height, const std::uint8_t* pixels,
                   int pitch, const std::array<Rgb8, 256>& palette, std::string& error) {
    // Whole or not at all: a full disk leaves no frame without its end.
    platform::WholeFile out;
    if (!out.open(path)) {
        error = out.error();
        return false;
    }
    png_color colours[256];
    for (int i = 0; i < 256; ++i) colours[i] = {palette[i].r, palette[i].g, palette[i].b};
    errno = 0;
    if (!encode(out.stream(), width, height, pixels, pitch, colours)) {
        const int why = errno;  // the system's reason, when a write failed
        out.discard();
        error = platform::printable(path, 200) + ": cannot be written" + (why ? std::string(" (") + std::strerror(why) + ")" : "");
        return false;
    }
    if (!out.commit()) {
        error = out.error();
        return false;
    }
    return true;
}

} // namespace pngout
