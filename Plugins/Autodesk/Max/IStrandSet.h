#pragma once
// A set of strands (polylines of points, such as hair guides) from the maker's other plug-ins: all points
// strand after strand, and the index of each strand's first point. The maker's code implements it; the
// adapter reads strands from it and writes sampled curves into it.

#include <point3.h>

#include <vector>

namespace Talvor
{

class IStrandSet
{
public:
    virtual unsigned GetPointCount() const = 0;
    virtual unsigned GetStrandCount() const = 0;
    // GetPointCount points; null without points.
    virtual Point3* GetPoints() = 0;
    // GetStrandCount ascending indices into the points.
    virtual unsigned* GetStrandFirstPoints() = 0;
    // Replaces every strand.
    virtual void SetStrands(const std::vector<Point3>& points, const std::vector<int>& firstPoints) = 0;

protected:
    IStrandSet() = default;
    IStrandSet(const IStrandSet&) = default;
    IStrandSet& operator=(const IStrandSet&) = default;
    ~IStrandSet() = default;
};

} // namespace Talvor
