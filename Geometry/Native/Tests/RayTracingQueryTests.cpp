/*
 * Compares scene queries with answers found independently: a brute-force search over the
 * triangles, distances worked out by hand, or single queries set against batches. The helpers
 * build a committed scene over a mesh, keep the same triangles in double for the search, and draw
 * repeatable query points. Later helpers add a single triangle of known facing for ray and sign
 * tests, and a sphere seen through an instance transform. A scene has to be committed after
 * attaching and before it is queried, which the helper constructors take care of. The last test
 * covers the scene a mesh builds for itself, including access from several threads.
 */
#include "Geometry/Native/MatrixUtilities.h"
#include "Geometry/Native/ParallelFor.h"
#include "Geometry/Native/RayTracing/Scene.h"
#include "Geometry/Native/SurfacePositionUtilities.h"
#include "Testing/Geometry/RayTracingTestMeshes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <thread>
#include <vector>

namespace Talvor::RayTracing
{
namespace
{

using Geometry::Matrix;
using Testing::InMemoryPolygonMeshT;

// A committed scene over one mesh.
template <typename T>
struct MeshScene
{
    // Attaching comes before the commit, because the commit is what makes the geometry visible to
    // queries.
    explicit MeshScene(const Geometry::IPolygonMeshT<T>& mesh) : geometry(mesh)
    {
        scene.AttachGeometry(geometry);
        scene.Commit();
    }
    // Declared before the scene, so it is built first and destroyed after the scene that it is
    // attached to.
    GeometryMesh<T> geometry;
    Scene<T> scene;
};

// The triangles of a mesh as the scene sees them (float positions), for brute force.
struct TriangleSoup
{
    // Kept in the mesh's triangle order, so a primID returned by a query indexes it directly.
    std::vector<std::array<Matrix<3, 1, double>, 3>> triangles;
    // The polygon each triangle was cut from, parallel to the triangles; it gives the expected
    // polygon for a primID.
    std::vector<int> polygons;

    template <typename T>
    explicit TriangleSoup(const Geometry::IPolygonMeshT<T>& mesh, const Float4x4* transform = nullptr)
    {
        const int count = mesh.GetTriangleCount();
        std::vector<int> indices(static_cast<std::size_t>(count) * 3);
        mesh.GetTriangleVertexIndices(0, count, indices.data());
        polygons.resize(static_cast<std::size_t>(count));
        mesh.GetTrianglePolygonIndices(0, count, polygons.data());
        for (int t = 0; t < count; ++t)
        {
            std::array<Matrix<3, 1, double>, 3> corners;
            for (int k = 0; k < 3; ++k)
            {
                Matrix<3, 1, T> p;
                mesh.GetVertexPositions(indices[3 * t + k], 1, &p);
                // Rounds to float before transforming and widening, as the scene works on floats.
                // Otherwise a double mesh would add its vertex rounding to the error being
                // measured.
                Float4 f{float(p.x()), float(p.y()), float(p.z()), 0.0f};
                if (transform != nullptr)
                    f = TransformPoint(*transform, f);
                corners[k] = Matrix<3, 1, double>(f.x, f.y, f.z);
            }
            triangles.push_back(corners);
        }
    }

    double Distance(int triangle, const Matrix<3, 1, double>& p) const
    {
        const auto& c = triangles[static_cast<std::size_t>(triangle)];
        // The helper returns a squared distance, hence the root. The null argument declines its
        // optional output.
        return std::sqrt(Geometry::ClosestPointOnTriangle(p, c[0], c[1], c[2], nullptr));
    }

