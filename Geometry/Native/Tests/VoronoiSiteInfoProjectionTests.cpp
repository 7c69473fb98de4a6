#include "Geometry/Native/Tests/VoronoiSiteInfoTestSupport.h"
#include "Geometry/Native/VoronoiOnMesh/SiteInfoUtils.h"
#include "Testing/NativeTools/AssertionCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace Talvor::Geometry::VoronoiOnMesh
{
namespace
{

using SiteInfoUtils::ProjectSiteInfos;
using Testing::LogicErrorText;
using Testing::MakeSiteInfo;

template <typename T>
class SiteInfoProjectionTest : public ::testing::Test
{
protected:
    using V2 = Matrix<2, 1, T>;
    using Info = SiteInfo<T>;
    using List = std::vector<Info>;

    static constexpr T Tolerance = std::is_same_v<T, float> ? T(2e-6) : T(1e-12);

    // The output's expected source and interval from the common vertex, visibilities as stored with
    // the target reversed flag 0.
    static void ExpectInfo(const Info& actual, int site, T x, T y, T distance, T from, T to)
    {
        EXPECT_EQ(actual.siteIndex, site);
        EXPECT_NEAR(actual.position.x(), x, Tolerance);
        EXPECT_NEAR(actual.position.y(), y, Tolerance);
        EXPECT_NEAR(actual.distance, distance, 4 * Tolerance);
        EXPECT_NEAR(actual.visibility.startFrac, from, Tolerance);
        EXPECT_NEAR(actual.visibility.endFrac, to, Tolerance);
        EXPECT_NEAR(actual.reversedVisibility.startFrac, 1 - to, Tolerance);
        EXPECT_NEAR(actual.reversedVisibility.endFrac, 1 - from, Tolerance);
    }

    Testing::AssertionCapture assertions_;
};
using ScalarTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(SiteInfoProjectionTest, ScalarTypes);

// The target edge runs from (0, 0) to (1, 0), the source edge from (0, 0) to (0, 1).
TYPED_TEST(SiteInfoProjectionTest, WindowsLightTheTargetEdgeDirectlyOrThroughTheirEnds)
{
    using T = TypeParam;
    using V2 = typename TestFixture::V2;
    using List = typename TestFixture::List;
    const auto make = &MakeSiteInfo<T>;
    const V2 up(0, 1);
    const T inf = std::numeric_limits<T>::infinity();

    // The ray through (0, 1) misses the target edge: direct light all along it.
    List out = ProjectSiteInfos(List{make(2, -1, T(0.5), 0, 0, 1)}, 0, 0, T(1), up);
    ASSERT_EQ(out.size(), 1u);
    TestFixture::ExpectInfo(out[0], 2, -1, T(0.5), 0, 0, 1);

    // Below the target edge's line: only the common vertex gets through, and the nearest such source.
    out = ProjectSiteInfos(List{make(2, -1, T(-0.5), 0, 0, 1)}, 0, 0, T(1), up);
    ASSERT_EQ(out.size(), 1u);
    TestFixture::ExpectInfo(out[0], 2, 0, 0, T(std::sqrt(1.25)), 0, 1);
    out =
        ProjectSiteInfos(List{make(3, -1, T(-0.5), T(0.5), 0, 1), make(4, -1, T(-0.5), T(0.2), 0, 1)}, 0, 0, T(1), up);
    ASSERT_EQ(out.size(), 1u);
    TestFixture::ExpectInfo(out[0], 4, 0, 0, T(std::sqrt(1.25) + 0.2), 0, 1);

    // A window in the middle: its start, the direct light, its end, in this order.
    out = ProjectSiteInfos(List{make(1, T(-0.1), 2, 0, T(0.25), T(0.75))}, 0, 0, T(1), up);
    ASSERT_EQ(out.size(), 3u);
    TestFixture::ExpectInfo(out[0], 1, 0, T(0.25), T(std::hypot(0.1, 1.75)), 0, T(0.1 / 7));
    TestFixture::ExpectInfo(out[1], 1, T(-0.1), 2, 0, T(0.1 / 7), T(0.06));
    TestFixture::ExpectInfo(out[2], 1, 0, T(0.75), T(std::hypot(0.1, 1.25)), T(0.06), 1);
    EXPECT_NEAR(out[2].distance, T(1.2539936), T(1e-6));

    // The ray through the window's start meets the edge at its far end: the start lights it all.
    out = ProjectSiteInfos(List{make(1, -1, T(0.5), 0, T(0.25), T(0.75))}, 0, 0, T(1), up);
    ASSERT_EQ(out.size(), 1u);
    TestFixture::ExpectInfo(out[0], 1, 0, T(0.25), T(std::hypot(1.0, 0.25)), 0, 1);
    // ... or beyond it.
    out = ProjectSiteInfos(List{make(1, -2, T(0.5), 0, T(0.25), T(0.75))}, 0, 0, T(1), up);
    ASSERT_EQ(out.size(), 1u);
    TestFixture::ExpectInfo(out[0], 1, 0, T(0.25), T(std::hypot(2.0, 0.25)), 0, 1);

    // On the crossed triangle's side of the source edge: nothing.
    EXPECT_TRUE(ProjectSiteInfos(List{make(1, T(0.3), T(0.2), 0, 0, 1)}, 0, 0, T(1), up).empty());

    // Target reversed: intervals are stored from the target's other end.
    out = ProjectSiteInfos(List{make(2, -1, T(0.5), 0, 0, 1)}, 1, 0, T(1), up);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].reversedVisibility.startFrac, T(0));
    EXPECT_EQ(out[0].reversedVisibility.endFrac, T(1));
    EXPECT_EQ(out[0].visibility.startFrac, T(0));
    EXPECT_EQ(out[0].visibility.endFrac, T(1));
    // A window whose direct light is (0.2, 0.7) from the common vertex.
    const T m = T(1) / T(3);
    const T k = T(1.4) / T(1.7);
    out = ProjectSiteInfos(List{make(2, -1, 2, 0, m, k)}, 1, 0, T(1), up);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_NEAR(out[1].reversedVisibility.startFrac, T(0.2), T(1e-6));
    EXPECT_NEAR(out[1].reversedVisibility.endFrac, T(0.7), T(1e-6));
    EXPECT_NEAR(out[1].visibility.startFrac, T(0.3), T(1e-6));
    EXPECT_NEAR(out[1].visibility.endFrac, T(0.8), T(1e-6));
    // Source reversed: the window is read from the reversed visibility.
    out = ProjectSiteInfos(List{SiteInfo<T>(2, V2(-1, 2), 0, {T(1) - k, T(1) - m}, {m, k})}, 0, 1, T(1), up);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_NEAR(out[1].visibility.startFrac, T(0.2), T(1e-6));
    EXPECT_NEAR(out[1].visibility.endFrac, T(0.7), T(1e-6));
    EXPECT_EQ(out[0].distance < inf, true);
}

