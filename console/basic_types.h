#pragma once
// The two value types every part of the game stores: a 32-bit float that rounds
// on assignment, and the fixed 12-byte text of the player's name.

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace qv {

// A stored number. Arithmetic happens in double (the value converts to double),
// and the result is rounded to single precision once, when it is assigned.
// Write fractional literals as floats (0.866f): the game's constants are
// single-precision values, promoted to double inside an expression.
class Single {
public:
    constexpr Single() = default;
    constexpr Single(double d) : v_(static_cast<float>(d)) {}
    constexpr operator double() const { return v_; }
    constexpr float value() const { return v_; }

    Single& operator+=(double d) { v_ = static_cast<float>(static_cast<double>(v_) + d); return *this; }
    Single& operator-=(double d) { v_ = static_cast<float>(static_cast<double>(v_) - d); return *this; }

private:
    float v_ = 0.0f;
};

// A value used as an index, a text position or a colour number is rounded to
// the nearest integer, halves away from zero. Every table read takes one, so
// the ordinary range avoids the library call: there the fraction v - trunc(v)
// is exact, and halves go away from zero exactly as std::lround does. Values
// too large for that, infinities and NaN still take std::lround, so that
// they give what they always gave.
inline std::int64_t to_index(double v) {
    if (!(v > -2147483648.0 && v < 2147483648.0)) return std::llround(v);
    std::int64_t i = static_cast<std::int64_t>(v);
    double frac = v - static_cast<double>(i);
    return i + (frac >= 0.5) - (frac <= -0.5);
}

// A table with indices 0..N, read and written as Table(i) the way the game
// names them. Indices are rounded first; an index outside the range is a bug.
template <std::size_t N, typename T = Single>
class Table {
public:
    // check() has already turned away every index outside 0..N: a second
    // bounds check by at() would only repeat it on every read.
    T& operator()(int i) { return data_[static_cast<std::size_t>(check(i))]; }
    const T& operator()(int i) const { return data_[static_cast<std::size_t>(check(i))]; }
    T& operator()(double i) { return (*this)(static_cast<int>(to_index(i))); }
    const T& operator()(double i) const { return (*this)(static_cast<int>(to_index(i))); }
    static constexpr std::size_t size() { return N + 1; }
    void fill(const T& v) { data_.fill(v); }

private:
    static int check(int i) {
        if (i < 0 || i > static_cast<int>(N)) throw std::out_of_range("table index");
        return i;
    }
    std::array<T, N + 1> data_{};
};

// A table with indices 0..R by 0..C.
template <std::size_t R, std::size_t C, typename T = Single>
class Table2 {
public:
    T& operator()(int i, int j) { return rows_(i)(j); }
    const T& operator()(int i, int j) const { return rows_(i)(j); }
    T& operator()(double i, double j) { return rows_(i)(j); }
    const T& operator()(double i, double j) const { return rows_(i)(j); }

private:
    Table<R, Table<C, T>> rows_{};
};

// A fixed 12-byte text: assignment keeps the first 12 bytes and pads with blanks.
class Fixed12 {
public:
    static constexpr std::size_t kLength = 12;
    Fixed12() { bytes_.fill(' '); }
    Fixed12(std::string_view s) { *this = s; }
    Fixed12& operator=(std::string_view s) {
        bytes_.fill(' ');
        for (std::size_t i = 0; i < kLength && i < s.size(); ++i) bytes_[i] = s[i];
        return *this;
    }
    std::string_view view() const { return {bytes_.data(), kLength}; }
    std::string str() const { return std::string(view()); }
    bool operator==(const Fixed12& o) const { return bytes_ == o.bytes_; }

private:
    std::array<char, kLength> bytes_{};
};

}  // namespace qv
