#pragma once
// How the console's picture sits in a window, without SDL: the integer zoom
// and the offset of the picture's top-left corner (non-zero only when it is
// centred on black, in fullscreen), the mapping of window pixels back to
// picture pixels, and the picture rows as they go to the window: scaled by
// the zoom, nearest neighbour, with an input method's composition drawn over
// the caret's cell.

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const PixelRect&) const = default;
};

inline constexpr int kMaxZoom = 6;

// The largest zoom, 1 to kMaxZoom, at which a w x h picture fits an area.
int zoom_to_fit(int area_w, int area_h, int w, int h);

class WindowView {
public:
    WindowView(int width, int height) : w_(width), h_(height) {}

    // Windowed: zoom z at the top-left. Fullscreen: the largest zoom that
    // fits the window, centred.
    void set_windowed(int zoom) { zoom_ = zoom, off_x_ = off_y_ = 0; }
    void set_centred(int window_w, int window_h);
    int zoom() const { return zoom_; }
    int offset_x() const { return off_x_; }
    int offset_y() const { return off_y_; }
    bool operator==(const WindowView&) const = default;

    // The picture pixel under window pixel (x, y); false when it is none.
    bool to_picture(int x, int y, int& px, int& py) const;
    PixelRect to_window(const PixelRect& r) const;

    // The composition (CP932 bytes) drawn at the caret's cell, or none.
    // Returns the picture rows [first, second) it covered before or covers
    // now, which must go to the window again.
    std::pair<int, int> set_composition(const PixelRect& caret, std::string text);
    const std::string& composition() const { return composition_; }

    // Writes picture rows [row0, row1) of screen (w x h, 0x00RRGGBB) into
    // dst, an image of dst_w x dst_h pixels with pitch pixels a row, as they
    // appear in the window; what falls outside dst is left out.
    void draw_rows(const std::uint32_t* screen, int row0, int row1, std::uint32_t* dst, int pitch, int dst_w,
                   int dst_h) const;

private:
    const std::uint32_t* source_row(const std::uint32_t* screen, int row, std::vector<std::uint32_t>& tmp) const;

    int w_, h_;
    int zoom_ = 1, off_x_ = 0, off_y_ = 0;
    PixelRect caret_;
    std::string composition_;
};

}  // namespace qv