// Windows of one list that meet on the source edge hand over on the target edge where their rays
// through the shared end arrive; only what no window's light reaches is lit by bending at a window end.
TYPED_TEST(SiteInfoProjectionTest, MeetingWindowsLightTheTargetEdgeWithoutBendsBetweenThem)
{
    using T = TypeParam;
    using V2 = typename TestFixture::V2;
    using List = typename TestFixture::List;
    const auto make = &MakeSiteInfo<T>;
    const V2 up(0, 1);
    const auto lowestAt = [](const List& out, double x)
    {
        double lowest = std::numeric_limits<double>::infinity();
        for (const SiteInfo<T>& info : out)
            if (double(info.visibility.startFrac) <= x && x <= double(info.visibility.endFrac))
                lowest = std::min(lowest, std::hypot(x - double(info.position.x()), double(info.position.y())) +
                                              double(info.distance));
        return lowest;
    };

    // From (-0.5, 2) the window [0, 0.5] lights [0, 1/6], the window [0.5, 1] lights [1/6, 1/2], and the
    // far vertex (0, 1) the rest.
    const List meeting{make(0, T(-0.5), 2, 0, 0, T(0.5)), make(0, T(-0.5), 2, 0, T(0.5), 1)};
    List out = ProjectSiteInfos(meeting, 0, 0, T(1), up);
    ASSERT_EQ(out.size(), 3u);
    TestFixture::ExpectInfo(out[0], 0, T(-0.5), 2, 0, 0, T(1) / T(6));
    TestFixture::ExpectInfo(out[1], 0, T(-0.5), 2, 0, T(1) / T(6), T(0.5));
    TestFixture::ExpectInfo(out[2], 0, 0, 1, T(std::hypot(0.5, 1.0)), T(0.5), 1);

    // The middle of the source edge is held by an info on the crossed triangle's side, which is not
    // carried: the target edge between the two outer windows' light is lit by bending at their ends.
    const List holed{make(0, T(-0.5), 2, 0, 0, T(0.3)), make(1, T(0.5), T(0.4), 0, T(0.3), T(0.6)),
                     make(0, T(-0.5), 2, 0, T(0.6), 1)};
    out = ProjectSiteInfos(holed, 0, 0, T(1), up);
    const double tolerance = std::is_same_v<T, float> ? 1e-5 : 1e-12;
    for (int k = 0; k <= 100; ++k)
    {
        const double x = k / 100.0;
        // Straight through [0, 0.3] up to the ray through (0, 0.3), through [0.6, 1] from the ray through
        // (0, 0.6) to 0.5; in between around (0, 0.3) or (0, 0.6); beyond 0.5 around the far vertex.
        const double firstLit = -0.5 + 0.5 * 2 / 1.7;
        const double lastLit = -0.5 + 0.5 * 2 / 1.4;
        double expected;
        if (x <= firstLit || (x >= lastLit && x <= 0.5))
            expected = std::hypot(x + 0.5, 2.0);
        else if (x < 0.5)
            expected = std::min(std::hypot(0.5, 1.7) + std::hypot(x, 0.3), std::hypot(0.5, 1.4) + std::hypot(x, 0.6));
        else
            expected = std::hypot(0.5, 1.0) + std::hypot(x, 1.0);
        EXPECT_NEAR(lowestAt(out, x), expected, tolerance * (1 + expected)) << "x " << x;
    }
    for (const SiteInfo<T>& info : out)
        EXPECT_EQ(info.siteIndex, 0);
}