    double MinimumDistance(const Matrix<3, 1, double>& p) const
    {
        // Infinity is the neutral start for a minimum, and remains the result if there are no
        // triangles.
        double best = std::numeric_limits<double>::infinity();
        for (int t = 0; t < static_cast<int>(triangles.size()); ++t)
            best = std::min(best, Distance(t, p));
        return best;
    }
};

Matrix<3, 1, double> ToDouble(const Float4& p)
{
    return Matrix<3, 1, double>(p.x, p.y, p.z);
}

// Points on, near and far from a unit sphere around the origin.
template <typename T>
std::vector<Matrix<3, 1, T>> MakeQueryPoints(int count, unsigned seed)
{
    // A fixed seed gives the same points on each run, so a failure can be repeated.
    std::mt19937 engine(seed);
    std::normal_distribution<double> normal;
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    std::vector<Matrix<3, 1, T>> points;
    for (int i = 0; i < count; ++i)
    {
        // Three independent normal values have no preferred direction, so after scaling to length
        // 1 the points spread evenly over the sphere.
        Matrix<3, 1, double> d(normal(engine), normal(engine), normal(engine));
        d = d * (1.0 / Geometry::Length(d));
        // All four radii are drawn for each point and i % 4 picks one: 1 on the sphere, 0.995 to
        // 1.005 close to it, 0.2 to 0.9 inside, 2 to 5 outside. Point 6, for example, takes entry
        // 2 and lies inside.
        const double radii[] = {1.0, 1.0 + 0.01 * (uniform(engine) - 0.5), 0.2 + 0.7 * uniform(engine),
                                2.0 + 3.0 * uniform(engine)};
        const Matrix<3, 1, double> p = d * radii[i % 4];
        points.emplace_back(T(p.x()), T(p.y()), T(p.z()));
    }
    return points;
}

double Tolerance(double distance)
{
    // Absolute up to distance 1 and relative beyond, as float error grows with magnitude: 2e-5 at
    // distance 0.5, 8e-5 at distance 4.
    return 2e-5 * std::max(1.0, distance);
}

template <typename T>
class RayTracingQueryTest : public ::testing::Test
{
};

using Precisions = ::testing::Types<float, double>;
TYPED_TEST_SUITE(RayTracingQueryTest, Precisions);

TYPED_TEST(RayTracingQueryTest, ClosestPointsMatchBruteForce)
{
    using T = TypeParam;
    const InMemoryPolygonMeshT<T> sphere = Testing::MakeUvSphere<T>(40, 64, T(1), Matrix<3, 1, T>::Zero());
    // Guards the strength of the test: a coarse sphere would hardly exercise the search through
    // the scene's hierarchy.
    ASSERT_GT(sphere.GetTriangleCount(), 4000);
    const MeshScene<T> meshScene(sphere);
    const TriangleSoup soup(sphere);
    const T infinity = std::numeric_limits<T>::infinity();

    for (const Matrix<3, 1, T>& point : MakeQueryPoints<T>(400, 7))
    {
        const Matrix<3, 1, double> p(point.x(), point.y(), point.z());
        const double expected = soup.MinimumDistance(p);
        // Starts at a value that is neither a polygon nor the -1 used for no result, so an output
        // left unwritten is noticed.
        int polygon = -2;
        const ClosestPointResult result = meshScene.scene.FindClosestPoint(point, &polygon, infinity);
        ASSERT_TRUE(result.IsFound());
        EXPECT_NEAR(result.distance, expected, Tolerance(expected));
        // Compares the distance to the triangle found, not its index. A closest point on a shared
        // edge or corner belongs to several triangles, and any of them is a correct answer.
        EXPECT_NEAR(soup.Distance(static_cast<int>(result.primID), p), expected, Tolerance(expected));
        EXPECT_NEAR(Geometry::Length(Matrix<3, 1, double>(ToDouble(result.point) - p)), expected, Tolerance(expected));
        EXPECT_EQ(result.geomID, 0u);
        // An invalid instance id marks geometry attached directly to the scene instead of being
        // reached through an instance.
        EXPECT_EQ(result.instID, RTC_INVALID_GEOMETRY_ID);
        EXPECT_EQ(polygon, soup.polygons[result.primID]);

        // The weights rebuild the closest point on the triangle found.
        const ClosestPointWeightsResult weighted = meshScene.scene.FindClosestPointWithWeights(point, infinity);
        ASSERT_TRUE(weighted.IsFound());
        EXPECT_NEAR(weighted.distance, expected, Tolerance(expected));
        const auto& c = soup.triangles[weighted.primID];
        // u and v weight the second and third corner, and the first takes the rest. With u = 0.25
        // and v = 0.5 the first corner counts 0.25.
        const Matrix<3, 1, double> rebuilt =
            c[0] * (1.0 - weighted.u - weighted.v) + c[1] * double(weighted.u) + c[2] * double(weighted.v);
        EXPECT_NEAR(Geometry::Length(Matrix<3, 1, double>(rebuilt - ToDouble(weighted.point))), 0.0, 1e-5);
    }
}

TYPED_TEST(RayTracingQueryTest, RadiusBoundsTheSearchStrictly)
{
    using T = TypeParam;
    const InMemoryPolygonMeshT<T> mixed = Testing::MakeMixedPolygons<T>();
    const MeshScene<T> meshScene(mixed);
    const Matrix<3, 1, T> above(T(0.25), T(0.25), T(0.5)); // 0.5 above the triangle

    // A radius of 0 finds nothing here, and 0.499 still falls short of the surface at 0.5; 0.501
    // is just enough.
    EXPECT_FALSE(meshScene.scene.FindClosestPoint(above, nullptr, T(0)).IsFound());
    EXPECT_FALSE(meshScene.scene.FindClosestPoint(above, nullptr, T(0.499)).IsFound());
    const ClosestPointResult found = meshScene.scene.FindClosestPoint(above, nullptr, T(0.501));
    ASSERT_TRUE(found.IsFound());
    EXPECT_FLOAT_EQ(found.distance, 0.5f);

    // A point on the surface is at distance 0 on its own triangle.
    const ClosestPointResult on =
        meshScene.scene.FindClosestPoint(Matrix<3, 1, T>(T(0.25), T(0.25), T(0)), nullptr, T(1));
    // Exactly zero, without tolerance, as the coordinates 0.25 and 0 are exact in float.
    EXPECT_EQ(on.distance, 0.0f);
    EXPECT_EQ(on.primID, 0u);

    // Nothing in range: the preset record, polygon -1, no position.
    int polygon = 5;
    // Polygon starts at 5 to prove that a failed search overwrites it with -1.
    const ClosestPointResult none = meshScene.scene.FindClosestPoint(Float4{0, 0, 100, 0}, &polygon, T(1));
    EXPECT_EQ(none.geomID, RTC_INVALID_GEOMETRY_ID);
    EXPECT_EQ(none.primID, RTC_INVALID_GEOMETRY_ID);
    // An empty result also has distance 0, the same as a point on the surface. Use IsFound, not
    // the distance, to tell them apart.
    EXPECT_EQ(none.distance, 0.0f);
    EXPECT_EQ(polygon, -1);
    // The values of 9 must survive: unlike the polygon output above, closest point and distance
    // are left alone when nothing is in range.
    Matrix<3, 1, T> closest(T(9), T(9), T(9));
    T distance = T(9);
    const Geometry::SurfacePosition position =
        meshScene.scene.GetClosestSurfacePosition(Matrix<3, 1, T>(T(0), T(0), T(100)), &closest, &distance, T(1));
    EXPECT_EQ(position.faceIndex, -1);
    EXPECT_EQ(closest, (Matrix<3, 1, T>(T(9), T(9), T(9))));
    EXPECT_EQ(distance, T(9));
    const std::vector<Matrix<3, 1, T>> far{Matrix<3, 1, T>(T(0), T(0), T(100))};
    // A batch keeps one entry per input point even where nothing is found, so results stay aligned
    // with the points.
    const std::vector<ClosestPointWeightsResult> weights = meshScene.scene.FindClosestPointsWithWeights(far, T(1));
    ASSERT_EQ(weights.size(), 1u);
    EXPECT_FALSE(weights[0].IsFound());
    EXPECT_TRUE(meshScene.scene.FindClosestPointsWithWeights({}, T(1)).empty());
}

// Takes the round trip from a random point to a face and uv coordinate and back to a position,
// which must land on the closest point reported by the same query.
TYPED_TEST(RayTracingQueryTest, SurfacePositionsComeBackToTheClosestPoint)
{
    using T = TypeParam;
    using Vector = Matrix<3, 1, T>;
    const InMemoryPolygonMeshT<T> mixed = Testing::MakeMixedPolygons<T>();
    const MeshScene<T> meshScene(mixed);
    std::mt19937 engine(3);
    std::uniform_real_distribution<double> x(-0.5, 9.5), y(-0.7, 1.7), z(-0.3, 0.3);
    for (int i = 0; i < 3000; ++i)
    {
        const Vector point(T(x(engine)), T(y(engine)), T(z(engine)));
        Vector closest;
        T distance = T(-1);
        const Geometry::SurfacePosition position =
            meshScene.scene.GetClosestSurfacePosition(point, &closest, &distance, std::numeric_limits<T>::infinity());
        ASSERT_GE(position.faceIndex, 0);
        const int n = mixed.GetPolygonVertexCount(position.faceIndex);
        std::vector<int> indices(static_cast<std::size_t>(n));
        mixed.GetPolygonVertexIndices(position.faceIndex, 0, n, indices.data());
        // Gathered in the polygon's own corner order, since the surface coordinate is relative to
        // that order.
        std::vector<Vector> corners(static_cast<std::size_t>(n));
        for (int k = 0; k < n; ++k)
            mixed.GetVertexPositions(indices[k], 1, &corners[k]);
        const Matrix<2, 1, T> uv(T(position.surfaceCoordinate.x()), T(position.surfaceCoordinate.y()));
        // The integer part of x takes part in choosing the place within the polygon, so a value of
        // n or more would lie past its last corner.
        ASSERT_LT(uv.x(), T(n)) << "polygon " << position.faceIndex;
        const Vector back = Geometry::GetPointFromUvCoordinate(uv, Span<const Vector>(corners));
        // Polygons of more corners take the first sub-quad that holds the point within the tolerance,
        // and a coordinate at a sub-quad's far edge is lowered by it: a few thousandths on unit polygons.
        EXPECT_LT(Geometry::Length(Vector(back - closest)), n > 4 ? T(3e-3) : T(2e-4))
            << "point " << point.x() << " " << point.y() << " " << point.z() << " face " << position.faceIndex;
        // The reported distance has to agree with the reported point, both coming from one query.
        EXPECT_NEAR(distance, Geometry::Length(Vector(point - closest)), 1e-5);
    }
}

// Requires exact equality throughout: batching and threading may change how the work is divided,
// but not a single result.
TYPED_TEST(RayTracingQueryTest, BatchesEqualSingleQueriesSeriallyAndInParallel)
{
    using T = TypeParam;
    using Vector = Matrix<3, 1, T>;
    const InMemoryPolygonMeshT<T> sphere = Testing::MakeUvSphere<T>(30, 48, T(1), Vector::Zero());
    const MeshScene<T> meshScene(sphere);
    const std::vector<Vector> points = MakeQueryPoints<T>(5000, 11);
    const T radius = T(3);
    Matrix<3, 4, T> transform = Matrix<3, 4, T>::Identity();
    // A translation whose components are exact binary fractions, so storing them adds no rounding
    // in either precision.
    transform.SetColumn(3, Vector(T(0.125), T(-0.25), T(0.5)));

    // Runs the three batch forms with the same inputs, so the two passes differ in nothing but the
    // parallel switch. The false argument selects independent queries instead of a continuous
    // walk.
    const auto runBatches = [&]
    {
        return std::make_tuple(
            meshScene.scene.GetClosestSurfacePositions(Span<const Vector>(points), radius),
            meshScene.scene.GetClosestSurfacePositions(Span<const Vector>(points), transform, radius, false),
            meshScene.scene.FindClosestPointsWithWeights(points, radius));
    };
    const auto parallel = runBatches();
    // The switch is shared by the whole process. It is put back before the first ASSERT, because a
    // failing ASSERT returns from the test and would leave later tests running serially.
    const bool previous = ParallelEnabled.exchange(false);
    const auto serial = runBatches();
    ParallelEnabled.store(previous);

    const auto& [positions, transformed, weights] = parallel;
    ASSERT_EQ(positions.size(), points.size());
    ASSERT_EQ(transformed.size(), points.size());
    ASSERT_EQ(weights.size(), points.size());
    for (std::size_t i = 0; i < points.size(); ++i)
    {
        const Geometry::SurfacePosition single =
            meshScene.scene.GetClosestSurfacePosition(points[i], nullptr, nullptr, radius);
        EXPECT_EQ(positions[i].faceIndex, single.faceIndex);
        EXPECT_EQ(positions[i].surfaceCoordinate, single.surfaceCoordinate);
        // Moves the point in T and rounds to float afterwards. Rounding first could shift the last
        // bits and break the exact comparison in double.
        const Vector p = transform * points[i];
        const Geometry::SurfacePosition moved = meshScene.scene.GetClosestSurfacePosition(
            Float4{float(p.x()), float(p.y()), float(p.z()), 0.0f}, nullptr, nullptr, radius);
        EXPECT_EQ(transformed[i].faceIndex, moved.faceIndex);
        EXPECT_EQ(transformed[i].surfaceCoordinate, moved.surfaceCoordinate);
        const ClosestPointWeightsResult w = meshScene.scene.FindClosestPointWithWeights(points[i], radius);
        EXPECT_EQ(weights[i].primID, w.primID);
        EXPECT_EQ(weights[i].distance, w.distance);

        // The parallel results already equal the single queries, so matching them ties the serial
        // pass to the same answers.
        EXPECT_EQ(std::get<0>(serial)[i].faceIndex, positions[i].faceIndex);
        EXPECT_EQ(std::get<0>(serial)[i].surfaceCoordinate, positions[i].surfaceCoordinate);
        EXPECT_EQ(std::get<1>(serial)[i].surfaceCoordinate, transformed[i].surfaceCoordinate);
        EXPECT_EQ(std::get<2>(serial)[i].primID, weights[i].primID);
    }
}

// Walks one path twice, once with the translation given to the query and once with the points
// moved beforehand. The two must agree at each step, including the predictions carried from one
// point to the next.
TYPED_TEST(RayTracingQueryTest, ContinuousWalkAppliesTheTransform)
{
    using T = TypeParam;
    using Vector = Matrix<3, 1, T>;
    const InMemoryPolygonMeshT<T> sphere = Testing::MakeUvSphere<T>(24, 32, T(1), Vector::Zero());
    const MeshScene<T> meshScene(sphere);
    std::vector<Vector> path;
    for (int i = 0; i < 200; ++i)
    {
        // Steps of 0.03 radians take 200 points to 5.97, just short of a full turn. At radius 1.3
        // the path stays outside the unit sphere, and neighbouring points lie close together as in
        // a continuous motion.
        const double a = 0.03 * i;
        path.emplace_back(T(1.3 * std::cos(a)), T(1.3 * std::sin(a)), T(0.2 * std::sin(3 * a)));
    }
    const Vector offset(T(0.25), T(-0.5), T(0.125));
    Matrix<3, 4, T> translation = Matrix<3, 4, T>::Identity();
    translation.SetColumn(3, offset);
    std::vector<Vector> movedPath;
    for (const Vector& p : path)
        movedPath.push_back(p + offset);

    const Span<const Vector> pathSpan(path);
    const Span<const Vector> movedSpan(movedPath);
    // The last argument turns on the continuous walk, in which a point may use the result of the
    // one before it.
    const auto walked = meshScene.scene.GetClosestSurfacePositions(pathSpan, translation, T(10), true);
    const auto expected =
        meshScene.scene.GetClosestSurfacePositions(movedSpan, Matrix<3, 4, T>::Identity(), T(10), true);
    ASSERT_EQ(walked.size(), path.size());
    for (std::size_t i = 0; i < path.size(); ++i)
    {
        EXPECT_EQ(walked[i].faceIndex, expected[i].faceIndex) << i;
        EXPECT_EQ(walked[i].surfaceCoordinate, expected[i].surfaceCoordinate) << i;
    }
    // The first point always takes its own closest point, as does a walk of one point.
    const Geometry::SurfacePosition first =
        meshScene.scene.GetClosestSurfacePosition(movedPath[0], nullptr, nullptr, T(10));
    EXPECT_EQ(walked[0].faceIndex, first.faceIndex);
    EXPECT_EQ(walked[0].surfaceCoordinate, first.surfaceCoordinate);
    // A walk of one point has no predecessor, so it has to work without any prediction.
    const auto single = meshScene.scene.GetClosestSurfacePositions(pathSpan.subspan(0, 1), translation, T(10), true);
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(single[0].faceIndex, first.faceIndex);

    // Beyond the radius the walk reports no position.
    const std::vector<Vector> far{Vector(T(50), T(0), T(0)), Vector(T(51), T(0), T(0))};
    // After the translation the first point is near (50.25, -0.5, 0.125), about 49 units from the
    // sphere and far outside the radius of 1.
    const auto none = meshScene.scene.GetClosestSurfacePositions(Span<const Vector>(far), translation, T(1), true);
    EXPECT_EQ(none[0].faceIndex, -1);
    EXPECT_EQ(none[1].faceIndex, -1);
}

TYPED_TEST(RayTracingQueryTest, ContinuousWalkPredictsOnlyFromPointsFound)
{
    using T = TypeParam;
    using Vector = Matrix<3, 1, T>;
    // A wide square (polygon 0) in the plane z = 0 and a small triangle (polygon 1) below it at z = -5.
    const InMemoryPolygonMeshT<T> sheets({Vector(T(-20), T(-20), T(0)), Vector(T(20), T(-20), T(0)),
                                          Vector(T(20), T(20), T(0)), Vector(T(-20), T(20), T(0)),
                                          Vector(T(-1), T(-1), T(-5)), Vector(T(1), T(-1), T(-5)),
                                          Vector(T(0), T(1), T(-5))},
                                         {{0, 1, 2, 3}, {4, 5, 6}});
    const MeshScene<T> meshScene(sheets);
    // Large enough for the points 0.4 and 0.2 from the square, too small for a prediction that
    // overshoots it.
    const T radius = T(0.5);
    // Taking the last closest point plus the step as the prediction, the first walk gives (0, 0.5,
    // 0) + (1, 0, -0.8) = (1, 0.5, -0.8), 0.8 from the square. The second would start from the
    // origin and reach (0, 0, -4.8), only 0.2 from the small triangle.
    const std::vector<Vector> walks[] = {
        // The predicted point of the second step lies beyond the radius: its empty result must not
        // replace the square found from the point itself.
        {Vector(T(0), T(0.5), T(0.4)), Vector(T(1), T(0.5), T(-0.4))},
        // The first point finds nothing, so there is no closest point to predict from; the preset
        // origin would predict the small triangle, 11 units away from the second point.
        {Vector(T(10), T(0), T(5)), Vector(T(10), T(0), T(0.2))},
    };
    for (const std::vector<Vector>& walk : walks)
    {
        const auto walked = meshScene.scene.GetClosestSurfacePositions(Span<const Vector>(walk),
                                                                       Matrix<3, 4, T>::Identity(), radius, true);
        ASSERT_EQ(walked.size(), walk.size());
        for (std::size_t i = 0; i < walk.size(); ++i)
        {
            // An independent query at the same point is the reference: prediction may help the
            // search but must not worsen its answer.
            const Geometry::SurfacePosition own =
                meshScene.scene.GetClosestSurfacePosition(walk[i], nullptr, nullptr, radius);
            EXPECT_EQ(walked[i].faceIndex, own.faceIndex) << "step " << i;
            EXPECT_EQ(walked[i].surfaceCoordinate, own.surfaceCoordinate) << "step " << i;
        }
        // Without this check the loop would also accept a walk and a single query that both found
        // nothing.
        EXPECT_EQ(walked.back().faceIndex, 0);
    }
}

// One triangle in the plane z = 0 with cross(p1 - p0, p2 - p0) pointing to +z.
template <typename T>
struct FacingTriangle : MeshScene<T>
{
    // Mesh is static because it runs before the base class is constructed, when no member function
    // of the object may be called.
    FacingTriangle() : MeshScene<T>(Mesh()) {}
    static InMemoryPolygonMeshT<T> Mesh()
    {
        using Vector = Matrix<3, 1, T>;
        // The edges (1, 0, 0) and (0, 1, 0) have the cross product (0, 0, 1), which fixes the
        // front side for the culling and sign tests.
        return InMemoryPolygonMeshT<T>({Vector(T(0), T(0), T(0)), Vector(T(1), T(0), T(0)), Vector(T(0), T(1), T(0))},
                                       {{0, 1, 2}});
    }
};

// Builds a ray parallel to the z axis through (0.25, 0.25), a point inside the triangle as 0.25 +
// 0.25 is below 1. With dz of 1 or -1 the ray parameter equals the distance travelled.
RTCRayHit MakeRay(float z, float dz, float tfar)
{
    // Zeroes the remaining fields, among them the x and y directions and the near limit.
    RTCRayHit rayHit{};
    rayHit.ray.org_x = 0.25f;
    rayHit.ray.org_y = 0.25f;
    rayHit.ray.org_z = z;
    rayHit.ray.dir_z = dz;
    rayHit.ray.tfar = tfar;
    // All mask bits are set, so the ray is not filtered out by a geometry mask.
    rayHit.ray.mask = 0xFFFFFFFFu;
    // Embree reports a miss by leaving this id as it was, so it must be invalid before the query.
    rayHit.hit.geomID = RTC_INVALID_GEOMETRY_ID;
    rayHit.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
    return rayHit;
}

TYPED_TEST(RayTracingQueryTest, BackFacesAreCulledOnRequest)
{
    const FacingTriangle<TypeParam> triangle;
    const float infinity = std::numeric_limits<float>::infinity();
    struct Case
    {
        // Rays start one unit from the plane, so a tfar of 0.5 ends before the triangle and 1.5
        // reaches past it. The last case points away and misses even without culling.
        float originZ, directionZ, tfar;
        bool cull;
        bool hits;
    };
    // Embree's Ng of this triangle points to +z: a ray going down meets its front.
    const Case cases[] = {
        {1, -1, infinity, false, true}, {1, -1, infinity, true, true}, {-1, 1, infinity, false, true},
        {-1, 1, infinity, true, false}, {1, -1, 0.5f, false, false},   {1, -1, 0.5f, true, false},
        {1, -1, 1.5f, true, true},      {-1, 1, 1.5f, true, false},    {1, 1, infinity, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "origin z " << c.originZ << " dir z " << c.directionZ << " tfar " << c.tfar
                                        << " cull " << c.cull);
        RTCRayHit rayHit = MakeRay(c.originZ, c.directionZ, c.tfar);
        EXPECT_EQ(triangle.scene.Intersect(rayHit, c.cull), c.hits);
        if (c.hits)
        {
            // On a hit Embree shortens tfar to the hit distance, here from z = 1 or -1 to the
            // plane at 0.
            EXPECT_FLOAT_EQ(rayHit.ray.tfar, 1.0f);
            EXPECT_EQ(rayHit.hit.geomID, 0u);
        }
        // Needs a new ray, because the intersection query may have shortened tfar in the first
        // one.
        RTCRayHit occlusion = MakeRay(c.originZ, c.directionZ, c.tfar);
        EXPECT_EQ(triangle.scene.IsOccluded(occlusion.ray, c.cull), c.hits);
    }
}

TYPED_TEST(RayTracingQueryTest, SignedDistancesFollowTheTriangleWinding)
{
    using T = TypeParam;
    using Vector = Matrix<3, 1, T>;
    // The normal points to +z, so positive distances are expected above the plane and negative
    // ones below.
    const FacingTriangle<T> triangle;
    const struct
    {
        Vector point;
        float distance;
    } cases[] = {
        {Vector(T(0.25), T(0.25), T(2)), 2.0f},   // the side cross(p1 - p0, p2 - p0) points to
        {Vector(T(0.25), T(0.25), T(-2)), -2.0f}, // the other side
        {Vector(T(-3), T(0), T(0)), 3.0f},        // in the plane, outside the triangle
    };
    for (const auto& c : cases)
    {
        // In the third case the closest point is the corner at the origin and the offset (-3, 0,
        // 0) is perpendicular to the normal. Neither side applies, and the distance is expected to
        // be positive.
        const ClosestPointResult result = triangle.scene.FindClosestPointSigned(c.point, T(100));
        EXPECT_FLOAT_EQ(result.distance, c.distance);
        EXPECT_EQ(result.instID, RTC_INVALID_GEOMETRY_ID);
    }
}

// A child scene with the sphere and a parent showing it under a transform.
template <typename T>
struct InstancedSphere
{
    // Members are initialized in declaration order, so the child scene is already committed when
    // the instance takes it. The parent is committed last, once the instance is attached.
    explicit InstancedSphere(const Float4x4& transform)
        : sphere(Testing::MakeUvSphere<T>(20, 32, T(1), Matrix<3, 1, T>::Zero())), child(sphere),
          instance(child.scene, transform)
    {
        parent.AttachInstance(instance);
        parent.Commit();
    }
    // The order of these four members matters: each is built from or attached to the ones before
    // it, and destruction runs the other way, parent first.
    InMemoryPolygonMeshT<T> sphere;
    MeshScene<T> child;
    GeometryInstanced<T> instance;
    Scene<T> parent;
};

Float4x4 MakeScale(float sx, float sy, float sz, float tx = 0, float ty = 0, float tz = 0)
{
    // The translation sits in the fourth group of four, next to the 1. MakeScale(2, 2, 2, 1, 0,
    // -1) takes (1, 1, 1) to (3, 2, 1).
    return {{{sx, 0, 0, 0}, {0, sy, 0, 0}, {0, 0, sz, 0}, {tx, ty, tz, 1}}};
}

TYPED_TEST(RayTracingQueryTest, InstancesReportWorldPointsAndDistances)
{
    using T = TypeParam;
    const T infinity = std::numeric_limits<T>::infinity();
    const std::vector<Matrix<3, 1, T>> points = MakeQueryPoints<T>(200, 5);

    // Under the identity the instance must change nothing except the instance id, so primID and
    // distance are compared exactly with the child scene.
    const InstancedSphere<T> identity(Float4x4::Identity());
    for (const Matrix<3, 1, T>& p : points)
    {
        const ClosestPointResult direct = identity.child.scene.FindClosestPoint(p, nullptr, infinity);
        const ClosestPointResult through = identity.parent.FindClosestPoint(p, nullptr, infinity);
        EXPECT_EQ(through.primID, direct.primID);
        EXPECT_EQ(through.distance, direct.distance);
        EXPECT_EQ(through.instID, 0u);
    }

    // A uniform scale by 2 (and a shift) against brute force over the world triangles; and a non-uniform
    // scale, which Embree reports as no similarity transform.
    for (const Float4x4& transform : {MakeScale(2, 2, 2, 1, 0, -1), MakeScale(1, 3, 0.5f, 0, 2, 0)})
    {
        // Lengths differ by axis under the second transform: one unit in the child is 3 in the
        // world along y but 0.5 along z. The nearest point in child space need not be nearest in
        // the world, so the distances have to be measured in world space.
        const InstancedSphere<T> scaled(transform);
        const TriangleSoup world(scaled.sphere, &transform);
        for (const Matrix<3, 1, T>& p : points)
        {
            // Tripling the points spreads them from 0.6 to 15 units from the origin, to suit the
            // enlarged spheres: some fall inside and others well outside.
            const Matrix<3, 1, T> q = p * T(3);
            const Matrix<3, 1, double> qd(q.x(), q.y(), q.z());
            const double expected = world.MinimumDistance(qd);
            int polygon = -2;
            const ClosestPointResult result = scaled.parent.FindClosestPoint(q, &polygon, infinity);
            ASSERT_TRUE(result.IsFound());
            EXPECT_NEAR(result.distance, expected, Tolerance(expected));
            EXPECT_NEAR(Geometry::Length(Matrix<3, 1, double>(ToDouble(result.point) - qd)), expected,
                        Tolerance(expected));
            EXPECT_EQ(result.instID, 0u);
            EXPECT_EQ(polygon, world.polygons[result.primID]); // resolved in the child's table
            const ClosestPointResult signedResult = scaled.parent.FindClosestPointSigned(q, infinity);
            // Checks the size alone, as the sign depends on which side of the surface the point
            // lies.
            EXPECT_NEAR(std::abs(signedResult.distance), expected, Tolerance(expected));
            EXPECT_EQ(signedResult.instID, 0u);

            // The position on the child's polygon names the world closest point.
            Matrix<3, 1, T> closest;
            // The face index and coordinate refer to the child's mesh, whereas the closest point
            // written out is in world space.
            const Geometry::SurfacePosition position =
                scaled.parent.GetClosestSurfacePosition(q, &closest, nullptr, infinity);
            ASSERT_EQ(position.faceIndex, polygon);
            const int n = scaled.sphere.GetPolygonVertexCount(polygon);
            std::vector<int> indices(static_cast<std::size_t>(n));
            scaled.sphere.GetPolygonVertexIndices(polygon, 0, n, indices.data());
            std::vector<Matrix<3, 1, double>> corners;
            for (const int index : indices)
            {
                Matrix<3, 1, T> c;
                scaled.sphere.GetVertexPositions(index, 1, &c);
                // Corners go to the world before interpolation. An affine transform preserves
                // weighted sums whose weights add up to 1, so the child's coordinate still names
                // the same point on the moved polygon.
                corners.push_back(
                    ToDouble(TransformPoint(transform, Float4{float(c.x()), float(c.y()), float(c.z())})));
            }
            const Matrix<2, 1, double> uv(position.surfaceCoordinate.x(), position.surfaceCoordinate.y());
            const Matrix<3, 1, double> back =
                Geometry::GetPointFromUvCoordinate(uv, Span<const Matrix<3, 1, double>>(corners));
            EXPECT_LT(Geometry::Length(Matrix<3, 1, double>(
                          back - ToDouble(Float4{float(closest.x()), float(closest.y()), float(closest.z())}))),
                      2e-4);
        }
    }
}

} // namespace
} // namespace Talvor::RayTracing

