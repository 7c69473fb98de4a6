/*
 * Checks how site infos are compared, moved between edge frames, searched and merged, with each
 * test run for float and double. An info names a site, a source position in an edge's frame, a
 * distance already travelled to that source and the interval of the edge it lights. Unfolding and
 * the stored-frame step rewrite a list in place, while merging returns a new list and needs its
 * first list sorted. Hand-computed cases come first, and unfolding and merging are then repeated
 * on random input, against the angle at the common point and a separately built union of
 * intervals.
 */
#include "Geometry/Native/Tests/VoronoiSiteInfoTestSupport.h"
#include "Geometry/Native/VoronoiOnMesh/SiteInfo.h"
#include "Geometry/Native/VoronoiOnMesh/SiteInfoUtils.h"
#include "Testing/NativeTools/AssertionCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <stdexcept>
#include <tuple>
#include <vector>

namespace Talvor::Geometry::VoronoiOnMesh
{
namespace
{

using SiteInfoUtils::GetClosestToPointSiteInfoIndex;
using SiteInfoUtils::MergeSiteInfos;
using Testing::LogicErrorText;
using Testing::MakeSiteInfo;

// The typed tests derive from a dependent base, so each test has to fetch these aliases again
// through TestFixture.
template <typename T>
class SiteInfoTest : public ::testing::Test
{
protected:
    using V2 = Matrix<2, 1, T>;
    using V3 = Matrix<3, 1, T>;
    using Info = SiteInfo<T>;
    using List = std::vector<Info>;

    static constexpr T Tolerance = std::is_same_v<T, float> ? T(1e-5) : T(1e-12);

