// Projecting an edge's infos across a triangle onto another of its edges, in the target edge's working
// frame: the common vertex at the origin, the target edge along +x.

#include "Geometry/Native/VoronoiOnMesh/PlaneGeometry.h"
#include "Geometry/Native/VoronoiOnMesh/SiteInfoUtils.h"
#include "Geometry/Native/VoronoiOnMesh/SiteInfoUtilsDetail.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Talvor::Geometry::VoronoiOnMesh::SiteInfoUtils
{

namespace
{

template <typename T>
using Vector2 = Matrix<2, 1, T>;

// Stores an interval measured from the common vertex in the target edge's own orientation.
template <typename T>
void SetTargetInterval(SiteInfo<T>& info, int targetReversed, T from, T to)
{
    const SiteInfoVisibility<T> measured{from, to};
    const SiteInfoVisibility<T> opposite{T(1) - to, T(1) - from};
    info.visibility = targetReversed == 1 ? opposite : measured;
    info.reversedVisibility = targetReversed == 1 ? measured : opposite;
}

// A path bent at the end of a window, inside the source edge, next to the window's direct light on the
// target edge (Before: up to at, After: from at). It is never shorter than straight light through the
// neighbouring window, so it only stands in where no direct light of this step reaches.
template <typename T>
struct BentSource
{
    enum Where : std::uint8_t
    {
        Before,
        After
    };
    SiteInfo<T> info;
    T at;
    Where where;
};

// Appends, for every part of the target edge (fractions from the common vertex) that the light already in
// projected leaves dark, the bends that border it (the end of the light just before it, the start of
// the light just after it), each cut to that part; failing those, the bends inside it, or any.
template <typename T>
void LightDarkParts(std::vector<SiteInfo<T>>& projected, const std::vector<BentSource<T>>& bends, int targetReversed)
{
    thread_local std::vector<std::pair<T, T>> lit;
    lit.clear();
    for (const SiteInfo<T>& info : projected)
    {
        const SiteInfoVisibility<T>& fromCommon = targetReversed == 1 ? info.reversedVisibility : info.visibility;
        lit.emplace_back(fromCommon.startFrac, fromCommon.endFrac);
    }
    std::sort(lit.begin(), lit.end());

    const auto addDark = [&](T from, T to)
    {
        // Too short to be stored in both orientations; the pruning treats it as lit.
        if (T(1) - to == T(1) - from)
            return;
        const auto addWhere = [&](auto&& wanted)
        {
            bool added = false;
            for (const BentSource<T>& bend : bends)
            {
                if (!wanted(bend))
                    continue;
                SiteInfo<T> info = bend.info;
                SetTargetInterval(info, targetReversed, from, to);
                projected.push_back(info);
                added = true;
            }
            return added;
        };
        // The bends that border the dark part; else those inside it; else any, so that the edge is never
        // left dark.
        if (addWhere(
                [&](const BentSource<T>& bend)
                {
                    return (bend.where == BentSource<T>::After && bend.at == from) ||
                           (bend.where == BentSource<T>::Before && bend.at == to);
                }))
            return;
        if (addWhere([&](const BentSource<T>& bend) { return from <= bend.at && bend.at <= to; }))
            return;
        addWhere([](const BentSource<T>&) { return true; });
    };
    T reached = T(0);
    for (const auto& [from, to] : lit)
    {
        if (from > reached)
            addDark(reached, from);
        reached = std::max(reached, to);
    }
    if (reached < T(1))
        addDark(reached, T(1));
}

} // namespace

template <typename T>
std::vector<SiteInfo<T>> ProjectSiteInfos(const std::vector<SiteInfo<T>>& srcClosestSiteInfos, int targetReversed,
                                          int sourceReversed, T edgeLength, const Vector2<T>& srcEdgePoint)
{
    constexpr T infinity = std::numeric_limits<T>::infinity();
    constexpr T notANumber = std::numeric_limits<T>::quiet_NaN();
    TALVOR_REQUIRE(!srcClosestSiteInfos.empty(), "");

    const Vector2<T> commonPoint(T(0), T(0));
    const Vector2<T> edgePoint(edgeLength, T(0));
    const Line2<T> edgeLine{commonPoint, Vector2<T>(edgePoint - commonPoint) / edgeLength};
    const T triangleCrossProd = (commonPoint - srcEdgePoint) % (edgePoint - commonPoint);
    TALVOR_REQUIRE(triangleCrossProd != 0, "");
    const Vector2<T> posCrossIfAboveEdge =
        triangleCrossProd > T(0) ? Vector2<T>(edgePoint - commonPoint) : Vector2<T>(commonPoint - edgePoint);
    TALVOR_SITE_INFO_REQUIRE((srcEdgePoint - commonPoint) % posCrossIfAboveEdge < 0,
                             "( srcEdgePoint - commonPoint ) % posCrossIfAboveEdge < 0");
    const Vector2<T> posCrossIfAboveSrcEdge =
        triangleCrossProd > T(0) ? Vector2<T>(srcEdgePoint - commonPoint) : Vector2<T>(commonPoint - srcEdgePoint);
    TALVOR_SITE_INFO_REQUIRE((edgePoint - commonPoint) % posCrossIfAboveSrcEdge > 0,
                             "( edgePoint - commonPoint ) % posCrossIfAboveSrcEdge > 0");

    std::vector<SiteInfo<T>> projected;
    projected.reserve(srcClosestSiteInfos.size() + 4);
    // Bends at window ends inside the source edge, kept aside until it is known what direct light leaves
    // dark; measured from the common vertex. A window's start is wanted before its light, its end after.
    thread_local std::vector<BentSource<T>> bends;
    bends.clear();
    SiteInfo<T> vertexSource(-1, commonPoint, infinity, {T(0), T(1)}, {T(0), T(1)});
    const Vector2<T> sourceEdge = srcEdgePoint - commonPoint;
    const T sourceEdgeLength = Length(sourceEdge);
    // A source on the source edge's line (the far vertex, where an earlier step left a common-vertex
    // source) lands a few units of rounding off it when unfolded; within this margin it counts as on it.
    const T onLineMargin = T(8) * std::numeric_limits<T>::epsilon() * sourceEdgeLength;

    for (const SiteInfo<T>& source : srcClosestSiteInfos)
    {
        // On the crossed triangle's side of the source edge: no straight path through it.
        const T side = (source.position - commonPoint) % posCrossIfAboveSrcEdge;
        if (side > T(0) &&
            side > onLineMargin * std::max(Length(Vector2<T>(source.position - commonPoint)), sourceEdgeLength))
            continue;
        const SiteInfoVisibility<T>& window = sourceReversed == 1 ? source.reversedVisibility : source.visibility;
        const Vector2<T> windowStart = commonPoint + window.startFrac * sourceEdge;
        const Vector2<T> windowEnd = commonPoint + window.endFrac * sourceEdge;

        // Where direct light through the window starts on the target edge, as a fraction of it.
        const bool startMissesEdge = (source.position - windowStart) % posCrossIfAboveEdge >= T(0);
        T lightStart = notANumber;
        if (!startMissesEdge)
        {
            const T r = window.startFrac == T(0)
                            ? T(0)
                            : IntersectRayWithLine(edgeLine, Line2<T>{source.position, source.position - windowStart})
                                  .value_or(T(0));
            lightStart = r <= edgeLength ? r / edgeLength : notANumber;
        }

        // A source that can only get past the common vertex bends there.
        if (window.startFrac == T(0) && startMissesEdge)
        {
            const T bent = Length(Vector2<T>(source.position - windowStart)) + source.distance;
            if (bent < vertexSource.distance)
            {
                vertexSource.siteIndex = source.siteIndex;
                vertexSource.distance = bent;
            }
            continue;
        }

        const SiteInfo<T> startSource(source.siteIndex, windowStart,
                                      Length(Vector2<T>(source.position - windowStart)) + source.distance, {T(0), T(1)},
                                      {T(0), T(1)});
        // No direct light on the target edge: the window's start lights it all.
        if (std::isnan(lightStart))
        {
            projected.push_back(startSource);
            continue;
        }
        // An interval too short to survive in the other orientation is dropped.
        if (lightStart != T(0))
        {
            if (T(1) - lightStart != T(1))
                bends.push_back({startSource, lightStart, BentSource<T>::Before});
            else
                lightStart = T(0);
        }

        T lightEnd = infinity;
        if ((source.position - windowEnd) % posCrossIfAboveEdge < T(0))
            lightEnd =
                IntersectRayWithLine(edgeLine, Line2<T>{source.position, source.position - windowEnd}).value_or(T(0));
        lightEnd = lightEnd / edgeLength;
        if (lightEnd > T(1))
            lightEnd = T(1);
        else if (lightEnd < lightStart)
            lightEnd = lightStart;

        if (lightStart != lightEnd)
        {
            if (T(1) - lightEnd != T(1) - lightStart)
            {
                SiteInfo<T> direct = source;
                SetTargetInterval(direct, targetReversed, lightStart, lightEnd);
                projected.push_back(direct);
            }
            else
            {
                lightEnd = lightStart;
            }
        }

        // The window's end lights the rest of the target edge. At the source edge's far vertex the path
        // may truly bend; inside the edge only where no other window's light arrives.
        if (lightEnd != T(1))
        {
            SiteInfo<T> endSource(source.siteIndex, windowEnd,
                                  Length(Vector2<T>(source.position - windowEnd)) + source.distance, {T(0), T(1)},
                                  {T(0), T(1)});
            if (window.endFrac == T(1))
            {
                SetTargetInterval(endSource, targetReversed, lightEnd, T(1));
                projected.push_back(endSource);
            }
            else
            {
                bends.push_back({endSource, lightEnd, BentSource<T>::After});
            }
        }
    }

    // From the common vertex the whole target edge is in sight.
    if (vertexSource.siteIndex != -1)
        projected.push_back(vertexSource);
    else if (!bends.empty())
        LightDarkParts(projected, bends, targetReversed);
    // In order along the target edge from the common vertex.
    if (projected.size() > 1)
        std::stable_sort(projected.begin(), projected.end(),
                         [targetReversed](const SiteInfo<T>& a, const SiteInfo<T>& b)
                         {
                             return targetReversed == 1
                                        ? a.reversedVisibility.startFrac < b.reversedVisibility.startFrac
                                        : a.visibility.startFrac < b.visibility.startFrac;
                         });
    return projected;
}

template std::vector<SiteInfo<float>> ProjectSiteInfos(const std::vector<SiteInfo<float>>&, int, int, float,
                                                       const Vector2<float>&);
template std::vector<SiteInfo<double>> ProjectSiteInfos(const std::vector<SiteInfo<double>>&, int, int, double,
                                                        const Vector2<double>&);

} // namespace Talvor::Geometry::VoronoiOnMesh::SiteInfoUtils
