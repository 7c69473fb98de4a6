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
    projected.reserve(3 * srcClosestSiteInfos.size());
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

        // The window's start lights what direct light does not reach before it.
        if (lightStart != T(0))
        {
            SiteInfo<T> startSource(source.siteIndex, windowStart,
                                    Length(Vector2<T>(source.position - windowStart)) + source.distance, {T(0), T(1)},
                                    {T(0), T(1)});
            if (std::isnan(lightStart))
            {
                projected.push_back(startSource);
                continue;
            }
            // An interval too short to survive in the other orientation is dropped.
            if (T(1) - lightStart != T(1))
            {
                SetTargetInterval(startSource, targetReversed, T(0), lightStart);
                projected.push_back(startSource);
            }
            else
            {
                lightStart = T(0);
            }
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

        // The window's end lights the rest of the target edge.
        if (lightEnd != T(1))
        {
            SiteInfo<T> endSource(source.siteIndex, windowEnd,
                                  Length(Vector2<T>(source.position - windowEnd)) + source.distance, {T(0), T(1)},
                                  {T(0), T(1)});
            SetTargetInterval(endSource, targetReversed, lightEnd, T(1));
            projected.push_back(endSource);
        }
    }

    // From the common vertex the whole target edge is in sight.
    if (vertexSource.siteIndex != -1)
        projected.push_back(vertexSource);
    return projected;
}

template std::vector<SiteInfo<float>> ProjectSiteInfos(const std::vector<SiteInfo<float>>&, int, int, float,
                                                       const Vector2<float>&);
template std::vector<SiteInfo<double>> ProjectSiteInfos(const std::vector<SiteInfo<double>>&, int, int, double,
                                                        const Vector2<double>&);

} // namespace Talvor::Geometry::VoronoiOnMesh::SiteInfoUtils
