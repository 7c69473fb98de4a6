/*
 * Exercises the mapping between points on a polygon and its surface coordinates in both
 * directions, together with the helpers beneath it: closest points, quadratic roots, inside tests,
 * polygon area and rays. Triangles and quads have one coordinate pair over the whole face; from
 * five corners on, the integer part of u selects one of the sub-quads around the centroid. Many
 * tests go from coordinate to point and back, and the fixture's assertion capture then shows that
 * no internal check failed on the way. The last group feeds batches of surface positions to
 * ConvertSurfacePositions and watches which mesh reads they cause.
 */
#include "Geometry/Native/MatrixUtilities.h"
#include "Geometry/Native/Ray.h"
#include "Geometry/Native/SurfacePositionUtilities.h"
#include "Geometry/Native/VectorUtilities.h"
#include "Testing/Geometry/CountingPolygonMesh.h"
#include "Testing/Geometry/TestMeshes.h"
#include "Testing/NativeTools/AssertionCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <random>
#include <stdexcept>
#include <vector>

namespace Talvor::Geometry
{
namespace
{

using Testing::AssertionCapture;

// Places corner 0 on the positive x axis and goes counter-clockwise. Angles and radii are computed
// in double and rounded to T once per coordinate, so float polygons are as regular as float
// permits.
template <typename T>
std::vector<Matrix<3, 1, T>> RegularPolygon(int n, double radius, double z = 0)
{
    std::vector<Matrix<3, 1, T>> corners;
    for (int i = 0; i < n; ++i)
    {
        const double angle = 2 * std::numbers::pi * i / n;
        corners.push_back(Matrix<3, 1, T>(T(radius * std::cos(angle)), T(radius * std::sin(angle)), T(z)));
    }
    return corners;
}

// Spells out the span type so that T can be deduced at the call. The span does not own the
// corners: a temporary vector passed here lives until the end of the full expression and no
// longer.
template <typename T>
Span<const Matrix<3, 1, T>> AsSpan(const std::vector<Matrix<3, 1, T>>& corners)
{
    return Span<const Matrix<3, 1, T>>(corners);
}

template <typename T>
class SurfaceCoordinateTest : public ::testing::Test
{
protected:
    using V3 = Matrix<3, 1, T>;
    using V2 = Matrix<2, 1, T>;
    // Bound for coordinates and for the distance between points; single tests widen it where a
    // result passes through more steps.
    static constexpr double Tolerance = std::is_same_v<T, float> ? 2e-4 : 1e-9;

    static void ExpectNear(const V2& actual, const V2& expected, double tolerance = Tolerance)
    {
        EXPECT_NEAR(actual[0], expected[0], tolerance);
        EXPECT_NEAR(actual[1], expected[1], tolerance);
    }
    static void ExpectNear(const V3& actual, const V3& expected, double tolerance = Tolerance)
    {
        EXPECT_NEAR(Length(V3(actual - expected)), 0, tolerance) << actual << " vs " << expected;
    }

