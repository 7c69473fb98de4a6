/*
 * Checks what a refiner hands out beyond plain evaluation: refined points and positions, texture
 * coordinates, the triangle-based calls, the copied mesh and the OBJ text. The tests refine small
 * meshes with a known answer and compare the results with values worked out from the coarse
 * polygons or from the mesh that CopyToMesh writes. Meshes made only of triangles get Loop
 * refinement here and the others Catmull-Clark, which decides how a surface coordinate is read and
 * whether the triangle calls may be used. Failure tests match the exact text of the failed
 * condition, and sentinel values in the output arrays show whether anything was written.
 */
#include "Geometry/Native/Tests/PolygonMeshRefinerTestSupport.h"

#include "Geometry/Native/SurfacePositionUtilities.h"
#include "Testing/NativeTools/AssertionCapture.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace Talvor::Geometry
{
namespace
{

using namespace RefinerTesting;

template <typename T>
class PolygonMeshRefinerOutputTest : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture object for each test, so every typed test gets its own
    // capture for its whole duration. The plain TEST cases hold one as a local instead.
    Testing::AssertionCapture assertions_;
};

using Precisions = ::testing::Types<float, double>;
TYPED_TEST_SUITE(PolygonMeshRefinerOutputTest, Precisions);

// Returns the positions in the polygon's own corner order, because GetPointFromUvCoordinate ties
// its coordinates to that order. Vertices are fetched one at a time since a polygon's indices need
// not be consecutive.
template <typename T>
std::vector<Matrix<3, 1, T>> PolygonCorners(const IPolygonMeshT<T>& mesh, int polygon)
{
    const int n = mesh.GetPolygonVertexCount(polygon);
    std::vector<int> indices(static_cast<std::size_t>(n));
    mesh.GetPolygonVertexIndices(polygon, 0, n, indices.data());
    std::vector<Matrix<3, 1, T>> corners(indices.size());
    for (int k = 0; k < n; ++k)
        mesh.GetVertexPositions(indices[k], 1, &corners[k]);
    return corners;
}

// The refined position names a face of the mesh CopyToMesh writes and the point's coordinates in it, also
// on the rotated middle triangles of Loop refinements.
TYPED_TEST(PolygonMeshRefinerOutputTest, RefinedPositionsLocateThePointOnTheCopiedMesh)
{
    using T = TypeParam;
    // The three meshes cover quads under Catmull-Clark, triangles under Loop, and a mixed mesh
    // whose triangle and pentagon are split into corner sub-quads.
    for (const Mesh<T>& coarse : {MakeCenteredCube<T>(), MakeTetrahedron<T>(), MakeSeparatePolygons<T>()})
    {
        const Refiner<T> refiner(coarse, MakeSettings<T>(2));
        Mesh<T> refined;
        refiner.CopyToMesh(refined, false);
        std::mt19937 random(5);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        for (int sample = 0; sample < 60; ++sample)
        {
            const int face = sample % coarse.GetPolygonCount();
            float u = unit(random), v = unit(random);
            // Folds a sample beyond the diagonal back into the triangle by a half turn about the
            // diagonal's midpoint: (0.8, 0.7) becomes (0.2, 0.3).
            if (coarse.GetPolygonVertexCount(face) == 3 && u + v > 1.0f)
                u = 1.0f - u, v = 1.0f - v;
            Matrix<3, 1, T> point;
            SurfacePosition position;
            // Both outputs come from one call, so they must describe the same point.
            refiner.GetRefinedPoint(At(face, u, v), &point, &position);
            // The returned faceIndex counts faces of the finest level, so the corners have to come
            // from the copied mesh and not from the coarse one.
            const auto corners = PolygonCorners<T>(refined, position.faceIndex);
            ExpectNearVector(
                GetPointFromUvCoordinate<T>(position.surfaceCoordinate.Cast<T>(), Span<const Matrix<3, 1, T>>(corners)),
                point, 1e-5);
        }
    }
}

// Linearly interpolated texture coordinates equal to the coarse positions reproduce each coarse polygon's
// surface coordinates at any level: barycentric on Loop triangles, through the corner sub-quads of Catmull-Clark
// triangles and pentagons, bilinear on quads.
TYPED_TEST(PolygonMeshRefinerOutputTest, TextureCoordinatesFollowTheCoarseSurfaceCoordinates)
{
    using T = TypeParam;
    // Taken by value because the elements of the braced list are const and the next step adds a
    // channel to the mesh.
    for (Mesh<T> coarse : {MakeSeparatePolygons<T>(), MakeTetrahedron<T>()})
    {
        AddPositionTextureChannel(coarse);
        const Refiner<T> refiner(coarse, MakeSettings<T>(2, true));
        std::mt19937 random(9);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        std::vector<SurfacePosition> points;
        std::vector<Matrix<3, 1, T>> expected;
        for (int sample = 0; sample < 60; ++sample)
        {
            const int face = sample % coarse.GetPolygonCount();
            const int n = coarse.GetPolygonVertexCount(face);
            float u = unit(random), v = unit(random);
            if (n == 3 && u + v > 1.0f)
                u = 1.0f - u, v = 1.0f - v;
            // The whole part of u selects the pentagon's sub-quad, so 0.25 in sub-quad 3 is passed
            // as 3.25. The pentagon is face 2 of 3 and gets samples 2, 5, 8, 11, 14 and so on;
            // modulo 5 these give 2, 0, 3, 1, 4, so all five sub-quads are visited.
            if (n > 4)
                u += static_cast<float>(sample % n);
            points.push_back(At(face, u, v));
            const auto corners = PolygonCorners<T>(coarse, face);
            // The samples stay float and are only then widened to T, so the expected value starts
            // from the same rounded coordinates that the refiner receives.
            expected.push_back(
                GetPointFromUvCoordinate<T>(Matrix<2, 1, T>(T(u), T(v)), Span<const Matrix<3, 1, T>>(corners)));
        }
        std::vector<Matrix<3, 1, T>> coordinates(points.size());
        refiner.GetRefinedTextureCoordinates(points, 0, coordinates);
        for (std::size_t i = 0; i < points.size(); ++i)
            ExpectNearVector(coordinates[i], expected[i], 1e-5);
    }
}

TEST(PolygonMeshRefinerOutput, ListOutputsAreCheckedBeforeAnythingIsWritten)
{
    Testing::AssertionCapture assertions;
    Mesh<float> square = Testing::MakeUnitSquareMesh<float>();
    AddPositionTextureChannel(square);
    const Refiner<float> refiner(square, MakeSettings<float>(1, true));
    const std::vector<SurfacePosition> points = {At(0, 0.25f, 0.5f), At(0, 0.75f, 0.5f)};

    // One element for two points is neither empty nor the same size, the two cases the check
    // accepts. The values 7 and 9 are sentinels that would reveal an early write.
    std::vector<Vector3f> shortPoints(1, Vector3f(7, 7, 7));
    std::vector<SurfacePosition> positions(2, At(9, 9.0f, 9.0f));
    EXPECT_EQ(LogicErrorText([&] { refiner.GetRefinedPoints(points, shortPoints, positions); }),
              "IsEmptyOrSameSizeAs( resultRefinedPoints, coarsePoints )");
    // This span claims three elements over a vector of two, so the size check has to fail before
    // any element is touched.
    EXPECT_EQ(LogicErrorText([&] { refiner.GetRefinedPoints(points, {}, Span<SurfacePosition>(positions.data(), 3)); }),
              "IsEmptyOrSameSizeAs( resultSurfacePositions, coarsePoints )");
    EXPECT_TRUE(shortPoints[0] == Vector3f(7, 7, 7));
    EXPECT_EQ(positions[0].faceIndex, 9);

    refiner.GetRefinedPoints(points, {}, {}); // evaluates, writes nothing
    refiner.GetRefinedPoints(points, {}, positions);
    EXPECT_GE(positions[1].faceIndex, 0);

    std::vector<Vector3f> coordinates(2);
    // Unlike the two outputs of GetRefinedPoints, this one is not optional: an empty span fails
    // for two points.
    EXPECT_EQ(LogicErrorText([&] { refiner.GetRefinedTextureCoordinates(points, 0, {}); }),
              "resultTextureCoordinates.size() == coarsePoints.size()");
    // The mesh has one channel, so index 1 is the first one out of range.
    EXPECT_EQ(LogicErrorText([&] { refiner.GetRefinedTextureCoordinates(points, 1, coordinates); }),
              "textureChannel < refiner_->GetNumFVarChannels()");
    EXPECT_EQ(LogicErrorText([&] { refiner.GetRefinedTextureCoordinates(points, -1, coordinates); }),
              "textureChannel >= 0");
    refiner.GetRefinedTextureCoordinates(points, 0, coordinates);
    // Coordinates equal to positions on the unit square make bilinear interpolation return (u, v,
    // 0).
    ExpectNearVector(coordinates[0], Vector3f(0.25f, 0.5f, 0.0f), 1e-6);
    ExpectNearVector(coordinates[1], Vector3f(0.75f, 0.5f, 0.0f), 1e-6);

    // The mesh still carries its channel, but the refiner was told not to keep texture
    // coordinates. Its channel count is therefore zero and even channel 0 is out of range.
    const Refiner<float> withoutCoordinates(square, MakeSettings<float>(1, false));
    EXPECT_EQ(LogicErrorText([&] { withoutCoordinates.GetRefinedTextureCoordinates(points, 0, coordinates); }),
              "textureChannel < refiner_->GetNumFVarChannels()");
}

TEST(PolygonMeshRefinerOutput, TriangleCallsNeedLoop)
{
    Testing::AssertionCapture assertions;
    const Refiner<float> catmark(Testing::MakeUnitSquareMesh<float>(), MakeSettings<float>(1));
    // A valid corner of an existing face, so the scheme is the only thing the calls can object to.
    const TriangleSurfacePosition corner{0, Vector3f(1, 0, 0)};
    const std::string loopOnly = "refiner_->GetSchemeType() == OpenSubdiv::Sdc::SCHEME_LOOP";
    Vector3f point;
    std::vector<Vector3f> points(1);
    EXPECT_EQ(LogicErrorText([&] { catmark.GetRefinedTrianglePoint(corner, &point, nullptr); }), loopOnly);
    EXPECT_EQ(
        LogicErrorText(
            [&]
            { catmark.GetRefinedTrianglePoints(Span<const TriangleSurfacePosition>(&corner, 1), points, {}, false); }),
        loopOnly);
    EXPECT_EQ(LogicErrorText(
                  [&] {
                      catmark.GetRefinedTriangleTextureCoordinates(Span<const TriangleSurfacePosition>(&corner, 1), 0,
                                                                   points, false);
                  }),
              loopOnly);
}

TYPED_TEST(PolygonMeshRefinerOutputTest, TrianglePositionsOnLoopRefiners)
{
    using T = TypeParam;
    using Vector = Matrix<3, 1, T>;
    Mesh<T> tetrahedron = MakeTetrahedron<T>();
    AddPositionTextureChannel(tetrahedron);
    const Refiner<T> refiner(tetrahedron, MakeSettings<T>(2, true));
    Mesh<T> refined;
    refiner.CopyToMesh(refined, false);

    // A coarse corner lands on a finest face touching that corner's child vertex, with weight 1 there.
    for (int corner = 0; corner < 3; ++corner)
    {
        // Triangle 1 of the tetrahedron is {0, 2, 3}, so corner 1, for example, stands for coarse
        // vertex 2.
        TriangleSurfacePosition coarse{1, Vector3f(0, 0, 0)};
        coarse.weights[corner] = 1.0f;
        TriangleSurfacePosition position;
        Vector point;
        refiner.GetRefinedTrianglePoint(coarse, &point, &position);
        int cornerVertex = 0;
        tetrahedron.GetPolygonVertexIndices(1, corner, 1, &cornerVertex);
        int faceVertices[3];
        refined.GetPolygonVertexIndices(position.triangleIndex, 0, 3, faceVertices);
        // The corner's child may be at any of the three places in the finest face, so it is found
        // by its weight instead of by a fixed index.
        int heavy = 0;
        for (int k = 1; k < 3; ++k)
            if (position.weights[k] > position.weights[heavy])
                heavy = k;
        EXPECT_NEAR(position.weights[heavy], 1.0f, 1e-6f);
        EXPECT_EQ(faceVertices[heavy], cornerVertex); // the child of coarse vertex k is refined vertex k
        ExpectNearVector(point, refiner.GetImpl().GetRefinedVertices()[cornerVertex], 1e-6);
    }

    // Positions through the triangle calls agree with those through surface positions; texture coordinates
    // equal to the coarse positions are interpolated linearly, so they give the point on the coarse triangle.
    const std::vector<TriangleSurfacePosition> coarse = {
        {2, Vector3f(0.2f, 0.3f, 0.5f)}, {-1, Vector3f(1, 0, 0)}, {3, Vector3f(0.6f, 0.3f, 0.1f)}};
    // Entry 1 of the input has face index -1. The fives and the 8 are sentinels that show what the
    // batch calls do with its output slots.
    std::vector<Vector> points(3, Vector(5, 5, 5));
    std::vector<TriangleSurfacePosition> positions(3, TriangleSurfacePosition{8, Vector3f(1, 1, 1)});
    std::vector<Vector> coordinates(3, Vector(5, 5, 5));
    // With true as the last argument, the invalid entry is skipped and its slots keep their old
    // contents; the valid entries around it are still computed.
    refiner.GetRefinedTrianglePoints(coarse, points, positions, true);
    refiner.GetRefinedTriangleTextureCoordinates(coarse, 0, coordinates, true);
    EXPECT_TRUE(points[1] == Vector(5, 5, 5));
    EXPECT_EQ(positions[1].triangleIndex, 8);
    EXPECT_TRUE(coordinates[1] == Vector(5, 5, 5));
    for (int i : {0, 2})
    {
        // Weights 1 and 2 serve as u and v, and weight 0 is the remainder 1 - u - v. Entry 0 with
        // weights (0.2, 0.3, 0.5) becomes u = 0.3, v = 0.5.
        const Vector expected =
            refiner.EvaluateSurfacePosition(At(coarse[i].triangleIndex, coarse[i].weights[1], coarse[i].weights[2]));
        ExpectNearVector(points[i], expected, 1e-5);
        const auto corners = PolygonCorners<T>(tetrahedron, coarse[i].triangleIndex);
        // For entry 0, triangle {0, 3, 1} gives 0.2 * (1, 1, 1) + 0.3 * (-1, -1, 1) + 0.5 * (1,
        // -1, -1) = (0.4, -0.6, 0).
        const Vector linear = T(coarse[i].weights[0]) * corners[0] + T(coarse[i].weights[1]) * corners[1] +
                              T(coarse[i].weights[2]) * corners[2];
        ExpectNearVector(coordinates[i], linear, 1e-5);
    }
    // With false, the same invalid entry is overwritten with zero vectors and face index -1. The
    // arrays are reused, so its slots still hold the sentinels before these calls.
    refiner.GetRefinedTrianglePoints(coarse, points, positions, false);
    refiner.GetRefinedTriangleTextureCoordinates(coarse, 0, coordinates, false);
    EXPECT_TRUE(points[1] == Vector(0, 0, 0));
    EXPECT_EQ(positions[1].triangleIndex, -1);
    EXPECT_TRUE(coordinates[1] == Vector(0, 0, 0));

    // Weights outside the triangle's range never reach the patch map.
    const TriangleSurfacePosition outside{0, Vector3f(-1.0f, 1.5f, 0.5f)};
    // These weights add up to 1, but u = 1.5 lies beyond the unit range.
    EXPECT_EQ(LogicErrorText([&] { refiner.GetRefinedTrianglePoint(outside, nullptr, nullptr); }), "handle");
    const TriangleSurfacePosition beyondFarEdge{0, Vector3f(-0.8f, 0.9f, 0.9f)};
    // Here u and v are both within the unit range and the weights still add up to 1; only u + v =
    // 1.8 puts the point past the far edge.
    EXPECT_EQ(LogicErrorText([&] { refiner.GetRefinedTrianglePoint(beyondFarEdge, nullptr, nullptr); }), "handle");
    // The tetrahedron has faces 0 to 3, so 4 is the first index past the end.
    const TriangleSurfacePosition noFace{4, Vector3f(1, 0, 0)};
    EXPECT_EQ(LogicErrorText([&] { refiner.GetRefinedTrianglePoint(noFace, nullptr, nullptr); }), "handle");
}

TEST(PolygonMeshRefinerOutput, CopyToMeshWritesTheFinestLevel)
{
    Mesh<float> quad = Testing::MakeUnitSquareMesh<float>();
    // Two channels, so that the copy is also checked for a channel other than the first.
    AddPositionTextureChannel(quad);
    AddPositionTextureChannel(quad);
    const Refiner<float> catmark(quad, MakeSettings<float>(1, true));

    // The target's old triangles and texture channels describe another topology and must not survive.
    Mesh<float> target = MakeTetrahedron<float>();
    AddPositionTextureChannel(target);
    AddPositionTextureChannel(target);
    catmark.CopyToMesh(target, true);
    // One Catmull-Clark step on a single quad gives 4 corners, 4 edge points and 1 face point,
    // joined into 4 quads.
    EXPECT_EQ(target.GetVertexCount(), 9);
    ASSERT_EQ(target.GetPolygonCount(), 4);
    for (int p = 0; p < 4; ++p)
        EXPECT_EQ(target.GetPolygonVertexCount(p), 4);
    ASSERT_EQ(target.GetTextureChannelCount(), 2);
    EXPECT_EQ(target.GetTextureCoordinateCount(1), 9);
    for (int p = 0; p < 4; ++p)
        for (int k = 0; k < 4; ++k)
        {
            int vertex = 0;
            target.GetPolygonVertexIndices(p, k, 1, &vertex);
            Vector3f position, coordinate;
            target.GetVertexPositions(vertex, 1, &position);
            // The coordinate is looked up through the polygon's own texture index, so the test
            // does not assume that texture indices equal vertex indices. Positions and coordinates
            // agree because sharp corners stay put, edge points are midpoints and the face point
            // is the centre.
            target.GetTextureCoordinates(1, target.GetPolygonTextureCoordinateIndex(1, p, k), 1, &coordinate);
            ExpectNearVector(coordinate, position, 1e-6);
        }

    // The target still holds two channels from the copy before, so a count of zero shows that
    // leaving texture coordinates out also removes old ones.
    catmark.CopyToMesh(target, false);
    EXPECT_EQ(target.GetTextureChannelCount(), 0);

    // One Loop step on a triangle keeps 3 corners and adds 3 edge points, giving 6 vertices and 4
    // triangles. This refiner keeps no texture coordinates, yet the copy may still ask for them.
    const Refiner<float> loop(Testing::MakeTriangleMesh<float>(), MakeSettings<float>(1));
    Mesh<float> triangles;
    loop.CopyToMesh(triangles, true);
    EXPECT_EQ(triangles.GetVertexCount(), 6);
    ASSERT_EQ(triangles.GetPolygonCount(), 4);
    for (int p = 0; p < 4; ++p)
        EXPECT_EQ(triangles.GetPolygonVertexCount(p), 3);
}

TEST(PolygonMeshRefinerOutput, WriteObjListsVerticesAndOneBasedFaces)
{
    const Refiner<float> refiner(Testing::MakeUnitSquareMesh<float>(), MakeSettings<float>(1));
    std::ostringstream text;
    refiner.WriteObj(text);

    std::istringstream lines(text.str());
    std::string line;
    int vertices = 0, faces = 0;
    while (std::getline(lines, line))
    {
        if (line.rfind("v ", 0) == 0)
        {
            ++vertices;
            float x = 0, y = 0, z = 0;
            std::istringstream(line.substr(2)) >> x >> y >> z;
            // Refining a flat unit square with sharp corners never leaves the square, so each
            // written vertex must lie in it.
            EXPECT_TRUE(x >= 0 && x <= 1 && y >= 0 && y <= 1 && z == 0) << line;
        }
        else
        {
            // A line that is not a vertex must be a face, so any other kind of line ends the test.
            ASSERT_EQ(line.rfind("f ", 0), 0u) << line;
            ++faces;
            EXPECT_EQ(line.back(), ' ') << line;
            std::istringstream corners(line.substr(2));
            int index = 0, count = 0;
            // Reads plain integers only. An entry such as 1/1 would stop the loop at the slash and
            // leave the count short of 4.
            while (corners >> index)
            {
                EXPECT_GE(index, 1);
                EXPECT_LE(index, 9);
                ++count;
            }
            EXPECT_EQ(count, 4);
        }
    }
    EXPECT_EQ(vertices, 9);
    EXPECT_EQ(faces, 4);
    // The coarse corners come first and keep their order.
    EXPECT_EQ(text.str().substr(0, 20), "v 0 0 0\nv 1 0 0\nv 1 ");
}

} // namespace
} // namespace Talvor::Geometry
