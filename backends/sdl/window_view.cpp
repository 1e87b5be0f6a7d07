#include "backends/sdl/window_view.h"

#include <algorithm>
#include <cstring>

#include "console/font.h"
#include "console/screen.h"

namespace qv {
namespace {

// One picture row widened z times; the zoom as a constant lets the compiler
// unroll the inner loop.
template <int Z>
void widen(const std::uint32_t* src, int n, std::uint32_t* out) {
    for (int c = 0; c < n; ++c)
        for (int k = 0; k < Z; ++k) *out++ = src[c];
}

void widen_row(const std::uint32_t* src, int n, int z, std::uint32_t* out) {
    switch (z) {
        case 2: widen<2>(src, n, out); break;
        case 3: widen<3>(src, n, out); break;
        case 4: widen<4>(src, n, out); break;
        case 5: widen<5>(src, n, out); break;
        case 6: widen<6>(src, n, out); break;
        default: std::memcpy(out, src, static_cast<std::size_t>(n) * 4);
    }
}

}  // namespace

int zoom_to_fit(int area_w, int area_h, int w, int h) {
    return std::clamp(std::min(area_w / w, area_h / h), 1, kMaxZoom);
}

void WindowView::set_centred(int window_w, int window_h) {
    zoom_ = zoom_to_fit(window_w, window_h, w_, h_);
    off_x_ = std::max(0, (window_w - w_ * zoom_) / 2);
    off_y_ = std::max(0, (window_h - h_ * zoom_) / 2);
}

bool WindowView::to_picture(int x, int y, int& px, int& py) const {
    if (x < off_x_ || y < off_y_) return false;
    px = (x - off_x_) / zoom_;
    py = (y - off_y_) / zoom_;
    return px < w_ && py < h_;
}

PixelRect WindowView::to_window(const PixelRect& r) const {
    return {off_x_ + r.x * zoom_, off_y_ + r.y * zoom_, r.w * zoom_, r.h * zoom_};
}

std::pair<int, int> WindowView::set_composition(const PixelRect& caret, std::string text) {
    const bool before = !composition_.empty();
    int row0 = before ? caret_.y : h_, row1 = before ? caret_.y + kCellH : 0;
    caret_ = caret;
    composition_ = std::move(text);
    if (!composition_.empty()) {
        row0 = std::min(row0, caret_.y);
        row1 = std::max(row1, caret_.y + kCellH);
    }
    return {std::clamp(row0, 0, h_), std::clamp(row1, 0, h_)};
}

// A row of the caret's cell row with the composition drawn in: white glyphs
// of the console's font on black from the caret on, underlined on the cell's
// bottom pixel row (which never holds glyph ink), cut at the picture's edge.
const std::uint32_t* WindowView::source_row(const std::uint32_t* screen, int row,
                                            std::vector<std::uint32_t>& tmp) const {
    const std::uint32_t* src = screen + static_cast<std::size_t>(row) * w_;
    const int cy = row - caret_.y;
    if (composition_.empty() || cy < 0 || cy >= kCellH) return src;
    tmp.assign(src, src + w_);
    constexpr std::uint32_t kInk = 0xFFFFFF;
    const int gy = cy - font::kGlyphTop;
    int x = caret_.x;
    for (std::size_t i = 0; i < composition_.size() && x < w_;) {
        const std::size_t len = font::char_length(composition_, i);
        const auto b0 = static_cast<std::uint8_t>(composition_[i]);
        const int cw = len == 2 ? 2 * kCellW : kCellW;
        unsigned bits = 0;
        if (gy >= 0 && gy < font::kGlyphRows)
            bits = len == 2 ? font::full(b0, static_cast<std::uint8_t>(composition_[i + 1]))[gy]
                            : static_cast<unsigned>(font::half(b0)[gy]) << 8;
        for (int k = 0; k < cw && x + k < w_; ++k) {
            const bool ink = cy == kCellH - 1 || ((bits >> (15 - k)) & 1u) != 0;
            tmp[static_cast<std::size_t>(x + k)] = ink ? kInk : 0;
        }
        x += cw;
        i += len;
    }
    return tmp.data();
}

void WindowView::draw_rows(const std::uint32_t* screen, int row0, int row1, std::uint32_t* dst, int pitch,
                           int dst_w, int dst_h) const {
    row0 = std::max(row0, 0);
    row1 = std::min(row1, h_);
    const int out_w = std::min(w_ * zoom_, dst_w - off_x_);
    if (out_w <= 0) return;
    std::vector<std::uint32_t> tmp;
    for (int r = row0; r < row1; ++r) {
        const int y0 = off_y_ + r * zoom_;
        if (y0 >= dst_h) break;
        const std::uint32_t* src = source_row(screen, r, tmp);
        std::uint32_t* out = dst + static_cast<std::size_t>(y0) * pitch + off_x_;
        // Whole picture pixels first, then the part of the last one that fits.
        const int whole = out_w / zoom_;
        widen_row(src, whole, zoom_, out);
        for (int x = whole * zoom_; x < out_w; ++x) out[x] = src[whole];
        // The other window rows of a picture row are copies of its first.
        for (int k = 1; k < zoom_ && y0 + k < dst_h; ++k)
            std::memcpy(out + static_cast<std::size_t>(k) * pitch, out, static_cast<std::size_t>(out_w) * 4);
    }
}

}  // namespace qv
