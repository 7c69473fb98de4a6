/*
 * Flattens strands into one point list plus the index of each strand's first point, and replaces
 * both together in SetStrands.
 */
#include "Testing/MaxAdapter/StrandSet.h"

namespace Talvor::Testing
{

StrandSet::StrandSet(const std::vector<std::vector<Point3>>& strands)
{
    for (const auto& strand : strands)
    {
        // Strands of 3 and 2 points get first points 0 and 3.
        firstPoints.push_back(static_cast<unsigned>(points.size()));
        points.insert(points.end(), strand.begin(), strand.end());
    }
}

void StrandSet::SetStrands(const std::vector<Point3>& newPoints, const std::vector<int>& newFirstPoints)
{
    ++setCalls;
    points = newPoints;
    firstPoints.assign(newFirstPoints.begin(), newFirstPoints.end());
}

} // namespace Talvor::Testing
