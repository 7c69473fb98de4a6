#include "Geometry/Native/Tests/PolygonMeshRefinerTestSupport.h"

#include "Geometry/Native/PolygonMeshUtilities.h"
#include "Geometry/Native/PolygonMeshUtilitiesRefiner.h"
#include "NativeTools/Log/LogLevel.h"
#include "Testing/NativeTools/AssertionCapture.h"
#include "Testing/NativeTools/LogCapture.h"

#include <opensubdiv/far/topologyRefiner.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace Talvor::Geometry
{
namespace
{

using namespace RefinerTesting;
namespace Sdc = OpenSubdiv::Sdc;

template <typename T>
class PolygonMeshRefinerTest : public ::testing::Test
{
protected:
    using Vector = Matrix<3, 1, T>;
    Testing::AssertionCapture assertions_;
};

using Precisions = ::testing::Types<float, double>;
TYPED_TEST_SUITE(PolygonMeshRefinerTest, Precisions);

TEST(PolygonMeshRefiner, SchemeFollowsTheLargestPolygon)
{
    Testing::AssertionCapture assertions;
    const Mesh<float> triangles = MakeTetrahedron<float>();
    EXPECT_EQ(Refiner<float>(triangles, MakeSettings<float>(1)).GetImpl().GetTopologyRefiner().GetSchemeType(),
              Sdc::SCHEME_LOOP);

    // One quad among triangles makes the whole mesh Catmull-Clark.
    const Mesh<float> mixed = Testing::MakeDegenerateFaceMesh<float>();
    EXPECT_EQ(Refiner<float>(mixed, MakeSettings<float>(1)).GetImpl().GetTopologyRefiner().GetSchemeType(),
              Sdc::SCHEME_CATMARK);
    EXPECT_EQ(GetMaxPolygonVertexCount(mixed), 4);
    EXPECT_EQ(GetMaxPolygonVertexCount(Mesh<float>()), 0);
}

TEST(PolygonMeshRefiner, RefusesMeshesItCannotRefine)
{
    Testing::AssertionCapture assertions;
    Mesh<float> noPolygons = Testing::MakeUnitSquareMesh<float>();
    noPolygons.SetPolygonCount(0, 0);
    EXPECT_EQ(LogicErrorText([&] { Refiner<float>(noPolygons, MakeSettings<float>(1)); }), "refiner_");

    // No vertices is an argument error whatever the polygons are.
    Mesh<float> noVertices = Testing::MakeUnitSquareMesh<float>();
    noVertices.SetVertexCount(0);
    try
    {
        Refiner<float>(noVertices, MakeSettings<float>(1));
        FAIL() << "no exception";
    }
    catch (const std::invalid_argument& error)
    {
        EXPECT_STREQ(error.what(), "Mesh has no vertices");
    }

    // Only the low four bits count, and none of 16's are set.
    EXPECT_THROW(Refiner<float>(Testing::MakeUnitSquareMesh<float>(), MakeSettings<float>(16)), std::invalid_argument);

    // An index beyond the vertices would make the topology code read out of bounds.
    const Mesh<float> badIndex({Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0)}, {{0, 1, 2, 3}});
    EXPECT_EQ(LogicErrorText([&] { Refiner<float>(badIndex, MakeSettings<float>(1)); }), "refiner_");
}

TEST(PolygonMeshRefiner, TopologyErrorsOfTheLibraryGoToTheLog)
{
    Testing::AssertionCapture assertions;
    Testing::LogCapture log;
    Mesh<float> noPolygons = Testing::MakeUnitSquareMesh<float>();
    noPolygons.SetPolygonCount(0, 0);
    EXPECT_THROW(Refiner<float>(noPolygons, MakeSettings<float>(1)), std::logic_error);

    bool found = false;
    for (const Testing::CapturedRecord& record : log.Records())
        found = found || (record.level == Log::LogLevels::Error && record.message.find(L"OpenSubdiv") == 0);
    EXPECT_TRUE(found);
}

TEST(PolygonMeshRefiner, CreationAnswersNullWhereNothingCanBeRefined)
{
    Testing::AssertionCapture assertions;
    const Mesh<double> square = Testing::MakeUnitSquareMesh<double>();
    // Negative levels would mask to 15 (-1) or 1 (-15) and refine without end or against the caller's ask.
    for (const int level : {0, 16, -1, -15, -16, std::numeric_limits<int>::min()})
    {
        EXPECT_EQ(CreateRefinerIfRefinable(square, MakeSettings<double>(level)), nullptr) << level;
        EXPECT_EQ(PolygonMeshUtilitiesT<double>(square).CreateRefiner(MakeSettings<double>(level)), nullptr) << level;
    }
    EXPECT_EQ(CreateRefinerIfRefinable(Mesh<double>(), MakeSettings<double>(1)), nullptr);
    const auto refiner = CreateRefinerIfRefinable(square, MakeSettings<double>(17));
    ASSERT_NE(refiner, nullptr);
    EXPECT_EQ(refiner->GetImpl().GetRefinedVertices().size(), 9);

    const PolygonMeshUtilitiesT<double> utilities(square);
    EXPECT_EQ(utilities.CreateRefiner(MakeSettings<double>(0)), nullptr);
    EXPECT_EQ(PolygonMeshUtilitiesT<double>(Mesh<double>()).CreateRefiner(MakeSettings<double>(1)), nullptr);
    EXPECT_NE(utilities.CreateRefiner(MakeSettings<double>(1)), nullptr);

    EXPECT_NE(MakeRefiner(square, MakeSettings<double>(2)), nullptr);
    EXPECT_THROW(MakeRefiner(Mesh<double>(), MakeSettings<double>(1)), std::invalid_argument);
    EXPECT_THROW(MakeRefiner(square, MakeSettings<double>(0)), std::invalid_argument);
}

TEST(PolygonMeshRefiner, SettingsMapOntoSchemeOptions)
{
    struct Case
    {
        int level, boundary, faceVarying;
        bool chaikin, smooth;
        int expectedLevel;
        Sdc::Options::VtxBoundaryInterpolation expectedBoundary;
        Sdc::Options::FVarLinearInterpolation expectedFaceVarying;
    };
    const Case cases[] = {
        {1, 0, 0, false, false, 1, Sdc::Options::VTX_BOUNDARY_NONE, Sdc::Options::FVAR_LINEAR_NONE},
        {2, 1, 1, true, true, 2, Sdc::Options::VTX_BOUNDARY_EDGE_ONLY, Sdc::Options::FVAR_LINEAR_CORNERS_ONLY},
        {17, 7, 4, false, false, 1, Sdc::Options::VTX_BOUNDARY_EDGE_AND_CORNER, Sdc::Options::FVAR_LINEAR_BOUNDARIES},
        {1, 2, -1, false, false, 1, Sdc::Options::VTX_BOUNDARY_EDGE_AND_CORNER, Sdc::Options::FVAR_LINEAR_ALL},
        {1, 2, 9, false, false, 1, Sdc::Options::VTX_BOUNDARY_EDGE_AND_CORNER, Sdc::Options::FVAR_LINEAR_ALL},
    };
    const Mesh<float> mesh = Testing::MakeGridMesh<float>(2, 2);
    for (const Case& c : cases)
    {
        auto settings = MakeSettings<float>(c.level);
        settings.boundaryInterpolation = c.boundary;
        settings.faceVaryingInterpolation = c.faceVarying;
        settings.chaikinCreasing = c.chaikin;
        settings.smoothTriangles = c.smooth;
        const Refiner<float> refiner(mesh, settings);
        const auto& topologyRefiner = refiner.GetImpl().GetTopologyRefiner();
        const Sdc::Options options = topologyRefiner.GetSchemeOptions();
        EXPECT_EQ(topologyRefiner.GetMaxLevel(), c.expectedLevel) << c.level;
        EXPECT_EQ(options.GetVtxBoundaryInterpolation(), c.expectedBoundary) << c.boundary;
        EXPECT_EQ(options.GetFVarLinearInterpolation(), c.expectedFaceVarying) << c.faceVarying;
        EXPECT_EQ(options.GetCreasingMethod(), c.chaikin ? Sdc::Options::CREASE_CHAIKIN : Sdc::Options::CREASE_UNIFORM);
        EXPECT_EQ(options.GetTriangleSubdivision(),
                  c.smooth ? Sdc::Options::TRI_SUB_SMOOTH : Sdc::Options::TRI_SUB_CATMARK);
    }
}

// The Catmull-Clark cube [-1, 1]^3 at level 1: vertex points (±5/9)^3, face points on the axes at ±1, edge
// points with two coordinates ±0.75; their limit positions (±0.5)^3, 0.839506 and 0.609568.
TYPED_TEST(PolygonMeshRefinerTest, CubeHasTheClosedFormPointsAndLimits)
{
    using T = TypeParam;
    auto settings = MakeSettings<T>(1);
    settings.limitPositions = true;
    settings.limitNormals = true;
    const Refiner<T> refiner(MakeCenteredCube<T>(), settings);
    const auto& impl = refiner.GetImpl();
    ASSERT_EQ(impl.GetRefinedVertices().size(), 26);
    ASSERT_EQ(impl.GetLimitPositions().size(), 26);

    int corners = 0, facePoints = 0, edgePoints = 0;
    for (int i = 0; i < 26; ++i)
    {
        std::array<double, 3> point{}, limit{};
        for (int k = 0; k < 3; ++k)
        {
            point[k] = std::abs(static_cast<double>(impl.GetRefinedVertices()[i][k]));
            limit[k] = std::abs(static_cast<double>(impl.GetLimitPositions()[i][k]));
        }
        std::sort(point.begin(), point.end());
        std::sort(limit.begin(), limit.end());
        if (point[0] > 0.5)
        {
            ++corners;
            for (int k = 0; k < 3; ++k)
            {
                EXPECT_NEAR(point[k], 5.0 / 9.0, 1e-6);
                EXPECT_NEAR(limit[k], 0.5, 1e-6);
            }
        }
        else if (point[1] < 0.5)
        {
            ++facePoints;
            EXPECT_NEAR(point[2], 1.0, 1e-6);
            EXPECT_NEAR(limit[2], 0.839506, 1e-6);
            EXPECT_NEAR(limit[1], 0.0, 1e-6);
        }
        else
        {
            ++edgePoints;
            EXPECT_NEAR(point[1], 0.75, 1e-6);
            EXPECT_NEAR(point[2], 0.75, 1e-6);
            EXPECT_NEAR(limit[1], 0.609568, 1e-6);
            EXPECT_NEAR(limit[2], 0.609568, 1e-6);
        }
    }
    EXPECT_EQ(corners, 8);
    EXPECT_EQ(facePoints, 6);
    EXPECT_EQ(edgePoints, 12);

    // Refined vertex k < 8 is the child of coarse vertex k; by symmetry its limit normal points along it.
    const T third = T(1) / std::sqrt(T(3));
    for (int v = 0; v < 8; ++v)
    {
        const Matrix<3, 1, T> corner = impl.GetRefinedVertices()[v];
        const Matrix<3, 1, T> expected(std::copysign(third, corner[0]), std::copysign(third, corner[1]),
                                       std::copysign(third, corner[2]));
        ExpectNearVector(impl.GetLimitNormals()[v], expected, 1e-6);
    }
}

TEST(PolygonMeshRefiner, CountsGrowByLevel)
{
    // A closed genus-0 Catmull-Clark mesh: F * 4^L faces and F * 4^L + 2 vertices; Loop splits each
    // triangle into four.
    const Mesh<double> cube = MakeCenteredCube<double>();
    for (int level = 1; level <= 3; ++level)
    {
        const Refiner<double> refiner(cube, MakeSettings<double>(level));
        const auto& finest = refiner.GetImpl().GetTopologyRefiner().GetLevel(level);
        const int faces = 6 << (2 * level);
        EXPECT_EQ(finest.GetNumFaces(), faces) << level;
        EXPECT_EQ(finest.GetNumVertices(), faces + 2) << level;
        EXPECT_EQ(refiner.GetImpl().GetRefinedVertices().size(), faces + 2) << level;
    }
    const Refiner<double> loop(Testing::MakeTriangleMesh<double>(), MakeSettings<double>(1));
    EXPECT_EQ(loop.GetImpl().GetTopologyRefiner().GetLevel(1).GetNumFaces(), 4);
    EXPECT_EQ(loop.GetImpl().GetRefinedVertices().size(), 6);
}

TEST(PolygonMeshRefiner, KeepsOnlyTheLimitDataAskedFor)
{
    struct Case
    {
        bool tangents, normals, positions;
    };
    const Mesh<float> cube = MakeCenteredCube<float>();
    for (const Case c : {Case{false, false, false}, Case{true, false, false}, Case{false, true, false},
                         Case{false, false, true}, Case{true, true, true}})
    {
        auto settings = MakeSettings<float>(1);
        settings.limitTangents = c.tangents;
        settings.limitNormals = c.normals;
        settings.limitPositions = c.positions;
        const Refiner<float> refiner(cube, settings);
        const auto& impl = refiner.GetImpl();
        EXPECT_EQ(impl.GetLimitPositions().size(), c.positions ? 26 : 0);
        EXPECT_EQ(impl.GetLimitDu().size(), c.tangents ? 26 : 0);
        EXPECT_EQ(impl.GetLimitDv().size(), c.tangents ? 26 : 0);
        EXPECT_EQ(impl.GetLimitNormals().size(), c.normals ? 26 : 0);
        EXPECT_EQ(impl.HasLimitTangents(), c.tangents);
        EXPECT_EQ(impl.HasLimitNormals(), c.normals);
        for (const Vector3f& t : impl.GetLimitDu())
            EXPECT_NEAR(Length(t), 1.0f, 1e-6f);
    }
}

TEST(PolygonMeshRefiner, RefinesTextureChannelsOnlyWhenAsked)
{
    Mesh<float> mesh = Testing::MakeGridMesh<float>(2, 1);
    AddPositionTextureChannel(mesh);
    AddPositionTextureChannel(mesh);
    const Refiner<float> without(mesh, MakeSettings<float>(1, false));
    EXPECT_TRUE(without.GetImpl().GetRefinedTextureCoordinates().empty());
    EXPECT_EQ(without.GetImpl().GetPatchTable().GetNumFVarChannels(), 0);

    const Refiner<float> with(mesh, MakeSettings<float>(2, true));
    const auto& channels = with.GetImpl().GetRefinedTextureCoordinates();
    ASSERT_EQ(channels.size(), 2u);
    const auto& finest = with.GetImpl().GetTopologyRefiner().GetLevel(2);
    EXPECT_EQ(static_cast<int>(channels[1].size()), finest.GetNumFVarValues(1));
    // Bilinear face-varying interpolation of coordinates equal to the positions keeps them equal.
    for (int f = 0; f < finest.GetNumFaces(); ++f)
        for (int k = 0; k < 4; ++k)
            ExpectNearVector(channels[0][finest.GetFaceFVarValues(f, 0)[k]],
                             with.GetImpl().GetRefinedVertices()[finest.GetFaceVertices(f)[k]], 1e-6);

    const Refiner<float> noChannels(Testing::MakeGridMesh<float>(2, 1), MakeSettings<float>(1, true));
    EXPECT_TRUE(noChannels.GetImpl().GetRefinedTextureCoordinates().empty());
}

// refine(A mesh) = A refine(mesh) for an affine A, so moved positions can be checked against a refiner
// built from scratch.
TYPED_TEST(PolygonMeshRefinerTest, UpdateKeepsTheRefinementWhileTheTopologyStays)
{
    using T = TypeParam;
    using Vector = Matrix<3, 1, T>;
    auto settings = MakeSettings<T>(2, true);
    settings.limitNormals = true;
    Mesh<T> mesh = MakeCenteredCube<T>();
    AddPositionTextureChannel(mesh);
    Refiner<T> refiner(mesh, settings);
    refiner.Update(mesh); // the first update always rebuilds
    const auto* topologyRefiner = &refiner.GetImpl().GetTopologyRefiner();
    const auto* ptexTable = &refiner.GetPtexIndexTable();

    for (int v = 0; v < mesh.GetVertexCount(); ++v)
    {
        Vector p;
        mesh.GetVertexPositions(v, 1, &p);
        p = Vector(p[0] * T(2) + T(1), p[1] * T(3), p[2] - T(4));
        mesh.SetVertexPositions(v, 1, &p);
        mesh.SetTextureCoordinates(0, v, 1, &p);
    }
    refiner.Update(mesh);
    EXPECT_EQ(&refiner.GetImpl().GetTopologyRefiner(), topologyRefiner);
    EXPECT_EQ(&refiner.GetPtexIndexTable(), ptexTable);

    const Refiner<T> fresh(mesh, settings);
    const auto moved = refiner.GetImpl().GetRefinedVertices();
    const auto expected = fresh.GetImpl().GetRefinedVertices();
    ASSERT_EQ(moved.size(), expected.size());
    for (int i = 0; i < moved.size(); ++i)
        ExpectNearVector(moved[i], expected[i], 1e-5);
    ExpectNearVector(refiner.GetImpl().GetLimitNormals()[0], fresh.GetImpl().GetLimitNormals()[0], 1e-5);
    const auto& movedCoordinates = refiner.GetImpl().GetRefinedTextureCoordinates();
    const auto& expectedCoordinates = fresh.GetImpl().GetRefinedTextureCoordinates();
    ASSERT_EQ(movedCoordinates.size(), 1u);
    ASSERT_EQ(movedCoordinates[0].size(), expectedCoordinates[0].size());
    for (std::size_t i = 0; i < movedCoordinates[0].size(); ++i)
        EXPECT_TRUE(movedCoordinates[0][i] == expectedCoordinates[0][i]) << i;
}

TEST(PolygonMeshRefiner, UpdateRebuildsWhenTheTopologyChanges)
{
    Testing::AssertionCapture assertions;
    Mesh<float> mesh = Testing::MakeGridMesh<float>(2, 1);
    AddPositionTextureChannel(mesh);
    Refiner<float> refiner(mesh, MakeSettings<float>(1, true));
    refiner.Update(mesh);

    const auto expectRebuild = [&](const char* what, const auto& change)
    {
        Mesh<float> changed = mesh;
        change(changed);
        const auto* before = &refiner.GetImpl().GetTopologyRefiner();
        refiner.Update(changed);
        EXPECT_NE(&refiner.GetImpl().GetTopologyRefiner(), before) << what;
        EXPECT_EQ(refiner.GetImpl().GetRefinedVertices().size(),
                  refiner.GetImpl().GetTopologyRefiner().GetLevel(1).GetNumVertices())
            << what;
        refiner.Update(mesh);
    };
    expectRebuild("vertex indices",
                  [](Mesh<float>& m)
                  {
                      const int corners[4] = {1, 2, 5, 4};
                      m.SetPolygonVertexIndices(0, 0, 4, corners);
                  });
    // The same flat corner list split into a triangle and a pentagon hashes the same.
    expectRebuild("polygon sizes",
                  [](Mesh<float>& m)
                  {
                      const int counts[2] = {3, 5};
                      m.SetPolygonVertexCounts(Span<const int>(counts, 2), 0);
                  });
    expectRebuild("vertex count", [](Mesh<float>& m) { m.SetVertexCount(m.GetVertexCount() + 1); });
    expectRebuild("texture indices",
                  [](Mesh<float>& m)
                  {
                      const int uvs[4] = {1, 1, 4, 4};
                      m.SetPolygonTextureCoordinateIndices(0, 0, 0, 4, uvs);
                  });
    expectRebuild("texture channel count", [](Mesh<float>& m) { AddPositionTextureChannel(m); });
    expectRebuild("texture coordinate count",
                  [](Mesh<float>& m) { m.SetTextureCoordinateCount(0, m.GetTextureCoordinateCount(0) + 1); });

    // A refused topology throws and leaves the working refinement in place.
    const auto* before = &refiner.GetImpl().GetTopologyRefiner();
    Mesh<float> broken = mesh;
    broken.SetVertexCount(0);
    EXPECT_THROW(refiner.Update(broken), std::invalid_argument);
    Mesh<float> noPolygons = mesh;
    noPolygons.SetPolygonCount(0, 0);
    EXPECT_THROW(refiner.Update(noPolygons), std::logic_error);
    EXPECT_EQ(&refiner.GetImpl().GetTopologyRefiner(), before);
    ExpectNearVector(refiner.EvaluateSurfacePosition(At(1, 0.5f, 0.5f)), Vector3f(1.5f, 0.5f, 0.0f), 1e-6);
}

// The comparison reads corner lists a block at a time: a change past the first block is still seen.
TEST(PolygonMeshRefiner, UpdateComparesEveryCornerOfALargeMesh)
{
    Mesh<float> mesh = Testing::MakeGridMesh<float>(60, 40);
    ASSERT_GT(4 * mesh.GetPolygonCount(), 2 * 4096);
    Refiner<float> refiner(mesh, MakeSettings<float>(1, false));
    refiner.Update(mesh);
    const auto* built = &refiner.GetImpl().GetTopologyRefiner();
    Mesh<float> same = mesh;
    refiner.Update(same);
    EXPECT_EQ(&refiner.GetImpl().GetTopologyRefiner(), built);

    for (const int polygon : {1100, mesh.GetPolygonCount() - 1})
    {
        Mesh<float> turned = mesh;
        int corners[4];
        turned.GetPolygonVertexIndices(polygon, 0, 4, corners);
        const int rotated[4] = {corners[1], corners[2], corners[3], corners[0]};
        turned.SetPolygonVertexIndices(polygon, 0, 4, rotated);
        const auto* before = &refiner.GetImpl().GetTopologyRefiner();
        refiner.Update(turned);
        EXPECT_NE(&refiner.GetImpl().GetTopologyRefiner(), before) << polygon;
        refiner.Update(mesh);
    }
}

} // namespace
} // namespace Talvor::Geometry
