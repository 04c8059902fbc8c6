#include "tools/common/png_out.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace pngout {

namespace {
[[noreturn]] void quiet_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void quiet_warning(png_structp, png_const_charp) {}
} // namespace

bool write_indexed(const std::string& path, int width, int height, const std::uint8_t* pixels,
                   int pitch, const std::array<Rgb8, 256>& palette, std::string& error) {
    // errno says why, when the system has a reason (a full disk, no such folder).
    auto cannot = [&](const char* what) {
        const int why = errno;
        error = path + ": " + what + (why ? std::string(" (") + std::strerror(why) + ")" : "");
        return false;
    };
    errno = 0;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return cannot("cannot be written");
    // The encoder's own messages would make a second line; the failure is reported once, below.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, quiet_error, quiet_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        // The encoder stops here when a write fails, too.
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return cannot("cannot be written");
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_color colours[256];
    for (int i = 0; i < 256; ++i) colours[i] = {palette[i].r, palette[i].g, palette[i].b};
    png_set_PLTE(png, info, colours, 256);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(pixels + static_cast<std::size_t>(y) * pitch));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    const bool bad = std::ferror(file) != 0;
    if (std::fclose(file) != 0 || bad) return cannot("cannot be written");
    return true;
}

} // namespace pngout
