// Value lookups and vertex tangents of the polygon mesh utilities, in float and double.

#include "Geometry/Native/PolygonMeshUtilities.h"
#include "Geometry/Native/Tests/PolygonMeshUtilitiesTestSupport.h"
#include "NativeTools/Log/LogLevel.h"
#include "Testing/Geometry/CountingPolygonMesh.h"
#include "Testing/Geometry/ForwardingPolygonMesh.h"
#include "Testing/Geometry/TestMeshes.h"
#include "Testing/NativeTools/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace Talvor::Geometry
{
namespace
{

using Testing::InMemoryPolygonMeshT;
using Testing::MeshCall;

// Typed fixture: each test below is built once per scalar type in MeshPrecisions. The base class
// supplies the recorded assertions, the Mesh type and ExpectNear. Because that base depends on T,
// tests have to reach its members through this-> or TestFixture::.
template <typename T>
class PolygonMeshValueTest : public PolygonMeshUtilitiesFixture<T>
{
protected:
    using V = Matrix<3, 1, T>;
    // Vertex normal i is (i, 0, 0), so that a normal tells which vertex it came from.
    static std::vector<V> IndexNormals(int count)
    {
        std::vector<V> normals;
        // The normals are deliberately not unit length, and normal 0 is the zero vector. A small
        // whole number in x is exact in float, so it can be cast back to the vertex number without
        // rounding.
        for (int i = 0; i < count; ++i)
            normals.push_back(V(T(i), 0, 0));
        return normals;
    }
};

TYPED_TEST_SUITE(PolygonMeshValueTest, MeshPrecisions);

// --- single values and shared-context lists

TYPED_TEST(PolygonMeshValueTest, SurfaceNormalsInterpolateWithoutNormalising)
{
    using T = TypeParam;
    using V = typename TestFixture::V;
    auto square = Testing::MakeUnitSquareMesh<T>();
    // At the centre of the quad each corner weighs a quarter, so the result is (0.5, 0, 0.5), of
    // length about 0.71. Normalising would give about 0.71 in x and z and fail the comparison.
    Testing::VertexNormalsMeshT<T> mesh(square, {V(0, 0, 1), V(1, 0, 0), V(0, 0, 1), V(1, 0, 0)});
    const PolygonMeshUtilitiesT<T> utilities(mesh);
    PolygonMeshQueryContextT<T> context;
    EXPECT_EQ(utilities.GetSurfaceNormal(SurfacePosition{0, {0.5f, 0.5f}}, context), V(0.5, 0, 0.5));
    EXPECT_EQ(utilities.GetSurfaceNormal(SurfacePosition{1, {0.5f, 0.5f}}, context), V(0, 0, 0));
    EXPECT_EQ(utilities.GetSurfaceNormal(SurfacePosition{-1, {0.5f, 0.5f}}, context), V(0, 0, 0));
    // Both invalid polygons give a zero normal, yet exactly one assertion is recorded up to here.
    // The count is read before the list calls, so it covers the single lookups alone.
    EXPECT_EQ(this->assertions_.GetCount(), 1);

    const std::vector<SurfacePosition> positions = {{0, {0.5f, 0.5f}}, {0, {1.0f, 0.0f}}, {-1, {0.0f, 0.0f}}};
    // The list form keeps one result per position: (1, 0) lands on corner 1 and returns its normal
    // unchanged, and polygon -1 gives zero in its own slot instead of shortening the list.
    const std::vector<V> normals = utilities.GetSurfaceNormals(Span<const SurfacePosition>(positions));
    EXPECT_EQ(normals, (std::vector<V>{V(0.5, 0, 0.5), V(1, 0, 0), V(0, 0, 0)}));
    EXPECT_EQ(utilities.GetSurfaceNormals(Span<const SurfacePosition>(positions), false), normals);
}

TYPED_TEST(PolygonMeshValueTest, TextureAndDataLookupsRefuseInvalidPolygonsAndChannels)
{
    using T = TypeParam;
    using V = typename TestFixture::V;
    auto mixed = Testing::MakeMixedMesh<T>();
    Testing::SetPlanarTextureChannel(mixed, 0);
    mixed.SetDataChannelCount(2);
    const V values[5] = {V(1, 0, 0), V(2, 0, 0), V(3, 0, 0), V(4, 0, 0), V(5, 0, 0)};
    // Polygon 4, channel 1, five corners starting at corner 0. Corner i holds (i + 1, 0, 0), so a
    // value read back tells which corner it came from. Channel 0 is left without values.
    mixed.SetPolygonDataValues(4, 1, 0, 5, values);
    const PolygonMeshUtilitiesT<T> utilities(mixed);
    PolygonMeshQueryContextT<T> context;

    const SurfacePosition onQuad{0, {0.25f, 0.5f}};
    // The planar channel uses a vertex's x and y as its texture coordinate, so on this quad the
    // result repeats the surface coordinate. The three lookups after it fail on a channel or
    // polygon out of range and return zero.
    EXPECT_EQ(utilities.GetSurfaceTextureCoordinate(0, onQuad, context), V(0.25, 0.5, 0));
    EXPECT_EQ(utilities.GetSurfaceTextureCoordinate(1, onQuad, context), V(0, 0, 0));
    EXPECT_EQ(utilities.GetSurfaceTextureCoordinate(-1, onQuad, context), V(0, 0, 0));
    EXPECT_EQ(utilities.GetSurfaceTextureCoordinate(0, SurfacePosition{9, {0.25f, 0.5f}}, context), V(0, 0, 0));

    // Corner 2 of the pentagon at (2, 0) of its sub-quads.
    EXPECT_EQ(utilities.GetSurfaceDataValue(1, SurfacePosition{4, {2.0f, 0.0f}}, context), V(3, 0, 0));
    // Channel 0 exists but holds no values for this polygon, while 2 and -1 lie outside the two
    // channels. All of them read as zero, so a caller can't tell an unset value from a refused
    // lookup by the result.
    EXPECT_EQ(utilities.GetSurfaceDataValue(0, SurfacePosition{4, {2.0f, 0.0f}}, context), V(0, 0, 0));
    EXPECT_EQ(utilities.GetSurfaceDataValue(2, SurfacePosition{4, {2.0f, 0.0f}}, context), V(0, 0, 0));
    EXPECT_EQ(utilities.GetSurfaceDataValue(-1, SurfacePosition{4, {2.0f, 0.0f}}, context), V(0, 0, 0));
    EXPECT_EQ(utilities.GetSurfaceDataValue(1, SurfacePosition{-3, {2.0f, 0.0f}}, context), V(0, 0, 0));
    EXPECT_FALSE(utilities.IsValidSurfacePosition(SurfacePosition{-5, {0.0f, 0.0f}}));
    // The mesh has polygons 0 to 4, so 5 is the first index past the end and 4 the last valid one.
    EXPECT_FALSE(utilities.IsValidSurfacePosition(SurfacePosition{5, {0.0f, 0.0f}}));
    EXPECT_TRUE(utilities.IsValidSurfacePosition(SurfacePosition{4, {0.0f, 0.0f}}));

    // The output starts with a value no corner holds, which proves that the call wrote it.
    // Position (1, 0) is corner 1, whose value is (2, 0, 0).
    std::vector<V> data(1, V(9, 9, 9));
    const std::vector<SurfacePosition> one = {{4, {1.0f, 0.0f}}};
    utilities.GetSurfaceDataValues(1, Span<const SurfacePosition>(one), Span<V>(data), false);
    EXPECT_EQ(data[0], V(2, 0, 0));
}

TYPED_TEST(PolygonMeshValueTest, SkipInvalidListsZeroOrKeepInvalidEntries)
{
    using T = TypeParam;
    using V = typename TestFixture::V;
    auto square = Testing::MakeUnitSquareMesh<T>();
    Testing::SetPlanarTextureChannel(square, 0);
    const PolygonMeshUtilitiesT<T> utilities(square);
    // Coordinates a little outside the polygon are still accepted: -0.09 passes and -0.2 does not.
    // The last two entries have good coordinates but a polygon index below or above the valid
    // range.
    const std::vector<SurfacePosition> positions = {
        {0, {0.5f, 0.25f}}, {0, {0.5f, -0.2f}}, {0, {0.5f, -0.09f}}, {-5, {0.5f, 0.5f}}, {1, {0.5f, 0.5f}}};
    const std::vector<bool> valid = {true, false, true, false, false};
    const V sentinel(7, 7, 7);
    for (const bool skip : {false, true})
    {
        std::vector<V> points(positions.size(), sentinel);
        utilities.GetSurfacePoints(Span<const SurfacePosition>(positions), Span<V>(points), skip);
        std::vector<V> uvs(positions.size(), sentinel);
        utilities.GetSurfaceTextureCoordinates(0, Span<const SurfacePosition>(positions), Span<V>(uvs), skip);
        for (std::size_t i = 0; i < positions.size(); ++i)
        {
            // Accepted positions are extrapolated, not clamped, so -0.09 comes back as y = -0.09.
            // For a rejected one, skip leaves the caller's old value in place, and without skip
            // the entry is overwritten with zero.
            const V& expected = valid[i] ? V(0.5, positions[i].surfaceCoordinate[1], 0) : skip ? sentinel : V::Zero();
            TestFixture::ExpectNear(points[i], expected, 1e-7);
            TestFixture::ExpectNear(uvs[i], expected, 1e-7);
        }
        // The returning form allocates its own output, so there is no earlier value to keep: entry
        // 1 is zero whichever way skip is set.
        const std::vector<V> returned = utilities.GetSurfacePoints(Span<const SurfacePosition>(positions), skip);
        EXPECT_EQ(returned[1], V(0, 0, 0));
    }
    // In float, -0.1f itself still counts as inside. Widened to double it is about -0.1000000015,
    // slightly beyond -0.1, so a double run would not test the same boundary.
    if constexpr (std::is_same_v<T, float>)
    {
        const std::vector<SurfacePosition> edge = {{0, {0.5f, -0.1f}}};
        EXPECT_EQ(utilities.GetSurfacePoints(Span<const SurfacePosition>(edge), false)[0], V(0.5, -0.1f, 0));
    }

    // The bool form copies over the whole output, invalid entries as zero, or refuses a missing channel.
    std::vector<V> uvs(positions.size(), sentinel);
    // This call has to come before the successful one, while the output still holds the sentinel;
    // only then does the next check show that a missing channel leaves it untouched.
    EXPECT_FALSE(utilities.GetSurfaceTextureCoordinates(3, Span<const SurfacePosition>(positions), Span<V>(uvs)));
    EXPECT_EQ(uvs[0], sentinel);
    EXPECT_TRUE(utilities.GetSurfaceTextureCoordinates(0, Span<const SurfacePosition>(positions), Span<V>(uvs)));
    EXPECT_EQ(uvs[0], V(0.5, 0.25, 0));
    EXPECT_EQ(uvs[1], V(0, 0, 0));

    // An output of the wrong length is refused before anything is written.
    std::vector<V> shortOutput(2, sentinel);
    // Five positions against two output slots. Each form below must throw on the mismatch,
    // whatever it looks up.
    EXPECT_THROW(utilities.GetSurfacePoints(Span<const SurfacePosition>(positions), Span<V>(shortOutput), false),
                 std::logic_error);
    EXPECT_THROW(utilities.GetSurfaceNormals(Span<const SurfacePosition>(positions), Span<V>(shortOutput), false),
                 std::logic_error);
    EXPECT_THROW(
        utilities.GetSurfaceTextureCoordinates(0, Span<const SurfacePosition>(positions), Span<V>(shortOutput)),
        std::logic_error);
    EXPECT_THROW(
        utilities.GetSurfaceTextureCoordinates(0, Span<const SurfacePosition>(positions), Span<V>(shortOutput), false),
        std::logic_error);
    // No data channel is set up in this test, and the length mismatch is still reported.
    EXPECT_THROW(utilities.GetSurfaceDataValues(0, Span<const SurfacePosition>(positions), Span<V>(shortOutput), false),
                 std::logic_error);
    const std::vector<int> threeIndices = {0, 1, 2};
    EXPECT_THROW(utilities.GetTextureCoordinates(0, Span<const int>(threeIndices), Span<V>(shortOutput)),
                 std::logic_error);
    // One check covers all the calls above: position 0 is valid, so a form that wrote before
    // comparing lengths would have replaced this first entry.
    EXPECT_EQ(shortOutput[0], sentinel);
}

TYPED_TEST(PolygonMeshValueTest, TriangleListsSkipOrZeroTrianglesOutsideTheTriangulation)
{
    using T = TypeParam;
    using V = typename TestFixture::V;
    auto square = Testing::MakeUnitSquareMesh<T>();
    Testing::SetPlanarTextureChannel(square, 0);
    Testing::VertexNormalsMeshT<T> mesh(square, {V(0, 0, 2), V(0, 0, 1), V(0, 2, 0), V(0, 0, 1)});
    const PolygonMeshUtilitiesT<T> utilities(mesh);
    const int count = mesh.GetTriangleCount();
    // The middle entry uses the triangle count as its index, one past the last triangle. The other
    // two weight the midpoint of vertices 0 and 2 and the midpoint of the top edge.
    const std::vector<TriangleSurfacePosition> positions = {
        {0, {0.5f, 0.0f, 0.5f}}, {count, {1.0f, 0.0f, 0.0f}}, {1, {0.0f, 0.5f, 0.5f}}};

    // For triangle lists skip drops the invalid entry, so three positions give two results and
    // later ones move up. The polygon lists keep their length instead, so indices into the two
    // kinds of result can't be treated alike.
    const std::vector<V> skipped = utilities.GetSurfacePoints(Span<const TriangleSurfacePosition>(positions), true);
    EXPECT_EQ(skipped, (std::vector<V>{V(0.5, 0.5, 0), V(0.5, 1, 0)}));
    const std::vector<V> zeroed = utilities.GetSurfacePoints(Span<const TriangleSurfacePosition>(positions), false);
    EXPECT_EQ(zeroed, (std::vector<V>{V(0.5, 0.5, 0), V(0, 0, 0), V(0.5, 1, 0)}));

    // Unit vertex normals, interpolated, the sum left as it is.
    const std::vector<V> normals = utilities.GetSurfaceNormals(Span<const TriangleSurfacePosition>(positions), false);
    // Normals of length 2 at vertices 0 and 2 are made unit first: half of (0, 0, 1) plus half of
    // (0, 1, 0) is (0, 0.5, 0.5). Interpolating the raw normals would give (0, 1, 1).
    EXPECT_EQ(normals[0], V(0, 0.5, 0.5));
    EXPECT_EQ(normals[1], V(0, 0, 0));
    const std::vector<V> uvs =
        utilities.GetSurfaceTextureCoordinates(0, Span<const TriangleSurfacePosition>(positions), true);
    // With planar coordinates the texture coordinate of a point equals its position, so the list
    // of points serves as the expected result.
    EXPECT_EQ(uvs, skipped);
}

TYPED_TEST(PolygonMeshValueTest, ListFormsAgreeWithEachOther)
{
    using T = TypeParam;
    const auto mixed = Testing::MakeMixedMesh<T>();
    const PolygonMeshUtilitiesT<T> utilities(mixed);
    std::vector<SurfacePosition> positions;
    for (int p = 0; p < mixed.GetPolygonCount(); ++p)
    {
        const int n = mixed.GetPolygonVertexCount(p);
        // The samples follow the polygon's shape: polygons with more than four corners are sampled
        // at u from 2.0 to 2.7, in a later sub-quad, and triangles use v = 0.2 so that u + v stays
        // at or below 0.9.
        for (const float u : {0.0f, 0.3f, 0.7f})
            positions.push_back({p, {n > 4 ? u + 2.0f : u, n == 3 ? 0.2f : 0.6f}});
    }
    const Span<const SurfacePosition> span(positions);
    // Compared exactly, not within a tolerance: leaving out the skip argument must give the same
    // values as passing false.
    EXPECT_EQ(utilities.GetSurfacePoints(span), utilities.GetSurfacePoints(span, false));
    EXPECT_EQ(utilities.GetSurfaceNormals(span), utilities.GetSurfaceNormals(span, false));
}

// --- whole-mesh gathers

TYPED_TEST(PolygonMeshValueTest, VertexSelectionsWalkRunsStepsAndIndexLists)
{
    using T = TypeParam;
    using V = typename TestFixture::V;
    auto grid = Testing::MakeGridMesh<T>(4, 1); // 10 vertices
    Testing::VertexNormalsMeshT<T> normals(grid, TestFixture::IndexNormals(10));
    Testing::CountingPolygonMeshT<T> counting(normals);
    const PolygonMeshUtilitiesT<T> utilities(counting);
    // Turns the normals back into vertex numbers, so the expectations below can be read as lists
    // of visited vertices.
    const auto xs = [](const std::vector<V>& vectors)
    {
        std::vector<int> result;
        for (const V& v : vectors)
            result.push_back(static_cast<int>(v[0]));
        return result;
    };
    const auto walk = [&](IndexRange range)
    {
        // Counts are cleared before each walk, so a count read afterwards belongs to the latest
        // walk alone.
        counting.ResetCounts();
        return xs(utilities.GetVertexNormals({range}));
    };
    // The end of a range is included, and a step of -1 means consecutive vertices, not a walk
    // backwards.
    EXPECT_EQ(walk(IndexRange{true, 2, 5, -1, 0, {}}), (std::vector<int>{2, 3, 4, 5}));
    // A run of consecutive vertices must be fetched with one call to the mesh, not one call per
    // vertex.
    EXPECT_EQ(counting.GetCount(MeshCall::GetVertexNormals), 1);
    // Steps of 3 from 2 give 2, 5 and 8; the next would be 11, past the end at 9, so the walk
    // stops short of the end value.
    EXPECT_EQ(walk(IndexRange{true, 2, 9, 3, 0, {}}), (std::vector<int>{2, 5, 8}));
    // A non-empty index list takes the place of start and end, and its order is kept.
    EXPECT_EQ(walk(IndexRange{true, 0, 0, -1, 0, {7, 1}}), (std::vector<int>{7, 1}));
    // A range whose flag is false, or whose start lies after its end, selects nothing and is not
    // an error. A step of 0 or -3 does throw, so -1 is a special value and not one of a family of
    // negative steps.
    EXPECT_TRUE(walk(IndexRange{false, 2, 5, -1, 0, {}}).empty());
    EXPECT_TRUE(walk(IndexRange{true, 5, 2, -1, 0, {}}).empty());
    EXPECT_THROW(walk(IndexRange{true, 2, 5, 0, 0, {}}), std::logic_error);
    EXPECT_THROW(walk(IndexRange{true, 2, 5, -3, 0, {}}), std::logic_error);
    // Several ranges are joined in the order given, and vertex 1, selected by both, appears twice.
    EXPECT_EQ(xs(utilities.GetVertexNormals({IndexRange{true, 0, 1, 1, 0, {}}, IndexRange{true, 1, 1, -1, 0, {}}})),
              (std::vector<int>{0, 1, 1}));
    // An empty list of ranges selects the whole mesh, unlike a list holding one range that selects
    // nothing.
    EXPECT_EQ(utilities.GetVertexNormals({}).size(), 10u);
}

TYPED_TEST(PolygonMeshValueTest, GathersPositionsCornersAndCoordinates)
{
    using T = TypeParam;
    using V = typename TestFixture::V;
    auto grid = Testing::MakeGridMesh<T>(2, 1); // 6 vertices
    Testing::SetPlanarTextureChannel(grid, 0);
    const PolygonMeshUtilitiesT<T> utilities(grid);
    // A count of -1 means up to the last vertex, here 4 and 5 of six. Another negative count, such
    // as -2, throws std::length_error, which is a narrower type than the std::logic_error expected
    // elsewhere.
    EXPECT_EQ(utilities.GetVertexPositions(4, -1), (std::vector<V>{V(1, 1, 0), V(2, 1, 0)}));
    EXPECT_THROW(utilities.GetVertexPositions(0, -2), std::length_error);
    // The second quad has corners 1, 2, 5, 4, so its corner 2 is vertex 5 at (2, 1, 0).
    EXPECT_EQ(utilities.GetPolygonCornerPosition(1, 2), V(2, 1, 0));
    // The weights ignore the triangle's first corner and halve the other two, (1, 0, 0) and (1, 1,
    // 0), giving the middle of the edge the quads share.
    EXPECT_EQ(utilities.GetTrianglePoint(0, V(0, 0.5, 0.5)), V(1, 0.5, 0));
    EXPECT_EQ(utilities.GetTextureCoordinates(0).size(), 6u);

    const std::vector<int> indices = {5, 0};
    std::vector<V> out(2);
    utilities.GetTextureCoordinates(0, Span<const int>(indices), Span<V>(out));
    EXPECT_EQ(out, (std::vector<V>{V(2, 1, 0), V(0, 0, 0)}));

    const std::vector<V> source = {V(0, 0, 0), V(1, 0, 0), V(2, 0, 0)};
    std::vector<V> gathered = {V(9, 9, 9)};
    const std::vector<int> picks = {2, 0};
    // The last argument chooses between adding to the target and replacing it: true keeps the
    // existing (9, 9, 9) in front, while false below discards all three entries first.
    PolygonMeshUtilitiesT<T>::GatherByIndex(Span<const int>(picks), gathered, source, true);
    EXPECT_EQ(gathered, (std::vector<V>{V(9, 9, 9), V(2, 0, 0), V(0, 0, 0)}));
    PolygonMeshUtilitiesT<T>::GatherByIndex(Span<const int>(picks), gathered, source, false);
    EXPECT_EQ(gathered, (std::vector<V>{V(2, 0, 0), V(0, 0, 0)}));
}

// --- vertex tangents

TYPED_TEST(PolygonMeshValueTest, ConstantAndFirstEdgeTangentMethods)
{
    using T = TypeParam;
    using V = typename TestFixture::V;
    const auto square = Testing::MakeUnitSquareMesh<T>();
    const PolygonMeshUtilitiesT<T> utilities(square);
    EXPECT_EQ(utilities.GetVertexTangents(VertexTangentMethod::Constant), std::vector<V>(4, V(1, 0, 0)));
    // Asking for FirstEdge here returns an empty list, not tangents. A caller takes that as the
    // cue to use GetFirstEdgeVertexTangents, which does the computing.
    EXPECT_TRUE(utilities.GetVertexTangents(VertexTangentMethod::FirstEdge).empty());
    typename TestFixture::Mesh empty;
    EXPECT_TRUE(PolygonMeshUtilitiesT<T>(empty).GetVertexTangents(VertexTangentMethod::Constant).empty());

    try
    {
        // A value outside the enumeration must throw. The call sits in a try block because the
        // exception's text is checked as well, and returning normally has to be reported as a
        // failure by hand.
        utilities.GetVertexTangents(static_cast<VertexTangentMethod>(7));
        ADD_FAILURE() << "no exception";
    }
    catch (const std::logic_error& e)
    {
        EXPECT_STREQ(e.what(), "Assert failed");
    }
    // Stops the test when nothing was recorded, since calling back() on an empty list is undefined
    // behaviour.
    ASSERT_FALSE(this->assertions_.GetFailures().empty());
    // The recorded line is compared with a fixed number, so an edit that moves the assertion needs
    // this value changed too.
    EXPECT_EQ(this->assertions_.GetFailures().back().line, 1125);
}

TYPED_TEST(PolygonMeshValueTest, TextureChannelTangentsPointTowardIncreasingV)
{
    using T = TypeParam;
    using V = typename TestFixture::V;
    auto square = Testing::MakeUnitSquareMesh<T>();
    Testing::SetPlanarTextureChannel(square, 0);
    EXPECT_EQ(PolygonMeshUtilitiesT<T>(square).GetVertexTangents(VertexTangentMethod::TextureChannel),
              std::vector<V>(4, V(0, 1, 0)));

    // Two quads sharing the edge 1-4: the second maps v along +x, and its own vertices follow it, while
    // the shared ones keep the first quad's tangent. Vertex 6 is used by no polygon.
    auto grid = Testing::MakeGridMesh<T>(2, 1);
    grid.SetVertexCount(7);
    Testing::SetPlanarTextureChannel(grid, 0);
    // The count has to grow to 10 before entries 6 to 9 are written. The second quad gets these
    // four of its own, so the first quad's coordinates stay as they were.
    grid.SetTextureCoordinateCount(0, 10);
    // Here v equals x: it rises from 1 at vertices 1 and 4 to 2 at vertices 2 and 5, so the
    // direction of increasing v is (1, 0, 0).
    const V swapped[4] = {V(0, 1, 0), V(0, 2, 0), V(1, 2, 0), V(1, 1, 0)}; // vertices 1, 2, 5, 4 as (y, x)
    grid.SetTextureCoordinates(0, 6, 4, swapped);
    const int corners[4] = {6, 7, 8, 9};
    // Points corners 0 to 3 of polygon 1 at the new coordinates, in the same corner order 1, 2, 5,
    // 4 in which they were written.
    grid.SetPolygonTextureCoordinateIndices(0, 1, 0, 4, corners);
    const std::vector<V> tangents =
        PolygonMeshUtilitiesT<T>(grid).GetVertexTangents(VertexTangentMethod::TextureChannel);
    ASSERT_EQ(tangents.size(), 7u);
    for (const int shared : {0, 1, 3, 4})
        EXPECT_EQ(tangents[static_cast<std::size_t>(shared)], V(0, 1, 0)) << shared;
    for (const int own : {2, 5})
        EXPECT_EQ(tangents[static_cast<std::size_t>(own)], V(1, 0, 0)) << own;
    // A vertex without a polygon gets the default (1, 0, 0) here, whereas the first-edge method
    // leaves such a vertex at zero.
    EXPECT_EQ(tangents[6], V(1, 0, 0));
}

TYPED_TEST(PolygonMeshValueTest, TextureChannelTangentsWithoutCoordinatesWarnAndUseTheFirstEdge)
{
    using T = TypeParam;
    auto square = Testing::MakeUnitSquareMesh<T>();
    // The channel is declared but given no coordinates, which must be handled like a channel that
    // is not there.
    square.SetTextureChannelCount(1);
    // The capture has to exist before the call below, or the warning would go unrecorded. Exactly
    // one record is expected at this level.
    Testing::LogCapture log(Log::LogLevels::Info);
    const auto tangents = PolygonMeshUtilitiesT<T>(square).GetVertexTangents(VertexTangentMethod::TextureChannel);
    // Despite the wording of the message, no first-edge tangents are computed in this call: the
    // result is empty, as for the FirstEdge method.
    EXPECT_TRUE(tangents.empty());
    const auto records = log.Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].message, L"Texture channel 0, used for calculating vertex tangents, is not present in "
                                  L"surface mesh. Using first edge approach instead.");
    EXPECT_EQ(records[0].line, 1020);
    const bool isFloat = std::is_same_v<T, float>;
    // The recorded function name carries the scalar type, so each precision expects its own text.
    EXPECT_EQ(records[0].function, isFloat ? "Talvor::Geometry::PolygonMeshUtilitiesT<float>::GetVertexTangents"
                                           : "Talvor::Geometry::PolygonMeshUtilitiesT<double>::GetVertexTangents");
}

