/*
 * A four-float colour whose sums, scaling and comparison treat alpha like the other channels.
 * Conversions to and from Color must be spelled out, since one drops alpha and the other fills it
 * in.
 */
#pragma once
// Stands in for the host's float RGB colour with alpha.

#include "color.h"

class AColor
{
public:
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    // Alpha starts at 0 here, but at 1 when colours are given without one.
    constexpr AColor() = default;
    constexpr AColor(float red, float green, float blue, float alpha = 1.0f) : r(red), g(green), b(blue), a(alpha) {}
    constexpr explicit AColor(const Color& c, float alpha = 1.0f) : r(c.r), g(c.g), b(c.b), a(alpha) {}

    // Any index other than 0, 1 or 2 reaches alpha.
    constexpr float& operator[](int i) { return i == 0 ? r : (i == 1 ? g : (i == 2 ? b : a)); }
    constexpr const float& operator[](int i) const { return i == 0 ? r : (i == 1 ? g : (i == 2 ? b : a)); }
    constexpr explicit operator Color() const { return {r, g, b}; }

    constexpr AColor operator+(const AColor& c) const { return {r + c.r, g + c.g, b + c.b, a + c.a}; }
    constexpr AColor operator*(float f) const { return {r * f, g * f, b * f, a * f}; }
    constexpr bool operator==(const AColor& c) const = default;
};
