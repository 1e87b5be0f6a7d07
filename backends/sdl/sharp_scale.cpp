#include "backends/sdl/sharp_scale.h"

#include <algorithm>
#include <cassert>
#include <cstring>

// The blends are byte loops written for the compiler to vectorize. Where the
// processor has AVX2 (chosen once, when the program loads) a step takes twice
// the bytes, which saves about a quarter of the work at a large fractional
// zoom; the figures are the same integer ones either way. The choice at load
// time needs the ELF loader's indirect functions: a Windows build has one form.
#if defined(__x86_64__) && defined(__ELF__) && defined(__has_attribute)
#if __has_attribute(target_clones)
#define QV_BLEND_CLONES __attribute__((target_clones("avx2", "default")))
#endif
#endif
#ifndef QV_BLEND_CLONES
#define QV_BLEND_CLONES
#endif

namespace qv {

// Positions are counted in units of 1/m picture pixel, so that every edge
// is a whole number: picture pixel i spans [i*m, (i+1)*m) and output pixel o
// spans [o*n, (o+1)*n).
ScaleAxis::ScaleAxis(int n, int m) : n_(n), m_(m) {
    assert(n >= 1 && m >= 1);
    // What each output pixel covers, for scaling by area.
    first_.resize(static_cast<std::size_t>(m));
    cover_start_.assign(1, 0);
    for (int o = 0; o < m; ++o) {
        const std::int64_t start = std::int64_t(o) * n, end = start + n;
        first_[static_cast<std::size_t>(o)] = static_cast<int>(start / m);
        for (std::int64_t i = start / m; i * m < end; ++i)
            amount_.push_back(static_cast<std::uint32_t>(std::min((i + 1) * m, end) - std::max(i * m, start)));
        cover_start_.push_back(static_cast<std::int32_t>(amount_.size()));
    }
    if (m < n) return;
    second_.resize(static_cast<std::size_t>(m));
    weight_.resize(static_cast<std::size_t>(m));
    for (int o = 0; o < m; ++o) {
        const std::int64_t start = std::int64_t(o) * n, end = start + n;
        const int i = static_cast<int>(start / m);
        const std::int64_t edge = std::int64_t(i + 1) * m;
        unsigned w = 256;
        if (edge < end) w = static_cast<unsigned>(((edge - start) * 256 + n / 2) / n);
        second_[static_cast<std::size_t>(o)] = std::min(i + 1, n - 1);
        weight_[static_cast<std::size_t>(o)] = static_cast<std::uint16_t>(w);
    }
    start_.assign(static_cast<std::size_t>(n) + 1, m);
    for (int o = m - 1; o >= 0; --o) start_[static_cast<std::size_t>(first_[static_cast<std::size_t>(o)])] = o;
    last_weight_.resize(static_cast<std::size_t>(n) * 4);
    for (int i = 0; i < n; ++i) {
        const int run = start_[static_cast<std::size_t>(i) + 1] - start_[static_cast<std::size_t>(i)];
        longest_run_ = std::max(longest_run_, run);
        const std::uint16_t w = weight_[static_cast<std::size_t>(start_[static_cast<std::size_t>(i) + 1] - 1)];
        for (int k = 0; k < 4; ++k) last_weight_[static_cast<std::size_t>(i) * 4 + k] = w;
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

namespace {

// One byte a weighted w/256 and b the rest, rounded: a*w + b*(256-w) + 128,
// written as b*256 + (a-b)*w + 128 so that it takes one multiply. The sum
// lies in 0..65408, so working modulo 2^16 (the 16-bit lanes the compiler
// blends in, where a-b may wrap) still gives it exactly.
inline std::uint8_t blend_byte(std::uint8_t a, std::uint8_t b, std::uint16_t w) {
    const auto diff = static_cast<std::uint16_t>(a - b);
    const auto sum = static_cast<std::uint16_t>((b << 8) + std::uint16_t(diff * w) + 128);
    return static_cast<std::uint8_t>(sum >> 8);
}

// Picture pixels [i0, i1) of src, each blended with the next by the weight
// of its last output pixel, into edge[0..i1-i0): byte by byte, which the
// compiler does many at a time. The last picture pixel's last output lies
// wholly inside it, so it blends with itself rather than reading past it.
QV_BLEND_CLONES void blend_neighbours(const ScaleAxis& ax, const std::uint32_t* src, int i0, int i1, std::uint32_t* edge32) {
    const int n = ax.picture_size();
    const int paired = std::min(i1, n - 1);
    const auto* __restrict a = reinterpret_cast<const std::uint8_t*>(src + i0);
    const auto* __restrict b = reinterpret_cast<const std::uint8_t*>(src + i0 + 1);
    const std::uint16_t* __restrict w = ax.last_byte_weights() + static_cast<std::size_t>(i0) * 4;
    auto* __restrict e = reinterpret_cast<std::uint8_t*>(edge32);
    for (int k = 0; k < (paired - i0) * 4; ++k)
        e[k] = blend_byte(a[k], b[k], w[k]);
    if (paired < i1) edge32[paired - i0] = src[paired];
}

// Fills each picture pixel's outputs with its colour by R-pixel stores from
// its first output on (R at least the longest run, so one store covers the
// block; the next pixel's stores overwrite what spills over), then puts its
// blended last output. Only pixels whose stores stay before count are done
// here; returns the first picture pixel left.
template <int R>
int fill_runs(const std::int32_t* start, const std::uint32_t* src, const std::uint32_t* edge, int i0, int i1,
              std::uint32_t* out, int count) {
    int i = i0;
    for (; i < i1 && start[i] + R <= count; ++i) {
        std::uint32_t block[R];
        for (int k = 0; k < R; ++k) block[k] = src[i];
        std::memcpy(out + start[i], block, sizeof block);
        out[start[i + 1] - 1] = edge[i - i0];
    }
    return i;
}

}  // namespace

// Along x, each picture pixel's block is filled with its colour and only the
// one output pixel it may share with the next picture pixel is blended. The
// blends are made first for a chunk of picture pixels at a time, all of them
// (a pixel whose last output is inside the block blends by 256, which gives
// the pixel itself), so that no pixel needs a test: edges and insides
// alternate irregularly at a fractional factor, and a test would mispredict.
void sharp_scale_row(const ScaleAxis& ax, const std::uint32_t* src, std::uint32_t* out, int count) {
    assert(!ax.shrinks());
    count = std::min(count, ax.output_size());
    const int n = ax.picture_size(), run = ax.longest_run();
    const std::int32_t* start = ax.starts();
    constexpr int kChunk = 128;
    std::uint32_t edge[kChunk];
    for (int i0 = 0; i0 < n && start[i0] < count; i0 += kChunk) {
        const int i1 = std::min(i0 + kChunk, n);
        blend_neighbours(ax, src, i0, i1, edge);
        int i = i0;
        if (run <= 4) {
            i = fill_runs<4>(start, src, edge, i0, i1, out, count);
        } else if (run <= 8) {
            i = fill_runs<8>(start, src, edge, i0, i1, out, count);
        }
        // Near the right edge (or at a factor above 8), pixel by pixel.
        for (; i < i1 && start[i] < count; ++i) {
            const int end = std::min(start[i + 1], count);
            for (int o = start[i]; o < end; ++o) out[o] = src[i];
            if (start[i + 1] <= count) out[start[i + 1] - 1] = edge[i - i0];
        }
    }
}

namespace {

// Two rows blended with one weight, channel by channel as bytes, so that the
// compiler can do many at once; it gives what blend_pixel gives.
QV_BLEND_CLONES void blend_row(const std::uint32_t* a32, const std::uint32_t* b32, unsigned w, std::uint32_t* out32, int count) {
    const auto* __restrict a = reinterpret_cast<const std::uint8_t*>(a32);
    const auto* __restrict b = reinterpret_cast<const std::uint8_t*>(b32);
    auto* __restrict out = reinterpret_cast<std::uint8_t*>(out32);
    const auto wa = static_cast<std::uint16_t>(w);
    for (int i = 0; i < count * 4; ++i) out[i] = blend_byte(a[i], b[i], wa);
}

}  // namespace

namespace {

// Made smaller: each output pixel is the sum of the picture's channels over
// the area it covers, first along x (per picture row) and then along y,
// divided by that area (n_x * n_y units) and rounded. The largest sum,
// 640 * 702 * 255, fits 32 bits.
void area_scale_rows(const ScaleAxis& ax, const ScaleAxis& ay, const PictureRow& row, int o0, int o1,
                     std::uint32_t* dst, int pitch, int count) {
    const auto n = static_cast<std::size_t>(count) * 3;
    std::vector<std::uint32_t> along_x(n), sum(n);
    int held = -1;
    const std::uint32_t area = static_cast<std::uint32_t>(ax.picture_size()) * static_cast<std::uint32_t>(ay.picture_size());
    for (int o = o0; o < o1; ++o) {
        std::fill(sum.begin(), sum.end(), 0u);
        const std::uint32_t* rows = ay.cover_amounts(o);
        for (int k = 0; k < ay.cover_count(o); ++k) {
            const int r = ay.cover_first(o) + k;
            if (r != held) {
                const std::uint32_t* src = row(r);
                for (int x = 0; x < count; ++x) {
                    const std::uint32_t* amount = ax.cover_amounts(x);
                    const std::uint32_t* p = src + ax.cover_first(x);
                    std::uint32_t ch[3] = {0, 0, 0};
                    for (int j = 0; j < ax.cover_count(x); ++j)
                        for (int b = 0; b < 3; ++b) ch[b] += amount[j] * ((p[j] >> (8 * b)) & 0xFF);
                    for (int b = 0; b < 3; ++b) along_x[static_cast<std::size_t>(x) * 3 + b] = ch[b];
                }
                held = r;
            }
            for (std::size_t i = 0; i < n; ++i) sum[i] += rows[k] * along_x[i];
        }
        std::uint32_t* out = dst + static_cast<std::size_t>(o - o0) * pitch;
        for (int x = 0; x < count; ++x) {
            std::uint32_t p = 0;
            for (int b = 0; b < 3; ++b) p |= ((sum[static_cast<std::size_t>(x) * 3 + b] + area / 2) / area) << (8 * b);
            out[x] = p;
        }
    }
}

}  // namespace

void sharp_scale_rows(const ScaleAxis& ax, const ScaleAxis& ay, const PictureRow& row, int o0, int o1,
                      std::uint32_t* dst, int pitch, int count) {
    o0 = std::max(o0, 0);
    o1 = std::min(o1, ay.output_size());
    count = std::min(count, ax.output_size());
    if (o0 >= o1 || count <= 0) return;
    if (ax.shrinks() || ay.shrinks()) {
        area_scale_rows(ax, ay, row, o0, o1, dst, pitch, count);
        return;
    }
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
