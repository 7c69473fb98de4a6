/*
 * Keeps an x, y pair of floats as a plain value: arithmetic returns new points, and the compound
 * assignments go through the plain operators, so changing + or - changes += and -= too.
 */
#pragma once
// Stands in for the host's two-component float point.

#include <cmath>

class Point2
{
public:
    float x = 0.0f;
    float y = 0.0f;

    constexpr Point2() = default;
    constexpr Point2(float px, float py) : x(px), y(py) {}

    // Defined in point3.cpp beside the Point3 constants, so code using it must link that file.
    static const Point2 Origin;

    // Index 0, 1 for x, y; the caller keeps the index in range.
    constexpr float& operator[](int i) { return i == 0 ? x : y; }
    constexpr const float& operator[](int i) const { return i == 0 ? x : y; }

    constexpr Point2 operator-() const { return {-x, -y}; }
    constexpr Point2 operator+(const Point2& p) const { return {x + p.x, y + p.y}; }
    constexpr Point2 operator-(const Point2& p) const { return {x - p.x, y - p.y}; }
    constexpr Point2 operator*(float f) const { return {x * f, y * f}; }
    // Zero is not caught: at run time (1, 0) / 0 gives infinity and NaN.
    constexpr Point2 operator/(float f) const { return {x / f, y / f}; }
    constexpr Point2& operator+=(const Point2& p) { return *this = *this + p; }
    constexpr Point2& operator-=(const Point2& p) { return *this = *this - p; }
    constexpr bool operator==(const Point2& p) const = default;
    // Dot product.
    constexpr float operator%(const Point2& p) const { return x * p.x + y * p.y; }

    float Length() const { return std::sqrt(x * x + y * y); }
};
