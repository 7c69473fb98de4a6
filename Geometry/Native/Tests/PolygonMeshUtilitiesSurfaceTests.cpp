// Surface members of the polygon mesh utilities: fan triangles of positions, closest positions, frames,
// triangle-to-polygon positions and the ray-triangle test, in float and double.

#include "Geometry/Native/MatrixUtilities.h"
#include "Geometry/Native/PolygonMeshRefiner.h"
#include "Geometry/Native/PolygonMeshUtilities.h"
#include "Geometry/Native/Tests/PolygonMeshUtilitiesTestSupport.h"
#include "Testing/Geometry/ForwardingPolygonMesh.h"
#include "Testing/Geometry/TestMeshes.h"

#include <embree3/rtcore.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

namespace Talvor::Geometry
{
namespace
{

using Testing::InMemoryPolygonMeshT;

// Adds frame checks to the shared fixture for tests that take surface positions to fan triangles,
// points, frames and polygon positions and hold the results to hand-worked values or to a second
// route. The fan of a quad 0, 1, 2, 3 is the triangles (0, 1, 2) and (0, 2, 3), on which many of
// the numbers below rest.
template <typename T>
class PolygonMeshSurfaceTest : public PolygonMeshUtilitiesFixture<T>
{
protected:
    using V = Matrix<3, 1, T>;
    using Frame = Matrix<3, 4, T>;