    // A new fixture is made for each test, so the count starts at zero and covers that test alone.
    AssertionCapture assertions_;
};
using FloatTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(SurfaceCoordinateTest, FloatTypes);

TYPED_TEST(SurfaceCoordinateTest, TriangleAndQuadCoordinatesInsideOutsideAndCollapsed)
{
    using T = TypeParam;
    using V3 = typename TestFixture::V3;
    using V2 = typename TestFixture::V2;
    const std::vector<V3> triangle = {V3(0, 0, 0), V3(1, 0, 0), V3(0, 1, 0)};
    // The height of 5 above the plane drops out: the point is measured by its projection, and the
    // way back returns z = 0.
    EXPECT_EQ(GetUvCoordinate(V3(0.25, 0.25, 5), AsSpan(triangle), T(0.001)), V2(0.25, 0.25));
    EXPECT_EQ(GetPointFromUvCoordinate(V2(0.25, 0.25), AsSpan(triangle)), V3(0.25, 0.25, 0));

    const std::vector<V3> square = {V3(0, 0, 0), V3(1, 0, 0), V3(1, 1, 0), V3(0, 1, 0)};
    this->ExpectNear(GetUvCoordinate(V3(0.3, 0.7, 0), AsSpan(square), T(0.001)), V2(0.3, 0.7));
    // Outside the quad the bilinear solver answers (-1, -1), meaning no coordinate.
    // GetUvCoordinate then takes the nearest point of the outline instead, here (1, 0.5).
    EXPECT_EQ(GetBilinearCoordinate(V3(1.2, 0.5, 0), square[0], square[1], square[2], square[3], T(0.001)), V2(-1, -1));
    EXPECT_EQ(GetUvCoordinate(V3(1.2, 0.5, 0), AsSpan(square), T(0.001)), V2(1, 0.5));
    // A quad collapsed to a point has no bilinear coordinate at all.
    EXPECT_EQ(GetBilinearCoordinate(V3(0, 0, 0), square[0], square[0], square[0], square[0], T(0.001)), V2(-1, -1));
}

TYPED_TEST(SurfaceCoordinateTest, PolygonCoordinatesNameCornersMidPointsAndTheCentroid)
{
    using T = TypeParam;
    using V3 = typename TestFixture::V3;
    using V2 = typename TestFixture::V2;
    const std::vector<V3> c = RegularPolygon<T>(5, 1.0);
    // With i the integer part of u, the fraction of u runs from corner i to the middle of the edge
    // to the next corner, and v to the middle of the edge from the previous one. So 2.5 is halfway
    // to that middle: 0.75 of corner 2 and 0.25 of corner 3.
    const auto point = [&](double u, double v) { return GetPointFromUvCoordinate(V2(T(u), T(v)), AsSpan(c)); };
    const V3 centroid = PolygonCentroid(AsSpan(c));

    this->ExpectNear(point(2, 0), c[2]);
    this->ExpectNear(point(2.5, 0), V3(c[2] * T(0.75) + c[3] * T(0.25)));
    this->ExpectNear(point(2, 1), V3((c[1] + c[2]) * T(0.5)));
    // The centroid is the far corner of each sub-quad, at fraction 1 and v = 1. It is approached
    // with 0.999 because u = 1 would already name corner 1.
    EXPECT_LT(Length(V3(point(0.999, 1) - centroid)), 1e-3);

    SubQuadScratch<T> scratch;
    // The scratch receives the sub-quad chosen for u = 3.25, the one at corner 3. Its entry 0 is
    // that corner and entry 3 the middle of the edge from corner 2.
    GetPointFromUvCoordinate(V2(T(3.25), T(0.5)), c.data(), 5, &scratch);
    this->ExpectNear(scratch.centroid, centroid);
    EXPECT_EQ(scratch.subQuad.q[0], c[3]);
    this->ExpectNear(scratch.subQuad.q[3], V3((c[2] + c[3]) * T(0.5)));

    this->ExpectNear(GetUvCoordinate(c[2], AsSpan(c), T(0.001)), V2(2, 0));
    // The mid-point of the edge from corner 1 to 2 lies in the sub-quads of corners 1 and 2; the lower
    // one holds it, with f lowered so that the integer part stays 1.
    const V2 shared = GetUvCoordinate(V3((c[1] + c[2]) * T(0.5)), AsSpan(c), T(0.001));
    // The same point is also (2, 1) in sub-quad 2. The lower sub-quad has it at fraction 1, which
    // would read as corner 2, hence 1.99999 instead of 2.
    EXPECT_EQ(std::floor(shared[0]), T(1));
    EXPECT_NEAR(shared[0], 1 + (1 - 1e-5), 1e-4);
    EXPECT_NEAR(shared[1], 0, 1e-4);
    // The same from the inside: a point on the boundary between sub-quads 3 and 4.
    const V3 onBoundary = (c[3] + c[4]) * T(0.25) + centroid * T(0.5);
    // The point is halfway between the centroid and the middle of edge 3-4. Sub-quad 3 sees it at
    // fraction 1 and v = 0.5, sub-quad 4 at fraction 0.5 and v = 1; the expected v tells the two
    // apart.
    const V2 lowered = GetUvCoordinate(onBoundary, AsSpan(c), T(0.001));
    EXPECT_EQ(std::floor(lowered[0]), T(3));
    EXPECT_NEAR(lowered[1], 0.5, 1e-3);
}

// A point just outside the polygon next to the mid-point of an edge has no bilinear coordinate in the
// sub-quad that holds it; the nearest-edge fallback then gives f = 1, which must not name the next corner.
TYPED_TEST(SurfaceCoordinateTest, TheNearestEdgeFallbackKeepsTheSubQuad)
{
    using T = TypeParam;
    using V3 = typename TestFixture::V3;
    const auto c = RegularPolygon<T>(5, 1.0);
    for (int i = 0; i < 5; ++i)
    {
        const V3 mid = (c[static_cast<std::size_t>(i)] + c[static_cast<std::size_t>((i + 1) % 5)]) * T(0.5);
        // Moves the middle outward from the origin, which is the centre of the regular polygon, by
        // twice the 0.001 handed to GetUvCoordinate.
        const V3 outside = mid + V3(mid / Length(mid)) * T(0.002);
        const Matrix<2, 1, T> uv = GetUvCoordinate(outside, AsSpan(c), T(0.001));
        // The edge mid-point belongs to sub-quads i and i + 1; the lower index holds it.
        EXPECT_EQ(std::floor(uv[0]), T(i == 4 ? 0 : i)) << "edge " << i;
        EXPECT_LT(Length(V3(GetPointFromUvCoordinate(uv, AsSpan(c)) - mid)), 0.003) << "edge " << i;
    }
    // The fallback is an ordinary path and must not report a failed assertion.
    EXPECT_EQ(this->assertions_.GetCount(), 0);
}

TYPED_TEST(SurfaceCoordinateTest, CoordinatesRoundTripThroughPoints)
{
    using T = TypeParam;
    using V3 = typename TestFixture::V3;
    using V2 = typename TestFixture::V2;
    std::mt19937 random(19);
    // Stays clear of 0 and 1, where a point lies on a border and may come back under the name of
    // the neighbouring sub-quad.
    std::uniform_real_distribution<double> unit(0.02, 0.97);

    // The last quad is not flat: its corners alternate between heights 0 and 0.2, so the inverse
    // has to cope with a curved bilinear surface.
    std::vector<std::vector<V3>> polygons = {
        {V3(0, 0, 0), V3(2, 0.1, 0), V3(0.3, 1.5, 0)},
        {V3(0, 0, 0), V3(2, 0, 0), V3(2.5, 1.5, 0), V3(-0.5, 1, 0)},
        {V3(0, 0, 0), V3(1, 0, 0.2), V3(1, 1, 0), V3(0, 1, 0.2)},
    };
    for (int n = 5; n <= 8; ++n)
        polygons.push_back(RegularPolygon<T>(n, 1.0 + 0.1 * n, 0.5));
    polygons.push_back({V3(0, 0, 1), V3(3, 0, 1), V3(3.5, 1, 1), V3(2, 2.5, 1), V3(0, 2, 1), V3(-0.5, 1, 1)});

    for (const std::vector<V3>& corners : polygons)
    {
        const int n = static_cast<int>(corners.size());
        for (int k = 0; k < 200; ++k)
        {
            double u = unit(random);
            double v = unit(random);
            // A triangle needs u + v below 1. The second assignment uses the new u: 0.9 and 0.5
            // become 0.53 and 0.225. Both results stay positive and their sum stays below 0.98.
            if (n == 3 && u + v > 0.98)
            {
                u = 0.98 - u * 0.5;
                v = (0.98 - u) * 0.5;
            }
            // From five corners on the integer part picks the sub-quad, and k % n visits each in
            // turn. Triangles and quads keep u within 0 and 1.
            if (n > 4)
                u += k % n;
            const V2 uv(static_cast<T>(u), static_cast<T>(v));
            const V2 back = GetUvCoordinate(GetPointFromUvCoordinate(uv, AsSpan(corners)), AsSpan(corners), T(0.001));
            ASSERT_NEAR(back[0], uv[0], 10 * TestFixture::Tolerance) << "n = " << n << ", k = " << k;
            ASSERT_NEAR(back[1], uv[1], 10 * TestFixture::Tolerance) << "n = " << n << ", k = " << k;
            ASSERT_EQ(std::floor(back[0]), std::floor(uv[0])) << "n = " << n << ", k = " << k;
        }
    }
    EXPECT_EQ(this->assertions_.GetCount(), 0);
}

// Polygons with many corners have thin sub-quads whose tolerant inside test also passes points of their
// neighbours; every point must still come back as a coordinate of itself.
TYPED_TEST(SurfaceCoordinateTest, PolygonsWithManyCornersMapPointsBackToThemselves)
{
    using T = TypeParam;
    using V3 = typename TestFixture::V3;
    using V2 = typename TestFixture::V2;
    std::mt19937 random(41);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (const int n : {16, 64})
    {
        const auto c = RegularPolygon<T>(n, 1.0);
        for (int k = 0; k < 400; ++k)
        {
            // The factor 0.999 keeps u from rounding up to the next corner, while v may come close
            // to either end, so points near the borders between sub-quads occur too.
            const V2 uv(T(k % n + 0.999 * unit(random)), T(unit(random)));
            const V3 p = GetPointFromUvCoordinate(uv, AsSpan(c));
            const V2 back = GetUvCoordinate(p, AsSpan(c), T(0.001));
            // Compares points and not coordinates, because a point near a border can come back
            // under either neighbour's coordinate and still be the same point.
            ASSERT_LT(Length(V3(GetPointFromUvCoordinate(back, AsSpan(c)) - p)), 1e-3)
                << "n = " << n << " at " << uv << ": " << back;
        }
    }

    // Beyond 256 corners i + (1 - 1e-5) rounds to i + 1 in float; the coordinate must still name corner i.
    const auto many = RegularPolygon<T>(300, 1.0);
    // Between 256 and 512 neighbouring floats are about 3.05e-5 apart. A value 1e-5 below 281 is
    // nearer to 281 than to the float beneath it, so plain rounding would name corner 281.
    const V3 mid = (many[280] + many[281]) * T(0.5);
    const V2 uv = GetUvCoordinate(mid, AsSpan(many), T(0.001));
    EXPECT_EQ(std::floor(uv[0]), T(280));
    EXPECT_LT(Length(V3(GetPointFromUvCoordinate(uv, AsSpan(many)) - mid)), 1e-4);
    EXPECT_EQ(this->assertions_.GetCount(), 0);
}

// The fixed bounds of 1e-5 on squared lengths would call every face below a few thousandths degenerate;
// small copies of a triangle and a quad must measure like the unit-sized ones.
TYPED_TEST(SurfaceCoordinateTest, SmallFacesMeasureLikeUnitSizedCopies)
{
    using T = TypeParam;
    using V3 = typename TestFixture::V3;
    using V2 = typename TestFixture::V2;
    const std::vector<V3> quad = {V3(0, 0, 0), V3(1, 0, 0), V3(1.2, 0.9, 0.1), V3(0.1, 1, 0)};
    const std::vector<V3> triangle = {V3(0, 0, 0), V3(1, 0.1, 0), V3(0.2, 0.8, 0)};
    const V2 quadUv(0.3, 0.6);
    const V3 probe(0.9, -0.3, 0.4);
    Vector2d unitWeights;
    // The squared distance at unit size, computed in double for both element types; the small
    // copies are measured against it.
    const double unitDistance =
        ClosestPointOnTriangle(probe.template Cast<double>(), triangle[0].template Cast<double>(),
                               triangle[1].template Cast<double>(), triangle[2].template Cast<double>(), &unitWeights);

    for (const double size : {1e-2, 1e-3, 1e-4})
    {
        std::vector<V3> smallQuad, smallTriangle;
        for (const V3& c : quad)
            smallQuad.push_back(c * T(size));
        for (const V3& c : triangle)
            smallTriangle.push_back(c * T(size));
        // The quad is scaled but its coordinate is not, so the same pair has to come back at any
        // size. At 1e-4 the squared edge lengths are near 1e-8, far below the fixed bound.
        const V3 p = GetPointFromUvCoordinate(quadUv, AsSpan(smallQuad));
        this->ExpectNear(GetUvCoordinate(p, AsSpan(smallQuad), T(0.001)), quadUv, 1e-3);
        this->ExpectNear(GetBilinearCoordinate(p, smallQuad[0], smallQuad[1], smallQuad[2], smallQuad[3], T(0.001)),
                         quadUv, 1e-3);

        // The weights add up to 1, and the two of the second and third corner are the expected
        // coordinate.
        const V3 inTriangle = smallTriangle[0] * T(0.5) + smallTriangle[1] * T(0.2) + smallTriangle[2] * T(0.3);
        this->ExpectNear(GetTriangleUvCoordinate(inTriangle, smallTriangle[0], smallTriangle[1], smallTriangle[2]),
                         V2(0.2, 0.3), 1e-3);

        Vector2d weights;
        const double distance = ClosestPointOnTriangle(
            (probe * T(size)).template Cast<double>(), smallTriangle[0].template Cast<double>(),
            smallTriangle[1].template Cast<double>(), smallTriangle[2].template Cast<double>(), &weights);
        // Squared distances shrink with the square of the size, so dividing by it brings back the
        // unit value. The weights are ratios of lengths and need no such step.
        EXPECT_NEAR(distance / (size * size), unitDistance, 1e-3 * unitDistance) << size;
        EXPECT_NEAR(weights[0], unitWeights[0], 1e-3) << size;
        EXPECT_NEAR(weights[1], unitWeights[1], 1e-3) << size;
    }
}

// A polygon and its copies scaled by 0.01 and 100 give one coordinate for corresponding points, also for
// points on the outer boundary and on the boundaries between sub-quads.
TYPED_TEST(SurfaceCoordinateTest, PolygonCoordinatesDoNotDependOnThePolygonsSize)
{
    using T = TypeParam;
    using V2 = typename TestFixture::V2;
    const auto unit = RegularPolygon<T>(5, 1.0);
    std::vector<V2> coordinates;
    // Nine steps each way in five sub-quads give 405 coordinates, borders included. The factor 1 -
    // 1e-4 ends the fraction at 0.9999, so that the last step still belongs to sub-quad i.
    for (int i = 0; i < 5; ++i)
        for (int a = 0; a <= 8; ++a)
            for (int b = 0; b <= 8; ++b)
                coordinates.push_back(V2(T(i + a / 8.0 * (1 - 1e-4)), T(b / 8.0)));

    for (const double scale : {0.01, 100.0})
    {
        const auto scaled = RegularPolygon<T>(5, scale);
        for (const V2& uv : coordinates)
        {
            // Takes the coordinate that the unit polygon returns, not the one put in. On a border
            // the two can differ in name, (2, 1) against nearly (2, 0), and the scaled copy has to
            // make the same choice.
            const V2 expected = GetUvCoordinate(GetPointFromUvCoordinate(uv, AsSpan(unit)), AsSpan(unit), T(0.001));
            V2 actual;
            // GetUvCoordinate throws when it can place a point in no sub-quad, so a bound tied to
            // one size would end here.
            ASSERT_NO_THROW(actual =
                                GetUvCoordinate(GetPointFromUvCoordinate(uv, AsSpan(scaled)), AsSpan(scaled), T(0.001)))
                << "scale " << scale << " at " << uv;
            ASSERT_NEAR(actual[0], expected[0], 2e-3) << "scale " << scale << " at " << uv;
            ASSERT_NEAR(actual[1], expected[1], 2e-3) << "scale " << scale << " at " << uv;
        }
    }
    EXPECT_EQ(this->assertions_.GetCount(), 0);
}

TYPED_TEST(SurfaceCoordinateTest, APointOffThePolygonIsReportedAndThrows)
{
    using T = TypeParam;
    using V3 = typename TestFixture::V3;
    const auto corners = RegularPolygon<T>(5, 1.0);
    try
    {
        // Far outside, beyond what the nearest-edge fallback accepts, so no sub-quad can hold the
        // point.
        GetUvCoordinate(V3(5, 5, 0), AsSpan(corners), T(0.001));
        FAIL() << "no exception";
    }
    catch (const std::logic_error& error)
    {
        EXPECT_STREQ(error.what(), "Assert failed");
    }
    // The failure is reported once before the exception leaves. This has to be an ASSERT, as the
    // next check reads the first entry.
    ASSERT_EQ(this->assertions_.GetCount(), 1);
    EXPECT_EQ(this->assertions_.GetFailures().at(0).function, "Talvor::Geometry::GetUvCoordinate");
    // An empty polygon throws as well, whereas GetPointFromUvCoordinate below answers zero for
    // one.
    EXPECT_THROW(GetUvCoordinate(V3(0, 0, 0), Span<const V3>(), T(0.001)), std::logic_error);
}

TYPED_TEST(SurfaceCoordinateTest, CoordinatesOutsideThePolygonNeverIndexPastItsCorners)
{
    using T = TypeParam;
    using V3 = typename TestFixture::V3;
    using V2 = typename TestFixture::V2;
    const auto c = RegularPolygon<T>(5, 1.0);
    const T inf = std::numeric_limits<T>::infinity();
    const T nan = std::numeric_limits<T>::quiet_NaN();

    // u = n is the end of the last sub-quad: the mid-point of the edge from corner 4 back to corner 0.
    this->ExpectNear(GetPointFromUvCoordinate(V2(5, 0), AsSpan(c)), V3((c[4] + c[0]) * T(0.5)));
    // A u below the range is held at the start of the first sub-quad, so -3 gives corner 0.
    this->ExpectNear(GetPointFromUvCoordinate(V2(-3, 0), AsSpan(c)), c[0]);
    // NaN and infinity name no corner, and the answer is the zero point, not one carrying NaN
    // onwards.
    EXPECT_EQ(GetPointFromUvCoordinate(V2(nan, 0), AsSpan(c)), V3::Zero());
    EXPECT_EQ(GetPointFromUvCoordinate(V2(inf, 0), AsSpan(c)), V3::Zero());
    // A finite u far beyond the int range. No particular point is expected: two calls have to
    // agree, which also rules out NaN, as NaN is unequal to itself.
    EXPECT_EQ(GetPointFromUvCoordinate(V2(T(1e30), 0), AsSpan(c)), GetPointFromUvCoordinate(V2(T(1e30), 0), AsSpan(c)));
    EXPECT_EQ(GetPointFromUvCoordinate(V2(0.5, 0.5), Span<const V3>()), V3::Zero());
    // Two corners still form sub-quads (neighbours wrap around).
    const std::vector<V3> two = {V3(0, 0, 0), V3(2, 0, 0)};
    this->ExpectNear(GetPointFromUvCoordinate(V2(1, 0), AsSpan(two)), V3(2, 0, 0));
}

TEST(SolveQuadraticTest, CountsAndOrdersTheRootsOfDegenerateAndProperQuadratics)
{
    // A count of -1 means that any x solves the equation, as with 0 = 0. With a = 0 the rest is
    // linear: 2x - 4 has the root 2. The double root of (1, -2, 1) counts as none. The row (2, 0,
    // 1e-6) has no exact real root but yields 0, since 1e-6 is below the bound of 1e-5 passed in.
    const struct
    {
        double a, b, c;
        int count;
        double first, second;
    } cases[] = {
        {0, 0, 0, -1, 0, 0},  {0, 0, 1, 0, 0, 0},  {0, 2, -4, 1, 2, 0},   {1, -3, 0, 2, 0, 3},
        {1, 0, -4, 2, -2, 2}, {1, -2, 1, 0, 0, 0}, {2, 0, 1e-6, 1, 0, 0}, {1, 0, 1, 0, 0, 0},
    };
    for (const auto& c : cases)
    {
        const auto [count, first, second] = SolveQuadratic(c.a, c.b, c.c, 1e-5);
        EXPECT_EQ(count, c.count) << c.a << " " << c.b << " " << c.c;
        // Root slots beyond the count hold 0, so they must not be read as roots without looking at
        // the count.
        EXPECT_EQ(first, c.first) << c.a << " " << c.b << " " << c.c;
        EXPECT_EQ(second, c.second) << c.a << " " << c.b << " " << c.c;
    }
    // Two roots come smaller first for a positive a, the quotient forms as given.
    const auto [count, first, second] = SolveQuadratic(-1, 0, 9, 1e-5);
    // The first root takes the minus sign before the square root: (-0 - 6) / (2 * -1) = 3, then 6
    // / -2 = -3. With a negative a the larger root therefore comes first, and a caller that needs
    // them sorted has to order them.
    EXPECT_EQ(count, 2);
    EXPECT_EQ(first, 3);
    EXPECT_EQ(second, -3);
}

// The squared distance from p to the triangle by brute force in long double: the projection when it lies
// inside, else the nearest of the three edges.
long double ReferenceTriangleDistance(const Vector3d& p, const Vector3d& a, const Vector3d& b, const Vector3d& c)
{
    using L = long double;
    // Widens before subtracting, so the difference is formed in long double and does not inherit a
    // rounding in double.
    const auto sub = [](const Vector3d& x, const Vector3d& y) {
        return std::array<L, 3>{L(x[0]) - y[0], L(x[1]) - y[1], L(x[2]) - y[2]};
    };
    const auto dot = [](const std::array<L, 3>& x, const std::array<L, 3>& y)
    { return x[0] * y[0] + x[1] * y[1] + x[2] * y[2]; };
    // Projects p onto the line through s and e and clamps the parameter to the segment. It divides
    // by the squared length, so the two ends must differ.
    const auto segment = [&](const Vector3d& s, const Vector3d& e)
    {
        const auto d = sub(e, s);
        const auto w = sub(p, s);
        L t = dot(w, d) / dot(d, d);
        t = std::clamp<L>(t, 0, 1);
        const std::array<L, 3> r = {w[0] - t * d[0], w[1] - t * d[1], w[2] - t * d[2]};
        return dot(r, r);
    };
    const auto e0 = sub(b, a);
    const auto e1 = sub(c, a);
    const auto w = sub(p, a);
    const L d00 = dot(e0, e0), d01 = dot(e0, e1), d11 = dot(e1, e1), dw0 = dot(w, e0), dw1 = dot(w, e1);
    // Zero for corners on one line, so this reference is meant for proper triangles, such as the
    // random ones below. The collapsed cases have a test of their own with fixed answers.
    const L den = d00 * d11 - d01 * d01;
    // Solves the two normal equations for the weights of e0 and e1 by Cramer's rule. The
    // projection lies inside when neither weight is negative and their sum is at most 1.
    const L s = (dw0 * d11 - dw1 * d01) / den;
    const L t = (dw1 * d00 - dw0 * d01) / den;
    if (s >= 0 && t >= 0 && s + t <= 1)
    {
        const std::array<L, 3> r = {w[0] - s * e0[0] - t * e1[0], w[1] - s * e0[1] - t * e1[1],
                                    w[2] - s * e0[2] - t * e1[2]};
        return dot(r, r);
    }
    // With the projection outside, the nearest point is on the outline, so the smallest of the
    // three edge distances is the answer.
    return std::min({segment(a, b), segment(b, c), segment(a, c)});
}

TEST(ClosestPointTest, TriangleDistanceMatchesABruteForceOracle)
{
    std::mt19937 random(23);
    std::uniform_real_distribution<double> element(-2.0, 2.0);
    for (int i = 0; i < 5000; ++i)
    {
        const Vector3d a(element(random), element(random), element(random));
        const Vector3d b(element(random), element(random), element(random));
        const Vector3d c(element(random), element(random), element(random));
        // Twice the range of the corners, so that points fall beyond the triangle as well as above
        // it.
        const Vector3d p(2 * element(random), 2 * element(random), 2 * element(random));
        Vector2d st;
        const double distance = ClosestPointOnTriangle(p, a, b, c, &st);
        const double reference = static_cast<double>(ReferenceTriangleDistance(p, a, b, c));
        // Relative above 1 and absolute below, as a relative bound would shrink to nothing for
        // points almost on the triangle.
        ASSERT_NEAR(distance, reference, 1e-9 * std::max(1.0, reference)) << i;
        // Rebuilds the nearest point from the weights; a right distance with wrong weights fails
        // here.
        const Vector3d closest = a + (b - a) * st[0] + (c - a) * st[1];
        ASSERT_NEAR(LengthSquared(Vector3d(p - closest)), reference, 1e-8 * std::max(1.0, reference)) << i;
        // The weights must describe a point of the triangle, give or take 1e-12 of rounding.
        ASSERT_GE(st[0], -1e-12);
        ASSERT_GE(st[1], -1e-12);
        ASSERT_LE(st[0] + st[1], 1 + 1e-12);
    }
}

TEST(ClosestPointTest, InsideOutsideAndCollapsedTrianglesAndSegments)
{
    const Vector3d c0(0, 0, 0), c1(1, 0, 0), c2(0, 1, 0);
    Vector2d st;
    EXPECT_EQ(ClosestPointOnTriangle(Vector3d(0.25, 0.25, 2), c0, c1, c2, &st), 4);
    EXPECT_EQ(st, Vector2d(0.25, 0.25));
    EXPECT_EQ(ClosestPointOnTriangle(Vector3d(-1, -1, 0), c0, c1, c2, &st), 2);
    EXPECT_EQ(st, Vector2d(0, 0));
    // The weights are optional: a null pointer gives the same distance without them.
    EXPECT_EQ(ClosestPointOnTriangle(Vector3d(-1, -1, 0), c0, c1, c2, nullptr), 2);

    // Second and third corners together: the segment from the first to the second.
    EXPECT_EQ(ClosestPointOnTriangle(Vector3d(0.5, 1, 0), c0, c1, c1, &st), 1);
    EXPECT_EQ(st, Vector2d(0.5, 0));
    // All corners together.
    EXPECT_EQ(ClosestPointOnTriangle(Vector3d(0, 3, 4), c0, c0, c0, &st), 25);
    EXPECT_EQ(st, Vector2d(0, 0));
    // Corners on one line with long edges: the nearest edge, not NaN.
    EXPECT_EQ(ClosestPointOnTriangle(Vector3d(0.5, 1, 0), c0, c1, Vector3d(2, 0, 0), &st), 1);
    // On a line the same point has several pairs of weights, so the point is compared and not the
    // pair.
    EXPECT_EQ(c0 + (c1 - c0) * st[0] + (Vector3d(2, 0, 0) - c0) * st[1], Vector3d(0.5, 0, 0));
    // The same line with its far end as the second corner. The nearest point is that end, (2, 0,
    // 0), at 1 + 1 = 2.
    EXPECT_EQ(ClosestPointOnTriangle(Vector3d(3, 1, 0), c0, Vector3d(2, 0, 0), c1, &st), 2);

    double t = -1;
    // Beyond the end the parameter is clamped to 1, which leaves 4 * 4 + 1 = 17.
    EXPECT_EQ(ClosestPointOnSegment(Vector3d(5, 1, 0), c0, c1, &t), 17);
    EXPECT_EQ(t, 1);
    // A segment without length is a point: the parameter is 0 and the distance is measured to that
    // point.
    EXPECT_EQ(ClosestPointOnSegment(Vector3d(5, 1, 0), c1, c1, &t), 17);
    EXPECT_EQ(t, 0);
    EXPECT_EQ(ClosestPointOnSegment(Vector3d(-2, 0, 0), c0, c1, &t), 4);
    EXPECT_EQ(t, 0);
}

TYPED_TEST(SurfaceCoordinateTest, DegenerateTrianglesGiveFiniteCoordinates)
{
    using V3 = typename TestFixture::V3;
    using V2 = typename TestFixture::V2;
    const V3 p(0.5, 1, 0);
    EXPECT_EQ(GetTriangleUvCoordinate(p, V3(0, 0, 0), V3(0, 0, 0), V3(0, 0, 0)), V2(0, 0));
    // With two corners together the coordinate is the distance from the first corner over the edge
    // length: the root of 9 + 16 over 10 is 0.5. Projecting onto this edge would give 0.3 instead.
    this->ExpectNear(GetTriangleUvCoordinate(V3(0, 3, 4), V3(0, 0, 0), V3(0, 0, 0), V3(0, 10, 0)), V2(0, 0.5));
    this->ExpectNear(GetTriangleUvCoordinate(V3(0, 3, 4), V3(0, 0, 0), V3(10, 0, 0), V3(10, 0, 0)), V2(0.5, 0));
    // Corners on one line with long edges: the nearest edge's parameter.
    this->ExpectNear(GetTriangleUvCoordinate(p, V3(0, 0, 0), V3(1, 0, 0), V3(2, 0, 0)), V2(0.5, 0));
    // The point (1.5, 0, 0) is named along the edge from the first to the third corner, 1.5 of its
    // length of 2.
    this->ExpectNear(GetTriangleUvCoordinate(V3(1.5, 1, 0), V3(0, 0, 0), V3(1, 0, 0), V3(2, 0, 0)), V2(0, 0.75));
}

TYPED_TEST(SurfaceCoordinateTest, InsideTestsAndFanArea)
{
    using T = TypeParam;
    using V3 = typename TestFixture::V3;
    const V3 a(0, 0, 0), b(1, 0, 0), c(0, 1, 0), d(1, 1, 0);
    EXPECT_TRUE(PointInTriangle(V3(0.2, 0.2, 0), a, b, c, T(0)));
    // With a tolerance of 0 a point exactly on an edge still counts as inside.
    EXPECT_TRUE(PointInTriangle(V3(0.5, 0, 0), a, b, c, T(0)));
    EXPECT_FALSE(PointInTriangle(V3(0.6, 0.6, 0), a, b, c, T(0)));
    // The sum 1.0001 puts this point just across the slanted edge, near enough for the tolerance
    // of 0.001.
    EXPECT_TRUE(PointInTriangle(V3(0.5001, 0.5, 0), a, b, c, T(0.001)));
    // The quad's corners go around its outline, so d comes before c; in the order a, b, c, d the
    // edges would cross.
    EXPECT_TRUE(PointInQuad(V3(0.9, 0.9, 0), a, b, d, c, T(0)));
    EXPECT_FALSE(PointInQuad(V3(1.1, 0.9, 0), a, b, d, c, T(0)));
    EXPECT_TRUE(SameSide(V3(0.5, 2, 0), V3(0.1, 3, 0), a, b, T(0)));

    const std::vector<V3> square = {a, b, d, c};
    EXPECT_EQ(PolygonFanArea(AsSpan(square)), T(1));
    // A regular hexagon of radius 1 consists of six equilateral triangles of side 1, together 1.5
    // times the root of 3.
    EXPECT_NEAR(PolygonFanArea(AsSpan(RegularPolygon<T>(6, 1.0))), 1.5 * std::sqrt(3.0), 1e-5);
    // Two corners span no triangle, so the sum over the fan is empty.
    EXPECT_EQ(PolygonFanArea(Span<const V3>(square.data(), 2)), T(0));
}

TEST(RayTest, InverseDirectionAndNegativeFlags)
{
    // A zero direction element would divide to infinity. It gets the largest float instead,
    // positive for -0.0f too, and neither zero sets the negative flag.
    const Ray<3, float> ray(Vector3f(1, 2, 3), Vector3f(0.0f, -0.0f, 2.0f));
    EXPECT_EQ(ray.inverseDirection, Vector3f(3.4028235e38f, 3.4028235e38f, 0.5f));
    EXPECT_EQ(ray.inverseDirectionNegative[0], 0);
    EXPECT_EQ(ray.inverseDirectionNegative[1], 0);
    EXPECT_EQ(ray.inverseDirectionNegative[2], 0);

    const Ray<3, double> negative(Vector3d(0, 0, 0), Vector3d(-2, 1, 1));
    EXPECT_EQ(negative.inverseDirection, Vector3d(-0.5, 1, 1));
    EXPECT_EQ(negative.inverseDirectionNegative[0], 1);
    EXPECT_EQ(negative.inverseDirectionNegative[1], 0);
    EXPECT_EQ(negative.inverseDirectionNegative[2], 0);
    // Double rays take the largest float too, not the largest double.
    const Ray<1, double> single(Matrix<1, 1, double>(0.0), Matrix<1, 1, double>(0.0));
    EXPECT_EQ(single.inverseDirection[0], double(3.4028235e38f));

    // Integer rays follow the same rule with the largest int in place of the largest float, and -1
    // is its own inverse.
    const Ray<2, int> integer(Matrix<2, 1, int>(0, 0), Matrix<2, 1, int>(0, -1));
    EXPECT_EQ(integer.inverseDirection, (Matrix<2, 1, int>(2147483647, -1)));
    EXPECT_EQ(integer.inverseDirectionNegative[1], 1);
}

// Supplies one mixed mesh, a view of it that counts calls, and a gather function. Tests pass the
// view where the number of mesh reads matters and the plain mesh where it does not.
class ConvertSurfacePositionsTest : public ::testing::Test
{
protected:
    using V3 = Vector3d;
    ConvertSurfacePositionsTest() : mesh_(Testing::MakeMixedMesh<double>()), counting_(mesh_) {}

