#pragma once
// The rules of the lane, in world units (x from the left, y upwards, the
// window's pixel row is 701 - y). The drawing and the game logic both read
// them from here, so what the player sees is what the rules test.

namespace qv::rules {

// The lane runs from x = 0 to x = kLaneWidth before the level's inset narrows
// it from both sides; its walls are kWallThickness wide, outside the lane.
inline constexpr int kLaneWidth = 600;
inline constexpr int kWallThickness = 30;

// The throw line: drawn as two lines, at kThrowLine and one unit above. A
// ball is placed only on or above kThrowLine (its centre then one radius
// above it) and never higher than kPlacementTop.
inline constexpr int kThrowLine = 630;
inline constexpr int kPlacementTop = 685;

// The drag of a throw is capped at this length; a drag of exactly the cap is
// kept as it is.
inline constexpr int kDragCap = 200;

// The thrown ball starts with the drag divided by this, in units per
// simulated second.
inline constexpr int kLaunchDivisor = 4;

// A ball whose centre falls below this is gone from the lane for good.
inline constexpr int kGoneLine = -2000;

}  // namespace qv::rules
