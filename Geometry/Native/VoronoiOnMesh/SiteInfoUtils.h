#pragma once
// Operations on the sorted site-info lists of mesh edges: the nearest info for a point and the merging
// of new infos into a list. Every list given as sorted must be sorted by SiteInfo's operator<; results
// are sorted the same way.

#include "Geometry/Native/VoronoiOnMesh/SiteInfo.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace Talvor::Geometry::VoronoiOnMesh::SiteInfoUtils
{

// The index of the info that gives the point the smallest |point - position| + distance (the first of
// equal ones), and that distance in distance. Empty when no info gives a distance below +infinity
// (non-finite or NaN data); distance is then +infinity. Throws std::logic_error on an empty list.
template <typename T>
std::optional<std::uint32_t> GetClosestToPointSiteInfoIndex(const std::vector<SiteInfo<T>>& siteInfos,
                                                            const Matrix<2, 1, T>& point, T& distance);

// Merges new infos into a sorted list: duplicates go, infos of one site whose positions and distances
// lie within tolerance of a run's first are snapped onto it, and intervals of one source that overlap
// or come closer than fractionTolerance are joined. The result is sorted. Throws std::logic_error when
// sortedSiteInfos is not sorted.
template <typename T>
std::vector<SiteInfo<T>> MergeSiteInfos(const std::vector<SiteInfo<T>>& sortedSiteInfos,
                                        std::vector<SiteInfo<T>> newSiteInfos, T tolerance, T fractionTolerance);

} // namespace Talvor::Geometry::VoronoiOnMesh::SiteInfoUtils
