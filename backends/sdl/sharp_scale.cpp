#include "backends/sdl/sharp_scale.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace qv {

// Positions are counted in units of 1/m picture pixel, so that every edge
// is a whole number: picture pixel i spans [i*m, (i+1)*m) and output pixel o
// spans [o*n, (o+1)*n).
ScaleAxis::ScaleAxis(int n, int m) : n_(n), m_(m) {
    assert(n >= 1 && m >= n);
    first_.resize(static_cast<std::size_t>(m));
    second_.resize(static_cast<std::size_t>(m));
    weight_.resize(static_cast<std::size_t>(m));
    for (int o = 0; o < m; ++o) {
        const std::int64_t start = std::int64_t(o) * n, end = start + n;
        const int i = static_cast<int>(start / m);
        const std::int64_t edge = std::int64_t(i + 1) * m;
        unsigned w = 256;
        if (edge < end) w = static_cast<unsigned>(((edge - start) * 256 + n / 2) / n);
        first_[static_cast<std::size_t>(o)] = i;
        second_[static_cast<std::size_t>(o)] = std::min(i + 1, n - 1);
        weight_[static_cast<std::size_t>(o)] = static_cast<std::uint16_t>(w);
        for (int k = 0; k < 4; ++k) byte_weight_.push_back(static_cast<std::uint16_t>(w));
    }
}

std::pair<int, int> ScaleAxis::outputs(int i0, int i1) const {
    i0 = std::clamp(i0, 0, n_);
    i1 = std::clamp(i1, i0, n_);
    if (i0 == i1) return {0, 0};
    const std::int64_t a = std::int64_t(i0) * m_ / n_;
    const std::int64_t b = (std::int64_t(i1) * m_ + n_ - 1) / n_;
    return {static_cast<int>(a), static_cast<int>(b)};
}

int ScaleAxis::picture(int o) const {
    return static_cast<int>((std::int64_t(2 * o + 1) * n_) / (std::int64_t(2) * m_));
}

// Each output pixel is the pixel it starts in blended with the next by its
// weight (256 inside a block, which gives the pixel itself): both gathered
// first, then blended channel by channel as bytes, which the compiler does
// many at a time. A test per pixel instead would mispredict often, since
// edges and insides alternate irregularly at a fractional factor.
void sharp_scale_row(const ScaleAxis& ax, const std::uint32_t* src, std::uint32_t* out, int count) {
    count = std::min(count, ax.output_size());
    thread_local std::vector<std::uint32_t> next;
    next.resize(static_cast<std::size_t>(count));
    const std::int32_t* first = ax.first_data();
    const std::int32_t* second = ax.second_data();
    for (int o = 0; o < count; ++o) out[o] = src[first[o]];
    for (int o = 0; o < count; ++o) next[static_cast<std::size_t>(o)] = src[second[o]];
    auto* __restrict a = reinterpret_cast<std::uint8_t*>(out);
    const auto* __restrict b = reinterpret_cast<const std::uint8_t*>(next.data());
    const std::uint16_t* __restrict w = ax.byte_weights();
    for (int i = 0; i < count * 4; ++i)
        a[i] = static_cast<std::uint8_t>(std::uint16_t(a[i] * w[i] + b[i] * std::uint16_t(256 - w[i]) + 128) >> 8);
}

namespace {

// Two rows blended with one weight, channel by channel as bytes, so that the
// compiler can do many at once; it gives what blend_pixel gives.
void blend_row(const std::uint32_t* a32, const std::uint32_t* b32, unsigned w, std::uint32_t* out32, int count) {
    const auto* __restrict a = reinterpret_cast<const std::uint8_t*>(a32);
    const auto* __restrict b = reinterpret_cast<const std::uint8_t*>(b32);
    auto* __restrict out = reinterpret_cast<std::uint8_t*>(out32);
    const auto wa = static_cast<std::uint16_t>(w), wb = static_cast<std::uint16_t>(256 - w);
    for (int i = 0; i < count * 4; ++i)
        out[i] = static_cast<std::uint8_t>((std::uint16_t(a[i] * wa + b[i] * wb + 128)) >> 8);
}

}  // namespace

void sharp_scale_rows(const ScaleAxis& ax, const ScaleAxis& ay, const PictureRow& row, int o0, int o1,
                      std::uint32_t* dst, int pitch, int count) {
    o0 = std::max(o0, 0);
    o1 = std::min(o1, ay.output_size());
    count = std::min(count, ax.output_size());
    if (o0 >= o1 || count <= 0) return;
    // Two picture rows scaled along x: the one an output row starts in and
    // the next, which a row on a block edge blends with.
    std::vector<std::uint32_t> buf(static_cast<std::size_t>(count) * 2);
    int held[2] = {-1, -1};
    const auto scaled = [&](int r) -> const std::uint32_t* {
        for (int k = 0; k < 2; ++k)
            if (held[k] == r) return buf.data() + static_cast<std::size_t>(k) * count;
        const int k = held[0] < held[1] ? 0 : 1;  // rows come in order: drop the older
        held[k] = r;
        std::uint32_t* out = buf.data() + static_cast<std::size_t>(k) * count;
        sharp_scale_row(ax, row(r), out, count);
        return out;
    };
    for (int o = o0; o < o1; ++o) {
        std::uint32_t* out = dst + static_cast<std::size_t>(o - o0) * pitch;
        const int i = ay.first(o);
        const unsigned w = ay.weight(o);
        const std::uint32_t* a = scaled(i);
        if (w == 256) {
            std::memcpy(out, a, static_cast<std::size_t>(count) * 4);
            continue;
        }
        const std::uint32_t* b = scaled(i + 1);
        a = scaled(i);  // still held: the two slots are i and i + 1
        blend_row(a, b, w, out, count);
    }
}

}  // namespace qv