    // Columns 0 to 2 of a frame are its axes and column 3 is its origin. In the frames below z is
    // the normal and y the chosen direction on the surface. For an unmirrored mesh x is y cross z:
    // y = (1, 0, 0) and z = (0, 0, 1) give x = (0, -1, 0).
    static void ExpectFrame(const Frame& frame, const V& x, const V& y, const V& z, const V& t)
    {
        PolygonMeshUtilitiesFixture<T>::ExpectNear(frame.Column(0), x);
        PolygonMeshUtilitiesFixture<T>::ExpectNear(frame.Column(1), y);
        PolygonMeshUtilitiesFixture<T>::ExpectNear(frame.Column(2), z);
        PolygonMeshUtilitiesFixture<T>::ExpectNear(frame.Column(3), t);
    }
    // Builds per-vertex data with the same vector everywhere, for the up vectors and normals,
    // which are given one per vertex.
    static std::vector<V> Repeat(int count, const V& v) { return std::vector<V>(static_cast<std::size_t>(count), v); }
};

TYPED_TEST_SUITE(PolygonMeshSurfaceTest, MeshPrecisions);

// --- fan triangle of a surface position

TYPED_TEST(PolygonMeshSurfaceTest, BarycentricOfATrianglePolygonUsesItsCornersDirectly)
{
    using T = TypeParam;
    using V = typename TestFixture::V;
    // Ten vertices for one triangle with corners 4, 9 and 2, so that corner numbers 0, 1, 2
    // returned in place of vertex indices would show.
    std::vector<V> positions;
    for (int i = 0; i < 10; ++i)
        positions.push_back(V(T(i), T(i * i), 0));
    typename TestFixture::Mesh mesh(positions, {{4, 9, 2}});
    const PolygonMeshUtilitiesT<T> utilities(mesh);
    PolygonMeshQueryContextT<T> context;
    // A negative limit means none. A triangle is its own fan, so the point lies on it and even a
    // limit of 0 gives the same answer: weights 1 - 0.2 - 0.3 = 0.5, 0.2 and 0.3.
    for (const T limit : {T(-1), T(0), T(0.5)})
    {
        int triangle[3] = {-1, -1, -1};
        V weights = V::Zero();
        utilities.GetBarycentricCoordinateAndTriangle(SurfacePosition{0, {0.2f, 0.3f}}, triangle, weights, context,
                                                      limit);
        EXPECT_EQ(triangle[0], 4);
        EXPECT_EQ(triangle[1], 9);
        EXPECT_EQ(triangle[2], 2);
        TestFixture::ExpectNear(weights, V(0.5, 0.2, 0.3), 1e-7);
    }
}

TYPED_TEST(PolygonMeshSurfaceTest, BarycentricOfAQuadPicksTheFanTriangleHoldingThePoint)
{
    using T = TypeParam;
    using V = typename TestFixture::V;
    const auto square = Testing::MakeUnitSquareMesh<T>();
    const PolygonMeshUtilitiesT<T> utilities(square);
    PolygonMeshQueryContextT<T> context;
    struct Case
    {
        float u, v;
        T limit;
        std::array<int, 3> triangle;
        V weights;
    };
    // On the unit square a coordinate is also the point. For (0.7, 0.2) the triangle (0, 1, 2)
    // gives 0.5 * (1, 0) + 0.2 * (1, 1), with the remaining 0.3 on corner 0. For (0.2, 0.7) the
    // triangle (0, 2, 3) gives 0.2 * (1, 1) + 0.5 * (0, 1).
    const std::vector<Case> cases = {
        {0.2f, 0.7f, T(-1), {0, 2, 3}, V(0.3, 0.2, 0.5)},
        {0.7f, 0.2f, T(-1), {0, 1, 2}, V(0.3, 0.5, 0.2)},
        {0.7f, 0.2f, T(0), {0, 1, 2}, V(0.3, 0.5, 0.2)},
        {0.5f, 0.5f, T(0), {0, 1, 2}, V(0.5, 0, 0.5)}, // on the diagonal: the first fan triangle
    };
    for (const Case& c : cases)
    {
        int triangle[3] = {-1, -1, -1};
        V weights = V::Zero();
        utilities.GetBarycentricCoordinateAndTriangle(SurfacePosition{0, {c.u, c.v}}, triangle, weights, context,
                                                      c.limit);
        EXPECT_EQ((std::array<int, 3>{triangle[0], triangle[1], triangle[2]}), c.triangle) << c.u << " " << c.v;
        TestFixture::ExpectNear(weights, c.weights);
    }
}

TYPED_TEST(PolygonMeshSurfaceTest, BarycentricWithALimitTakesTheFirstNearEnoughTriangleOrThrows)
{
    using T = TypeParam;
    using V = typename TestFixture::V;
    // Corner 2 is lifted to z = 1, so the middle of the quad is (0.5, 0.5, 0.25), while the
    // triangle (0, 1, 2) lies in the plane z = y. The distance is 0.25 / sqrt(2), squared 0.03125.
    // The limit is a squared distance: 0.04 accepts the triangle and 0.01 does not. Both fan
    // triangles are equally near, and the first is taken.
    typename TestFixture::Mesh bent({V(0, 0, 0), V(1, 0, 0), V(1, 1, 1), V(0, 1, 0)}, {{0, 1, 2, 3}});
    const PolygonMeshUtilitiesT<T> utilities(bent);
    PolygonMeshQueryContextT<T> context;
    int triangle[3] = {-1, -1, -1};
    V weights = V::Zero();
    utilities.GetBarycentricCoordinateAndTriangle(SurfacePosition{0, {0.5f, 0.5f}}, triangle, weights, context,
                                                  T(0.04));
    EXPECT_EQ((std::array<int, 3>{triangle[0], triangle[1], triangle[2]}), (std::array<int, 3>{0, 1, 2}));

    try
    {
        utilities.GetBarycentricCoordinateAndTriangle(SurfacePosition{0, {0.5f, 0.5f}}, triangle, weights, context,
                                                      T(0.01));
        ADD_FAILURE() << "no exception";
    }
    catch (const std::logic_error& e)
    {
        EXPECT_STREQ(e.what(), "Assert failed");
    }
    // The digits follow the shortest round-trip form of each value, so compare the numbers.
    ASSERT_FALSE(this->assertions_.GetFailures().empty());
    const std::string text = this->assertions_.GetFailures().back().text;
    const std::string distanceLabel = "Point too far from polygon, distance is ";
    const std::string acceptableLabel = ". Acceptable value is ";
    const std::size_t distanceAt = text.find(distanceLabel);
    const std::size_t acceptableAt = text.find(acceptableLabel);
    ASSERT_NE(distanceAt, std::string::npos) << text;
    ASSERT_NE(acceptableAt, std::string::npos) << text;
    // The message gives plain distances, the roots of the squared values: about 0.1768 for the
    // point and 0.1 for the limit of 0.01.
    EXPECT_NEAR(std::stod(text.substr(distanceAt + distanceLabel.size())), std::sqrt(0.03125), 1e-6);
    EXPECT_NEAR(std::stod(text.substr(acceptableAt + acceptableLabel.size())), 0.1, 1e-7);

    // An invalid polygon is reported and leaves the outputs as they were.
    this->assertions_.Clear();
    triangle[0] = 77;
    weights = V(7, 7, 7);
    utilities.GetBarycentricCoordinateAndTriangle(SurfacePosition{5, {0.5f, 0.5f}}, triangle, weights, context, T(-1));
    EXPECT_EQ(triangle[0], 77);
    EXPECT_EQ(weights, V(7, 7, 7));
    EXPECT_TRUE(this->assertions_.HasFailure("context.Validate( meshConst_"));
}

// On every polygon of the shared convex meshes the fan triangle and weights found for a position give its
// surface point back.
TYPED_TEST(PolygonMeshSurfaceTest, BarycentricTriangleAndWeightsGiveTheSurfacePointBack)
{
    using T = TypeParam;
    using V = typename TestFixture::V;
    ForEachPolygon(Testing::ConvexSharedTestMeshes<T>(),
                   [](const IPolygonMeshT<T>& mesh, const PolygonMeshUtilitiesT<T>& utilities,
                      PolygonMeshQueryContextT<T>& context, int p, int n)
                   {
                       // Polygons of more than four corners are tried in each sub-quad by adding
                       // the corner number to u. Triangles and quads have a single coordinate
                       // range, so one pass is enough.
                       for (int corner = 0; corner < (n > 4 ? n : 1); ++corner)
                           for (const auto& [u, v] :
                                std::vector<std::pair<float, float>>{{0.2f, 0.3f}, {0.5f, 0.5f}, {0.9f, 0.05f}})
                           {
                               const SurfacePosition position{p, {u + float(corner), v}};
                               int triangle[3] = {-1, -1, -1};
                               V weights = V::Zero();
                               utilities.GetBarycentricCoordinateAndTriangle(position, triangle, weights, context,
                                                                             T(-1));
                               V point = V::Zero();
                               for (int k = 0; k < 3; ++k)
                               {
                                   V vertexPosition;
                                   mesh.GetVertexPositions(triangle[k], 1, &vertexPosition);
                                   point += weights[k] * vertexPosition;
                               }
                               // The weighted vertices and the surface evaluation are two separate
                               // routes to the same point, so no expected values have to be
                               // written down for the shared meshes.
                               TestFixture::ExpectNear(point, utilities.GetSurfacePoint(position), 1e-5);
                           }
                   });
}

// Polygons of fewer than three corners (a circle n-gon of 0, 1 or 2 corners) have no fan triangle:
// without a limit the outputs stay as they were, with one the call throws.
TYPED_TEST(PolygonMeshSurfaceTest, BarycentricOfAPolygonWithoutFanTrianglesLeavesOrThrows)
{
    using T = TypeParam;
    using V = typename TestFixture::V;
    for (const int corners : {0, 1, 2})
    {
        typename TestFixture::Mesh mesh;
        PolygonMeshUtilitiesT<T>(mesh).GenerateCircleNgon(corners, T(1));
        // Built after the mesh has been filled through the temporary above. Polygon 0 exists here,
        // so these cases differ from an invalid polygon index: the position is valid and only the
        // triangles are lacking.
        const PolygonMeshUtilitiesT<T> utilities(mesh);
        PolygonMeshQueryContextT<T> context;
        int triangle[3] = {77, 77, 77};
        V weights(7, 7, 7);
        utilities.GetBarycentricCoordinateAndTriangle(SurfacePosition{0, {0.2f, 0.3f}}, triangle, weights, context,
                                                      T(-1));
        EXPECT_EQ(triangle[0], 77) << corners;
        EXPECT_EQ(weights, V(7, 7, 7)) << corners;
        EXPECT_THROW(utilities.GetBarycentricCoordinateAndTriangle(SurfacePosition{0, {0.2f, 0.3f}}, triangle, weights,
                                                                   context, T(0)),
                     std::logic_error)
            << corners;
    }
}

// --- closest surface position

TYPED_TEST(PolygonMeshSurfaceTest, ClosestSurfacePositionMatchesABruteForceSearch)
{
    using T = TypeParam;
    using V = typename TestFixture::V;
    const auto prism = Testing::MakePrismMesh<T>();
    const PolygonMeshUtilitiesT<T> utilities(prism);
    const std::vector<V> points = {V(0.2, 0.2, 2), V(0.3, 0.3, -1), V(2, 0.1, 0.5), V(-1, 0.4, 0.6), V(0.9, 0.9, 0.5)};
    std::vector<std::array<int, 3>> fan;
    // The reference walks every fan triangle and keeps the smallest squared distance,
    // independently of how the utilities search.
    utilities.GetFanTriangles(fan);
    for (const V& point : points)
    {
        double best = std::numeric_limits<double>::max();
        for (const auto& t : fan)
        {
            V c[3];
            for (int k = 0; k < 3; ++k)
                prism.GetVertexPositions(t[static_cast<std::size_t>(k)], 1, &c[k]);
            // Worked in double even when T is float, so that the reference adds no rounding of its
            // own worth noticing.
            best = std::min(best, ClosestPointOnTriangle(point.template Cast<double>(), c[0].template Cast<double>(),
                                                         c[1].template Cast<double>(), c[2].template Cast<double>(),
                                                         nullptr));
        }
        const SurfacePosition found = utilities.GetClosestSurfacePosition(point);
        ASSERT_GE(found.faceIndex, 0);
        const V onSurface = utilities.GetSurfacePoint(found);
        // Only the distances are compared, since two places on the surface can be equally near to
        // a point and either would be a right answer.
        EXPECT_NEAR(std::sqrt(double(LengthSquared(V(onSurface - point)))), std::sqrt(best), 1e-4);
    }

    typename TestFixture::Mesh empty;
    // With no polygons there is nothing to be near to; the answer is a position with face -1, not
    // an exception.
    const SurfacePosition none = PolygonMeshUtilitiesT<T>(empty).GetClosestSurfacePosition(V(0, 0, 0));
    EXPECT_EQ(none.faceIndex, -1);
}

TYPED_TEST(PolygonMeshSurfaceTest, OcclusionFollowsTheMeshScene)
{
    using T = TypeParam;
    const auto square = Testing::MakeUnitSquareMesh<T>();
    const PolygonMeshUtilitiesT<T> utilities(square);
    // Builds a ray from z = 1 along z that covers distances 0 to 10. The braces zero the remaining
    // fields, including dir_x and dir_y, and the full mask keeps Embree from filtering geometry
    // out.
    const auto makeRay = [](float x, float y, float dz)
    {
        RTCRay ray{};
        ray.org_x = x;
        ray.org_y = y;
        ray.org_z = 1.0f;
        ray.dir_z = dz;
        ray.tnear = 0.0f;
        ray.tfar = 10.0f;
        ray.mask = 0xFFFFFFFFu;
        return ray;
    };
    // The square lies 1 below the origin, well inside the ray's range. Each case gets a ray of its
    // own because an Embree occlusion query writes its result into the ray's tfar.
    RTCRay down = makeRay(0.5f, 0.5f, -1.0f);
    EXPECT_TRUE(utilities.IsOccluded(down, false));
    RTCRay beside = makeRay(1.5f, 0.5f, -1.0f);
    EXPECT_FALSE(utilities.IsOccluded(beside, false));
    // The same start as the first ray but pointing up, so the square lies behind the origin and
    // does not count.
    RTCRay away = makeRay(0.5f, 0.5f, 1.0f);
    EXPECT_FALSE(utilities.IsOccluded(away, false));
}

// --- the ray-triangle test

TYPED_TEST(PolygonMeshSurfaceTest, RayTriangleTestIsMollerTrumbore)
{
    using T = TypeParam;
    using V = typename TestFixture::V;
    // The corners a, b, c run counter-clockwise seen from +z, so a ray going down meets the front.
    const V a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
    struct Case
    {
        V origin, direction;
        bool reversed;
        bool oneSidedHit, twoSidedHit;
        T t;
    };
    // Swapping b and c turns the triangle's back to the ray, which only the one-sided test
    // rejects. The test does not limit t: from z = -1 going down the plane is met at t = -1 and
    // still counts, so a caller that wants hits ahead has to check the sign.
    const std::vector<Case> cases = {
        {V(0.25, 0.25, 1), V(0, 0, -1), false, true, true, T(1)},
        {V(0.25, 0.25, 1), V(0, 0, -1), true, false, true, T(1)},
        {V(0.25, 0.25, -1), V(0, 0, -1), false, true, true, T(-1)}, // behind the origin still counts
        {V(0.25, 0.25, 1), V(1, 0, 0), false, false, false, T(0)},  // parallel to the plane
        {V(0.75, 0.75, 1), V(0, 0, -1), false, false, false, T(0)}, // beside the hypotenuse
    };
    for (const Case& k : cases)
    {
        const Ray<3, T> ray(k.origin, k.direction);
        for (const bool oneSided : {true, false})
        {
            Matrix<2, 1, T> uv(T(-7), T(-7));
            T t = T(-7);
            const bool hit = k.reversed ? IntersectRayTriangle(ray, a, c, b, &uv, &t, oneSided)
                                        : IntersectRayTriangle(ray, a, b, c, &uv, &t, oneSided);
            EXPECT_EQ(hit, oneSided ? k.oneSidedHit : k.twoSidedHit) << k.origin[2] << " " << oneSided;
            if (hit)
            {
                // The hits all lie at x = y = 0.25, so u and v are equal and the expected values
                // also hold with b and c swapped.
                EXPECT_NEAR(double(uv[0]), 0.25, 1e-6);
                EXPECT_NEAR(double(uv[1]), 0.25, 1e-6);
                EXPECT_NEAR(double(t), double(k.t), 1e-6);
            }
            else
                EXPECT_EQ(t, T(-7));
        }
    }
}

// --- frames

TYPED_TEST(PolygonMeshSurfaceTest, SurfaceFrameFollowsNormalUpDirectionOffsetAndMirroring)
{
    using T = TypeParam;
    using V = typename TestFixture::V;
    auto square = Testing::MakeUnitSquareMesh<T>();
    const PolygonMeshUtilitiesT<T> utilities(square);
    const SurfacePosition centre{0, {0.5f, 0.5f}};
    // Without up vectors y follows the polygon's u direction, +x on this square.
    TestFixture::ExpectFrame(utilities.GetSurfacePositionTransform(centre, nullptr, {}), V(0, -1, 0), V(1, 0, 0),
                             V(0, 0, 1), V(0.5, 0.5, 0));

    // The offset moves the origin along the normal, from z = 0 to z = 2, and leaves the axes
    // alone.
    const T offset = T(2);
    PolygonMeshQueryContextT<T> context;
    TestFixture::ExpectFrame(utilities.GetSurfacePositionTransform(centre, &offset, context, {}), V(0, -1, 0),
                             V(1, 0, 0), V(0, 0, 1), V(0.5, 0.5, 2));

    // With up vectors, one per vertex, y follows them instead of the u direction, and x turns
    // along to (1, 0, 0).
    const std::vector<V> up = TestFixture::Repeat(4, V(0, 1, 0));
    TestFixture::ExpectFrame(utilities.GetSurfacePositionTransform(centre, nullptr, Span<const V>(up)), V(1, 0, 0),
                             V(0, 1, 0), V(0, 0, 1), V(0.5, 0.5, 0));

    // The utilities were built before this change and still see it, since they read the mesh on
    // each call. Mirroring flips x alone, from (0, -1, 0) to (0, 1, 0), and makes the frame
    // left-handed.
    square.SetMirrored(true);
    TestFixture::ExpectFrame(utilities.GetSurfacePositionTransform(centre, nullptr, {}), V(0, 1, 0), V(1, 0, 0),
                             V(0, 0, 1), V(0.5, 0.5, 0));
}

TYPED_TEST(PolygonMeshSurfaceTest, DegenerateUpVectorsFallBackToX)
{
    using T = TypeParam;
    using V = typename TestFixture::V;
    // A square whose u direction is +y.
    typename TestFixture::Mesh square({V(1, 0, 0), V(1, 1, 0), V(0, 1, 0), V(0, 0, 0)}, {{0, 1, 2, 3}});
    // At u = 0.25 and v = 0.5 the point is (1, 0) + 0.25 * (0, 1) + 0.5 * (-1, 0) = (0.5, 0.25).
    const PolygonMeshUtilitiesT<T> utilities(square);
    const SurfacePosition position{0, {0.25f, 0.5f}};
    TestFixture::ExpectFrame(utilities.GetSurfacePositionTransform(position, nullptr, {}), V(1, 0, 0), V(0, 1, 0),
                             V(0, 0, 1), V(0.5, 0.25, 0));
    // Zero up vectors give y = +x, not the polygon's u direction. The square is turned for this
    // reason: on the unit square both would be +x and the test could not tell them apart.
    const std::vector<V> zero = TestFixture::Repeat(4, V(0, 0, 0));
    TestFixture::ExpectFrame(utilities.GetSurfacePositionTransform(position, nullptr, Span<const V>(zero)), V(0, -1, 0),
                             V(1, 0, 0), V(0, 0, 1), V(0.5, 0.25, 0));
}

TYPED_TEST(PolygonMeshSurfaceTest, InvalidPositionsGiveTheIdentityFrame)
{
    using T = TypeParam;
    const auto square = Testing::MakeUnitSquareMesh<T>();
    const PolygonMeshUtilitiesT<T> utilities(square);
    const auto identity = Matrix<3, 4, T>::Identity();
    // The overload without a context takes face -1 quietly, while the one with a context records a
    // failure. The count runs on through the test, so the order of these calls matters: 0 after
    // the first, 1 after the second.
    EXPECT_EQ(utilities.GetSurfacePositionTransform(SurfacePosition{-1, {0.5f, 0.5f}}, nullptr, {}), identity);
    EXPECT_EQ(this->assertions_.GetCount(), 0);
    PolygonMeshQueryContextT<T> context;
    EXPECT_EQ(utilities.GetSurfacePositionTransform(SurfacePosition{-1, {0.5f, 0.5f}}, nullptr, context, {}), identity);
    EXPECT_EQ(this->assertions_.GetCount(), 1);
    EXPECT_EQ(utilities.GetSurfacePositionTransform(SurfacePosition{3, {0.5f, 0.5f}}, nullptr, {}), identity);
}

// A single flat polygon refined once with sharp corners has the coarse surface as its finest level, so
// frames taken through a refiner match the refiner-free ones, with the refiner's normal or the corners'.
TYPED_TEST(PolygonMeshSurfaceTest, FramesThroughARefinerFollowItsSurface)
{
    using T = TypeParam;
    struct Case
    {
        InMemoryPolygonMeshT<T> mesh;
        SurfacePosition position;
    };
    // One case for each form of coordinate: the bilinear one of a quad, the weights of a triangle
    // and the sub-quad form of a larger polygon.
    const std::vector<Case> cases = {
        {Testing::MakeUnitSquareMesh<T>(), {0, {0.3f, 0.6f}}},
        {Testing::MakeTriangleMesh<T>(), {0, {0.2f, 0.3f}}},
        {Testing::MakeRegularPolygonMesh<T>(5, T(1)), {0, {2.5f, 0.5f}}},
    };
    typename PolygonMeshRefiner<T>::Settings settings;
    settings.level = 1;
    // The corners have to stay sharp: smoothing them would pull the refined outline inside the
    // coarse one, and the frames' origins would no longer agree.
    settings.boundaryInterpolation = 2;
    for (const Case& c : cases)
    {
        const PolygonMeshUtilitiesT<T> utilities(c.mesh);
        PolygonMeshRefiner<T> refiner(c.mesh, settings);
        for (const bool useCornerNormals : {true, false})
        {
            // A context for each route, made anew for each setting, so that nothing worked out for
            // one can serve the other.
            PolygonMeshQueryContextT<T> plain;
            PolygonMeshQueryContextT<T> refined;
            // The context holds a plain pointer, so the refiner must outlive it; it does here,
            // being declared before the context.
            refined.refiner = &refiner;
            refined.useCornerNormals = useCornerNormals;
            const auto expected = utilities.GetSurfacePositionTransform(c.position, nullptr, plain, {});
            const auto actual = utilities.GetSurfacePositionTransform(c.position, nullptr, refined, {});
            for (int k = 0; k < 4; ++k)
                TestFixture::ExpectNear(actual.Column(k), expected.Column(k), 1e-5);
        }
    }
}

// Every frame on every shared test mesh is orthonormal, at corners, centres and edges alike.
TYPED_TEST(PolygonMeshSurfaceTest, FramesAreOrthonormalOnEveryTestMesh)
{
    using T = TypeParam;
    using V = typename TestFixture::V;
    ForEachPolygon(
        Testing::AllSharedTestMeshes<T>(),
        [](const IPolygonMeshT<T>&, const PolygonMeshUtilitiesT<T>& utilities, PolygonMeshQueryContextT<T>& context,
           int p, int n)
        {
            for (const auto& [u, v] : std::vector<std::pair<float, float>>{{0.0f, 0.0f}, {0.3f, 0.2f}, {0.5f, 0.5f}})
            {
                // Polygons other than triangles and quads are sampled in sub-quad p % n, which
                // varies the corner from polygon to polygon: polygon 7 with five corners is tried
                // in sub-quad 2.
                const float corner = n == 3 || n == 4 ? 0.0f : float(p % n);
                const auto frame =
                    utilities.GetSurfacePositionTransform(SurfacePosition{p, {u + corner, v}}, nullptr, context, {});
                for (int i = 0; i < 3; ++i)
                    for (int j = 0; j < 3; ++j)
                        EXPECT_NEAR(double(Dot(frame.Column(i), frame.Column(j))), i == j ? 1.0 : 0.0, 1e-5);
                // The dot products would accept a left-handed frame as well. This check settles
                // the handedness, and it holds for unmirrored meshes only, since mirroring flips
                // x.
                const V cross = Cross(frame.Column(0), frame.Column(1));
                TestFixture::ExpectNear(cross, frame.Column(2), 1e-5);
            }
        });
}

TYPED_TEST(PolygonMeshSurfaceTest, PolygonNormalsAndUDirections)
{
    using T = TypeParam;
    using V = typename TestFixture::V;
    const auto mixed = Testing::MakeMixedMesh<T>();
    const PolygonMeshUtilitiesT<T> utilities(mixed);
    ASSERT_EQ(mixed.GetPolygonCount(), 5);
    // A count of -1 means up to the last polygon: from 3 in a mesh of five that is two normals. A
    // count of -2 is not taken that way and throws below.
    const std::vector<V> normals = utilities.GetPolygonNormals(3, -1);
    ASSERT_EQ(normals.size(), 2u);
    for (const V& normal : normals)
        TestFixture::ExpectNear(normal, V(0, 0, 1));
    TestFixture::ExpectNear(utilities.GetPolygonNormal(0), V(0, 0, 1));
    EXPECT_THROW(utilities.GetPolygonNormals(0, -2), std::length_error);

    // For a pentagon the u direction is the first edge, (2, 0, 0), at its full length.
    const std::vector<V> pentagon = {V(0, 0, 0), V(2, 0, 0), V(3, 1, 0), V(1, 2, 0), V(-1, 1, 0)};
    EXPECT_EQ(PolygonMeshUtilitiesT<T>::GetUDirection(Span<const V>(pentagon)), V(2, 0, 0));
    // For a quad it is the mean of the edges 0-1 and 3-2: (2, 0, 0) and (1, 0, 0) give (1.5, 0,
    // 0). The result is not normalised, so callers that need a unit vector have to scale it and
    // allow for zero.
    const std::vector<V> quad = {V(0, 0, 0), V(2, 0, 0), V(2, 1, 0), V(1, 1, 0)};
    EXPECT_EQ(PolygonMeshUtilitiesT<T>::GetUDirection(Span<const V>(quad)), V(1.5, 0, 0));
    const std::vector<V> single = {V(4, 4, 4)};
    EXPECT_EQ(PolygonMeshUtilitiesT<T>::GetUDirection(Span<const V>(single)), V(0, 0, 0));

    // A one-corner polygon has no edge: its u direction is zero.
    typename TestFixture::Mesh ngon;
    PolygonMeshUtilitiesT<T>(ngon).GenerateCircleNgon(1, T(1));
    PolygonMeshQueryContextT<T> context;
    EXPECT_EQ(PolygonMeshUtilitiesT<T>(ngon).GetPolygonUDirection(0, context), V(0, 0, 0));
}

TYPED_TEST(PolygonMeshSurfaceTest, TriangleFrameUsesCornerNormalsAndTheFirstEdge)
{
    using T = TypeParam;
    using V = typename TestFixture::V;
    const auto square = Testing::MakeUnitSquareMesh<T>();
    const PolygonMeshUtilitiesT<T> utilities(square);
    // The weights belong to the corners of fan triangle 0, which are (0, 1, 2): 0.5 * (1, 0) +
    // 0.25 * (1, 1) = (0.75, 0.25). The offset of 1 then lifts the origin to z = 1.
    const TriangleSurfacePosition position{0, {0.25f, 0.5f, 0.25f}};
    const T offset = T(1);
    TestFixture::ExpectFrame(utilities.GetTriangleSurfacePositionTransform(position, &offset, true), V(0, -1, 0),
                             V(1, 0, 0), V(0, 0, 1), V(0.75, 0.25, 1));

    // Triangle 1 of the fan is (0, 2, 3): its first edge runs along the diagonal.
    const TriangleSurfacePosition second{1, {1.0f, 0.0f, 0.0f}};
    // The diagonal's unit vector is (h, h, 0) with h about 0.7071. With true, y follows this edge
    // of the triangle; with false, it follows the quad's u direction +x, and the origin stays the
    // same.
    const T h = T(std::sqrt(0.5));
    TestFixture::ExpectFrame(utilities.GetTriangleSurfacePositionTransform(second, nullptr, true), V(h, -h, 0),
                             V(h, h, 0), V(0, 0, 1), V(0, 0, 0));
    TestFixture::ExpectFrame(utilities.GetTriangleSurfacePositionTransform(second, nullptr, false), V(0, -1, 0),
                             V(1, 0, 0), V(0, 0, 1), V(0, 0, 0));

    V up;
    // All the weight is on the first corner, whose normal is (0, 0, 2). The frame's z still comes
    // out as (0, 0, 1), so the normal is brought to unit length. The up output receives the
    // direction of the first edge.
    const T weights[3] = {T(1), T(0), T(0)};
    Testing::VertexNormalsMeshT<T> normals(const_cast<typename TestFixture::Mesh&>(square),
                                           {V(0, 0, 2), V(0, 0, 1), V(0, 0, 1), V(0, 0, 1)});
    const auto frame = PolygonMeshUtilitiesT<T>(normals).GetSurfaceTransform(0, weights, &up);
    TestFixture::ExpectFrame(frame, V(0, -1, 0), V(1, 0, 0), V(0, 0, 1), V(0, 0, 0));
    EXPECT_EQ(up, V(1, 0, 0));
}

// --- triangle-based to polygon positions

TYPED_TEST(PolygonMeshSurfaceTest, TrianglePositionsBecomePolygonPositions)
{
    using T = TypeParam;
    const auto onlyTriangles = Testing::MakeTriangleMesh<T>();
    // When every polygon is a triangle the coordinate needs no conversion, so it is compared
    // exactly.
    EXPECT_EQ(PolygonMeshUtilitiesT<T>(onlyTriangles)
                  .ToPolygonSurfacePosition(SurfacePosition{0, {0.2f, 0.3f}})
                  .surfaceCoordinate,
              (Matrix<2, 1, float>(0.2f, 0.3f)));

    const auto square = Testing::MakeUnitSquareMesh<T>();
    const PolygonMeshUtilitiesT<T> utilities(square);
    struct Case
    {
        SurfacePosition in;
        SurfacePosition out;
    };
    // The input's face index counts fan triangles, and its coordinate weighs the triangle's second
    // and third corners. The fourth row is 0.5 * (1, 1) - 0.1 * (0, 1) = (0.5, 0.4), a point
    // outside its triangle but inside the quad. With v = -1, or an index outside the
    // triangulation, the position comes back unchanged.
    const std::vector<Case> cases = {
        {{1, {0.0f, 0.0f}}, {0, {0.0f, 0.0f}}},   // corner 0 of the second fan triangle
        {{0, {0.5f, 0.5f}}, {0, {1.0f, 0.5f}}},   // midpoint of the quad's corners 1 and 2
        {{1, {0.5f, 0.5f}}, {0, {0.5f, 1.0f}}},   // midpoint of corners 2 and 3
        {{1, {0.5f, -0.1f}}, {0, {0.5f, 0.4f}}},  // v = -0.1 is on the face, in both precisions
        {{0, {0.3f, -1.0f}}, {0, {0.3f, -1.0f}}}, // passed on
        {{-1, {0.3f, 0.3f}}, {-1, {0.3f, 0.3f}}}, // no triangle
        {{-5, {0.3f, 0.3f}}, {-5, {0.3f, 0.3f}}}, // negative: passed on, not read
        {{2, {0.3f, 0.3f}}, {2, {0.3f, 0.3f}}},   // beyond the triangulation
    };
    std::vector<SurfacePosition> positions;
    for (const Case& c : cases)
        positions.push_back(c.in);
    std::vector<float> angles(positions.size(), 9.0f);
    // In place: the output is the input.
    utilities.ToPolygonSurfacePositions(Span<const SurfacePosition>(positions), Span<SurfacePosition>(positions),
                                        Span<float>(angles), T(0.001));
    for (std::size_t i = 0; i < cases.size(); ++i)
    {
        EXPECT_EQ(positions[i].faceIndex, cases[i].out.faceIndex) << i;
        EXPECT_NEAR(positions[i].surfaceCoordinate[0], cases[i].out.surfaceCoordinate[0], 1e-6) << i;
        EXPECT_NEAR(positions[i].surfaceCoordinate[1], cases[i].out.surfaceCoordinate[1], 1e-6) << i;
        // Positions that are passed on get the angle 0 in place of the initial 9. The angles of
        // converted positions are checked in the next test.
        if (i >= 4)
        {
            EXPECT_EQ(angles[i], 0.0f) << i;
        }
    }

    // There are eight inputs, so an output of two does not fit and the call throws. The same goes
    // for two angles further down, even though that call's positions fit.
    std::vector<SurfacePosition> shortOutput(2);
    EXPECT_THROW(utilities.ToPolygonSurfacePositions(Span<const SurfacePosition>(positions),
                                                     Span<SurfacePosition>(shortOutput), Span<float>(), T(0.001)),
                 std::logic_error);
    std::vector<float> shortAngles(2);
    EXPECT_THROW(utilities.ToPolygonSurfacePositions(Span<const SurfacePosition>(positions),
                                                     Span<SurfacePosition>(positions), Span<float>(shortAngles),
                                                     T(0.001)),
                 std::logic_error);
}

TYPED_TEST(PolygonMeshSurfaceTest, AnglesTurnFromTheTriangleEdgeToThePolygonUDirection)
{
    using T = TypeParam;
    using V = typename TestFixture::V;
    const double pi = std::numbers::pi;
    struct Case
    {
        std::vector<V> corners;
        int triangle;
        double angle;
    };
    // Both quads lie in z = 0 with u direction +y; the mesh's normals are forced to +z.
    const std::vector<Case> cases = {
        {{V(0, 0, 0), V(0, 1, 0), V(-1, 1, 0), V(-1, 0, 0)}, 0, 0.0},
        {{V(0, 0, 0), V(0, 1, 0), V(-1, 1, 0), V(-1, 0, 0)}, 1, pi / 4},
        {{V(0, 0, 0), V(0, 1, 0), V(1, 1, 0), V(1, 0, 0)}, 1, -pi / 4},
    };
    for (const Case& c : cases)
    {
        typename TestFixture::Mesh quad(c.corners, {{0, 1, 2, 3}});
        // The last quad runs clockwise, so its own normal would be -z. Forcing +z measures both
        // quads from the same side, and their angles then differ in sign.
        Testing::VertexNormalsMeshT<T> mesh(quad, TestFixture::Repeat(4, V(0, 0, 1)));
        const PolygonMeshUtilitiesT<T> utilities(mesh);
        const std::vector<SurfacePosition> in = {{c.triangle, {0.2f, 0.2f}}};
        std::vector<SurfacePosition> out(1);
        std::vector<float> angles(1, 9.0f);
        utilities.ToPolygonSurfacePositions(Span<const SurfacePosition>(in), Span<SurfacePosition>(out),
                                            Span<float>(angles), T(0.001));
        EXPECT_EQ(out[0].faceIndex, 0);
        EXPECT_NEAR(angles[0], c.angle, 1e-6) << c.triangle;
    }

    // A triangle with a zero-length first edge has no direction: angle 0, not NaN.
    typename TestFixture::Mesh collapsed({V(0, 0, 0), V(0, 0, 0), V(1, 1, 0), V(0, 1, 0)}, {{0, 1, 2, 3}});
    Testing::VertexNormalsMeshT<T> mesh(collapsed, TestFixture::Repeat(4, V(0, 0, 1)));
    // Triangle 0 has corners 0 and 1 in the same place. The weights put the point at 0.5 * (1, 1),
    // away from the collapsed edge, so only the direction is undefined and not the point.
    const std::vector<SurfacePosition> in = {{0, {0.0f, 0.5f}}};
    std::vector<SurfacePosition> out(1);
    std::vector<float> angles(1, 9.0f);
    PolygonMeshUtilitiesT<T>(mesh).ToPolygonSurfacePositions(Span<const SurfacePosition>(in),
                                                             Span<SurfacePosition>(out), Span<float>(angles), T(0.35));
    EXPECT_EQ(angles[0], 0.0f);
}

TYPED_TEST(PolygonMeshSurfaceTest, TriangleRecordsDecodeMarkersAndConvertPoints)
{
    using T = TypeParam;
    const auto square = Testing::MakeUnitSquareMesh<T>();
    const PolygonMeshUtilitiesT<T> utilities(square);
    // A last weight of -1 marks a record that already holds a polygon coordinate: the second
    // weight is the whole part of u and the first its fraction. For the others the weights belong
    // to the three corners of a fan triangle.
    const std::vector<TriangleSurfacePosition> in = {
        {7, {0.25f, 2.0f, -1.0f}}, // marker: u = 2 + 0.25
        {7, {1.0f, 2.0f, -1.0f}},  // marker: u stays below 3
        {7, {0.5f, 0.0f, -1.0f}},  // marker below one: u = w0
        {0, {0.0f, 0.5f, 0.5f}},   // midpoint of the quad's corners 1 and 2
        {-1, {0.3f, 0.3f, 0.4f}},  // no triangle
        {9, {0.3f, 0.3f, 0.4f}},   // beyond the triangulation
    };
    std::vector<SurfacePosition> out(in.size());
    utilities.ToPolygonSurfacePositions(Span<const TriangleSurfacePosition>(in), Span<SurfacePosition>(out), T(0.001));
    // The square has two fan triangles, yet index 7 is kept: in a marker record the index is not
    // looked up in the triangulation.
    EXPECT_EQ(out[0].faceIndex, 7);
    EXPECT_EQ(out[0].surfaceCoordinate, (Matrix<2, 1, float>(2.25f, -1.0f)));
    // A fraction of 1 would make u = 3 and name the next corner. It is held at the largest float
    // below 3 and so stays with corner 2.
    EXPECT_EQ(out[1].surfaceCoordinate, (Matrix<2, 1, float>(std::nextafter(3.0f, 0.0f), -1.0f)));
    EXPECT_EQ(out[2].surfaceCoordinate, (Matrix<2, 1, float>(0.5f, -1.0f)));
    EXPECT_EQ(out[3].faceIndex, 0);
    EXPECT_NEAR(out[3].surfaceCoordinate[0], 1.0f, 1e-6);
    EXPECT_NEAR(out[3].surfaceCoordinate[1], 0.5f, 1e-6);
    // Records without a usable triangle come out with face -1 and v = -1. This differs from the
    // overload for surface positions, which passes an index beyond the triangulation on unchanged.
    for (const std::size_t i : {4u, 5u})
    {
        EXPECT_EQ(out[i].faceIndex, -1);
        EXPECT_EQ(out[i].surfaceCoordinate[1], -1.0f);
    }
}

// Converting points of every triangle of the shared meshes (those with convex polygons) and evaluating them
// on the polygon gives the point back.
TYPED_TEST(PolygonMeshSurfaceTest, ConvertedPositionsEvaluateToTheTrianglePoint)
{
    using T = TypeParam;
    using V = typename TestFixture::V;
    for (const auto& named : Testing::ConvexSharedTestMeshes<T>())
    {
        const PolygonMeshUtilitiesT<T> utilities(named.mesh);
        std::vector<TriangleSurfacePosition> in;
        for (int t = 0; t < named.mesh.GetTriangleCount(); ++t)
            for (const auto& w :
                 std::vector<Matrix<3, 1, float>>{{0.2f, 0.3f, 0.5f}, {0.6f, 0.3f, 0.1f}, {0.1f, 0.1f, 0.8f}})
                in.push_back({t, w});
        std::vector<SurfacePosition> out(in.size());
        utilities.ToPolygonSurfacePositions(Span<const TriangleSurfacePosition>(in), Span<SurfacePosition>(out),
                                            T(0.001));
        // The same records evaluated on their triangles, without conversion. Entry i of the input,
        // the output and the expected points belong together.
        const std::vector<V> expected = utilities.GetSurfacePoints(Span<const TriangleSurfacePosition>(in), false);
        for (std::size_t i = 0; i < in.size(); ++i)
        {
            // Names the mesh and the triangle in any failure below, which would otherwise show
            // only bare coordinates.
            SCOPED_TRACE(named.name + " triangle " + std::to_string(in[i].triangleIndex));
            TestFixture::ExpectNear(utilities.GetSurfacePoint(out[i]), expected[i], 1e-4);
        }
    }
}

} // namespace
} // namespace Talvor::Geometry
