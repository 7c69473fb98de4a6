#pragma once
// Test support of the site-info tests: infos written in one line.

#include "Geometry/Native/VoronoiOnMesh/SiteInfo.h"

namespace Talvor::Testing
{

// An info whose reversed visibility agrees with its visibility.
template <typename T>
Geometry::VoronoiOnMesh::SiteInfo<T> MakeSiteInfo(int site, T x, T y, T distance, T start, T end)
{
    return Geometry::VoronoiOnMesh::SiteInfo<T>(site, Geometry::Matrix<2, 1, T>(x, y), distance, {start, end},
                                                {T(1) - end, T(1) - start});
}

} // namespace Talvor::Testing