    // Gathers the vertex positions for the corner indices.
    GatherCornerValues<double> GatherPositions()
    {
        // Reads from the plain mesh, so gathering values does not show in the counts. The function
        // refers to the fixture and must not be kept beyond the test.
        return [this](Span<const int> indices, Span<V3> values)
        {
            for (int i = 0; i < indices.size(); ++i)
                mesh_.GetVertexPositions(indices[i], 1, &values[i]);
        };
    }

    // Has to stay declared before the counting view, which is constructed from it, because members
    // are initialised in the order of their declaration.
    Testing::InMemoryPolygonMeshD mesh_;
    Testing::CountingPolygonMeshD counting_;
    AssertionCapture assertions_;
};

TEST_F(ConvertSurfacePositionsTest, InterpolatesValidPositionsAndSkipsInvalidOnes)
{
    const GatherCornerValues<double> gather = GatherPositions();
    // Entries 0, 1 and 5 are valid. The others have a v of -1, a negative polygon index or polygon
    // 5, which does not exist yet; it is added further down, without corners.
    const std::vector<SurfacePosition> positions = {
        {0, Vector2f(0.5f, 0.5f)}, {3, Vector2f(0.25f, 0.5f)}, {1, Vector2f(0.5f, -1.0f)}, {-1, Vector2f(0.0f, 0.0f)},
        {5, Vector2f(0.0f, 0.0f)}, {4, Vector2f(2.0f, 0.0f)},  {-7, Vector2f(0.0f, 0.0f)},
    };
    // The value 9 appears in no expected result, so an entry still holding it was not written.
    std::vector<V3> results(positions.size(), V3(9, 9, 9));
    ConvertSurfacePositions<double>(counting_, Span<const SurfacePosition>(positions), results.data(), true, &gather,
                                    nullptr, nullptr);
    EXPECT_EQ(results[0], V3(0.5, 0.5, 0));
    EXPECT_EQ(results[1], V3(2.25, 0.5, 0));
    for (int i : {2, 3, 4, 6})
        EXPECT_EQ(results[static_cast<std::size_t>(i)], V3(9, 9, 9)) << i;
    EXPECT_EQ(results[5], V3(4, 0.5, 0));
    // The polygon count is read once for the whole batch, and the corner indices once for each of
    // the three valid positions. Invalid ones are dropped before their polygon is read.
    EXPECT_EQ(counting_.GetCount(Testing::MeshCall::GetPolygonCount), 1);
    EXPECT_EQ(counting_.GetCount(Testing::MeshCall::GetPolygonVertexIndices), 3);

    // With the flag false, invalid positions are set to zero and no longer left alone, so the
    // nines from the first call must vanish.
    ConvertSurfacePositions<double>(mesh_, Span<const SurfacePosition>(positions), results.data(), false, &gather,
                                    nullptr, nullptr);
    for (int i : {2, 3, 4, 6})
        EXPECT_EQ(results[static_cast<std::size_t>(i)], V3::Zero()) << i;
    EXPECT_EQ(results[5], V3(4, 0.5, 0));

    // A polygon without corners has no point to give: kept or zero like the other invalid positions.
    mesh_.SetPolygonCount(6, 0);
    const std::vector<SurfacePosition> cornerless = {{5, Vector2f(0.0f, 0.0f)}};
    V3 kept(9, 9, 9);
    ConvertSurfacePositions<double>(mesh_, Span<const SurfacePosition>(cornerless), &kept, true, &gather, nullptr,
                                    nullptr);
    EXPECT_EQ(kept, V3(9, 9, 9));
}

TEST_F(ConvertSurfacePositionsTest, TheLowestValidVIsTheSameInFloatAndDouble)
{
    const GatherCornerValues<double> gather = GatherPositions();
    // Widened to double, -0.1f is about -0.1000000015 and lies below the double -0.1. The limit
    // therefore has to be the float value in both precisions, or the first position would be
    // refused here.
    const std::vector<SurfacePosition> positions = {{0, Vector2f(0.5f, -0.1f)}, {0, Vector2f(0.5f, -0.1000001f)}};
    std::vector<V3> results(positions.size(), V3(9, 9, 9));
    ConvertSurfacePositions<double>(mesh_, Span<const SurfacePosition>(positions), results.data(), true, &gather,
                                    nullptr, nullptr);
    EXPECT_NE(results[0], V3(9, 9, 9));
    EXPECT_EQ(results[1], V3(9, 9, 9));
}

TEST_F(ConvertSurfacePositionsTest, CornerValuesComeBeforeCornerIndicesBeforeTheMesh)
{
    const GatherCornerValues<double> gather = GatherPositions();
    // Hands out the mesh's corners in reverse, so a result shows whether these indices or the
    // mesh's own were used.
    const PolygonCornerIndices<double> reversed = [this](int polygon, Span<int> indices)
    {
        const int n = indices.size();
        std::vector<int> corners(static_cast<std::size_t>(n));
        mesh_.GetPolygonVertexIndices(polygon, 0, n, corners.data());
        for (int i = 0; i < n; ++i)
            indices[i] = corners[static_cast<std::size_t>(n - 1 - i)];
    };
    // Gives each corner of a polygon the same value, which interpolation leaves unchanged; the 7s
    // prove that this source was used.
    const PolygonCornerValues<double> constant = [](int polygon, Span<V3> values)
    {
        for (V3& v : values)
            v = V3(polygon, 7, 7);
    };
    const std::vector<SurfacePosition> positions = {{0, Vector2f(0.0f, 0.0f)}};
    V3 result;

    ConvertSurfacePositions<double>(counting_, Span<const SurfacePosition>(positions), &result, true, &gather,
                                    &reversed, &constant);
    EXPECT_EQ(result, V3(0, 7, 7));
    // Given corner values need no gathering, so the gather function may be null in this
    // combination.
    ConvertSurfacePositions<double>(counting_, Span<const SurfacePosition>(positions), &result, true, nullptr, nullptr,
                                    &constant);
    EXPECT_EQ(result, V3(0, 7, 7));
    ConvertSurfacePositions<double>(counting_, Span<const SurfacePosition>(positions), &result, true, &gather,
                                    &reversed, nullptr);
    EXPECT_EQ(result, V3(0, 1, 0)); // corner 0 of the reversed quad 3, 4, 1, 0
    // Over all three calls the mesh was not asked for corner indices, as either the values or the
    // indices came from a function.
    EXPECT_EQ(counting_.GetCount(Testing::MeshCall::GetPolygonVertexIndices), 0);
}

TEST_F(ConvertSurfacePositionsTest, MissingOrEmptyFunctionsThrowBeforeWriting)
{
    const std::vector<SurfacePosition> positions = {{0, Vector2f(0.0f, 0.0f)}};
    V3 result(9, 9, 9);
    // Without corner values the gather function is required. This is checked before the loop over
    // positions can write, so the result keeps its 9s.
    EXPECT_THROW(ConvertSurfacePositions<double>(mesh_, Span<const SurfacePosition>(positions), &result, true, nullptr,
                                                 nullptr, nullptr),
                 std::logic_error);
    EXPECT_EQ(result, V3(9, 9, 9));
    EXPECT_TRUE(assertions_.HasFailure("gatherValues != nullptr"));

    const GatherCornerValues<double> empty;
    // An empty function is not a null pointer and passes that check; calling it is what throws,
    // hence the other exception type.
    EXPECT_THROW(ConvertSurfacePositions<double>(mesh_, Span<const SurfacePosition>(positions), &result, true, &empty,
                                                 nullptr, nullptr),
                 std::bad_function_call);
}

} // namespace
} // namespace Talvor::Geometry
