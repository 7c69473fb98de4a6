#pragma once
// Stands in for the host's basic type names: scene time, material ids, map vertex types and the two-word
// class id of plug-in classes.

#include "HostTypes.h"
#include "point3.h"

// Scene time in ticks.
using TimeValue = int;
// Material id of a face.
using MtlID = unsigned short;
// Vertex of a map channel (u, v, w) and of the vertex-colour channel (r, g, b).
using UVVert = Point3;
using VertColor = Point3;

class Class_ID
{
public:
    constexpr Class_ID(ULONG a = 0, ULONG b = 0) : a_(a), b_(b) {}
    constexpr ULONG PartA() const { return a_; }
    constexpr ULONG PartB() const { return b_; }
    constexpr void SetPartA(ULONG a) { a_ = a; }
    constexpr void SetPartB(ULONG b) { b_ = b; }
    constexpr bool operator==(const Class_ID& other) const = default;
    // Ordered by the first word, then the second.
    constexpr bool operator<(const Class_ID& other) const { return a_ < other.a_ || (a_ == other.a_ && b_ < other.b_); }

private:
    ULONG a_;
    ULONG b_;
};
