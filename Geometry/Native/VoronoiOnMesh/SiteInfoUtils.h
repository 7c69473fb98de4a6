#pragma once
// Operations on the site-info lists of mesh edges: the nearest info for a point, the projection of an
// edge's infos across a triangle, the merging of new infos into a list, and its pruning to the infos
// that are nearest somewhere along the edge. Every
// list given as sorted must be sorted by SiteInfo's operator<; results are sorted the same way.

#include "Geometry/Native/VoronoiOnMesh/SiteInfo.h"
#include "Geometry/Native/VoronoiOnMesh/SiteInfoIndexLists.h"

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

// Carries the infos of a triangle's source edge onto its target edge. Everything is in the target's
// working frame: the common vertex at (0, 0), the target edge's other end at (edgeLength, 0) and the
// source edge's other end at srcEdgePoint, as UnfoldSiteInfos leaves them. Straight paths through an
// info's window on the source edge light part of the target edge (a copy of the info). Bending at a
// window's end makes a new source there with the bent length as distance: at the source edge's far
// vertex it lights the rest of the target edge, as does the start of a window whose light misses the
// target edge; inside the source edge a bend lights only what the direct light of the given infos
// leaves dark, next to its own window's light (a bend there is never shorter than the neighbouring
// window's straight light). Infos that can only pass the common vertex leave one source there, the
// nearest of them, which lights the whole target edge (nothing when no info has to bend there). The
// output runs along the target edge from the common vertex by the start of its visible parts. Source windows are read
// from the source edge's orientation (sourceReversed 1: measured from its second vertex, which is the common vertex),
// output visibilities stored in the target's (targetReversed 1: the common vertex is the target's second vertex). The
// result is unsorted and may be empty. Throws std::logic_error for an empty list or a degenerate or wrongly oriented
// triangle.
template <typename T>
std::vector<SiteInfo<T>> ProjectSiteInfos(const std::vector<SiteInfo<T>>& srcClosestSiteInfos, int targetReversed,
                                          int sourceReversed, T edgeLength, const Matrix<2, 1, T>& srcEdgePoint);

} // namespace Talvor::Geometry::VoronoiOnMesh::SiteInfoUtils

namespace Talvor::Geometry::VoronoiOnMesh
{

// Where along an edge, as a fraction of its length, the info of a node becomes visible (show) or stops
// being visible.
template <typename T>
struct SiteInfoVisibilityChange
{
    SiteInfoIndexLists::Node indexNode;
    T frac;
    bool show;
};

// The indices (ascending) of the infos among the given ones that are nearest somewhere on the edge of
// the given length, with the infos that tie with them: the infos on the lower envelope of
// f(x) = |(x, 0) - position| + distance over the visible ones. tol and tol2 are absolute tolerances
// (tol2 for the sine of tangency), maxRelError one relative to the length. The visibilities must cover
// the edge: some start at exactly 0, some end at exactly 1 and no point is left without a visible
// info; otherwise std::logic_error is thrown. No indices give an empty result.
template <typename T>
std::vector<std::uint32_t> GetClosestToEdgeSiteInfoIndices(const std::vector<SiteInfo<T>>& siteInfos,
                                                           const std::vector<std::uint32_t>& indices, T edgeLength,
                                                           T tol, T maxRelError, T tol2);

// The lower envelope of the list along the edge as disjoint windows: for every stretch on which one info
// stays lowest (the sweep of GetClosestToEdgeSiteInfoIndices, same tolerances), a copy of it whose
// visibility is that stretch; stretches of one source that meet are joined. Infos that only tie with
// the envelope are left out, except one on the other side of the edge that ties with a stretch all
// along it (light running along the edge), which gets that stretch too. The windows start at 0 and
// end at 1, and the result is sorted. With mergeTolerance above 0, a window goes to the info of a
// neighbouring window of the same site when that info gives no shorter and at most mergeTolerance
// longer distances over it. Empty for an empty list; the same std::logic_error as
// GetClosestToEdgeSiteInfoIndices.
template <typename T>
std::vector<SiteInfo<T>> GetLowerEnvelopeSiteInfos(const std::vector<SiteInfo<T>>& siteInfos, T edgeLength, T tol,
                                                   T maxRelError, T tol2, T mergeTolerance = T(0));

// Two changes per node of the resting list (its start shown, its end hidden), sorted by fraction and,
// at equal fractions, hides first. Throws std::logic_error when the list is empty, the first change is
// not a show at 0 or the last not a hide at 1.
template <typename T>
std::vector<SiteInfoVisibilityChange<T>> CreateSiteInfoVisibilityChanges(const std::vector<SiteInfo<T>>& siteInfos,
                                                                         const SiteInfoIndexLists& lists);

// The sweep of GetClosestToEdgeSiteInfoIndices over prepared changes; lists must hold every node in
// its resting list and does so again on return. Changes within maxRelError of a group's first one are
// applied together. Throws std::logic_error on changes that leave a stretch without a visible info or
// whose last group does not start within maxRelError of the edge's end.
template <typename T>
std::vector<std::uint32_t> GetClosestToEdgeSiteInfoIndicesFromVisibilityChanges(
    const std::vector<SiteInfo<T>>& siteInfos, SiteInfoIndexLists& lists,
    const std::vector<SiteInfoVisibilityChange<T>>& siteInfoVisibilityChanges, T edgeLength, T tol, T maxRelError,
    T tol2);

} // namespace Talvor::Geometry::VoronoiOnMesh
