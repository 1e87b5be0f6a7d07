// Where a picture appears, pixel for pixel, inside a screenshot: prints "X Y"
// of its top-left corner (the first place from the top), or fails. The
// real-window tests use it where the window manager, not the game, decides
// where the window goes. Usage: find_picture SCREEN.png PICTURE.png
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <vector>

#include "png_image.h"

namespace {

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