// Corner indices address the per-vertex and per-coordinate arrays directly: indices beyond them are
// refused rather than read or written astray.
TYPED_TEST(PolygonMeshValueTest, TangentsRefuseCornerIndicesBeyondTheMesh)
{
    using T = TypeParam;
    using V = typename TestFixture::V;
    auto brokenVertex = Testing::MakeUnitSquareMesh<T>();
    Testing::SetPlanarTextureChannel(brokenVertex, 0);
    // The mesh has four vertices, so index 9 lies beyond the tangent array. Both methods go
    // through the polygon's corners and must throw.
    const int beyond[4] = {0, 1, 2, 9};
    brokenVertex.SetPolygonVertexIndices(0, 0, 4, beyond);
    EXPECT_THROW(PolygonMeshUtilitiesT<T>(brokenVertex).GetVertexTangents(VertexTangentMethod::TextureChannel),
                 std::logic_error);
    EXPECT_THROW(PolygonMeshUtilitiesT<T>(brokenVertex).GetFirstEdgeVertexTangents(), std::logic_error);

    auto brokenCoordinate = Testing::MakeUnitSquareMesh<T>();
    Testing::SetPlanarTextureChannel(brokenCoordinate, 0);
    // Index 4 is one past the last of four texture coordinates, the smallest value that must be
    // refused.
    const int coordinates[4] = {0, 1, 2, 4};
    brokenCoordinate.SetPolygonTextureCoordinateIndices(0, 0, 0, 4, coordinates);
    EXPECT_THROW(PolygonMeshUtilitiesT<T>(brokenCoordinate).GetVertexTangents(VertexTangentMethod::TextureChannel),
                 std::logic_error);
    // The first-edge method doesn't use texture coordinates, so the same mesh still gives it valid
    // tangents.
    EXPECT_EQ(PolygonMeshUtilitiesT<T>(brokenCoordinate).GetFirstEdgeVertexTangents(), std::vector<V>(4, V(1, 0, 0)));
}

