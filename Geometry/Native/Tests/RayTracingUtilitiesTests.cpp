/*
 * Checks the geometric helpers behind ray and point queries against small shapes whose answers can
 * be worked out by hand. The first part maps points to surface coordinates on triangles, quads and
 * larger polygons, where the whole part of u names a sub-quad and the fraction is the position
 * inside it. The second part covers closest points on triangles and segments, then passes
 * candidate triangles to the point-query callbacks. Those callbacks share a query and a result
 * that shrink and change from one call to the next, so the order of the calls in that test
 * matters.
 */
#include "Geometry/Native/MatrixUtilities.h"
#include "Geometry/Native/RayTracing/GeometryInstanced.h"
#include "Geometry/Native/RayTracing/GeometryMesh.h"
#include "Geometry/Native/RayTracing/PointQueryCallbacks.h"
#include "Geometry/Native/RayTracing/Utilities.h"
#include "Testing/NativeTools/AssertionCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace Talvor::RayTracing
{
namespace
{

// The fourth component is fixed at 0, so sums and differences of such points keep it at 0.
Float4 P(float x, float y, float z = 0.0f)
{
    return {x, y, z, 0.0f};
}

void ExpectUv(const UvCoordinate& uv, float u, float v, float tolerance = 1e-6f)
{
    EXPECT_NEAR(uv.x(), u, tolerance);
    EXPECT_NEAR(uv.y(), v, tolerance);
}

// Corners run counterclockwise, with u along p0-p1 and v along p0-p3, so on this square the
// coordinate of a point is simply its x and y.
const std::vector<Float4> UnitSquare{P(0, 0), P(1, 0), P(1, 1), P(0, 1)};

// Corners run counterclockwise from (radius, 0). Angles are computed in double and rounded once,
// when stored.
std::vector<Float4> RegularPolygon(int n, float radius = 1.0f)
{
    std::vector<Float4> corners;
    for (int i = 0; i < n; ++i)
    {
        const double a = 2.0 * std::numbers::pi * i / n;
        corners.push_back(P(float(radius * std::cos(a)), float(radius * std::sin(a))));
    }
    return corners;
}

TEST(RayTracingUtilitiesTest, QuadCoordinates)
{
    ExpectUv(GetUvCoordinate(P(0.25f, 0.75f), UnitSquare, 0.001f), 0.25f, 0.75f);
    // Within the tolerance outside the quad: clamped.
    ExpectUv(GetUvCoordinate(P(1.0005f, 0.5f), UnitSquare, 0.001f), 1.0f, 0.5f);
    // Beyond it: no bilinear coordinate, the nearest boundary point instead.
    ExpectUv(GetBilinearCoordinate(P(2, 0.5f), UnitSquare[0], UnitSquare[1], UnitSquare[2], UnitSquare[3], 0.001f),
             -1.0f, -1.0f);
    // Same point as above: the pair (-1, -1) marks "no bilinear coordinate", and this function
    // replaces it with the nearest boundary point, (1, 0.5).
    ExpectUv(GetUvCoordinate(P(2, 0.5f), UnitSquare, 0.001f), 1.0f, 0.5f);
    // A warped quad.
    const std::vector<Float4> warped{P(0, 0, 0), P(2, 0, 0.3f), P(2.2f, 1.5f, 0), P(-0.1f, 1, 0.2f)};
    for (const auto& [u, v] : {std::pair{0.3f, 0.6f}, std::pair{0.9f, 0.1f}, std::pair{0.5f, 0.5f}})
    {
        // The point is built from the bilinear formula itself, so the u and v put in are the ones
        // expected back. Solving for them on a warped quad loses some precision, hence the wider
        // tolerance.
        const Float4 point =
            (warped[0] * (1 - u) + warped[1] * u) * (1 - v) + (warped[3] * (1 - u) + warped[2] * u) * v;
        ExpectUv(GetUvCoordinate(point, warped, 0.001f), u, v, 1e-4f);
    }
    // Parallel diagonals: no normal, no coordinate.
    ExpectUv(GetBilinearCoordinate(P(0.5f, 0), P(0, 0), P(1, 0), P(2, 0), P(3, 0), 0.001f), -1.0f, -1.0f);
}

// The nearest point of a quad's outline, in single precision on four-float vectors and in the geometry values'
// float and double: the same edge and parameter, and on equal distances the lower of the edges p0-p1, p1-p2,
// p3-p2, p0-p3.
TEST(RayTracingUtilitiesTest, NearestQuadEdgeCoordinatesAgreeAndTakeTheLowerEdgeOnTies)
{
    struct Case
    {
        const char* name;
        float x, y, z;
        float u, v;
    };
    // Ties worked out: the centre is 0.5 from each edge, so p0-p1 wins and gives (0.5, 0). The
    // point (0.75, 0.75) is 0.25 from both p1-p2 and p3-p2, and the former gives (1, 0.75).
    const Case cases[] = {
        {"below p0-p1", 0.3f, -1.0f, 0.0f, 0.3f, 0.0f},
        {"right of p1-p2", 2.0f, 0.4f, 0.0f, 1.0f, 0.4f},
        {"above p3-p2", 0.7f, 3.0f, 0.0f, 0.7f, 1.0f},
        {"left of p0-p3", -1.0f, 0.6f, 0.0f, 0.0f, 0.6f},
        {"inside, nearest p0-p3", 0.2f, 0.5f, 0.0f, 0.0f, 0.5f},
        {"off the plane", 0.3f, -1.0f, 5.0f, 0.3f, 0.0f},
        {"centre: all four tie", 0.5f, 0.5f, 0.0f, 0.5f, 0.0f},
        {"p1-p2 and p3-p2 tie", 0.75f, 0.75f, 0.0f, 1.0f, 0.75f},
        {"beyond a corner", 2.0f, 2.0f, 0.0f, 1.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        // ExpectUv reports failures at its own lines, so the trace is what tells which case
        // failed.
        SCOPED_TRACE(c.name);
        const auto& q = UnitSquare;
        ExpectUv(GetQuadEdgeUvCoordinateSimd(P(c.x, c.y, c.z), q[0], q[1], q[2], q[3]), c.u, c.v);
        using V = Geometry::Matrix<3, 1, float>;
        const auto single =
            Geometry::NearestQuadEdgeCoordinate(V(c.x, c.y, c.z), V(0, 0, 0), V(1, 0, 0), V(1, 1, 0), V(0, 1, 0));
        ExpectUv(single, c.u, c.v);
        using D = Geometry::Matrix<3, 1, double>;
        const auto twice =
            Geometry::NearestQuadEdgeCoordinate(D(c.x, c.y, c.z), D(0, 0, 0), D(1, 0, 0), D(1, 1, 0), D(0, 1, 0));
        EXPECT_NEAR(twice[0], c.u, 1e-6);
        EXPECT_NEAR(twice[1], c.v, 1e-6);
    }
}

TEST(RayTracingUtilitiesTest, TriangleCoordinates)
{
    const Float4 a = P(0, 0), b = P(2, 0), c = P(0, 3);
    // u is the weight of the second corner and v that of the third, so the corners themselves give
    // (0, 0), (1, 0) and (0, 1).
    ExpectUv(GetUvCoordinate(a, std::vector<Float4>{a, b, c}, 0.001f), 0, 0);
    ExpectUv(GetUvCoordinate(b, std::vector<Float4>{a, b, c}, 0.001f), 1, 0);
    ExpectUv(GetUvCoordinate(c, std::vector<Float4>{a, b, c}, 0.001f), 0, 1);
    // Dropping z leaves u = 0.5 / 2 and v = 0.75 / 3, both 0.25.
    ExpectUv(GetTriangleUvCoordinateSimd(P(0.5f, 0.75f, 4.0f), a, b, c), 0.25f, 0.25f); // projected
    // Second and third corners coincide: the distance along the surviving edge.
    ExpectUv(GetTriangleUvCoordinateSimd(P(0, 1), a, b, b), 0.5f, 0);
    // First and second corners coincide: the point is 1 away from a and the edge a-c is 3 long, so
    // v = 1/3. This is a plain distance ratio, not a projection onto the edge.
    ExpectUv(GetTriangleUvCoordinateSimd(P(0, 1), a, a, c), 0, 1.0f / 3.0f);
    // With no edge left there is no length to divide by, and the result must be zero, not NaN.
    ExpectUv(GetTriangleUvCoordinateSimd(P(5, 5), a, a, a), 0, 0);
}

TEST(RayTracingUtilitiesTest, PolygonCoordinatesStayInTheirSubQuad)
{
    const float tau = 0.001f;
    const std::vector<Float4> pentagon = RegularPolygon(5);
    // Sub-quad i spans corner i, the midpoint of the edge to the next corner, the centroid and the
    // midpoint of the edge from the previous corner. A point just inside corner 2 therefore has u
    // in [2, 3).
    const UvCoordinate nearCorner2 = GetUvCoordinate(pentagon[2] * 0.98f, pentagon, tau);
    EXPECT_GE(nearCorner2.x(), 2.0f);
    EXPECT_LT(nearCorner2.x(), 3.0f);

    // On the far edge of sub-quad 2 (from the midpoint of edge 2-3 to the centroid): u = 3 - tau, not 3.
    const Float4 mid23 = (pentagon[2] + pentagon[3]) * 0.5f;
    // A u of exactly 3 would be read as the start of sub-quad 3, so it is lowered to 2.999. The
    // point is halfway from the edge midpoint to the centroid, which gives v = 0.5.
    ExpectUv(GetUvCoordinate(mid23 * 0.5f, pentagon, tau), 3.0f - tau, 0.5f, 1e-5f);

    // A point just outside the last corner's sub-quad that only the boundary fallback resolves must not
    // come back as u = n.
    const Float4 mid40 = (pentagon[4] + pentagon[0]) * 0.5f;
    // The edge midpoint is cos(36°) = 0.809 from the centre, so this scaling moves it out by about
    // 0.0003, less than tau.
    const Float4 outward = mid40 * 1.0004f;
    const UvCoordinate last = GetUvCoordinate(outward, pentagon, tau);
    // There is no sub-quad 5, so a caller that takes the whole part of u as an index would run
    // past the last corner.
    EXPECT_LT(last.x(), 5.0f);
    EXPECT_GE(last.x(), 0.0f);

    // Just across the edge that sub-quad 3 shares with sub-quad 4: sub-quad 3 holds it within the
    // tolerance but has no bilinear coordinate for it, and its nearest boundary point has u = 1. That u is
    // lowered too, so the result still names sub-quad 3 and the point it found.
    Float4 centroid;
    for (const Float4& c : pentagon)
        centroid = centroid + c * 0.2f;
    // This runs from the centroid to the midpoint of edge 3-4, which is the side the two sub-quads
    // share.
    const Float4 edge = (pentagon[3] + pentagon[4]) * 0.5f - centroid;
    // A unit vector perpendicular to that side within the plane. Its sign is arbitrary, so the
    // next step turns it towards corner 4, into sub-quad 4.
    Float4 across = P(edge.y, -edge.x) * (1.0f / Length3(edge));
    if (Dot3(across, pentagon[4] - pentagon[3]) < 0.0f)
        across = across * -1.0f;
    // v is 1 at the centroid and 0 at the edge midpoint, so going 0.6 of the way out gives v =
    // 0.4; u becomes 4 - 0.001.
    const Float4 beyondEdge = centroid + edge * 0.6f + across * 0.0015f;
    ExpectUv(GetUvCoordinate(beyondEdge, pentagon, tau), 4.0f - tau, 0.4f, 1e-4f);

    // With no tolerance nothing is lowered, yet a point on the far edge still names its own sub-quad.
    const UvCoordinate exact = GetUvCoordinate(mid23 * 0.5f, pentagon, 0.0f);
    EXPECT_LT(exact.x(), 3.0f);
    EXPECT_GT(exact.x(), 2.999f);
    EXPECT_NEAR(exact.y(), 0.5f, 1e-5f);
}

TEST(RayTracingUtilitiesTest, PolygonRoundTrips)
{
    std::mt19937 engine(17);
    // Staying off 0 and 1 keeps each point clear of the sub-quad borders, where the expected index
    // would be ambiguous.
    std::uniform_real_distribution<float> unit(0.02f, 0.98f);
    for (const int n : {5, 6, 8})
    {
        // Floats near 1000 are about 0.00006 apart, which blurs the corners and the point. For
        // that offset only the range of u is checked, not the exact round trip.
        for (const float offset : {0.0f, 1000.0f})
        {
            std::vector<Float4> corners = RegularPolygon(n);
            for (Float4& c : corners)
                c = c + P(offset, -offset);
            // The sum relies on a default-constructed Float4 being zero.
            Float4 centroid;
            for (const Float4& c : corners)
                centroid = centroid + c;
            centroid = centroid * (1.0f / n);
            for (int k = 0; k < 200; ++k)
            {
                const int i = k % n;
                const float u = unit(engine), v = unit(engine);
                const Float4 q0 = corners[i], q1 = (corners[i] + corners[(i + 1) % n]) * 0.5f;
                // Adding n before the modulo keeps the index of the previous corner non-negative:
                // for i = 0 and n = 5 it is 4.
                const Float4 q3 = (corners[i] + corners[(i + n - 1) % n]) * 0.5f;
                const Float4 point = (q0 * (1 - u) + q1 * u) * (1 - v) + (q3 * (1 - u) + centroid * u) * v;
                const UvCoordinate uv = GetUvCoordinate(point, corners, 0.001f);
                ASSERT_GE(uv.x(), 0.0f);
                ASSERT_LT(uv.x(), float(n));
                if (offset == 0.0f)
                {
                    EXPECT_EQ(static_cast<int>(uv.x()), i) << n << " " << u << " " << v;
                    EXPECT_NEAR(uv.x() - i, u, 2e-3f);
                    EXPECT_NEAR(uv.y(), v, 2e-3f);
                }
            }
        }
    }
}

TEST(RayTracingUtilitiesTest, FailuresOfThePolygonFunctions)
{
    Testing::AssertionCapture assertions;
    const std::vector<Float4> pentagon = RegularPolygon(5);
    // Two failing inputs: a polygon with the point far outside it, and no corners at all. Both
    // must end in the same assertion.
    for (const Span<const Float4> corners : {Span<const Float4>(pentagon), Span<const Float4>()})
    {
        try
        {
            GetUvCoordinate(P(10, 10), corners, 0.001f);
            ADD_FAILURE() << "no exception";
        }
        catch (const std::logic_error& e)
        {
            EXPECT_EQ(std::string(e.what()), "Assert failed");
        }
    }
    // One failure is recorded per input. The fatal check stops the test before the list is indexed
    // if nothing was recorded.
    ASSERT_EQ(assertions.GetCount(), 2);
    EXPECT_EQ(assertions.GetFailures()[0].function, "Talvor::RayTracing::GetUvCoordinate");

    Geometry::Matrix<3, 4, float> identity = Geometry::Matrix<3, 4, float>::Identity();
    EXPECT_TRUE(IsIdentityTransform3X4(&identity));
    // A tiny translation is enough to fail: the entries are compared exactly, without a tolerance.
    identity(1, 3) = 1e-30f;
    EXPECT_FALSE(IsIdentityTransform3X4(&identity));
    try
    {
        IsIdentityTransform3X4(nullptr);
        ADD_FAILURE() << "no exception";
    }
    catch (const std::logic_error& e)
    {
        EXPECT_EQ(std::string(e.what()), "transform != nullptr");
    }
}

TEST(RayTracingUtilitiesTest, InsideTests)
{
    EXPECT_TRUE(IsPointInQuadSimd(P(0.5f, 0.5f), UnitSquare[0], UnitSquare[1], UnitSquare[2], UnitSquare[3], 0.0f));
    // A point on the border counts as inside even with zero tolerance, while the next one
    // overshoots by 0.1, far more than its 0.001.
    EXPECT_TRUE(IsPointInQuadSimd(P(1, 0.5f), UnitSquare[0], UnitSquare[1], UnitSquare[2], UnitSquare[3], 0.0f));
    EXPECT_FALSE(IsPointInQuadSimd(P(1.1f, 0.5f), UnitSquare[0], UnitSquare[1], UnitSquare[2], UnitSquare[3], 0.001f));
    EXPECT_TRUE(IsPointInTriangleSimd(P(0.2f, 0.2f), P(0, 0), P(1, 0), P(0, 1), 0.0f));
    // 0.6 + 0.6 exceeds 1, so the point is past the slanted edge although both coordinates are
    // below 1.
    EXPECT_FALSE(IsPointInTriangleSimd(P(0.6f, 0.6f), P(0, 0), P(1, 0), P(0, 1), 0.0f));
    // The last two points give the line, here the x axis. The first two are on the same side when
    // their y values agree in sign.
    EXPECT_TRUE(IsOnSameSideSimd(P(0, 1), P(5, 2), P(0, 0), P(1, 0), 0.0f));
    EXPECT_FALSE(IsOnSameSideSimd(P(0, 1), P(5, -2), P(0, 0), P(1, 0), 0.0f));
}

TEST(RayTracingCallbackTest, ClosestPointOnTriangleRegions)
{
    const Float4 a = P(0, 0), b = P(4, 0), c = P(0, 4);
    // Each case has a query point, its closest point and the weights of b and c. For (3, 3) the
    // closest point on edge b-c is (2, 2), which is half of b plus half of c.
    const struct
    {
        Float4 q;
        Float4 expected;
        float u, v;
    } cases[] = {
        {P(-1, -1, 2), a, 0, 0},             // beyond a
        {P(5, -1), b, 1, 0},                 // beyond b
        {P(-1, 6), c, 0, 1},                 // beyond c
        {P(1, -2), P(1, 0), 0.25f, 0},       // beyond edge a-b
        {P(-3, 3), P(0, 3), 0, 0.75f},       // beyond edge a-c
        {P(3, 3), P(2, 2), 0.5f, 0.5f},      // beyond edge b-c
        {P(1, 1, -7), P(1, 1), 0.25f, 0.25f} // over the face
    };
    for (const auto& t : cases)
    {
        // The start values are outside the valid range, so an output that is never written fails
        // the checks.
        float u = -1, v = -1;
        const Float4 point = ClosestPointAndWeightsOnTriangleSimd(t.q, a, b, c, u, v);
        EXPECT_FLOAT_EQ(point.x, t.expected.x);
        EXPECT_FLOAT_EQ(point.y, t.expected.y);
        EXPECT_FLOAT_EQ(point.z, t.expected.z);
        EXPECT_FLOAT_EQ(u, t.u);
        EXPECT_FLOAT_EQ(v, t.v);
        const Float4 plain = ClosestPointOnTriangleSimd(t.q, a, b, c);
        // Exact equality is intended: the variant without weights must find the very same point.
        EXPECT_EQ(plain.x, point.x);
        EXPECT_EQ(plain.y, point.y);
    }

    // No sampled point of the triangle is nearer than the one found.
    std::mt19937 engine(5);
    std::uniform_real_distribution<float> coordinate(-3.0f, 6.0f), weight(0.0f, 1.0f);
    const Float4 tilted = P(1, 2, 3);
    for (int i = 0; i < 200; ++i)
    {
        const Float4 q = P(coordinate(engine), coordinate(engine), coordinate(engine));
        const float best = Length3(q - ClosestPointOnTriangleSimd(q, a, b, tilted));
        for (int k = 0; k < 50; ++k)
        {
            float s = weight(engine), t = weight(engine);
            // Pairs with s + t > 1 lie in the other half of the parallelogram. Mirroring brings
            // them back into the triangle: (0.9, 0.4) becomes (0.1, 0.6).
            if (s + t > 1)
            {
                s = 1 - s;
                t = 1 - t;
            }
            const Float4 sample = a + (b - a) * s + (tilted - a) * t;
            // The small margin allows for rounding when a sample falls almost on the closest
            // point.
            ASSERT_GE(Length3(q - sample), best - 1e-5f);
        }
    }
}

TEST(RayTracingCallbackTest, ClosestPointOnSegment)
{
    float t = -1;
    // The return value is the squared distance. The nearest point is the end (1, 0), so it is 4 *
    // 4 + 1 * 1 = 17, with t held at 1.
    EXPECT_FLOAT_EQ(ClosestPointOnSegmentSimd(P(5, 1), P(0, 0), P(1, 0), &t), 17.0f);
    EXPECT_EQ(t, 1.0f);
    EXPECT_FLOAT_EQ(ClosestPointOnSegmentSimd(P(0.5f, 2), P(0, 0), P(1, 0), &t), 4.0f);
    EXPECT_EQ(t, 0.5f);
    // A segment of zero length is treated as its start point: t is 0 and the result is 9 + 16 =
    // 25.
    EXPECT_FLOAT_EQ(ClosestPointOnSegmentSimd(P(3, 4), P(0, 0), P(0, 0), &t), 25.0f);
    EXPECT_EQ(t, 0.0f);
    // The parameter output may be left out.
    EXPECT_FLOAT_EQ(ClosestPointOnSegmentSimd(P(-2, 0), P(0, 0), P(1, 0)), 4.0f);
}

// Calls a point-query callback the way Embree does, for one candidate triangle.
template <typename Callback, typename UserData>
bool Offer(Callback callback, RTCPointQuery& query, UserData& user, unsigned primID)
{
    // The initialised context has an empty instance stack, so the candidate counts as belonging to
    // a plain mesh. With geomID fixed at 0, user data must hold its mesh at index 0.
    RTCPointQueryContext context;
    rtcInitPointQueryContext(&context);
    RTCPointQueryFunctionArguments args{};
    args.query = &query;
    args.userPtr = &user;
    args.primID = primID;
    args.geomID = 0;
    args.context = &context;
    args.similarityScale = 1.0f;
    // In Embree a true result means that the callback has changed the query radius.
    return callback(&args);
}

TEST(RayTracingCallbackTest, OnlyAStrictlyCloserTriangleReplacesTheResult)
{
    // Two triangles at distance 1 from the query point, one at distance 0.5.
    const float positions[] = {0,  0, 1, 1,  0, 1, 0,    1, 1, 0,    0, -1, 1,   0,
                               -1, 0, 1, -1, 0, 0, 0.5f, 1, 0, 0.5f, 0, 1,  0.5f};
    // No vertices are shared; triangles 0, 1 and 2 lie in the planes z = 1, z = -1 and z = 0.5.
    const int triangles[] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    const std::vector<GeometryMesh<float>> geometries{GeometryMesh<float>(9, 3, positions, triangles)};
    const std::vector<GeometryInstanced<float>> instances;

    PointQueryUserData<float, ClosestPointResult> user{&geometries, &instances, {}};
    // The last value is the radius, the one before it the time. Triangle 0 is exactly 1 away, so
    // it is not strictly closer and must be refused.
    RTCPointQuery query{0.25f, 0.25f, 0.0f, 0.0f, 1.0f};
    EXPECT_FALSE(Offer(ClosestPointCallback<float>, query, user, 0)); // exactly at the radius
    EXPECT_FALSE(user.result.IsFound());

    query.radius = 2.0f;
    EXPECT_TRUE(Offer(ClosestPointCallback<float>, query, user, 0));
    // An accepted triangle shrinks the radius to its distance, and that is the limit the next
    // candidate has to beat.
    EXPECT_EQ(query.radius, 1.0f);
    EXPECT_FALSE(Offer(ClosestPointCallback<float>, query, user, 1)); // equally far: the first stays
    EXPECT_EQ(user.result.primID, 0u);
    EXPECT_TRUE(Offer(ClosestPointCallback<float>, query, user, 2));
    EXPECT_EQ(user.result.primID, 2u);
    EXPECT_EQ(user.result.distance, 0.5f);
    EXPECT_EQ(query.radius, 0.5f);

    PointQueryUserData<float, ClosestPointResult> signedUser{&geometries, &instances, {}};
    RTCPointQuery signedQuery{0.25f, 0.25f, 0.0f, 0.0f, 2.0f};
    EXPECT_TRUE(Offer(SignedClosestPointCallback<float>, signedQuery, signedUser, 0));
    // The sign gives the side, the magnitude the distance. Triangle 1 is equally far on the other
    // side and must not replace this result.
    EXPECT_EQ(signedUser.result.distance, -1.0f); // below a triangle facing +z
    EXPECT_FALSE(Offer(SignedClosestPointCallback<float>, signedQuery, signedUser, 1));
    EXPECT_EQ(signedUser.result.primID, 0u);

    PointQueryUserData<float, ClosestPointWeightsResult> weightsUser{&geometries, &instances, {}};
    // The point lies straight below triangle 2, whose legs have length 1 along x and y, so the
    // weights equal its x and y.
    RTCPointQuery weightsQuery{0.25f, 0.5f, 0.0f, 0.0f, 2.0f};
    EXPECT_TRUE(Offer(ClosestPointWeightsCallback<float>, weightsQuery, weightsUser, 2));
    EXPECT_FLOAT_EQ(weightsUser.result.u, 0.25f);
    EXPECT_FLOAT_EQ(weightsUser.result.v, 0.5f);
}

} // namespace
} // namespace Talvor::RayTracing
