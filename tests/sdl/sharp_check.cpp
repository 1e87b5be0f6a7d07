// Whether a screenshot shows a picture sharply scaled into a rectangle, by
// the rule written out afresh here: every screen pixel that lies wholly
// inside one picture pixel's block has exactly that pixel's colour; a pixel on
// a block edge has, in each channel, a value between those of the picture
// pixels it straddles; everything outside the rectangle is black. A rectangle
// smaller than the picture (scaled down) has in every pixel exactly the mean
// of the picture it covers, each picture pixel counted by the area it covers
// there, rounded to the nearest value. Prints how many pixels of each kind it
// checked, or the first that is wrong.
// Usage: sharp_check SCREEN.png PICTURE.png X Y W H
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "png_image.h"

namespace {

// The picture pixels screen pixel o (of m across n picture pixels) covers:
// [first, last], the same one when it lies wholly inside.
void covered(int o, int n, int m, int& first, int& last) {
    const long long start = static_cast<long long>(o) * n, end = start + n;
    first = static_cast<int>(start / m);
    last = static_cast<int>((end - 1) / m);
}

// How much of screen pixel o (of m across n picture pixels) lies in picture
// pixel i, in units of 1/m picture pixel (the whole screen pixel is n).
long long overlap(int o, int n, int m, int i) {
    const long long start = static_cast<long long>(o) * n, end = start + n;
    return std::max(0LL, std::min(end, static_cast<long long>(i + 1) * m) - std::max(start, static_cast<long long>(i) * m));
}

// The mean, channel by channel, of the picture under screen pixel (x, y) of
// a w x h rectangle.
std::uint32_t area_mean(const Image& pic, int w, int h, int x, int y) {
    int ix0, ix1, iy0, iy1;
    covered(x, pic.w, w, ix0, ix1);
    covered(y, pic.h, h, iy0, iy1);
    const long long area = static_cast<long long>(pic.w) * pic.h;
    std::uint32_t out = 0;
    for (int shift : {0, 8, 16}) {
        long long sum = 0;
        for (int iy = iy0; iy <= iy1; ++iy)
            for (int ix = ix0; ix <= ix1; ++ix)
                sum += overlap(x, pic.w, w, ix) * overlap(y, pic.h, h, iy) * ((pic.at(ix, iy) >> shift) & 0xFF);
        out |= static_cast<std::uint32_t>((sum + area / 2) / area) << shift;
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 7) {
        std::fprintf(stderr, "usage: sharp_check SCREEN.png PICTURE.png X Y W H\n");
        return 2;
    }
    Image screen, pic;
    if (!load(argv[1], screen) || !load(argv[2], pic)) {
        std::fprintf(stderr, "sharp_check: cannot read %s or %s\n", argv[1], argv[2]);
        return 2;
    }
    const int x0 = std::atoi(argv[3]), y0 = std::atoi(argv[4]), w = std::atoi(argv[5]), h = std::atoi(argv[6]);
    if (x0 < 0 || y0 < 0 || x0 + w > screen.w || y0 + h > screen.h || w < 1 || h < 1) {
        std::fprintf(stderr, "sharp_check: the rectangle does not lie on the screen\n");
        return 2;
    }
    const bool smaller = w < pic.w || h < pic.h;
    long interior = 0, edge = 0, margin = 0, mean = 0;
    for (int y = 0; y < screen.h; ++y)
        for (int x = 0; x < screen.w; ++x) {
            const std::uint32_t got = screen.at(x, y);
            if (x < x0 || y < y0 || x >= x0 + w || y >= y0 + h) {
                if (got != 0) {
                    std::printf("margin pixel (%d, %d) is %06x, not black\n", x, y, got);
                    return 1;
                }
                ++margin;
                continue;
            }
            if (smaller) {
                const std::uint32_t want = area_mean(pic, w, h, x - x0, y - y0);
                if (got != want) {
                    std::printf("screen (%d, %d) of the picture scaled down: %06x, want the mean %06x\n", x, y, got, want);
                    return 1;
                }
                ++mean;
                continue;
            }
            int ix0, ix1, iy0, iy1;
            covered(x - x0, pic.w, w, ix0, ix1);
            covered(y - y0, pic.h, h, iy0, iy1);
            if (ix0 == ix1 && iy0 == iy1) {
                if (got != pic.at(ix0, iy0)) {
                    std::printf("screen (%d, %d) inside picture pixel (%d, %d): %06x, want %06x\n", x, y, ix0, iy0, got,
                                pic.at(ix0, iy0));
                    return 1;
                }
                ++interior;
                continue;
            }
            for (int shift : {0, 8, 16}) {
                int lo = 255, hi = 0;
                for (int iy = iy0; iy <= iy1; ++iy)
                    for (int ix = ix0; ix <= ix1; ++ix) {
                        const int c = static_cast<int>((pic.at(ix, iy) >> shift) & 0xFF);
                        lo = std::min(lo, c);
                        hi = std::max(hi, c);
                    }
                const int c = static_cast<int>((got >> shift) & 0xFF);
                if (c < lo || c > hi) {
                    std::printf("screen (%d, %d) on the edge of picture pixels (%d..%d, %d..%d): %06x outside them\n", x,
                                y, ix0, ix1, iy0, iy1, got);
                    return 1;
                }
            }
            ++edge;
        }
    if (smaller) {
        std::printf("%ld pixels exactly the mean of the picture they cover, %ld margin pixels black\n", mean, margin);
        return 0;
    }
    std::printf("%ld block-interior pixels exact, %ld edge pixels blended between their neighbours, %ld margin pixels black\n",
                interior, edge, margin);
    return 0;
}
