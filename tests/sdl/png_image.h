#pragma once
// A PNG read whole as 0x00RRGGBB pixels, for the screenshot checkers of the
// real-window tests.
#include <png.h>

#include <cstdint>
#include <cstring>
#include <vector>

struct Image {
    int w = 0, h = 0;
    std::vector<std::uint32_t> px;
    std::uint32_t at(int x, int y) const { return px[static_cast<std::size_t>(y) * w + x]; }
};

inline bool load(const char* path, Image& img) {
    png_image pi;
    std::memset(&pi, 0, sizeof pi);
    pi.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&pi, path)) return false;
    pi.format = PNG_FORMAT_BGRA;
    img.w = static_cast<int>(pi.width);
    img.h = static_cast<int>(pi.height);
    img.px.resize(static_cast<std::size_t>(img.w) * img.h);
    if (!png_image_finish_read(&pi, nullptr, img.px.data(), 0, nullptr)) return false;
    for (auto& p : img.px) p &= 0xFFFFFF;  // the alpha channel says nothing here
    return true;
}
