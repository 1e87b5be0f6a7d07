#include "backends/sdl/window_view.h"

#include <algorithm>
#include <cmath>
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
        case 1: std::memcpy(out, src, static_cast<std::size_t>(n) * 4); break;
        default:
            for (int c = 0; c < n; ++c)
                for (int k = 0; k < z; ++k) *out++ = src[c];
    }
}

}  // namespace

int zoom_to_fit(int area_w, int area_h, int w, int h) {
    return std::clamp(std::min(area_w / w, area_h / h), 1, kMaxZoom);
}

int scaled_size(int n, double f) { return static_cast<int>(std::lround(n * f)); }

double factor_to_fit(int area_w, int area_h, int w, int h, Scaling s) {
    if (area_w >= w && area_h >= h && s == Scaling::Integer) return zoom_to_fit(area_w, area_h, w, h);
    const double f = std::min(double(area_w) / w, double(area_h) / h);
    const double lowest = area_w >= w && area_h >= h ? 1.0 : kMinFactor;
    return std::clamp(std::floor(f * 100.0 + 1e-9) / 100.0, lowest, double(kMaxZoom));
}

StartZoom start_zoom(double asked, bool automatic, double fit, Scaling s) {
    constexpr double kEps = 1e-6;
    fit = std::clamp(fit, kMinFactor, double(kMaxZoom));
    if (automatic) return {fit, false};
    asked = std::clamp(asked, 1.0, double(kMaxZoom));
    if (s == Scaling::Integer) asked = std::floor(asked + kEps);
    if (asked <= fit + kEps) return {asked, false};
    return {fit, true};
}

double step_zoom(double f, int dir, double fit, Scaling s) {
    constexpr double kEps = 1e-6;
    const double step = s == Scaling::Integer ? 1.0 : 0.5;
    if (fit < 1.0 - kEps) return std::min(f, fit);
    fit = std::min(fit, double(kMaxZoom));
    if (s == Scaling::Integer) fit = std::floor(fit + kEps);
    if (dir < 0) return std::max(1.0, (std::ceil(f / step - kEps) - 1) * step);
    const double next = (std::floor(f / step + kEps) + 1) * step;
    if (next <= fit + kEps) return next;
    return std::max(f, fit);
}

// A layout is kept as the picture's scaled size; a whole zoom is marked so
// that drawing takes the plain nearest-neighbour path, which gives the same
// pixels faster.
void WindowView::set_scaled(int out_w, int out_h) {
    out_w = std::max(out_w, 1);
    out_h = std::max(out_h, 1);
    zoom_ = out_w % w_ == 0 && out_h % h_ == 0 && out_w / w_ == out_h / h_ ? out_w / w_ : 0;
    if (ax_.output_size() != out_w) ax_ = ScaleAxis(w_, out_w);
    if (ay_.output_size() != out_h) ay_ = ScaleAxis(h_, out_h);
}

// A high-density screen doubles (or more) the factor the player chose, so the
// picture may be scaled further here than a zoom goes.
void WindowView::set_windowed(double f, Scaling s) {
    f = std::clamp(f, kMinFactor, 4.0 * kMaxZoom);
    if (s == Scaling::Integer && f >= 1.0) f = std::floor(f + 1e-6);
    set_scaled(scaled_size(w_, f), scaled_size(h_, f));
    off_x_ = off_y_ = 0;
}

void WindowView::set_centred(int window_w, int window_h, Scaling s) {
    const double f = std::min(double(window_w) / w_, double(window_h) / h_);
    if (s == Scaling::Integer && f >= 1.0) {
        const int z = zoom_to_fit(window_w, window_h, w_, h_);
        set_scaled(w_ * z, h_ * z);
    } else {
        // The side that binds is filled exactly; the other keeps the aspect.
        if (f > kMaxZoom || f < kMinFactor)
            set_scaled(scaled_size(w_, std::clamp(f, kMinFactor, double(kMaxZoom))),
                       scaled_size(h_, std::clamp(f, kMinFactor, double(kMaxZoom))));
        else if (std::int64_t(window_h) * w_ <= std::int64_t(window_w) * h_)
            set_scaled(std::min(window_w, scaled_size(w_, double(window_h) / h_)), window_h);
        else
            set_scaled(window_w, std::min(window_h, scaled_size(h_, double(window_w) / w_)));
    }
    off_x_ = std::max(0, (window_w - scaled_w()) / 2);
    off_y_ = std::max(0, (window_h - scaled_h()) / 2);
}

bool WindowView::to_picture(int x, int y, int& px, int& py) const {
    if (x < off_x_ || y < off_y_ || x - off_x_ >= scaled_w() || y - off_y_ >= scaled_h()) return false;
    px = ax_.picture(x - off_x_);
    py = ay_.picture(y - off_y_);
    return px < w_ && py < h_;
}

PixelRect WindowView::to_window(const PixelRect& r) const {
    const auto [x0, x1] = ax_.outputs(r.x, r.x + r.w);
    const auto [y0, y1] = ay_.outputs(r.y, r.y + r.h);
    return {off_x_ + x0, off_y_ + y0, x1 - x0, y1 - y0};
}

std::pair<int, int> WindowView::window_rows(int row0, int row1) const {
    const auto [y0, y1] = ay_.outputs(row0, row1);
    if (y0 == y1) return {0, 0};
    return {off_y_ + y0, off_y_ + y1};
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
    const int out_w = std::min(scaled_w(), dst_w - off_x_);
    if (out_w <= 0 || row0 >= row1) return;
    std::vector<std::uint32_t> tmp;
    if (zoom_ == 0) {
        auto [o0, o1] = ay_.outputs(row0, row1);
        o1 = std::min(o1, dst_h - off_y_);
        sharp_scale_rows(
            ax_, ay_, [&](int r) { return source_row(screen, r, tmp); }, o0, o1,
            dst + static_cast<std::size_t>(off_y_ + o0) * pitch + off_x_, pitch, out_w);
        return;
    }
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
