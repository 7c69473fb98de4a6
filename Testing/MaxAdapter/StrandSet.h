#pragma once
// Test support: a strand set that keeps its strands in two vectors and counts SetStrands calls.

#include "Plugins/Autodesk/Max/IStrandSet.h"

#include <vector>

namespace Talvor::Testing
{

class StrandSet final : public IStrandSet
{
public:
    StrandSet() = default;
    // The strands as lists of points.
    explicit StrandSet(const std::vector<std::vector<Point3>>& strands);

    unsigned GetPointCount() const override { return static_cast<unsigned>(points.size()); }
    unsigned GetStrandCount() const override { return static_cast<unsigned>(firstPoints.size()); }
    Point3* GetPoints() override { return points.empty() ? nullptr : points.data(); }
    unsigned* GetStrandFirstPoints() override { return firstPoints.empty() ? nullptr : firstPoints.data(); }
    void SetStrands(const std::vector<Point3>& newPoints, const std::vector<int>& newFirstPoints) override;

    std::vector<Point3> points;
    std::vector<unsigned> firstPoints;
    int setCalls = 0;
};

} // namespace Talvor::Testing