TYPED_TEST(SiteInfoProjectionTest, RefusesEmptyListsAndDegenerateTriangles)
{
    using T = TypeParam;
    using V2 = typename TestFixture::V2;
    using List = typename TestFixture::List;
    const List one{MakeSiteInfo<T>(0, -1, T(0.5), 0, 0, 1)};
    EXPECT_EQ(LogicErrorText([&] { ProjectSiteInfos(List{}, 0, 0, T(1), V2(0, 1)); }), "!srcClosestSiteInfos.empty()");
    EXPECT_EQ(LogicErrorText([&] { ProjectSiteInfos(one, 0, 0, T(1), V2(T(0.5), 0)); }), "triangleCrossProd != 0");
    EXPECT_EQ(LogicErrorText([&] { ProjectSiteInfos(one, 0, 0, T(1), V2(0, 0)); }), "triangleCrossProd != 0");
    // A triangle below the target edge works as its mirror image.
    const List out = ProjectSiteInfos(List{MakeSiteInfo<T>(0, -1, T(-0.5), 0, 0, 1)}, 0, 0, T(1), V2(0, -1));
    ASSERT_EQ(out.size(), 1u);
    TestFixture::ExpectInfo(out[0], 0, -1, T(-0.5), 0, 0, 1);
}

// A planar oracle: a source behind a window of the source edge reaches a point X of the target edge
// straight through the window when the segment to X crosses it, else around the nearer window end
// (the common vertex being one when the window starts there). The lowest output visible at X gives
// exactly that length.
TYPED_TEST(SiteInfoProjectionTest, RandomWindowsAgainstPlanarShortestPaths)
{
    using T = TypeParam;
    using V2 = typename TestFixture::V2;
    using List = typename TestFixture::List;
    std::mt19937 random(31);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double tolerance = std::is_same_v<T, float> ? 2e-5 : 1e-10;

    int bent = 0;
    int straight = 0;
    for (int trial = 0; trial < 500; ++trial)
    {
        const double length = 0.5 + 1.5 * unit(random);
        const double angle = std::numbers::pi * (0.05 + 0.9 * unit(random));
        const double sourceLength = 0.5 + 1.5 * unit(random);
        const V2 srcEdgePoint(T(sourceLength * std::cos(angle)), T(sourceLength * std::sin(angle)));
        const int targetReversed = int(unit(random) * 2);
        const int sourceReversed = int(unit(random) * 2);

        // A source on the far side of the source edge, anywhere around it.
        V2 p;
        do
            p = V2(T((unit(random) - 0.5) * 6), T((unit(random) - 0.5) * 6));
        while (!(p % srcEdgePoint < T(-0.01)));
        double windowStart = unit(random) < 0.25 ? 0.0 : unit(random);
        double windowEnd = unit(random) < 0.25 ? 1.0 : unit(random);
        if (windowStart > windowEnd)
            std::swap(windowStart, windowEnd);
        if (windowEnd - windowStart < 0.01)
            continue;
        const T start = T(windowStart);
        const T end = T(windowEnd);
        const T distance = T(unit(random));
        const SiteInfoVisibility<T> measured{start, end};
        const SiteInfoVisibility<T> opposite{T(1) - end, T(1) - start};
        const List source{
            SiteInfo<T>(0, p, distance, sourceReversed ? opposite : measured, sourceReversed ? measured : opposite)};

        const List out = ProjectSiteInfos(source, targetReversed, sourceReversed, T(length), srcEdgePoint);
        ASSERT_FALSE(out.empty()) << "trial " << trial;

        const double px = double(p.x());
        const double py = double(p.y());
        const double s0x = double(start) * double(srcEdgePoint.x());
        const double s0y = double(start) * double(srcEdgePoint.y());
        const double s1x = double(end) * double(srcEdgePoint.x());
        const double s1y = double(end) * double(srcEdgePoint.y());
        for (int k = 0; k < 200; ++k)
        {
            const double x = (k + 0.5) / 200 * length;
            // Where the segment from the source to X crosses the source edge's line, as a fraction of the
            // edge: p + t (X - p) = along e.
            const double ex = double(srcEdgePoint.x());
            const double ey = double(srcEdgePoint.y());
            const double denominator = -ex * py - ey * (x - px);
            const double along = -py * x / denominator;
            double expected;
            if (denominator != 0 && along >= double(start) && along <= double(end))
            {
                expected = std::hypot(x - px, py);
                ++straight;
            }
            else
            {
                expected = std::min(std::hypot(px - s0x, py - s0y) + std::hypot(x - s0x, s0y),
                                    std::hypot(px - s1x, py - s1y) + std::hypot(x - s1x, s1y));
                ++bent;
            }
            expected += double(distance);

            const double frac = x / length;
            double lowest = std::numeric_limits<double>::infinity();
            for (const SiteInfo<T>& info : out)
            {
                const SiteInfoVisibility<T>& fromCommon = targetReversed ? info.reversedVisibility : info.visibility;
                if (!(double(fromCommon.startFrac) <= frac && frac <= double(fromCommon.endFrac)))
                    continue;
                lowest = std::min(lowest, std::hypot(x - double(info.position.x()), double(info.position.y())) +
                                              double(info.distance));
            }
            EXPECT_NEAR(lowest, expected, tolerance * (1 + expected)) << "trial " << trial << ", x " << x;
        }
    }
    EXPECT_GT(bent, 10000);
    EXPECT_GT(straight, 10000);
}

