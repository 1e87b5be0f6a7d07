#pragma once
// The size of the console's picture and of its text grid. Everything that
// lays out, clips, scales or copies the picture takes its size from here.

namespace qv {

// The picture: 640x702 pixels, rows counted from the top.
inline constexpr int kWidth = 640;
inline constexpr int kHeight = 702;

// The text grid over it: 80x39 cells of 8x18 pixels.
inline constexpr int kCols = 80;
inline constexpr int kRows = 39;
inline constexpr int kCellW = 8;
inline constexpr int kCellH = 18;

}  // namespace qv
