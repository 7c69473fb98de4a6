#include "Geometry/Native/Tests/PolygonMeshRefinerTestSupport.h"

#include "Geometry/Native/PolygonMeshQueryContext.h"
#include "Geometry/Native/PolygonMeshUtilities.h"
#include "Geometry/Native/SurfacePositionUtilities.h"
#include "Testing/NativeTools/AssertionCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace Talvor::Geometry
{
namespace
{

using namespace RefinerTesting;

template <typename T>
class PolygonMeshRefinerEvaluationTest : public ::testing::Test
{
protected:
    Testing::AssertionCapture assertions_;
};

using Precisions = ::testing::Types<float, double>;
TYPED_TEST_SUITE(PolygonMeshRefinerEvaluationTest, Precisions);

TEST(PolygonMeshRefinerEvaluation, TriangleSubQuadConversion)
{
    struct Case
    {
        Vector3d weights;
        int subface;
        double u, v;
    };
    const double root = (3.0 - std::sqrt(3.0)) / 2.0;
    const Case cases[] = {
        {Vector3d(1, 0, 0), 0, 0, 0},
        {Vector3d(1.0 / 3, 1.0 / 3, 1.0 / 3), 0, 1, 1}, // corner 0 wins the tie; roots 1 and 2
        {Vector3d(0.5, 0.5, 0), 0, 1, 0},               // roots 1 and 3
        {Vector3d(0.5, 0.25, 0.25), 0, root, root},
        {Vector3d(0, 1, 0), 1, 0, 0},
        {Vector3d(0.225, 0.125, 0.65), 2, 0.5, 0.3}, // s = u/2 - uv/6, t = v/2 - uv/6 in sub-quad 2
    };
    for (const Case& c : cases)
    {
        int subface = -1;
        Vector2d uv;
        GetQuadSubfaceAndUvFromTriangle(c.weights, subface, uv);
        EXPECT_EQ(subface, c.subface) << c.weights[0] << " " << c.weights[1];
        EXPECT_NEAR(uv[0], c.u, 1e-9) << c.weights[0] << " " << c.weights[1];
        EXPECT_NEAR(uv[1], c.v, 1e-9) << c.weights[0] << " " << c.weights[1];
    }
}

// With every vertex a corner, level 1 reproduces each polygon's own surface coordinates: barycentric on
// the triangle (through its corner sub-quads), bilinear on the quad, sub-quads on the pentagon.
TYPED_TEST(PolygonMeshRefinerEvaluationTest, PlanarPolygonsEvaluateToTheirSurfaceCoordinates)
{
    using T = TypeParam;
    const Mesh<T> mesh = MakeSeparatePolygons<T>();
    const Refiner<T> refiner(mesh, MakeSettings<T>(1));
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int face = 0; face < 3; ++face)
    {
        const int n = mesh.GetPolygonVertexCount(face);
        std::vector<int> indices(static_cast<std::size_t>(n));
        mesh.GetPolygonVertexIndices(face, 0, n, indices.data());
        std::vector<Matrix<3, 1, T>> corners(indices.size());
        for (int k = 0; k < n; ++k)
            mesh.GetVertexPositions(indices[k], 1, &corners[k]);
        for (int sample = 0; sample < 40; ++sample)
        {
            float u = unit(random), v = unit(random);
            if (n == 3 && u + v > 1.0f)
                u = 1.0f - u, v = 1.0f - v;
            if (n == 5)
                u += static_cast<float>(sample % 5);
            const Matrix<3, 1, T> expected =
                GetPointFromUvCoordinate<T>(Matrix<2, 1, T>(T(u), T(v)), Span<const Matrix<3, 1, T>>(corners));
            ExpectNearVector(refiner.EvaluateSurfacePosition(At(face, u, v)), expected, 1e-5);
        }
    }
}

TEST(PolygonMeshRefinerEvaluation, PositionsOffTheMeshThrowInsteadOfReadingElsewhere)
{
    Testing::AssertionCapture assertions;
    // Eight quads: face 7 at u = 1.5 would be sub-quad 1, ptex face 8, which no patch covers.
    const Refiner<float> grid(Testing::MakeGridMesh<float>(4, 2), MakeSettings<float>(1));
    EXPECT_EQ(LogicErrorText([&] { grid.EvaluateSurfacePosition(At(7, 1.5f, 0.5f)); }),
              "FindPatch failed, coarsePoint.faceIndex: 7, coarsePoint.surfaceCoordinate: [ 1.5 0.5 ], faceIndex: 8, "
              "uv: [ 0.5 0.5 ]");

    const Refiner<float> polygons(MakeSeparatePolygons<float>(), MakeSettings<float>(1));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const SurfacePosition outside[] = {
        At(-1, 0.5f, 0.5f), At(3, 0.5f, 0.5f), At(1, 1.5f, 0.5f), // a quad has no second sub-quad
        At(1, -0.1f, 0.5f), At(1, 0.5f, 1.5f), At(2, 5.5f, 0.5f), // the pentagon has sub-quads 0-4
        At(2, 1e30f, 0.5f), At(1, nan, 0.5f),  At(0, 1.5f, 0.0f), // outside the triangle
    };
    for (const SurfacePosition& p : outside)
    {
        const std::string where = std::to_string(p.faceIndex) + " " + std::to_string(p.surfaceCoordinate[0]);
        EXPECT_THROW(polygons.EvaluateSurfacePosition(p), std::logic_error) << where;
        Vector3f position, normal, tangent;
        EXPECT_EQ(LogicErrorText([&] { polygons.EvaluateSurfacePositionAndNormal(p, position, normal); }), "handle")
            << where;
        EXPECT_EQ(LogicErrorText([&] { polygons.EvaluateSurfacePositionAndFrame(p, position, tangent, normal); }),
                  "handle")
            << where;
    }
    // u = 1 exactly stays on the quad's only sub-quad; u = 5 on the pentagon is the far edge of sub-quad 4,
    // the mid-point of its edge from corner 4 to corner 0.
    ExpectNearVector(polygons.EvaluateSurfacePosition(At(1, 1.0f, 0.0f)), Vector3f(5, 0, 0), 1e-6);
    ExpectNearVector(polygons.EvaluateSurfacePosition(At(2, 5.0f, 0.0f)), Vector3f(6.75f, 0.75f, 0), 1e-6);

    // Under Loop a face is one triangle: past its far edge the patch map would still answer with a patch.
    const Refiner<float> loop(MakeTetrahedron<float>(), MakeSettings<float>(2));
    EXPECT_EQ(LogicErrorText([&] { loop.EvaluateSurfacePosition(At(0, 0.9f, 0.9f)); }).rfind("FindPatch failed", 0),
              0u);
    Vector3f position, normal;
    EXPECT_EQ(LogicErrorText([&] { loop.EvaluateSurfacePositionAndNormal(At(0, 0.6f, 0.5f), position, normal); }),
              "handle");
    const Vector3f edgePoint = loop.EvaluateSurfacePosition(At(0, 0.7f, 0.3f));
    const Vector3f nearEdge = loop.EvaluateSurfacePosition(At(0, 0.7f, 0.2999f));
    EXPECT_LT(Length(edgePoint - nearEdge), 1e-3f);
}

TEST(PolygonMeshRefinerEvaluation, PentagonSubQuadSelectsItsPtexFace)
{
    const Refiner<float> refiner(MakeSeparatePolygons<float>(), MakeSettings<float>(1));
    const auto coordinate = GetPtexCoordinate<float>(refiner.GetPtexIndexTable(), At(2, 3.5f, 0.25f));
    const int first = refiner.GetPtexIndexTable().ptexIndices.GetFaceId(2);
    EXPECT_TRUE(coordinate.valid);
    EXPECT_EQ(coordinate.faceIndex, first + 3);
    EXPECT_EQ(coordinate.uv[0], 0.5f);
    EXPECT_EQ(coordinate.uv[1], 0.25f);
    // The triangle before it has three ptex faces, the quad one.
    EXPECT_EQ(first, 4);

    const Refiner<float> loop(MakeTetrahedron<float>(), MakeSettings<float>(1));
    const auto loopCoordinate = GetPtexCoordinate<float>(loop.GetPtexIndexTable(), At(2, 0.25f, 0.5f));
    EXPECT_EQ(loopCoordinate.faceIndex, 2);
    EXPECT_EQ(loopCoordinate.uv[0], 0.25f);
    EXPECT_EQ(loopCoordinate.uv[1], 0.5f);
}

TYPED_TEST(PolygonMeshRefinerEvaluationTest, NormalsComeFromLimitNormalsOrDerivatives)
{
    using T = TypeParam;
    using Vector = Matrix<3, 1, T>;
    auto settings = MakeSettings<T>(2);
    const Refiner<T> plain(MakeCenteredCube<T>(), settings);
    settings.limitNormals = true;
    const Refiner<T> withNormals(MakeCenteredCube<T>(), settings);

    // At a coarse corner the limit normal points along the corner by symmetry.
    Vector position, normal;
    withNormals.EvaluateSurfacePositionAndNormal(At(1, 0.0f, 0.0f), position, normal);
    const T third = T(1) / std::sqrt(T(3));
    ExpectNearVector(normal, Vector(-third, -third, third), 1e-6);
    ExpectNearVector(position, withNormals.EvaluateSurfacePosition(At(1, 0.0f, 0.0f)), 0.0);

    // Without them the unit normal of the finest-level bilinear patch, which only leans towards the axis at
    // the face centre, where the interpolated limit normal is the axis.
    plain.EvaluateSurfacePositionAndNormal(At(1, 0.5f, 0.5f), position, normal);
    EXPECT_NEAR(Length(normal), T(1), 1e-6);
    EXPECT_GT(normal[2], T(0.95));
    EXPECT_LT(normal[2], T(0.99));
    withNormals.EvaluateSurfacePositionAndNormal(At(1, 0.5f, 0.5f), position, normal);
    ExpectNearVector(normal, Vector(0, 0, 1), 1e-6);
}

TYPED_TEST(PolygonMeshRefinerEvaluationTest, FramesUseLimitTangentsWhenKept)
{
    using T = TypeParam;
    using Vector = Matrix<3, 1, T>;
    // A flat 4 x 4 quad with sharp corners: its u derivative runs along +x and is not normalised.
    const Mesh<T> square({Vector(0, 0, 0), Vector(4, 0, 0), Vector(4, 4, 0), Vector(0, 4, 0)}, {{0, 1, 2, 3}});
    const Refiner<T> plain(square, MakeSettings<T>(1));
    Vector position, tangent, normal;
    plain.EvaluateSurfacePositionAndFrame(At(0, 0.3f, 0.6f), position, tangent, normal);
    ExpectNearVector(position, Vector(1.2, 2.4, 0), 1e-5);
    ExpectNearVector(normal, Vector(0, 0, 1), 1e-6);
    EXPECT_GT(Length(tangent), T(1.5));
    ExpectNearVector(tangent / Length(tangent), Vector(1, 0, 0), 1e-6);

    // With limit tangents the tangent is a unit vector turned towards the patch's u direction.
    auto settings = MakeSettings<T>(2);
    settings.limitTangents = true;
    const Refiner<T> cube(MakeCenteredCube<T>(), settings);
    std::mt19937 random(3);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int sample = 0; sample < 30; ++sample)
    {
        cube.EvaluateSurfacePositionAndFrame(At(sample % 6, unit(random), unit(random)), position, tangent, normal);
        EXPECT_NEAR(Length(tangent), T(1), 1e-5);
        EXPECT_NEAR(Length(normal), T(1), 1e-5);
        EXPECT_NEAR(Dot(tangent, normal), T(0), 1e-4);
        EXPECT_GT(Dot(normal, position), T(0)); // outward
    }
}