// A source behind a triangle's edge, stored in that edge's frame, unfolded into the triangle, projected
// and stored in the frame of the next edge gives every point of that edge its shortest distance over
// the flat pair of triangles, in every orientation of the two edges and for either side of each
// edge's first triangle. The triangle lies in a random plane in space.
TYPED_TEST(SiteInfoProjectionTest, CarriedAcrossATriangleInEveryEdgeOrientation)
{
    using T = TypeParam;
    using V2 = typename TestFixture::V2;
    using V3 = Matrix<3, 1, T>;
    using List = typename TestFixture::List;
    using D2 = Matrix<2, 1, double>;
    std::mt19937 random(8);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double tolerance = std::is_same_v<T, float> ? 1e-4 : 1e-10;

    for (int trial = 0; trial < 60; ++trial)
    {
        // The flat layout: A at the origin, P on +x, B above, the source beyond the line AB.
        const double length = 0.5 + 1.5 * unit(random);
        const double angle = 0.2 + 2.7 * unit(random);
        const double reach = 0.5 + 1.5 * unit(random);
        const D2 a(0, 0);
        const D2 p(length, 0);
        const D2 b(reach * std::cos(angle), reach * std::sin(angle));
        D2 s;
        do
            s = D2((unit(random) - 0.5) * 6, (unit(random) - 0.5) * 6);
        while (!(b % s > 0.05));
        const double sourceDistance = unit(random);

        // The same points on a random plane in space.
        const Matrix<3, 1, double> u = [&]
        {
            Matrix<3, 1, double> v(unit(random) - 0.5, unit(random) - 0.5, unit(random) - 0.5);
            return v / Length(v);
        }();
        Matrix<3, 1, double> w = Cross(u, Matrix<3, 1, double>(unit(random) - 0.5, unit(random), unit(random)));
        w = w / Length(w);
        const Matrix<3, 1, double> origin(unit(random) * 4, unit(random) * 4, unit(random) * 4);
        const auto inSpace = [&](const D2& q)
        {
            const Matrix<3, 1, double> x = origin + q.x() * u + q.y() * w;
            return V3(T(x.x()), T(x.y()), T(x.z()));
        };

        for (int labeling = 0; labeling < 16; ++labeling)
        {
            const bool sourceFromA = labeling & 1;
            const bool targetFromA = labeling & 2;
            const bool crossedIsSourceFirst = labeling & 4;
            const bool crossedIsTargetFirst = labeling & 8;

            // The source in the stored frame of the source edge: y is positive on its first triangle's side.
            const D2 sourceStart = sourceFromA ? a : b;
            const D2 sourceAxis = (sourceFromA ? b - a : a - b) / reach;
            const double along = Dot(D2(s - sourceStart), sourceAxis);
            const double off = std::abs(sourceAxis % D2(s - sourceStart));
            List infos{SiteInfo<T>(0, V2(T(along), T(crossedIsSourceFirst ? -off : off)), T(sourceDistance),
                                   {T(0), T(1)}, {T(0), T(1)})};

            const V2 farPoint = UnfoldSiteInfos(infos, crossedIsSourceFirst ? 0 : 1, sourceFromA ? 0 : 1, inSpace(p),
                                                inSpace(a), inSpace(b), false, T(0.001));
            List out = ProjectSiteInfos(infos, targetFromA ? 0 : 1, sourceFromA ? 0 : 1, T(length), farPoint);
            ToStoredEdgeFrame(out, crossedIsTargetFirst ? 0 : 1, targetFromA ? 0 : 1, T(length));

            const D2 targetStart = targetFromA ? a : p;
            const D2 targetEnd = targetFromA ? p : a;
            for (int k = 0; k < 50; ++k)
            {
                const double t = (k + 0.5) / 50;
                const D2 x = targetStart + t * D2(targetEnd - targetStart);
                const double crossing = D2(s - a) % D2(x - s) / (D2(b - a) % D2(x - s));
                const double expected =
                    sourceDistance + (crossing >= 0 && crossing <= 1 ? Length(D2(x - s))
                                                                     : std::min(Length(D2(s - a)) + Length(D2(x - a)),
                                                                                Length(D2(s - b)) + Length(D2(x - b))));
                double lowest = std::numeric_limits<double>::infinity();
                for (const SiteInfo<T>& info : out)
                {
                    if (!(double(info.visibility.startFrac) <= t && t <= double(info.visibility.endFrac)))
                        continue;
                    lowest =
                        std::min(lowest, std::hypot(t * length - double(info.position.x()), double(info.position.y())) +
                                             double(info.distance));
                }
                EXPECT_NEAR(lowest, expected, tolerance * (1 + expected))
                    << "trial " << trial << ", labeling " << labeling << ", t " << t;
            }
        }
    }
}

