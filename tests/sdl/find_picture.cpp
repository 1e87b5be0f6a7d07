// Where a picture appears, pixel for pixel, inside a screenshot: prints "X Y"
// of its top-left corner (the first place from the top), or fails. The
// real-window tests use it where the window manager, not the game, decides
// where the window goes. Usage: find_picture SCREEN.png PICTURE.png
#include <png.h>

#include <cstdio>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

struct Image {
    int w = 0, h = 0;
    std::vector<std::uint32_t> px;
    std::uint32_t at(int x, int y) const { return px[static_cast<std::size_t>(y) * w + x]; }
};

bool load(const char* path, Image& img) {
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

bool matches(const Image& screen, const Image& pic, int x0, int y0) {
    for (int y = 0; y < pic.h; ++y)
        if (std::memcmp(&screen.px[static_cast<std::size_t>(y0 + y) * screen.w + x0],
                        &pic.px[static_cast<std::size_t>(y) * pic.w], static_cast<std::size_t>(pic.w) * 4) != 0)
            return false;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Image screen, pic;
    if (argc != 3 || !load(argv[1], screen) || !load(argv[2], pic)) {
        std::fprintf(stderr, "usage: find_picture SCREEN.png PICTURE.png (both readable PNGs)\n");
        return 2;
    }
    for (int y = 0; y + pic.h <= screen.h; ++y)
        for (int x = 0; x + pic.w <= screen.w; ++x)
            if (screen.at(x, y) == pic.at(0, 0) && matches(screen, pic, x, y)) {
                std::printf("%d %d\n", x, y);
                return 0;
            }
    return 1;
}
