#pragma once
// Sharp scaling of a picture by any factor, without SDL: every output pixel
// that lies wholly inside one picture pixel takes that pixel's colour; a
// pixel that straddles a block edge blends the two (or, at a corner, four)
// picture pixels by the area each covers. At a whole factor that is exactly
// nearest neighbour. Made smaller (a screen smaller than the picture), the
// same rule goes on: each output pixel covers several picture pixels and is
// their mean, each counted by the area it covers. The same rule serves every
// host that shows the picture scaled, so it is kept here on its own, over
// plain rows.

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace qv {

// One axis of a scale from n picture pixels to m output pixels (n, m >= 1).
// The tables first to longest_run are those of enlarging (m >= n); an axis
// that shrinks (m < n) has only the cover tables and is scaled by area.
class ScaleAxis {
public:
    ScaleAxis() = default;
    ScaleAxis(int n, int m);

    int picture_size() const { return n_; }
    int output_size() const { return m_; }
    bool shrinks() const { return m_ < n_; }
    // The picture pixel output pixel o starts in, and the share of it (0 to
    // 256) the pixel covers; 256 means wholly inside, and anything less blends
    // with the next picture pixel.
    int first(int o) const { return first_[static_cast<std::size_t>(o)]; }
    // The picture pixel after first(o) (first(o) itself at the far edge).
    int second(int o) const { return second_[static_cast<std::size_t>(o)]; }
    unsigned weight(int o) const { return weight_[static_cast<std::size_t>(o)]; }
    // The output pixels [first, second) that picture pixels [i0, i1) touch:
    // their blocks, plus the pixel each edge shares with a neighbour.
    std::pair<int, int> outputs(int i0, int i1) const;
    // The picture pixel under output pixel o: the one that covers its centre,
    // so always one of the (at most two) that drew it.
    int picture(int o) const;

    const std::int32_t* first_data() const { return first_.data(); }
    const std::int32_t* second_data() const { return second_.data(); }
    const std::uint16_t* weight_data() const { return weight_.data(); }

    // The first output pixel that starts in picture pixel i (0 <= i <= n;
    // output_size() at n): each picture pixel's outputs are the block up to
    // the next one's, of which only the last may straddle into the next.
    const std::int32_t* starts() const { return start_.data(); }
    // The weight of picture pixel i's last output pixel, once for each of
    // its four bytes (256 when that pixel lies wholly inside the block).
    const std::uint16_t* last_byte_weights() const { return last_weight_.data(); }
    // The most output pixels that start in one picture pixel.
    int longest_run() const { return longest_run_; }

    // Either way: the picture pixels output pixel o covers start at
    // cover_first(o), and cover_amounts(o)[k] of picture pixel
    // cover_first(o) + k lies in it, for k below cover_count(o), in units of
    // 1/m picture pixel (the whole output pixel is n of them).
    int cover_first(int o) const { return first_[static_cast<std::size_t>(o)]; }
    int cover_count(int o) const {
        return cover_start_[static_cast<std::size_t>(o) + 1] - cover_start_[static_cast<std::size_t>(o)];
    }
    const std::uint32_t* cover_amounts(int o) const {
        return amount_.data() + cover_start_[static_cast<std::size_t>(o)];
    }

    bool operator==(const ScaleAxis& a) const { return n_ == a.n_ && m_ == a.m_; }

private:
    int n_ = 0, m_ = 0;
    std::vector<std::int32_t> first_, second_;
    std::vector<std::uint16_t> weight_;
    std::vector<std::int32_t> start_;
    std::vector<std::uint16_t> last_weight_;
    std::vector<std::int32_t> cover_start_;
    std::vector<std::uint32_t> amount_;
    int longest_run_ = 0;
};

// p weighted wp/256 and q the rest, each channel of 0x00RRGGBB rounded.
inline std::uint32_t blend_pixel(std::uint32_t p, std::uint32_t q, unsigned wp) {
    const unsigned wq = 256 - wp;
    const std::uint32_t rb = ((p & 0xFF00FFu) * wp + (q & 0xFF00FFu) * wq + 0x800080u) >> 8;
    const std::uint32_t g = ((p & 0x00FF00u) * wp + (q & 0x00FF00u) * wq + 0x008000u) >> 8;
    return (rb & 0xFF00FFu) | (g & 0x00FF00u);
}

// One picture row scaled along x: out[0..count) are output pixels 0..count-1.
// Enlarging only (ax does not shrink).
void sharp_scale_row(const ScaleAxis& ax, const std::uint32_t* src, std::uint32_t* out, int count);

// Hands out picture row r (ax.picture_size() pixels). The pointer need only
// stay valid until the next call.
using PictureRow = std::function<const std::uint32_t*(int r)>;

// Output rows [o0, o1) of the picture scaled by ax and ay into dst (pitch
// pixels a row, dst pointing at output row o0), each count pixels wide from
// the left. Each picture row is scaled along x once, and only the picture
// rows those output rows touch are asked for. When either axis shrinks, both
// are scaled by area (colours 0x00RRGGBB; the top byte comes out 0).
void sharp_scale_rows(const ScaleAxis& ax, const ScaleAxis& ay, const PictureRow& row, int o0, int o1,
                      std::uint32_t* dst, int pitch, int count);

}  // namespace qv
