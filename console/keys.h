#pragma once

// The codes special keys put into the key buffer. A character key puts its
// byte instead (a double-byte character its two bytes in turn), so these codes
// all lie below the space. Every host maps its keys to these names, and game
// code compares what INKEY returns against them.
namespace qv::key {

inline constexpr int CtrlC = 3;  // taken out of the buffer by INKEY without being reported
inline constexpr int Delete = 4;  // reported by INKEY as DeleteReported
inline constexpr int Backspace = 8;
inline constexpr int Tab = 9;
inline constexpr int Home = 11;
inline constexpr int ShiftHome = 12;  // the same code as Clear
inline constexpr int Clear = 12;
inline constexpr int Enter = 13;
inline constexpr int Insert = 18;
inline constexpr int PageUp = 19;
inline constexpr int PageDown = 20;
inline constexpr int End = 21;
inline constexpr int Esc = 27;
inline constexpr int Right = 28;
inline constexpr int Left = 29;
inline constexpr int Up = 30;
inline constexpr int Down = 31;

// What INKEY returns for Delete.
inline constexpr int DeleteReported = 0x7F;

}  // namespace qv::key