    // Lives as long as each test's fixture. Tests of a broken precondition compare the text of the
    // failed condition, so rewording an assertion in the tested code means changing the expected
    // string here too.
    Testing::AssertionCapture assertions_;
};
using ScalarTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(SiteInfoTest, ScalarTypes);

// Equality and order have to agree: two infos that differ just in the reversed interval are equal,
// and neither is less than the other.
TYPED_TEST(SiteInfoTest, EqualityIgnoresReversedVisibilityAndOrderComparesSitesUnsigned)
{
    using T = TypeParam;
    using Info = typename TestFixture::Info;
    using V2 = typename TestFixture::V2;

    // The one-argument constructor gives position (0, 0), distance 0 and the full interval [0, 1].
    const Info seven(7);
    EXPECT_EQ(seven, Info(7, V2(0, 0), T(0), {T(0), T(1)}, {T(0.3), T(0.4)}));
    EXPECT_FALSE(seven < Info(7, V2(0, 0), T(0), {T(0), T(1)}, {T(0.3), T(0.4)}));
    // A fresh list holds exactly one info in its default state. Two such infos, an empty list or
    // an interval ending at 0.5 do not count.
    EXPECT_TRUE(IsFreshSiteInfoList(std::vector<Info>{seven}));
    EXPECT_FALSE(IsFreshSiteInfoList(std::vector<Info>{seven, seven}));
    EXPECT_FALSE(IsFreshSiteInfoList(std::vector<Info>{}));
    EXPECT_FALSE(IsFreshSiteInfoList(std::vector<Info>{MakeSiteInfo<T>(7, 0, 0, 0, 0, T(0.5))}));

    // Each row is strictly less than the next: the fields decide in their order.
    const std::vector<Info> ascending{
        MakeSiteInfo<T>(0, 5, 5, 5, T(0.5), T(0.9)),    MakeSiteInfo<T>(1, -5, -5, 0, 0, T(0.1)),
        MakeSiteInfo<T>(1, -4, -5, 0, 0, T(0.1)),       MakeSiteInfo<T>(1, -4, -4, 0, 0, T(0.1)),
        MakeSiteInfo<T>(1, -4, -4, 1, 0, T(0.1)),       MakeSiteInfo<T>(1, -4, -4, 1, T(0.05), T(0.1)),
        MakeSiteInfo<T>(1, -4, -4, 1, T(0.05), T(0.2)), MakeSiteInfo<T>(2, -9, -9, 0, 0, T(0.1)),
        MakeSiteInfo<T>(-1, -9, -9, 0, 0, T(0.1))};
    // The site outranks the other fields: row 0 comes first although its position, distance and
    // interval are larger than those of row 1. Site -1 comes last because it becomes the largest
    // value once read as unsigned.
    for (std::size_t i = 0; i + 1 < ascending.size(); ++i)
    {
        EXPECT_TRUE(ascending[i] < ascending[i + 1]) << "row " << i;
        EXPECT_FALSE(ascending[i + 1] < ascending[i]) << "row " << i;
        EXPECT_FALSE(ascending[i] == ascending[i + 1]) << "row " << i;
    }
}

TYPED_TEST(SiteInfoTest, UnfoldingTurnsInfosByTheAngleAtTheCommonPoint)
{
    using T = TypeParam;
    using V2 = typename TestFixture::V2;
    using V3 = typename TestFixture::V3;
    using List = typename TestFixture::List;
    // Lies off the origin, so edge vectors come out right only if the points are taken relative to
    // it.
    const V3 common(1, 2, 3);

    // A fresh list on a source edge shorter than the tolerance: only the side and reversal steps.
    List shortEdge{MakeSiteInfo<T>(3, T(0.0002), T(0.0001), 0, 0, 1)};
    // The edge is 0.0005 long, below the tolerance 0.001, so no angle is taken from it and the far
    // point is returned as (0, 0). Reversal still turns x = 0.0002 into 0.0005 - 0.0002 = 0.0003,
    // and side 0 negates y.
    const V2 b = UnfoldSiteInfos(shortEdge, 0, 1, V3(common + V3(0, 1, 0)), common, V3(common + V3(T(0.0005), 0, 0)),
                                 true, T(0.001));
    EXPECT_TRUE(b == V2(0, 0));
    EXPECT_NEAR(shortEdge[0].position.x(), T(0.0003), T(1e-7));
    EXPECT_EQ(shortEdge[0].position.y(), T(-0.0001));

    // The default info of a site lying at B lands at B's place in the target's working frame. The
    // angle at A between the target edge (along z) and AB is 60 degrees.
    const V3 targetFar = common + V3(0, 0, 4);
    // The offset is about (0, 2.598, 1.5), of length 3. Its part along z is 1.5, so the cosine at
    // the common point is 0.5, and B unfolds to 3 * (cos 60, sin 60) = (1.5, 1.5 * sqrt(3)).
    const V3 sourceFar = common + V3(0, T(2 * std::sqrt(0.75)), 1) * T(1.5);
    List site{SiteInfo<T>(5)};
    const V2 unfoldedB = UnfoldSiteInfos(site, 0, 1, targetFar, common, sourceFar, false, T(0.001));
    EXPECT_NEAR(unfoldedB.x(), T(1.5), T(1e-5));
    EXPECT_NEAR(unfoldedB.y(), T(1.5 * std::sqrt(3.0)), T(1e-5));
    // The site is stored at x = 0 measured from B. Reversal takes it to 3 - 0 = 3 from the common
    // point, which is B itself, before the turn by 60 degrees.
    EXPECT_NEAR(site[0].position.x(), unfoldedB.x(), T(1e-5));
    EXPECT_NEAR(site[0].position.y(), unfoldedB.y(), T(1e-5));
    EXPECT_EQ(site[0].distance, T(0));
    EXPECT_EQ(site[0].visibility.startFrac, T(0));
    EXPECT_EQ(site[0].visibility.endFrac, T(1));

    // Random triangles: lengths are kept and every info turns by the angle at A; side 1 and
    // reversed 0 leave the stored coordinates as they are before turning.
    std::mt19937 random(99);
    std::uniform_real_distribution<double> coordinate(-3.0, 3.0);
    for (int trial = 0; trial < 200; ++trial)
    {
        const V3 p(T(coordinate(random)), T(coordinate(random)), T(coordinate(random)));
        const V3 s(T(coordinate(random)), T(coordinate(random)), T(coordinate(random)));
        // Rounding can push the quotient slightly outside [-1, 1], where acos gives NaN, hence the
        // clamp. The common point is the origin in these trials, so p and s are the edge vectors
        // themselves.
        const double angle =
            std::acos(std::clamp(double(Dot(p, s)) / (double(Length(p)) * double(Length(s))), -1.0, 1.0));
        List infos{MakeSiteInfo<T>(0, T(coordinate(random)), T(coordinate(random)), 1, 0, 1),
                   MakeSiteInfo<T>(1, T(coordinate(random)), T(coordinate(random)), 2, 0, T(0.5))};
        // Unfolding overwrites the positions, so the old ones are kept for comparison.
        const List before = infos;
        const V2 farPoint = UnfoldSiteInfos(infos, 1, 0, p, V3::Zero(), s, false, T(0.001));
        EXPECT_NEAR(Length(farPoint), Length(s), T(1e-4) * (1 + Length(s)));
        // The angle lies between 0 and 180 degrees, so the far point never falls below the target
        // edge's line.
        EXPECT_GE(farPoint.y(), T(0));
        for (std::size_t i = 0; i < infos.size(); ++i)
        {
            const V2 was = before[i].position;
            const V2 now = infos[i].position;
            EXPECT_NEAR(Length(now), Length(was), T(1e-4));
            // atan2 of cross and dot product gives a signed angle, so a turn by the right amount
            // in the wrong direction fails as well.
            const double turned = std::atan2(double(was % now), double(Dot(was, now)));
            EXPECT_NEAR(turned, angle, 1e-3) << "trial " << trial;
            EXPECT_EQ(infos[i].distance, before[i].distance);
        }
    }
}

TYPED_TEST(SiteInfoTest, StoredFrameFlipsAndReverses)
{
    using T = TypeParam;
    using List = typename TestFixture::List;
    // Flip negates y, and reversed measures x from the other end: 4 - 0.25 = 3.75. The row with 2
    // and 2 leaves the info unchanged, so the arguments may not be treated as a plain nonzero
    // test. The values are exact in binary, which allows comparison without a tolerance.
    const struct
    {
        int flip;
        int reversed;
        T x;
        T y;
    } cases[] = {{0, 0, T(0.25), T(0.5)},
                 {1, 0, T(0.25), T(-0.5)},
                 {0, 1, T(3.75), T(0.5)},
                 {1, 1, T(3.75), T(-0.5)},
                 {2, 2, T(0.25), T(0.5)}};
    for (const auto& c : cases)
    {
        List infos{MakeSiteInfo<T>(0, T(0.25), T(0.5), 0, 0, 1)};
        ToStoredEdgeFrame(infos, c.flip, c.reversed, T(4));
        EXPECT_EQ(infos[0].position.x(), c.x) << c.flip << c.reversed;
        EXPECT_EQ(infos[0].position.y(), c.y) << c.flip << c.reversed;
    }
}

TYPED_TEST(SiteInfoTest, ClosestInfoForAPoint)
{
    using T = TypeParam;
    using V2 = typename TestFixture::V2;
    using List = typename TestFixture::List;

    // Both give 2 at (0, 0): the first wins; the third is nearer at (3, 0).
    const List infos{MakeSiteInfo<T>(0, 2, 0, 0, 0, 1), MakeSiteInfo<T>(1, -1, 0, 1, 0, 1),
                     MakeSiteInfo<T>(2, 3, T(0.5), 0, 0, 1)};
    T distance = 0;
    // The value compared is the straight distance to the position plus the stored distance. At (3,
    // 0) the three infos give 1, 4 + 1 = 5 and 0.5.
    EXPECT_EQ(GetClosestToPointSiteInfoIndex(infos, V2(0, 0), distance), 0u);
    EXPECT_EQ(distance, T(2));
    EXPECT_EQ(GetClosestToPointSiteInfoIndex(infos, V2(3, 0), distance), 2u);
    EXPECT_EQ(distance, T(0.5));

    // No finite distance: no info, never an index into the list.
    const T nan = std::numeric_limits<T>::quiet_NaN();
    // A NaN sum compares false with everything and infinity is not below infinity, so neither info
    // can become the best. The output distance must then be infinity, not the 0.5 left from the
    // call before.
    const List broken{MakeSiteInfo<T>(0, nan, 0, 0, 0, 1),
                      MakeSiteInfo<T>(1, 0, 0, std::numeric_limits<T>::infinity(), 0, 1)};
    EXPECT_FALSE(GetClosestToPointSiteInfoIndex(broken, V2(0, 0), distance));
    EXPECT_EQ(distance, std::numeric_limits<T>::infinity());

    // An empty list breaks the precondition, unlike a list without a finite distance, which is
    // answered with no index.
    EXPECT_EQ(LogicErrorText([&] { GetClosestToPointSiteInfoIndex(List{}, V2(0, 0), distance); }),
              "!siteInfos.empty()");
}

TYPED_TEST(SiteInfoTest, MergingSnapsNearSourcesAndJoinsTheirIntervals)
{
    using T = TypeParam;
    using List = typename TestFixture::List;
    const T tol = T(0.001);

    // Duplicates within the second list collapse even when there is nothing to merge them into.
    const auto twin = MakeSiteInfo<T>(4, 1, 1, 0, 0, T(0.5));
    const List deduplicated = MergeSiteInfos(List{}, List{twin, twin}, tol, tol);
    ASSERT_EQ(deduplicated.size(), 1u);
    EXPECT_EQ(deduplicated[0], twin);

    // The positions differ by 0.0004, below the tolerance, so the new info takes the x of the one
    // already in the list. The gap 0.4005 - 0.4 = 0.0005 is below the fraction tolerance as well,
    // so the intervals become [0, 0.9].
    const List joined = MergeSiteInfos(List{MakeSiteInfo<T>(2, 1, 0, 0, 0, T(0.4))},
                                       List{MakeSiteInfo<T>(2, T(1.0004), 0, 0, T(0.4005), T(0.9))}, tol, tol);
    ASSERT_EQ(joined.size(), 1u);
    EXPECT_EQ(joined[0].position.x(), T(1));
    EXPECT_EQ(joined[0].visibility.startFrac, T(0));
    EXPECT_EQ(joined[0].visibility.endFrac, T(0.9));
    // The reversed interval has to follow the joined one: [0, 0.9] gives [1 - 0.9, 1].
    EXPECT_EQ(joined[0].reversedVisibility.startFrac, T(1) - T(0.9));
    EXPECT_EQ(joined[0].reversedVisibility.endFrac, T(1));

    // Snapping does not depend on joining: the gap of 0.1 keeps two infos, yet the second still
    // moves to x = 1.
    const List apart = MergeSiteInfos(List{MakeSiteInfo<T>(2, 1, 0, 0, 0, T(0.4))},
                                      List{MakeSiteInfo<T>(2, T(1.0004), 0, 0, T(0.5), T(0.9))}, tol, tol);
    ASSERT_EQ(apart.size(), 2u);
    EXPECT_EQ(apart[1].position.x(), T(1));
    EXPECT_EQ(apart[1].visibility.startFrac, T(0.5));

    // Other sites and sources further than the tolerance stay apart.
    const List separate =
        MergeSiteInfos(List{MakeSiteInfo<T>(2, 1, 0, 0, 0, T(0.4))},
                       List{MakeSiteInfo<T>(3, 1, 0, 0, T(0.4), 1), MakeSiteInfo<T>(2, T(1.002), 0, 0, T(0.4), 1),
                            MakeSiteInfo<T>(2, 1, 0, T(0.002), T(0.4), 1)},
                       tol, tol);
    // The added intervals start at 0.4, where the first one ends, so just the other site, the x
    // offset of 0.002 and the distance offset of 0.002 keep them apart.
    EXPECT_EQ(separate.size(), 4u);

    // On a long edge the fraction tolerance is below the spacing of fractions near 1: touching
    // intervals are joined all the same.
    const T length = T(50000);
    // The fraction tolerance is 0.001 / 50000 = 2e-8, while floats just above 0.75 are about 6e-8
    // apart. Adding it to 0.75 in float gives 0.75 again, so a test of that sum would miss the
    // contact, whereas the difference 0 is below 2e-8.
    const List touching = MergeSiteInfos(List{MakeSiteInfo<T>(0, 7, 1, 0, 0, T(0.75))},
                                         List{MakeSiteInfo<T>(0, 7, 1, 0, T(0.75), 1)}, tol, tol / length);
    ASSERT_EQ(touching.size(), 1u);
    EXPECT_EQ(touching[0].visibility.endFrac, T(1));
    EXPECT_EQ(touching[0].reversedVisibility.startFrac, T(0));

    // Sorting is required of the first list; the second may come in any order, as the list
    // starting with site 3 above shows.
    const List unsorted{MakeSiteInfo<T>(1, 0, 0, 0, 0, 1), MakeSiteInfo<T>(0, 0, 0, 0, 0, 1)};
    EXPECT_EQ(LogicErrorText([&] { MergeSiteInfos(unsorted, List{}, tol, tol); }),
              "std::is_sorted( sortedSiteInfos.cbegin(), sortedSiteInfos.cend() )");
}

// Random lists over a few sources that lie further apart than the tolerance: the result is sorted,
// holds no duplicates, no two intervals of one source that overlap or nearly touch, and per source
// exactly the union of the given intervals with gaps below the fraction tolerance closed.
TYPED_TEST(SiteInfoTest, MergingRandomListsKeepsTheUnionOfIntervals)
{
    using T = TypeParam;
    using Info = typename TestFixture::Info;
    using List = typename TestFixture::List;
    const T tol = T(0.001);
    const T fracTol = T(0.001);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> pick(0, 2);
    std::uniform_int_distribution<int> eighth(0, 7);
    std::uniform_int_distribution<int> size(0, 12);

    using Source = std::tuple<int, T, T, T>;
    // Identifies a source by everything except its intervals. Exact keys work because the random
    // sources lie on a coarse grid, with steps of at least 0.25, so no snapping changes them.
    const auto sourceOf = [](const Info& i) { return Source(i.siteIndex, i.position.x(), i.position.y(), i.distance); };
    const auto randomList = [&]()
    {
        List list;
        for (int n = size(random); n > 0; --n)
        {
            const int first = eighth(random);
            // Keeps the end at most 8 and above the start: first = 6 leaves 8 - 6 = 2 choices, 7
            // or 8.
            const int last = first + 1 + eighth(random) % (8 - first);
            // Some ends are nudged by less than the fraction tolerance.
            const T nudge = pick(random) == 0 ? T(0.0004) : T(0);
            const T start = std::min(T(first) / 8 + nudge, T(1));
            const T end = T(last) / 8;
            if (!(start < end))
                continue;
            list.push_back(MakeSiteInfo<T>(pick(random), T(0.5) * T(pick(random)), T(pick(random)),
                                           T(0.25) * T(pick(random)), start, end));
        }
        return list;
    };

    for (int trial = 0; trial < 300; ++trial)
    {
        const List a = randomList();
        const List b = randomList();
        // The random list is unsorted, so it is first merged into an empty list, which yields the
        // sorted, joined list the next call needs.
        const List kept = MergeSiteInfos(List{}, a, tol, fracTol);
        const List merged = MergeSiteInfos(kept, b, tol, fracTol);
        ASSERT_TRUE(std::is_sorted(merged.begin(), merged.end())) << "trial " << trial;

        std::map<Source, std::vector<std::pair<T, T>>> given;
        for (const List* list : {&a, &b})
            for (const Info& i : *list)
                given[sourceOf(i)].emplace_back(i.visibility.startFrac, i.visibility.endFrac);
        std::map<Source, std::vector<std::pair<T, T>>> expected;
        for (auto& [source, intervals] : given)
        {
            std::sort(intervals.begin(), intervals.end());
            std::vector<std::pair<T, T>>& joined = expected[source];
            for (const auto& interval : intervals)
            {
                // Uses a strict comparison of the gap, which is negative for overlaps. The maximum
                // matters when an interval lies inside the previous one: after [0, 0.875], the
                // interval [0.125, 0.25] must not pull the end back.
                if (!joined.empty() && interval.first - joined.back().second < fracTol)
                    joined.back().second = std::max(joined.back().second, interval.second);
                else
                    joined.push_back(interval);
            }
        }

        std::map<Source, std::vector<std::pair<T, T>>> actual;
        for (std::size_t i = 0; i < merged.size(); ++i)
        {
            if (i > 0)
            {
                // Comparing neighbours is enough, since equal infos are adjacent in a sorted list.
                EXPECT_FALSE(merged[i - 1] == merged[i]) << "trial " << trial;
            }
            const Info& info = merged[i];
            actual[sourceOf(info)].emplace_back(info.visibility.startFrac, info.visibility.endFrac);
            EXPECT_NEAR(info.reversedVisibility.startFrac, T(1) - info.visibility.endFrac, T(1e-6));
            EXPECT_NEAR(info.reversedVisibility.endFrac, T(1) - info.visibility.startFrac, T(1e-6));
        }
        // Exact comparison holds because joined intervals take their ends from the input
        // unchanged. A missed join would appear as an extra interval, a wrong one as a missing
        // interval.
        EXPECT_EQ(actual, expected) << "trial " << trial;
    }
}

} // namespace
} // namespace Talvor::Geometry::VoronoiOnMesh