namespace Talvor::RayTracing
{
namespace
{

// Covers the scene that a mesh creates on demand: shared by concurrent readers, rebuilt after a
// change, and separate for a copy.
TEST(RayTracingMeshSceneTest, InMemoryMeshBuildsItsSceneLazilyAndAfterEachChange)
{
    using Vector = Matrix<3, 1, float>;
    Testing::InMemoryPolygonMesh mesh = Testing::MakeMixedPolygons<float>();

    // Many readers at once get one committed scene.
    std::vector<Scene<float>*> seen(8, nullptr);
    std::vector<std::thread> readers;
    // The index is captured by value; by reference the threads would read a loop variable that is
    // still changing.
    for (int t = 0; t < 8; ++t)
        readers.emplace_back([&, t] { seen[t] = mesh.GetScene(); });
    // Joining makes the writes to the slots visible here and must come before they are read.
    for (std::thread& reader : readers)
        reader.join();
    Scene<float>* scene = mesh.GetScene();
    ASSERT_NE(scene, nullptr);
    for (Scene<float>* s : seen)
        EXPECT_EQ(s, scene);
    // Commit returns false when nothing is pending, which shows that the readers received a
    // finished scene.
    EXPECT_FALSE(scene->Commit()); // handed out committed
    const Vector above(0.25f, 0.25f, 1.0f);
    EXPECT_FLOAT_EQ(scene->FindClosestPoint(above, nullptr, 10.0f).distance, 1.0f);

    // A change of the mesh gives a scene over the changed mesh.
    const Vector lifted(0.0f, 0.0f, 0.5f);
    // Raising corner 0 towards the query point brings the surface closer, so the distance must
    // drop below the 1 measured before. A scene still holding the old positions would fail.
    mesh.SetVertexPositions(0, 1, &lifted);
    // The scene is requested again after the change, and the earlier pointer is not used from here
    // on.
    Scene<float>* rebuilt = mesh.GetScene();
    EXPECT_TRUE(rebuilt->GetGeometry(0) == mesh);
    EXPECT_LT(rebuilt->FindClosestPoint(above, nullptr, 10.0f).distance, 0.99f);

    // A copy has a scene of its own.
    const Testing::InMemoryPolygonMesh copy = mesh;
    // Different pointers show that copying the mesh does not share its scene, so a change to one
    // mesh need not disturb the other's queries.
    EXPECT_NE(copy.GetScene(), mesh.GetScene());
    EXPECT_TRUE(copy.GetScene()->GetGeometry(0) == copy);
}

} // namespace
} // namespace Talvor::RayTracing
