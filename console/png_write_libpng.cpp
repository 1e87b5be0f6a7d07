// The console's picture as a PNG, through libpng.

#include <png.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "console/picture_file.h"

namespace qv {

namespace {

// Handed to unique_ptr, which skips the deleter for a null pointer, so a failed fopen never
// reaches fclose. The result of fclose is dropped here, so write errors have to be caught before
// it runs.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// libpng reports errors by longjmp; everything it touches is plain data, so
// the jump skips no destructor of ours that matters (the rows live outside).
bool write_rows(std::FILE* f, png_bytep* rows, int width, int height) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // setjmp returns 0 when first called; an error in a libpng call below jumps back here with a
    // nonzero value. It must therefore come before those calls, and png and info must not be
    // reassigned after it, or their values would be indeterminate in this branch.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool write_png(const std::string& path, const std::uint32_t* pixels, int width, int height) {
    if (!pixels || width <= 0 || height <= 0) return false;
    // The cast comes first so that the whole product is computed in size_t rather than int.
    std::vector<png_byte> rgb(static_cast<std::size_t>(width) * height * 3);
    std::vector<png_bytep> rows(static_cast<std::size_t>(height));
    for (std::size_t i = 0; i < static_cast<std::size_t>(width) * height; ++i) {
        // The top byte is dropped: 0x00102030 becomes 0x10, 0x20, 0x30.
        rgb[i * 3] = static_cast<png_byte>(pixels[i] >> 16);
        rgb[i * 3 + 1] = static_cast<png_byte>(pixels[i] >> 8);
        rgb[i * 3 + 2] = static_cast<png_byte>(pixels[i]);
    }
    // The row pointers point into rgb, which must not be resized until write_rows returns.
    for (int y = 0; y < height; ++y) rows[static_cast<std::size_t>(y)] = &rgb[static_cast<std::size_t>(y) * width * 3];
    std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "wb"));
    if (!f) return false;
    if (!write_rows(f.get(), rows.data(), width, height)) return false;
    // Flushing here turns a failed write of still-buffered bytes into a false result.
    return std::fflush(f.get()) == 0;
}

}  // namespace qv
