// Ray and polygon intersection of the polygon mesh utilities, through the scene and by exact polygon
// tests, in float and double.

#include "Geometry/Native/MatrixUtilities.h"
#include "Geometry/Native/PolygonMeshUtilities.h"
#include "Geometry/Native/PolygonMeshUtilitiesFunctions.h"
#include "Geometry/Native/Tests/PolygonMeshUtilitiesTestSupport.h"
#include "Testing/Geometry/ForwardingPolygonMesh.h"
#include "Testing/Geometry/TestMeshes.h"

#include <gtest/gtest.h>

#include <vector>

namespace Talvor::Geometry
{
namespace
{

using Testing::InMemoryPolygonMeshT;

// Adds to the shared fixture a ray that drops along -z from (x, y, z), by default from z = 1. The
// tests run such rays through the exact test of one polygon, the scan over all polygons and the
// scene, and compare the reported position and distance. The direction has length one, so over a
// mesh lying in z = 0 the distance of a hit equals the starting height.
template <typename T>
class PolygonMeshIntersectionTest : public PolygonMeshUtilitiesFixture<T>
{
protected:
    using V = Matrix<3, 1, T>;
    static Ray<3, T> Down(T x, T y, T z = T(1)) { return Ray<3, T>(V(x, y, z), V(0, 0, -1)); }
};

// Instantiates the tests for each scalar type in MeshPrecisions. GoogleTest needs this line ahead
// of the first TYPED_TEST of the suite.
TYPED_TEST_SUITE(PolygonMeshIntersectionTest, MeshPrecisions);

TYPED_TEST(PolygonMeshIntersectionTest, QuadHitReportsTheBilinearCoordinateAndDistance)
{
    using T = TypeParam;
    using V = typename TestFixture::V;
    auto square = Testing::MakeUnitSquareMesh<T>();
    const PolygonMeshUtilitiesT<T> utilities(square);
    PolygonMeshQueryContextT<T> context;
    // No hit on this square gives face -1, coordinates of 9 or a distance of -9, so the checks
    // below also show that the call wrote each output.
    SurfacePosition out{-1, {9.0f, 9.0f}};
    T distance = T(-9);
    ASSERT_TRUE(utilities.IntersectPolygon(0, TestFixture::Down(T(0.25), T(0.75)), out, context, &distance, false));
    EXPECT_EQ(out.faceIndex, 0);
    EXPECT_NEAR(out.surfaceCoordinate[0], 0.25f, 1e-6);
    EXPECT_NEAR(out.surfaceCoordinate[1], 0.75f, 1e-6);
    // Compared exactly: the height 1, the plane z = 0 and the unit direction carry no rounding,
    // unlike the coordinates above.
    EXPECT_EQ(distance, T(1));

    // Culling keeps a polygon facing the ray and rejects one facing away, before any test.
    EXPECT_TRUE(utilities.IntersectPolygon(0, TestFixture::Down(T(0.25), T(0.75)), out, context, &distance, true));
    // Only the reported normals turn to -z; positions and winding stay those of the square. The
    // rejection below therefore shows that culling goes by the mesh's normals. A second context is
    // used because the first has already served the other mesh.
    Testing::VertexNormalsMeshT<T> flipped(square, std::vector<V>(4, V(0, 0, -1)));
    PolygonMeshQueryContextT<T> flippedContext;
    SurfacePosition untouched{-1, {9.0f, 9.0f}};
    EXPECT_FALSE(PolygonMeshUtilitiesT<T>(flipped).IntersectPolygon(0, TestFixture::Down(T(0.25), T(0.75)), untouched,
                                                                    flippedContext, &distance, true));
    EXPECT_EQ(untouched.faceIndex, -1);

    EXPECT_FALSE(utilities.IntersectPolygon(0, TestFixture::Down(T(1.5), T(0.5)), out, context, nullptr, false));
}

TYPED_TEST(PolygonMeshIntersectionTest, PolygonHitsNameTheSubQuadAndTriangleHitsTheirWeights)
{
    using T = TypeParam;
    using V = typename TestFixture::V;
    const auto pentagon = Testing::MakeRegularPolygonMesh<T>(5, T(1));
    const PolygonMeshUtilitiesT<T> utilities(pentagon);
    PolygonMeshQueryContextT<T> context;
    // In a polygon of more than four corners the whole part of u names the sub-quad and the
    // fraction is the place within it: 2.5 is sub-quad 2 at 0.5. The target comes from the forward
    // evaluation, so the hit has to undo it, and the ray starts 2 above it, hence the distance of
    // 2.
    const V target = utilities.GetSurfacePoint(SurfacePosition{0, {2.5f, 0.5f}});
    SurfacePosition out;
    T distance = T(0);
    ASSERT_TRUE(
        utilities.IntersectPolygon(0, Ray<3, T>(target + V(0, 0, 2), V(0, 0, -1)), out, context, &distance, false));
    EXPECT_NEAR(out.surfaceCoordinate[0], 2.5f, 1e-5);
    EXPECT_NEAR(out.surfaceCoordinate[1], 0.5f, 1e-5);
    EXPECT_NEAR(double(distance), 2.0, 1e-6);

    const auto triangle = Testing::MakeTriangleMesh<T>();
    // A triangle's coordinate holds the weights of its second and third corners. At (0.25, 0.5)
    // the first corner keeps the remaining 0.25.
    ASSERT_TRUE(PolygonMeshUtilitiesT<T>(triangle).IntersectPolygon(0, TestFixture::Down(T(0.25), T(0.5)), out, context,
                                                                    &distance, false));
    EXPECT_NEAR(out.surfaceCoordinate[0], 0.25f, 1e-6);
    EXPECT_NEAR(out.surfaceCoordinate[1], 0.5f, 1e-6);
}

// Every hit of the exact polygon test evaluates back to the ray's point: at the centre, towards the corners
// and on the lines where two sub-quads of a larger polygon meet (the shared meshes' convex polygons).
TYPED_TEST(PolygonMeshIntersectionTest, PolygonHitsEvaluateBackToTheRayPoint)
{
    using T = TypeParam;
    using V = typename TestFixture::V;
    ForEachPolygon(Testing::ConvexSharedTestMeshes<T>(),
                   [](const IPolygonMeshT<T>&, const PolygonMeshUtilitiesT<T>& utilities,
                      PolygonMeshQueryContextT<T>& context, int p, int n)
                   {
                       const V centre = utilities.GetPolygonCenter(p, context);
                       std::vector<V> targets = {centre};
                       T area = T(0);
                       for (int k = 0; k < n; ++k)
                       {
                           const V corner = utilities.GetPolygonCornerPosition(p, k);
                           const V next = utilities.GetPolygonCornerPosition(p, (k + 1) % n);
                           targets.push_back(T(0.5) * (centre + corner));
                           // Halfway from the centre to an edge midpoint. Either neighbouring
                           // sub-quad may claim such a point, so the checks below compare
                           // evaluated points and not coordinates.
                           targets.push_back(T(0.5) * (centre + T(0.5) * (corner + next)));
                           area += TriangleArea(centre, corner, next);
                       }
                       // The area is summed over triangles from the centre to each edge. The
                       // return leaves only this lambda, so a collapsed polygon is skipped and the
                       // walk goes on with the next one.
                       if (area < T(1e-6))
                           return; // nothing to hit
                       const V normal = utilities.GetPolygonNormal(p);
                       for (const V& target : targets)
                       {
                           // Starts one normal in front of the target and looks back along it,
                           // whichever way the polygon is turned.
                           const Ray<3, T> ray(target + normal, V(-normal));
                           SurfacePosition out;
                           T distance = T(0);
                           ASSERT_TRUE(utilities.IntersectPolygon(p, ray, out, context, &distance, false));
                           // The coordinate and the distance are separate outputs, so each is
                           // turned back into a point and held to the target on its own.
                           TestFixture::ExpectNear(utilities.GetSurfacePoint(out), target, 1e-4);
                           TestFixture::ExpectNear(ray.origin + distance * ray.direction, target, 1e-4);
                           // The whole part of u has to name an existing corner, 0 to n - 1, in
                           // larger polygons. A quad may also give 1, for a hit on its edge u = 1.
                           EXPECT_LT(static_cast<int>(out.surfaceCoordinate[0]), n == 4 ? 2 : n);
                       }
                   });
}

// A twisted quad (its diagonals parallel) has no bilinear coordinate for its points; hits still report a
// coordinate on the quad.
TYPED_TEST(PolygonMeshIntersectionTest, HitsOnATwistedQuadStayInsideTheQuad)
{
    using T = TypeParam;
    using V = typename TestFixture::V;
    // The diagonals run from (0, 0) to (2, 0) and from (1, 1) to (0, 1), both along x. The edges
    // 0-1 and 2-3 cross at (2/3, 2/3), so the outline is a bow tie.
    typename TestFixture::Mesh dart({V(0, 0, 0), V(1, 1, 0), V(2, 0, 0), V(0, 1, 0)}, {{0, 1, 2, 3}});
    const PolygonMeshUtilitiesT<T> utilities(dart);
    PolygonMeshQueryContextT<T> context;
    int hits = 0;
    int withoutBilinear = 0;
    // The rays cover 0.11 to 1.91 in steps of 0.1 in x and y. Those with y above 1 pass beside the
    // quad, so a miss is skipped and not counted as a failure.
    for (int i = 1; i < 20; ++i)
        for (int j = 1; j < 20; ++j)
        {
            SurfacePosition out;
            if (!utilities.IntersectPolygon(0, TestFixture::Down(T(i) / 10 + T(0.01), T(j) / 10 + T(0.01)), out,
                                            context, nullptr, false))
                continue;
            ++hits;
            const V point(T(i) / 10 + T(0.01), T(j) / 10 + T(0.01), 0);
            // A negative first component means that no bilinear coordinate was found within 0.001.
            // Counting these points shows that the hits include the case this test is about.
            if (GetBilinearCoordinate(point, V(0, 0, 0), V(1, 1, 0), V(2, 0, 0), V(0, 1, 0), T(0.001))[0] < T(0))
                ++withoutBilinear;
            EXPECT_GE(out.surfaceCoordinate[0], 0.0f);
            EXPECT_LE(out.surfaceCoordinate[0], 1.0f);
            EXPECT_GE(out.surfaceCoordinate[1], 0.0f);
            EXPECT_LE(out.surfaceCoordinate[1], 1.0f);
        }
    // Without these two counts the test would pass even if no ray hit, or if every hit had an
    // ordinary coordinate.
    EXPECT_GT(hits, 10);
    EXPECT_GT(withoutBilinear, 0);
}

TYPED_TEST(PolygonMeshIntersectionTest, AllPolygonScanFindsFirstOrNearestHitInFrontOfTheOrigin)
{
    using T = TypeParam;
    using V = typename TestFixture::V;
    // Polygon 0 at z = 0, polygon 1 at z = 0.5, polygon 2 a copy of polygon 1.
    typename TestFixture::Mesh stack(
        {V(0, 0, 0), V(1, 0, 0), V(1, 1, 0), V(0, 1, 0), V(0, 0, 0.5), V(1, 0, 0.5), V(1, 1, 0.5), V(0, 1, 0.5)},
        {{0, 1, 2, 3}, {4, 5, 6, 7}, {4, 5, 6, 7}});
    const PolygonMeshUtilitiesT<T> utilities(stack);
    SurfacePosition out;
    T distance = T(0);
    // The last argument chooses the hit: false takes the first one in polygon order, here polygon
    // 0 at distance 1, although polygon 1 is nearer at 0.5; true takes the nearest.
    ASSERT_TRUE(utilities.IntersectRay(TestFixture::Down(T(0.5), T(0.5)), out, &distance, false, false));
    EXPECT_EQ(out.faceIndex, 0);
    EXPECT_EQ(distance, T(1));
    ASSERT_TRUE(utilities.IntersectRay(TestFixture::Down(T(0.5), T(0.5)), out, &distance, false, true));
    EXPECT_EQ(out.faceIndex, 1); // polygon 2 lies as near and comes later
    EXPECT_EQ(distance, T(0.5));

    // From between the layers only polygon 0 lies ahead; polygons behind the origin do not count.
    ASSERT_TRUE(utilities.IntersectRay(TestFixture::Down(T(0.5), T(0.5), T(0.25)), out, &distance, false, true));
    EXPECT_EQ(out.faceIndex, 0);
    EXPECT_EQ(distance, T(0.25));
    // Looking up from z = 0.25, polygon 0 lies behind the origin. The first-hit scan has to pass
    // over it and report polygon 1, 0.25 ahead, whose back the ray meets.
    const Ray<3, T> up(V(0.5, 0.5, 0.25), V(0, 0, 1));
    ASSERT_TRUE(utilities.IntersectRay(up, out, &distance, false, false));
    EXPECT_EQ(out.faceIndex, 1);
    EXPECT_EQ(distance, T(0.25));

    // From z = -1 looking down every layer lies behind the origin. Both kinds of scan miss and
    // leave the position and the distance as they were; the empty mesh below does the same.
    SurfacePosition untouched{-7, {9.0f, 9.0f}};
    T kept = T(-7);
    EXPECT_FALSE(utilities.IntersectRay(TestFixture::Down(T(0.5), T(0.5), T(-1)), untouched, &kept, false, true));
    EXPECT_FALSE(utilities.IntersectRay(TestFixture::Down(T(0.5), T(0.5), T(-1)), untouched, &kept, false, false));
    EXPECT_EQ(untouched.faceIndex, -7);
    EXPECT_EQ(kept, T(-7));

    typename TestFixture::Mesh empty;
    EXPECT_FALSE(
        PolygonMeshUtilitiesT<T>(empty).IntersectRay(TestFixture::Down(T(0), T(0)), untouched, &kept, false, true));
    EXPECT_EQ(untouched.faceIndex, -7);
}

// The scene route and the exact nearest-hit scan agree on polygon and point.
TYPED_TEST(PolygonMeshIntersectionTest, SceneIntersectionAgreesWithTheExactScan)
{
    using T = TypeParam;
    using V = typename TestFixture::V;
    const auto prism = Testing::MakePrismMesh<T>();
    const PolygonMeshUtilitiesT<T> utilities(prism);
    // Rays from above, from below and from the sides. The directions differ in length, so the
    // distance is read as a multiple of ray.direction and not as a length.
    const std::vector<Ray<3, T>> rays = {
        Ray<3, T>(V(0.2, 0.3, 3), V(0, 0, -1)),          Ray<3, T>(V(0.2, 0.3, -3), V(0.1, 0.05, 1)),
        Ray<3, T>(V(-2, 0.3, 0.4), V(1, 0.1, 0.05)),     Ray<3, T>(V(2, 2, 0.5), V(-1, -1, 0.1)),
        Ray<3, T>(V(0.25, -1, 0.75), V(0.01, 1, -0.02)),
    };
    for (const Ray<3, T>& ray : rays)
    {
        SurfacePosition exact;
        T distance = T(0);
        ASSERT_TRUE(utilities.IntersectRay(ray, exact, &distance, false, true));
        SurfacePosition traced;
        // This overload takes origin and direction separately and goes through the scene. Its
        // result is compared as a point within 1e-4, because the two routes need not agree to the
        // last digit of a coordinate.
        ASSERT_TRUE(utilities.IntersectRay(ray.origin, ray.direction, traced, false));
        EXPECT_EQ(traced.faceIndex, exact.faceIndex);
        const V a = utilities.GetSurfacePoint(exact);
        const V b = utilities.GetSurfacePoint(traced);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(double(a[i]), double(b[i]), 1e-4);
        const V expected = ray.origin + distance * ray.direction;
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(double(a[i]), double(expected[i]), 1e-4);
    }

    SurfacePosition untouched{-7, {9.0f, 9.0f}};
    // The ray starts beyond the prism and leads away from it; a miss through the scene leaves the
    // output untouched too.
    EXPECT_FALSE(utilities.IntersectRay(V(5, 5, 5), V(0, 0, 1), untouched, false));
    EXPECT_EQ(untouched.faceIndex, -7);
    // The bottom triangle faces -z: a ray coming up from below meets its front, one going down its back.
    EXPECT_TRUE(utilities.IntersectRay(V(0.2, 0.2, -1), V(0, 0, 1), untouched, true));
    EXPECT_EQ(untouched.faceIndex, 0);
    EXPECT_TRUE(utilities.IntersectRay(V(0.2, 0.2, 0.5), V(0, 0, -1), untouched, false));
    // The same ray as before with culling on. From inside the prism only the back of the bottom
    // lies ahead, so nothing is left to hit.
    EXPECT_FALSE(utilities.IntersectRay(V(0.2, 0.2, 0.5), V(0, 0, -1), untouched, true));
}

} // namespace
} // namespace Talvor::Geometry
