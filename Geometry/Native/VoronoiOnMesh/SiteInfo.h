#pragma once
// The record the Voronoi propagation keeps on every mesh edge: a source (a site, or a point through
// which a site's shortest paths bend) laid flat into the edge's frame, the geodesic length already
// travelled to it and the part of the edge that straight paths from it reach. An info gives the
// point p of its edge frame the distance |p - position| + distance.
//
// Stored frame of an edge: origin at its first vertex, x toward its second vertex (the edge is
// 0 <= x <= length), y the signed distance from the edge line, positive on the side of the edge's
// first triangle. Working frame for one step: origin at the vertex shared with the edge the infos come
// from, x along the edge, y positive on the side of the triangle being crossed.
//
// Lists kept on an edge are sorted by operator<; equality and order ignore reversedVisibility.

#include "Geometry/Native/Matrix.h"

#include <cstdint>
#include <vector>

namespace Talvor::Geometry::VoronoiOnMesh
{

// An interval of an edge as fractions of its length, 0 <= startFrac < endFrac <= 1.
template <typename T>
struct SiteInfoVisibility
{
    T startFrac;
    T endFrac;
};

template <typename T>
struct SiteInfo
{
    std::int32_t siteIndex = -1;
    // The source unfolded into the frame of the edge that holds the info.
    Matrix<2, 1, T> position = Matrix<2, 1, T>::Zero();
    // Geodesic length from the site to the source; 0 for the site itself.
    T distance = T(0);
    // The part of the edge that straight paths from the source reach, measured from the first vertex.
    SiteInfoVisibility<T> visibility{T(0), T(1)};
    // The same part measured from the second vertex: (1 - endFrac, 1 - startFrac).
    SiteInfoVisibility<T> reversedVisibility{T(0), T(1)};

    SiteInfo() = default;
    // The default info of a site: the site itself at the origin, seeing the whole edge.
    explicit SiteInfo(std::int32_t site) : siteIndex(site) {}
    SiteInfo(std::int32_t site, const Matrix<2, 1, T>& sourcePosition, T sourceDistance, SiteInfoVisibility<T> visible,
             SiteInfoVisibility<T> reversedVisible)
        : siteIndex(site), position(sourcePosition), distance(sourceDistance), visibility(visible),
          reversedVisibility(reversedVisible)
    {
    }
};

// Exact equality of site, position, distance and visibility; reversedVisibility takes no part.
template <typename T>
bool operator==(const SiteInfo<T>& a, const SiteInfo<T>& b)
{
    return a.siteIndex == b.siteIndex && a.position.x() == b.position.x() && a.position.y() == b.position.y() &&
           a.distance == b.distance && a.visibility.startFrac == b.visibility.startFrac &&
           a.visibility.endFrac == b.visibility.endFrac;
}

// Lexicographic over site (as an unsigned value, so -1 sorts last), position x and y, distance,
// visibility start and end.
template <typename T>
bool operator<(const SiteInfo<T>& a, const SiteInfo<T>& b)
{
    const auto siteA = static_cast<std::uint32_t>(a.siteIndex);
    const auto siteB = static_cast<std::uint32_t>(b.siteIndex);
    if (siteA != siteB)
        return siteA < siteB;
    if (a.position.x() != b.position.x())
        return a.position.x() < b.position.x();
    if (a.position.y() != b.position.y())
        return a.position.y() < b.position.y();
    if (a.distance != b.distance)
        return a.distance < b.distance;
    if (a.visibility.startFrac != b.visibility.startFrac)
        return a.visibility.startFrac < b.visibility.startFrac;
    return a.visibility.endFrac < b.visibility.endFrac;
}

template <typename T>
constexpr T Square(T x)
{
    return x * x;
}

// True for a list of exactly one info that is the default info of its own site: a site lying in the
// triangle being crossed, which lights the whole target edge.
template <typename T>
bool IsFreshSiteInfoList(const std::vector<SiteInfo<T>>& siteInfos)
{
    return siteInfos.size() == 1 && siteInfos.front() == SiteInfo<T>(siteInfos.front().siteIndex);
}

// Carries infos from the stored frame of a source edge (common point A to source far point B) into the
// working frame of the target edge (A to target far point P) across the triangle A, B, P: y is negated
// when sideFlag is 0, x becomes |B - A| - x when reversedFlag is 1, then the infos are turned by the
// angle at A. Afterwards y is positive toward B and B lies at the returned point. Only positions
// change. A fresh list on a source edge shorter than tolerance is not turned and (0, 0) is returned.
// A source edge of zero length gives no meaningful result.
template <typename T>
Matrix<2, 1, T> UnfoldSiteInfos(std::vector<SiteInfo<T>>& siteInfos, int sideFlag, int reversedFlag,
                                const Matrix<3, 1, T>& targetFarPoint, const Matrix<3, 1, T>& commonPoint,
                                const Matrix<3, 1, T>& sourceFarPoint, bool fresh, T tolerance);

// Turns infos of a working frame into the stored frame of an edge of the given length: y is negated when
// flipFlag is 1, then x becomes edgeLength - x when reversedFlag is 1.
template <typename T>
void ToStoredEdgeFrame(std::vector<SiteInfo<T>>& siteInfos, int flipFlag, int reversedFlag, T edgeLength);

} // namespace Talvor::Geometry::VoronoiOnMesh
