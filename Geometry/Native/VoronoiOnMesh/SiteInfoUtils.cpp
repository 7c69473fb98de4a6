#include "Geometry/Native/VoronoiOnMesh/SiteInfoUtils.h"

#include "Geometry/Native/VoronoiOnMesh/SiteInfoUtilsDetail.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace Talvor::Geometry::VoronoiOnMesh::SiteInfoUtils
{

namespace
{

template <typename T>
bool IsSameSource(const SiteInfo<T>& a, const SiteInfo<T>& b)
{
    return a.siteIndex == b.siteIndex && a.position == b.position && a.distance == b.distance;
}

// True when the info belongs to the head's run: the same site at the same source, or within the
// tolerance of it in both distance and position.
template <typename T>
bool SnapsOnto(const SiteInfo<T>& info, const SiteInfo<T>& head, T tolerance)
{
    if (info.siteIndex != head.siteIndex)
        return false;
    if (info.position == head.position && info.distance == head.distance)
        return true;
    return std::abs(info.distance - head.distance) < tolerance &&
           LengthSquared(Matrix<2, 1, T>(info.position - head.position)) < tolerance * tolerance;
}

} // namespace

template <typename T>
std::optional<std::uint32_t> GetClosestToPointSiteInfoIndex(const std::vector<SiteInfo<T>>& siteInfos,
                                                            const Matrix<2, 1, T>& point, T& distance)
{
    TALVOR_REQUIRE(!siteInfos.empty(), "");
    T bestDistance = std::numeric_limits<T>::infinity();
    std::optional<std::uint32_t> bestIndex;
    for (std::size_t i = 0; i < siteInfos.size(); ++i)
    {
        const T d = Length(Matrix<2, 1, T>(point - siteInfos[i].position)) + siteInfos[i].distance;
        if (d < bestDistance)
        {
            bestDistance = d;
            bestIndex = static_cast<std::uint32_t>(i);
        }
    }
    distance = bestDistance;
    return bestIndex;
}

template <typename T>
std::vector<SiteInfo<T>> MergeSiteInfos(const std::vector<SiteInfo<T>>& sortedSiteInfos,
                                        std::vector<SiteInfo<T>> newSiteInfos, T tolerance, T fractionTolerance)
{
    TALVOR_SITE_INFO_REQUIRE(std::is_sorted(sortedSiteInfos.cbegin(), sortedSiteInfos.cend()),
                             "std::is_sorted( sortedSiteInfos.cbegin(), sortedSiteInfos.cend() )");

    std::sort(newSiteInfos.begin(), newSiteInfos.end());
    newSiteInfos.erase(std::unique(newSiteInfos.begin(), newSiteInfos.end()), newSiteInfos.end());

    // Of equal infos the one already kept comes first.
    std::vector<SiteInfo<T>> allSortedSiteInfos;
    allSortedSiteInfos.reserve(sortedSiteInfos.size() + newSiteInfos.size());
    std::merge(sortedSiteInfos.cbegin(), sortedSiteInfos.cend(), newSiteInfos.cbegin(), newSiteInfos.cend(),
               std::back_inserter(allSortedSiteInfos));

    // Snap runs of nearly equal sources onto their first element; every element is compared with the
    // run's head, so a run cannot drift further than the tolerance.
    const std::size_t count = allSortedSiteInfos.size();
    for (std::size_t head = 0; head < count;)
    {
        const SiteInfo<T> headInfo = allSortedSiteInfos[head];
        std::size_t end = head + 1;
        for (; end < count && SnapsOnto(allSortedSiteInfos[end], headInfo, tolerance); ++end)
        {
            allSortedSiteInfos[end].position = headInfo.position;
            allSortedSiteInfos[end].distance = headInfo.distance;
        }
        std::sort(allSortedSiteInfos.begin() + static_cast<std::ptrdiff_t>(head),
                  allSortedSiteInfos.begin() + static_cast<std::ptrdiff_t>(end));
        head = end;
    }

    TALVOR_SITE_INFO_REQUIRE(std::is_sorted(allSortedSiteInfos.cbegin(), allSortedSiteInfos.cend()),
                             "std::is_sorted( allSortedSiteInfos.cbegin(), allSortedSiteInfos.cend() )");

    // Join the intervals of one source that overlap or lie closer than the fraction tolerance. The gap is
    // compared as a difference: on a long edge the tolerance is below the spacing of fractions near 1,
    // and endFrac + fractionTolerance would round back to endFrac.
    std::size_t written = 0;
    for (std::size_t i = 0; i < count;)
    {
        SiteInfo<T> current = allSortedSiteInfos[i];
        for (++i; i < count; ++i)
        {
            const SiteInfo<T>& next = allSortedSiteInfos[i];
            if (!IsSameSource(next, current) ||
                !(next.visibility.startFrac - current.visibility.endFrac < fractionTolerance))
                break;
            if (current.visibility.endFrac < next.visibility.endFrac)
            {
                current.visibility.endFrac = next.visibility.endFrac;
                current.reversedVisibility.startFrac = next.reversedVisibility.startFrac;
            }
        }
        allSortedSiteInfos[written++] = current;
    }
    allSortedSiteInfos.resize(written);
    return allSortedSiteInfos;
}

template std::optional<std::uint32_t> GetClosestToPointSiteInfoIndex(const std::vector<SiteInfo<float>>&,
                                                                     const Matrix<2, 1, float>&, float&);
template std::optional<std::uint32_t> GetClosestToPointSiteInfoIndex(const std::vector<SiteInfo<double>>&,
                                                                     const Matrix<2, 1, double>&, double&);
template std::vector<SiteInfo<float>> MergeSiteInfos(const std::vector<SiteInfo<float>>&, std::vector<SiteInfo<float>>,
                                                     float, float);
template std::vector<SiteInfo<double>> MergeSiteInfos(const std::vector<SiteInfo<double>>&,
                                                      std::vector<SiteInfo<double>>, double, double);

} // namespace Talvor::Geometry::VoronoiOnMesh::SiteInfoUtils
