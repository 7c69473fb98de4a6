#pragma once
// Stands in for the host's two-component integer point (window and pixel coordinates).

class IPoint2
{
public:
    int x = 0;
    int y = 0;

    constexpr IPoint2() = default;
    constexpr IPoint2(int px, int py) : x(px), y(py) {}

    constexpr int& operator[](int i) { return i == 0 ? x : y; }
    constexpr const int& operator[](int i) const { return i == 0 ? x : y; }
    constexpr IPoint2 operator+(const IPoint2& p) const { return {x + p.x, y + p.y}; }
    constexpr IPoint2 operator-(const IPoint2& p) const { return {x - p.x, y - p.y}; }
    constexpr bool operator==(const IPoint2& p) const = default;
};