TYPED_TEST(PolygonMeshValueTest, FirstEdgeTangentsAverageUnitEdgesAndLeaveUnusedVerticesZero)
{
    using T = TypeParam;
    using V = typename TestFixture::V;
    // The first edge runs from (0, 0, 0) to (2, 0, 0) and is scaled to length 1, then given to all
    // four corners. No polygon uses the fifth vertex, so it stays zero and is not divided by a
    // count of zero.
    typename TestFixture::Mesh quad({V(0, 0, 0), V(2, 0, 0), V(2, 1, 0), V(0, 1, 0), V(5, 5, 5)}, {{0, 1, 2, 3}});
    EXPECT_EQ(PolygonMeshUtilitiesT<T>(quad).GetFirstEdgeVertexTangents(),
              (std::vector<V>{V(1, 0, 0), V(1, 0, 0), V(1, 0, 0), V(1, 0, 0), V(0, 0, 0)}));

    // A triangle on top of a quad: the shared vertices take the mean of both unit first edges, not
    // normalised again.
    typename TestFixture::Mesh mixed({V(0, 0, 0), V(1, 0, 0), V(1, 1, 0), V(0, 1, 0), V(1, 2, 0)},
                                     {{0, 1, 2, 3}, {3, 4, 2}});
    const std::vector<V> tangents = PolygonMeshUtilitiesT<T>(mixed).GetFirstEdgeVertexTangents();
    // The triangle's first edge runs from (0, 1, 0) to (1, 2, 0), which is (h, h, 0) at unit
    // length. Vertex 2 averages it with the quad's (1, 0, 0) to about (0.854, 0.354, 0), of length
    // about 0.92; vertex 4 belongs to the triangle alone and keeps (h, h, 0).
    const double h = std::sqrt(0.5);
    TestFixture::ExpectNear(tangents[0], V(1, 0, 0));
    TestFixture::ExpectNear(tangents[2], V(T((1 + h) / 2), T(h / 2), 0));
    TestFixture::ExpectNear(tangents[4], V(T(h), T(h), 0));
}

} // namespace
} // namespace Talvor::Geometry
