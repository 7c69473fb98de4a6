#pragma once
// Stands in for the host's polyline shapes: a shape of lines, each a list of points, open or closed, with
// geometry caches that the stand-in counts invalidations of.

#include "point3.h"

#include <vector>

class PolyPt
{
public:
    PolyPt() = default;
    explicit PolyPt(const Point3& point) : p(point) {}
    Point3 p;
};

class PolyLine
{
public:
    void Append(const PolyPt& point) { pts.push_back(point); }
    int NumPts() const { return static_cast<int>(pts.size()); }
    void Close() { closed = true; }
    void Open() { closed = false; }
    bool IsClosed() const { return closed; }
    void InvalidateGeomCache() { ++geomCacheInvalidations; }

    std::vector<PolyPt> pts;
    bool closed = false;
    int geomCacheInvalidations = 0;
};

class PolyShape
{
public:
    // Empties the shape.
    void NewShape() { lines.clear(); }
    // Appends an empty open line and returns it (valid until the next line is added).
    PolyLine& NewLine() { return lines.emplace_back(); }
    int NumLines() const { return static_cast<int>(lines.size()); }
    void InvalidateGeomCache(bool = false) { ++geomCacheInvalidations; }

    std::vector<PolyLine> lines;
    int geomCacheInvalidations = 0;
};
