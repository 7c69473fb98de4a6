/*
 * Adds, subtracts and compares three ints component by component, with sums and differences
 * returned as new values.
 */
#pragma once
// Stands in for the host's three-component integer point (window coordinates with depth).

class IPoint3
{
public:
    int x = 0;
    int y = 0;
    int z = 0;

    constexpr IPoint3() = default;
    constexpr IPoint3(int px, int py, int pz) : x(px), y(py), z(pz) {}

    // Any index other than 0 or 1, negative ones included, reaches z.
    constexpr int& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    constexpr const int& operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
    constexpr IPoint3 operator+(const IPoint3& p) const { return {x + p.x, y + p.y, z + p.z}; }
    constexpr IPoint3 operator-(const IPoint3& p) const { return {x - p.x, y - p.y, z - p.z}; }
    constexpr bool operator==(const IPoint3& p) const = default;
};
