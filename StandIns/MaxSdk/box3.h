#pragma once
// Stands in for the host's axis-aligned 3D box: pmin and pmax, empty while pmin exceeds pmax.

#include "point3.h"

class Box3
{
public:
    Point3 pmin{1e30f, 1e30f, 1e30f};
    Point3 pmax{-1e30f, -1e30f, -1e30f};

    constexpr Box3() = default;
    constexpr Box3(const Point3& minimum, const Point3& maximum) : pmin(minimum), pmax(maximum) {}

    // Back to empty.
    constexpr void Init() { *this = Box3(); }
    constexpr bool IsEmpty() const { return pmin.x > pmax.x || pmin.y > pmax.y || pmin.z > pmax.z; }
    constexpr Point3 Min() const { return pmin; }
    constexpr Point3 Max() const { return pmax; }
    constexpr Point3 Center() const { return (pmin + pmax) * 0.5f; }
    constexpr Point3 Width() const { return pmax - pmin; }
    // Grows the box to hold the point.
    Box3& operator+=(const Point3& p);
    // Grows the box to hold the other box; an empty other box changes nothing.
    Box3& operator+=(const Box3& b);
    constexpr bool Contains(const Point3& p) const
    {
        return p.x >= pmin.x && p.x <= pmax.x && p.y >= pmin.y && p.y <= pmax.y && p.z >= pmin.z && p.z <= pmax.z;
    }
    constexpr bool operator==(const Box3& b) const = default;
};
