#pragma once
// How the console's picture sits in a window, without SDL: its scaled size
// (a whole zoom, or any factor with sharp scaling, and below 1, scaled down,
// on a screen smaller than the picture) and the offset of the picture's
// top-left corner (non-zero only when it is centred on black, in
// fullscreen), the mapping of window pixels back to picture pixels, the
// factor a window starts at, and the picture rows as they go to the window:
// scaled, with an input method's composition drawn over the caret's cell.

#include <cstdint>
#include <string>
#include <vector>

#include "backends/sdl/sharp_scale.h"

namespace qv {

struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const PixelRect&) const = default;
};

inline constexpr int kMaxZoom = 6;
// The smallest factor a picture is scaled down to, on the smallest screens.
inline constexpr double kMinFactor = 0.1;

// The largest zoom, 1 to kMaxZoom, at which a w x h picture fits an area.
int zoom_to_fit(int area_w, int area_h, int w, int h);

// How the picture is made larger: sharp (any factor, each picture pixel a
// solid block blended only along its edges) or integer (whole factors only,
// nearest neighbour, pixel-perfect).
enum class Scaling { Sharp, Integer };

// The largest factor, up to kMaxZoom, whose window fits an area: with sharp
// scaling in hundredths (rounded down, so that it still fits), else whole.
// An area smaller than the picture gets the factor below 1 (in hundredths,
// at least kMinFactor) that scales it down to fit, either scaling, since no
// whole factor fits there.
double factor_to_fit(int area_w, int area_h, int w, int h, Scaling s);

// The factor a window starts at: the zoom asked for (with integer scaling its
// whole part), or with automatic the largest that fits, fit; never more than
// fit. cut tells that the asked zoom was more than fits.
struct StartZoom {
    double factor = 1;
    bool cut = false;
};
StartZoom start_zoom(double asked, bool automatic, double fit, Scaling s);

// The size n picture pixels take at factor f.
int scaled_size(int n, double f);

// The factor after one step of Ctrl+Alt+Plus (dir +1) or Minus (dir -1)
// from f: sharp scaling steps through halves (1, 1.5, 2, ... 6), integer
// scaling through whole factors. A step up never goes past fit, the largest
// factor that fits the screen: it stops at fit itself when the next step
// would not fit, and does nothing once there. Below 1 (a screen smaller than
// the picture) there is nothing to step to either way.
double step_zoom(double f, int dir, double fit, Scaling s);

class WindowView {
public:
    WindowView(int width, int height) : w_(width), h_(height) {}

    // Windowed: factor f at the top-left (with integer scaling, its whole
    // part; below 1, f itself). Fullscreen: with integer scaling the largest
    // whole zoom that fits the window; with sharp scaling the picture fills
    // the window's height (or width, whichever binds), keeping its aspect.
    // Centred either way. A window smaller than the picture gets it scaled
    // down to fit, whole, with either scaling.
    void set_windowed(int zoom) { set_windowed(double(zoom), Scaling::Integer); }
    void set_windowed(double f, Scaling s);
    void set_centred(int window_w, int window_h, Scaling s = Scaling::Integer);
    // The whole zoom, or 0 when the picture is scaled by a fraction.
    int zoom() const { return zoom_; }
    int offset_x() const { return off_x_; }
    int offset_y() const { return off_y_; }
    int scaled_w() const { return ax_.output_size(); }
    int scaled_h() const { return ay_.output_size(); }
    bool operator==(const WindowView& v) const {
        return ax_ == v.ax_ && ay_ == v.ay_ && off_x_ == v.off_x_ && off_y_ == v.off_y_;
    }

    // The window rows [first, second) that picture rows [row0, row1) touch.
    std::pair<int, int> window_rows(int row0, int row1) const;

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

    void set_scaled(int out_w, int out_h);

    int w_, h_;
    int zoom_ = 1, off_x_ = 0, off_y_ = 0;
    ScaleAxis ax_{w_, w_}, ay_{h_, h_};
    PixelRect caret_;
    std::string composition_;
};

}  // namespace qv
