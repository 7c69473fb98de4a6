/*
 * A three-float colour with component-wise arithmetic, usable in constant expressions. The
 * compound operators are written through the plain ones, so both forms give the same result.
 * Conversions to and from Point3 are explicit and map r, g, b to x, y, z.
 */
#pragma once
// Stands in for the host's float RGB colour.

#include "point3.h"

class Color
{
public:
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;

    constexpr Color() = default;
    constexpr Color(float red, float green, float blue) : r(red), g(green), b(blue) {}
    constexpr explicit Color(const Point3& p) : r(p.x), g(p.y), b(p.z) {}

    // Any index other than 0 or 1 reaches b, so a wrong index is not reported.
    constexpr float& operator[](int i) { return i == 0 ? r : (i == 1 ? g : b); }
    constexpr const float& operator[](int i) const { return i == 0 ? r : (i == 1 ? g : b); }
    constexpr explicit operator Point3() const { return {r, g, b}; }

    // Results are not clamped: 0.75 + 0.5 gives 1.25, and subtraction can go below 0.
    constexpr Color operator+(const Color& c) const { return {r + c.r, g + c.g, b + c.b}; }
    constexpr Color operator-(const Color& c) const { return {r - c.r, g - c.g, b - c.b}; }
    // Component by component.
    constexpr Color operator*(const Color& c) const { return {r * c.r, g * c.g, b * c.b}; }
    constexpr Color operator*(float f) const { return {r * f, g * f, b * f}; }
    constexpr Color& operator+=(const Color& c) { return *this = *this + c; }
    constexpr Color& operator*=(float f) { return *this = *this * f; }
    constexpr bool operator==(const Color& c) const = default;

    constexpr void Black() { r = g = b = 0.0f; }
    constexpr void White() { r = g = b = 1.0f; }
};

constexpr Color operator*(float f, const Color& c)
{
    return c * f;
}