// Surface frames taken through a refiner on a curved surface: the translation lies on the finest level, the
// normal is the refiner's (or the interpolated corner normals' when asked), and every frame is a right-handed
// orthonormal basis.
TYPED_TEST(PolygonMeshRefinerEvaluationTest, SurfaceFramesFollowTheRefinedCube)
{
    using T = TypeParam;
    using Vector = Matrix<3, 1, T>;
    const Mesh<T> cube = MakeCenteredCube<T>();
    auto settings = MakeSettings<T>(2);
    settings.limitNormals = true;
    Refiner<T> refiner(cube, settings);
    const PolygonMeshUtilitiesT<T> utilities(cube);
    PolygonMeshQueryContextT<T> limitNormals;
    limitNormals.refiner = &refiner;
    limitNormals.useCornerNormals = false;
    PolygonMeshQueryContextT<T> cornerNormals;
    cornerNormals.refiner = limitNormals.refiner;
    PolygonMeshQueryContextT<T> coarse;

    // Coarse corner (-1, -1, 1) of the top face, whose u direction is +x: by symmetry the normal points
    // along the corner, x = normalise(u x normal), and the point sits inside the coarse corner.
    const T offset = T(0.5);
    const auto corner = utilities.GetSurfacePositionTransform(At(1, 0.0f, 0.0f), &offset, limitNormals, {});
    const T third = T(1) / std::sqrt(T(3));
    const Vector normal(-third, -third, third);
    const T half = T(1) / std::sqrt(T(2));
    ExpectNearVector(corner.Column(2), normal, 1e-6);
    ExpectNearVector(corner.Column(0), Vector(0, -half, -half), 1e-6);
    const Vector surfacePoint = refiner.EvaluateSurfacePosition(At(1, 0.0f, 0.0f));
    ExpectNearVector(corner.Column(3), surfacePoint + offset * normal, 1e-6);
    EXPECT_LT(Length(surfacePoint), T(1.6));

    std::mt19937 random(13);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int sample = 0; sample < 60; ++sample)
    {
        const SurfacePosition at = At(sample % 6, unit(random), unit(random));
        Vector position, refinedNormal;
        refiner.EvaluateSurfacePositionAndNormal(at, position, refinedNormal);
        const auto withLimit = utilities.GetSurfacePositionTransform(at, nullptr, limitNormals, {});
        const auto withCorners = utilities.GetSurfacePositionTransform(at, nullptr, cornerNormals, {});
        const auto unrefined = utilities.GetSurfacePositionTransform(at, nullptr, coarse, {});
        ExpectNearVector(withLimit.Column(3), position, 1e-6);
        ExpectNearVector(withLimit.Column(2), refinedNormal, 1e-6);
        ExpectNearVector(withCorners.Column(3), position, 1e-6);
        ExpectNearVector(withCorners.Column(2), unrefined.Column(2), 1e-6);
        EXPECT_GT(Length(unrefined.Column(3) - position), T(0.01)) << "the coarse point is off the refined surface";
        for (const auto* frame : {&withLimit, &withCorners})
        {
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    EXPECT_NEAR(static_cast<double>(Dot(frame->Column(i), frame->Column(j))), i == j ? 1.0 : 0.0, 1e-5)
                        << sample;
            ExpectNearVector(Cross(frame->Column(0), frame->Column(1)), frame->Column(2), 1e-5);
            EXPECT_GT(Dot(frame->Column(2), frame->Column(3)), T(0)) << "outward";
        }
    }
}

TEST(PolygonMeshRefinerEvaluation, ConcurrentEvaluationMatchesSerial)
{
    const Refiner<double> refiner(MakeCenteredCube<double>(), MakeSettings<double>(3));
    std::vector<SurfacePosition> positions;
    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int i = 0; i < 2000; ++i)
        positions.push_back(At(i % 6, unit(random), unit(random)));
    std::vector<Vector3d> serial(positions.size());
    refiner.GetRefinedPoints(positions, serial, {});

    std::vector<Vector3d> parallel(positions.size());
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w)
        workers.emplace_back(
            [&, w]
            {
                for (std::size_t i = static_cast<std::size_t>(w); i < positions.size(); i += 4)
                    parallel[i] = refiner.EvaluateSurfacePosition(positions[i]);
            });
    for (std::thread& worker : workers)
        worker.join();
    for (std::size_t i = 0; i < positions.size(); ++i)
        EXPECT_TRUE(parallel[i] == serial[i]) << i;
}

} // namespace
} // namespace Talvor::Geometry