// A source at the source edge's far vertex (as the common-vertex source of an earlier step lies at its
// edge's end) sits on the source edge's line, where rounding of the unfolding may put it a hair onto the
// crossed triangle's side: it still lights the whole target edge straight across the triangle.
TYPED_TEST(SiteInfoProjectionTest, ASourceAtTheFarVertexLightsTheTargetEdge)
{
    using T = TypeParam;
    using V2 = typename TestFixture::V2;
    using V3 = Matrix<3, 1, T>;
    using List = typename TestFixture::List;
    std::mt19937 random(12);
    std::uniform_real_distribution<double> coordinate(-1.0, 1.0);
    const double tolerance = std::is_same_v<T, float> ? 1e-5 : 1e-12;
    int lit = 0;
    for (int trial = 0; trial < 400; ++trial)
    {
        const auto randomPoint = [&]
        { return V3(T(coordinate(random)), T(coordinate(random)), T(coordinate(random))); };
        const V3 a = randomPoint(), b = randomPoint(), p = randomPoint();
        const T sourceLength = Length(V3(b - a));
        const T targetLength = Length(V3(p - a));
        const bool sourceFromA = trial % 2 == 0;
        // Stored from A the far vertex is at x = L, stored from B at x = 0.
        List infos{SiteInfo<T>(1, V2(sourceFromA ? sourceLength : T(0), T(0)), T(0.5), {T(0), T(1)}, {T(0), T(1)})};
        const V2 farPoint =
            UnfoldSiteInfos(infos, trial % 4 < 2 ? 0 : 1, sourceFromA ? 0 : 1, p, a, b, false, T(0.001));
        const List out = ProjectSiteInfos(infos, 0, sourceFromA ? 0 : 1, targetLength, farPoint);
        ASSERT_FALSE(out.empty()) << "trial " << trial;
        for (int k = 0; k <= 20; ++k)
        {
            const double t = k / 20.0;
            const Matrix<3, 1, double> x =
                a.template Cast<double>() +
                t * Matrix<3, 1, double>(Matrix<3, 1, double>(p.template Cast<double>()) - a.template Cast<double>());
            const double expected = 0.5 + Length(Matrix<3, 1, double>(x - b.template Cast<double>()));
            double lowest = std::numeric_limits<double>::infinity();
            for (const SiteInfo<T>& info : out)
                if (double(info.visibility.startFrac) <= t && t <= double(info.visibility.endFrac))
                    lowest = std::min(lowest, std::hypot(t * double(targetLength) - double(info.position.x()),
                                                         double(info.position.y())) +
                                                  double(info.distance));
            EXPECT_NEAR(lowest, expected, tolerance * (1 + expected)) << "trial " << trial << ", t " << t;
        }
        ++lit;
    }
    EXPECT_EQ(lit, 400);
}

} // namespace
} // namespace Talvor::Geometry::VoronoiOnMesh
