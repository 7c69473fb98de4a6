// Mesh-level members of the polygon mesh utilities: indices, centres, copying, generators, hashes,
// fingerprint, area, random displacement and polygon splitting, in float and double.

#include "Geometry/Native/ParallelFor.h"
#include "Geometry/Native/PolygonMeshUtilities.h"
#include "Geometry/Native/PolygonMeshUtilitiesFunctions.h"
#include "Geometry/Native/Tests/PolygonMeshUtilitiesTestSupport.h"
#include "NativeTools/Random.h"
#include "Testing/Geometry/CountingPolygonMesh.h"
#include "Testing/Geometry/ForwardingPolygonMesh.h"
#include "Testing/Geometry/TestMeshes.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace Talvor::Geometry
{
namespace
{

using Testing::InMemoryPolygonMeshT;

// Each test builds a small mesh, runs one utilities member on it and reads the result back through
// these static helpers. Positions goes through a fresh utilities object, while the two corner
// helpers query the mesh interface directly, so index checks don't depend on the gathering members
// under test. The helpers take the interface type, which lets them read in-memory and forwarding
// meshes alike.
template <typename T>
class PolygonMeshUtilitiesTest : public PolygonMeshUtilitiesFixture<T>
{
protected:
    using V = Matrix<3, 1, T>;
    using Utilities = PolygonMeshUtilitiesT<T>;
    using Mesh = InMemoryPolygonMeshT<T>;

    // Reads the mesh as it is at the time of the call, so a test can take one copy before an
    // operation and compare it with another taken after.
    static std::vector<V> Positions(const IPolygonMeshT<T>& mesh)
    {
        // The range starts at vertex 0 and the count of -1 asks for everything from there, so the
        // size of the result equals the vertex count and tests may assert on it.
        return PolygonMeshUtilitiesT<T>(mesh).GetVertexPositions(0, -1);
    }
    // Sizes the buffer from the polygon's own corner count before the bulk read, so a polygon
    // without corners gives an empty vector.
    static std::vector<int> Corners(const IPolygonMeshT<T>& mesh, int polygon)
    {
        std::vector<int> c(static_cast<std::size_t>(mesh.GetPolygonVertexCount(polygon)));
        mesh.GetPolygonVertexIndices(polygon, 0, static_cast<int>(c.size()), c.data());
        return c;
    }
    // Reads one corner at a time through the single-index getter, so it also checks bulk texture
    // writes by a different route than they were made.
    static std::vector<int> TextureCorners(const IPolygonMeshT<T>& mesh, int channel, int polygon)
    {
        std::vector<int> c;
        for (int k = 0; k < mesh.GetPolygonVertexCount(polygon); ++k)
            c.push_back(mesh.GetPolygonTextureCoordinateIndex(channel, polygon, k));
        return c;
    }
};

// Each test body below is instantiated once for float and once for double. The fixture is a
// dependent base there, so its types and static helpers need TestFixture:: and its data members
// need this->.
TYPED_TEST_SUITE(PolygonMeshUtilitiesTest, MeshPrecisions);

// A mesh whose flat corner lists cannot grow past their corners, as a mesh that sizes them from the
// polygons' corner counts: writes that run past the last corner throw.
template <typename T>
class FixedCornerListMesh final : public Testing::ForwardingPolygonMeshT<T>
{
public:
    using Testing::ForwardingPolygonMeshT<T>::ForwardingPolygonMeshT;

    // The room check comes before forwarding, so a refused write leaves the wrapped mesh's corner
    // list untouched.
    void SetPolygonVertexIndices(int polygon, int firstCorner, int count, const int* in) override
    {
        CheckRoom(polygon, firstCorner, count);
        Testing::ForwardingPolygonMeshT<T>::SetPolygonVertexIndices(polygon, firstCorner, count, in);
    }
    void SetPolygonTextureCoordinateIndices(int channel, int polygon, int firstCorner, int count,
                                            const int* in) override
    {
        // Texture corners are laid out by the same polygon corner counts as vertex corners, so the
        // same check serves both lists.
        CheckRoom(polygon, firstCorner, count);
        Testing::ForwardingPolygonMeshT<T>::SetPolygonTextureCoordinateIndices(channel, polygon, firstCorner, count,
                                                                               in);
    }

private:
    // A write may start inside one polygon and run on into the following ones, so the room is the
    // sum of corners from the given polygon to the last, less the corners skipped at the start.
    // With two triangles, a write at polygon 1, corner 1 has 3 - 1 = 2 places left.
    void CheckRoom(int polygon, int firstCorner, int count) const
    {
        int room = -firstCorner;
        for (int p = polygon; p < this->GetPolygonCount(); ++p)
            room += this->GetPolygonVertexCount(p);
        // Filling the room exactly is allowed. Two triangles take 6 indices from the start, but
        // the 8 indices of two quads throw.
        if (count > room)
            throw std::out_of_range("corner list overrun");
    }
};

// --- indices, centres, positions

TYPED_TEST(PolygonMeshUtilitiesTest, GathersCornerAndTextureIndicesInPolygonOrder)
{
    using T = TypeParam;
    using V = typename TestFixture::V;
    // A mesh without polygons must give an empty list instead of failing.
    typename TestFixture::Mesh empty;
    EXPECT_TRUE(PolygonMeshUtilitiesT<T>(empty).GetPolygonVertexIndices().empty());

    // A triangle followed by a quad makes 7 corners in all, and the differing corner counts show
    // that the gathering advances by each polygon's own count.
    typename TestFixture::Mesh mesh({V(0, 0, 0), V(1, 0, 0), V(0, 1, 0), V(1, 1, 0), V(2, 1, 0)},
                                    {{0, 1, 2}, {1, 3, 4, 2}});
    mesh.SetTextureChannelCount(1);
    mesh.SetTextureCoordinateCount(0, 7);
    // The texture indices run downwards so that they can't be mistaken for the vertex indices of
    // the same corners.
    const int textureIndices[7] = {6, 5, 4, 3, 2, 1, 0};
    // One write of 7 starting at polygon 0 covers both polygons: the triangle takes 6, 5, 4 and
    // the quad takes 3, 2, 1, 0.
    mesh.SetPolygonTextureCoordinateIndices(0, 0, 0, 7, textureIndices);

    const PolygonMeshUtilitiesT<T> utilities(mesh);
    EXPECT_EQ(utilities.GetPolygonVertexIndices(), (std::vector<int>{0, 1, 2, 1, 3, 4, 2}));
    EXPECT_EQ(utilities.GetTextureCoordinateIndices(0), (std::vector<int>{6, 5, 4, 3, 2, 1, 0}));
}

TYPED_TEST(PolygonMeshUtilitiesTest, PolygonCenterIsTheCornerMeanAndZeroWithoutCorners)
{
    using T = TypeParam;
    using V = typename TestFixture::V;
    auto square = Testing::MakeUnitSquareMesh<T>();
    PolygonMeshQueryContextT<T> context;
    // The mean of x over the four corners is (0 + 1 + 1 + 0) / 4 = 0.5, and the same for y. These
    // values are exact in binary, so plain equality holds.
    EXPECT_EQ(PolygonMeshUtilitiesT<T>(square).GetPolygonCenter(0, context), V(0.5, 0.5, 0));

    typename TestFixture::Mesh mesh;
    // A circle of zero corners still leaves one polygon, which has no corners. A mean over it
    // would divide by zero, so the centre is defined as the zero vector.
    PolygonMeshUtilitiesT<T>(mesh).GenerateCircleNgon(0, T(1));
    ASSERT_EQ(mesh.GetPolygonVertexCount(0), 0);
    EXPECT_EQ(PolygonMeshUtilitiesT<T>(mesh).GetPolygonCenter(0, context), V(0, 0, 0));
}

TYPED_TEST(PolygonMeshUtilitiesTest, AssignVertexPositionsSetsTheCountToStartPlusPositions)
{
    using T = TypeParam;
    using V = typename TestFixture::V;
    auto mesh = Testing::MakeGridMesh<T>(4, 1); // 10 vertices
    ASSERT_EQ(mesh.GetVertexCount(), 10);
    const std::vector<V> positions = {V(7, 7, 7), V(8, 8, 8)};
    PolygonMeshUtilitiesT<T> utilities(mesh);
    // The polygons go first because the next call shrinks the mesh from 10 vertices to 5, and
    // remaining polygons would refer to vertices that no longer exist.
    mesh.SetPolygonCount(0, 0);
    // Writing 2 positions from index 3 sets the count to 3 + 2 = 5. Vertices 0 to 2 keep their old
    // positions, and the old vertices from 5 on are dropped.
    utilities.AssignVertexPositions(Span<const V>(positions), 3);
    const std::vector<V> result = TestFixture::Positions(mesh);
    ASSERT_EQ(result.size(), 5u);
    EXPECT_EQ(result[2], V(2, 0, 0));
    EXPECT_EQ(result[3], V(7, 7, 7));
    EXPECT_EQ(result[4], V(8, 8, 8));
}

TYPED_TEST(PolygonMeshUtilitiesTest, WritingMembersOverAConstMeshThrowBeforeTouchingIt)
{
    using T = TypeParam;
    using V = typename TestFixture::V;
    auto mesh = Testing::MakeUnitSquareMesh<T>();
    // Binding the mesh to a const reference selects the read-only constructor. The object can then
    // answer queries, but its writing members have no mesh to write to.
    const auto& constMesh = mesh;
    PolygonMeshUtilitiesT<T> utilities(constMesh);
    const auto source = Testing::MakeTriangleMesh<T>();
    const std::vector<V> positions = {V(1, 2, 3)};
    // Runs one call and compares the exception text exactly. A call that returns normally is
    // reported as a failure, and an exception not derived from std::logic_error escapes and fails
    // the whole test.
    const auto expectThrow = [&](const std::function<void()>& call, const char* text)
    {
        try
        {
            call();
            ADD_FAILURE() << "no exception for " << text;
        }
        catch (const std::logic_error& e)
        {
            EXPECT_STREQ(e.what(), text);
        }
    };
    expectThrow(
        [&]
        {
            utilities.GenerateGrid(
                2, 2, false, false, [](T u, T v) { return V(u, v, 0); }, false);
        },
        "mesh_ != nullptr");
    expectThrow([&] { utilities.GenerateCircleNgon(3, T(1)); }, "mesh_ != nullptr");
    expectThrow([&] { utilities.CopyFrom(source, nullptr); }, "mesh_ != nullptr");
    expectThrow([&] { utilities.AppendPolygons(source); }, "mesh_ != nullptr");
    expectThrow([&] { utilities.AssignVertexPositions(Span<const V>(positions), 0); }, "mesh_ != nullptr");
    // Random displacement reports a constant mesh with its own message, unlike the members above,
    // whose text is the failed condition itself.
    expectThrow([&] { utilities.RandomizeVertexPositions(nullptr, nullptr, 1); }, "Mesh is constant");
    // The counts and a sample corner must still be those of the unit square, which shows that no
    // call changed the mesh before it threw.
    EXPECT_EQ(mesh.GetVertexCount(), 4);
    EXPECT_EQ(mesh.GetPolygonCount(), 1);
    EXPECT_EQ(TestFixture::Positions(mesh)[2], V(1, 1, 0));

    const std::vector<Testing::CapturedAssertion> failures = this->assertions_.GetFailures();
    ASSERT_FALSE(failures.empty());
    // The captured function name spells out the template argument, so the expected text depends on
    // the precision. The first entry belongs to GenerateGrid only because that call comes first
    // above; reordering the calls means changing this name.
    const std::string function = std::is_same_v<T, float>
                                     ? "Talvor::Geometry::PolygonMeshUtilitiesT<float>::GenerateGrid"
                                     : "Talvor::Geometry::PolygonMeshUtilitiesT<double>::GenerateGrid";
    EXPECT_EQ(failures[0].function, function);
}

TEST(PolygonMeshUtilitiesFunctionsTest, MakeArrayNeedsNValuesFromTheStart)
{
    // A plain TEST has no fixture to hold the capture, so this one makes its own before it
    // provokes the failing assertion.
    Testing::AssertionCapture assertions;
    const std::vector<Vector3f> values = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(2, 0, 0), Vector3f(3, 0, 0)};
    // Starting at 1 leaves 4 - 1 = 3 values, just enough for an array of three, so this is the
    // last start index that is accepted.
    const auto array = MakeArray<3, float>(Span<const Vector3f>(values), 1);
    EXPECT_EQ(array[0], Vector3f(1, 0, 0));
    EXPECT_EQ(array[2], Vector3f(3, 0, 0));
    try
    {
        // Starting at 2 leaves only 2 values for 3 places. The call must throw instead of reading
        // past the end of the span.
        MakeArray<3, float>(Span<const Vector3f>(values), 2);
        ADD_FAILURE() << "no exception";
    }
    catch (const std::logic_error& e)
    {
        EXPECT_STREQ(e.what(), "values.size() - startIndex >= N");
    }
}

TEST(PolygonMeshUtilitiesFunctionsTest, DivideByCountsLeavesUncountedEntries)
{
    std::vector<Vector3d> sums = {Vector3d(4, 2, 0), Vector3d(0, 0, 0)};
    // The first sum is divided by 2, giving (2, 1, 0). The second has a count of 0 and must be
    // skipped, since 0 / 0 would turn its components into NaN.
    const std::vector<int> counts = {2, 0};
    DivideByCounts(Span<Vector3d>(sums), Span<const int>(counts));
    EXPECT_EQ(sums[0], Vector3d(2, 1, 0));
    EXPECT_EQ(sums[1], Vector3d(0, 0, 0));
}

// --- copy and append

TYPED_TEST(PolygonMeshUtilitiesTest, CopyFromCopiesCountsIndicesAndTextureIndicesTwiceAlike)
{
    using T = TypeParam;
    const auto source = Testing::MakeTexturedCubeMesh<T>();
    // ParallelEnabled is global, and a failing ASSERT returns from the test early. The destructor
    // turns it on again on every way out, so later tests don't inherit the serial setting.
    struct RestoreParallel
    {
        ~RestoreParallel() { ParallelEnabled = true; }
    } restore;
    for (const bool parallel : {true, false})
    {
        ParallelEnabled = parallel;
        // The target starts out larger than the cube and with a texture channel at index 1, so the
        // copy has to shrink the counts and drop channels as well as fill them.
        typename TestFixture::Mesh target = Testing::MakeGridMesh<T>(3, 3);
        Testing::SetPlanarTextureChannel(target, 1);
        PolygonMeshUtilitiesT<T> utilities(target);
        // The first round replaces a mesh of another shape, the second copies over one that
        // already matches the source. Both must end in the same state.
        for (int round = 0; round < 2; ++round)
        {
            utilities.CopyFrom(source, nullptr);
            ASSERT_EQ(target.GetVertexCount(), 8);
            ASSERT_EQ(target.GetPolygonCount(), 6);
            ASSERT_EQ(target.GetTextureChannelCount(), 1);
            // The cube has 14 texture coordinates for its 8 vertices, so texture indices can't be
            // the vertex indices and have to be copied as a list of their own.
            EXPECT_EQ(target.GetTextureCoordinateCount(0), 14);
            EXPECT_EQ(TestFixture::Positions(target), TestFixture::Positions(source));
            for (int p = 0; p < 6; ++p)
            {
                EXPECT_EQ(TestFixture::Corners(target, p), TestFixture::Corners(source, p));
                EXPECT_EQ(TestFixture::TextureCorners(target, 0, p), TestFixture::TextureCorners(source, 0, p));
            }
        }
    }
}

TYPED_TEST(PolygonMeshUtilitiesTest, CopyFromAppliesOnlyTransformsAwayFromTheIdentity)
{
    using T = TypeParam;
    using V = typename TestFixture::V;
    const auto source = Testing::MakeCubeMesh<T>();
    const std::vector<V> original = TestFixture::Positions(source);
    typename TestFixture::Mesh target;
    PolygonMeshUtilitiesT<T> utilities(target);

    Matrix<3, 4, T> up = Matrix<3, 4, T>::Identity();
    // Column 3 of the 3x4 matrix holds the translation, so this moves each vertex by 5 along z and
    // leaves the rest of the matrix as the identity.
    up(2, 3) = T(5);
    utilities.CopyFrom(source, &up);
    std::vector<V> moved = TestFixture::Positions(target);
    ASSERT_EQ(moved.size(), original.size());
    for (std::size_t i = 0; i < moved.size(); ++i)
        EXPECT_EQ(moved[i], original[i] + V(0, 0, 5));

    // Offsets of 5e-7 count as the identity, so the positions must come through bit for bit.
    // Applying the matrix would shift x by 5e-7 times y and scale y slightly, which the exact
    // comparison would catch.
    Matrix<3, 4, T> nearly = Matrix<3, 4, T>::Identity();
    nearly(0, 1) = T(5e-7);
    nearly(1, 1) = T(1) + T(5e-7);
    utilities.CopyFrom(source, &nearly);
    EXPECT_EQ(TestFixture::Positions(target), original);

    // This matrix has no translation, so it shows that a change in the linear part alone is enough
    // for the transform to be applied.
    Matrix<3, 4, T> scale = Matrix<3, 4, T>::Identity();
    scale(0, 0) = T(2);
    utilities.CopyFrom(source, &scale);
    moved = TestFixture::Positions(target);
    for (std::size_t i = 0; i < moved.size(); ++i)
        EXPECT_EQ(moved[i], V(2 * original[i][0], original[i][1], original[i][2]));
}

TYPED_TEST(PolygonMeshUtilitiesTest, AppendPolygonsKeepsVertexIndicesAndShiftsTextureIndices)
{
    using T = TypeParam;
    using V = typename TestFixture::V;
    auto target = Testing::MakeUnitSquareMesh<T>();
    Testing::SetPlanarTextureChannel(target, 0);
    auto source = Testing::MakeTriangleMesh<T>();
    Testing::SetPlanarTextureChannel(source, 0);
    // Only the source is given a polygon attribute here. After appending, the target must report
    // attributes and hold 12 for its new polygon 1.
    source.SetPolygonAttribute(0, 12);

    PolygonMeshUtilitiesT<T>(target).AppendPolygons(source);
    ASSERT_EQ(target.GetPolygonCount(), 2);
    EXPECT_EQ(TestFixture::Corners(target, 0), (std::vector<int>{0, 1, 2, 3}));
    // The triangle keeps its indices 0, 1, 2, which now refer to the square's vertices. Appending
    // brings over no vertices, so the caller must see to it that both meshes number the same
    // points.
    EXPECT_EQ(TestFixture::Corners(target, 1), (std::vector<int>{0, 1, 2}));
    // Texture coordinates are appended, unlike vertices: the square's 4 and the triangle's 3 make
    // 7, and the triangle's texture indices move up by 4, from 0, 1, 2 to 4, 5, 6.
    EXPECT_EQ(target.GetTextureCoordinateCount(0), 7);
    EXPECT_EQ(TestFixture::TextureCorners(target, 0, 0), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(TestFixture::TextureCorners(target, 0, 1), (std::vector<int>{4, 5, 6}));
    V coordinate;
    // Coordinate 5 of the target is coordinate 5 - 4 = 1 of the source, which shows that the
    // values moved along with the indices.
    target.GetTextureCoordinates(0, 5, 1, &coordinate);
    EXPECT_EQ(coordinate, V(1, 0, 0));
    ASSERT_TRUE(target.HasPolygonAttribute());
    EXPECT_EQ(target.GetPolygonAttribute(1), 12);
}

TYPED_TEST(PolygonMeshUtilitiesTest, AppendPolygonsFromASourceWithFewerChannelsKeepsTheDestinations)
{
    using T = TypeParam;
    using V = typename TestFixture::V;
    auto target = Testing::MakeUnitSquareMesh<T>();
    Testing::SetPlanarTextureChannel(target, 0);
    const auto source = Testing::MakeTriangleMesh<T>(); // no texture channels

    PolygonMeshUtilitiesT<T>(target).AppendPolygons(source);
    ASSERT_EQ(target.GetTextureChannelCount(), 1);
    ASSERT_EQ(target.GetTextureCoordinateCount(0), 5);
    EXPECT_EQ(TestFixture::TextureCorners(target, 0, 0), (std::vector<int>{0, 1, 2, 3}));
    // The source has nothing to offer for this channel, so a single zero coordinate is added at
    // index 4 and all three new corners share it. That keeps each corner's texture index valid and
    // makes the count 4 + 1 = 5.
    EXPECT_EQ(TestFixture::TextureCorners(target, 0, 1), (std::vector<int>{4, 4, 4}));
    V added;
    target.GetTextureCoordinates(0, 4, 1, &added);
    EXPECT_EQ(added, V(0, 0, 0));
}

// --- generators

TYPED_TEST(PolygonMeshUtilitiesTest, CircleNgonStartsOnYAndRunsClockwise)
{
    using T = TypeParam;
    using V = typename TestFixture::V;
    typename TestFixture::Mesh mesh;
    PolygonMeshUtilitiesT<T> utilities(mesh);
    // Corner k of n lies at angle 360k / n measured from +y towards +x, that is at radius times
    // (sin, cos). For k = 1 of 4 and radius 2 this gives (2, 0). The sines and cosines aren't
    // exact, hence the comparison with a tolerance.
    utilities.GenerateCircleNgon(4, T(2));
    const std::vector<V> p = TestFixture::Positions(mesh);
    ASSERT_EQ(p.size(), 4u);
    TestFixture::ExpectNear(p[0], V(0, 2, 0));
    TestFixture::ExpectNear(p[1], V(2, 0, 0));
    TestFixture::ExpectNear(p[2], V(0, -2, 0));
    TestFixture::ExpectNear(p[3], V(-2, 0, 0));
    ASSERT_EQ(mesh.GetPolygonCount(), 1);
    EXPECT_EQ(TestFixture::Corners(mesh, 0), (std::vector<int>{0, 1, 2, 3}));

    // Zero corners removes the old vertices but keeps one polygon, now empty. The generator
    // replaces what the mesh held before instead of adding to it.
    utilities.GenerateCircleNgon(0, T(3));
    EXPECT_EQ(mesh.GetVertexCount(), 0);
    ASSERT_EQ(mesh.GetPolygonCount(), 1);
    EXPECT_EQ(mesh.GetPolygonVertexCount(0), 0);
}

TYPED_TEST(PolygonMeshUtilitiesTest, OpenGridAlternatesItsDiagonalsUnlessAskedNotTo)
{
    using T = TypeParam;
    using V = typename TestFixture::V;
    typename TestFixture::Mesh mesh;
    PolygonMeshUtilitiesT<T> utilities(mesh);
    const auto flat = [](T u, T v) { return V(u, v, 0); };

    // The arguments after the two sizes are whether to write texture coordinates, whether to keep
    // all faces starting at the same corner, the position function and whether to close the grid.
    // Three by three samples give 9 vertices and 2 x 2 = 4 faces.
    utilities.GenerateGrid(3, 3, true, false, flat, false);
    ASSERT_EQ(mesh.GetVertexCount(), 9);
    ASSERT_EQ(mesh.GetPolygonCount(), 4);
    EXPECT_EQ(TestFixture::Corners(mesh, 0), (std::vector<int>{0, 1, 4, 3}));
    EXPECT_EQ(TestFixture::Corners(mesh, 1), (std::vector<int>{1, 2, 5, 4}));
    // In the second row each face starts one corner later: 3, 4, 7, 6 becomes 4, 7, 6, 3. The
    // winding is unchanged, but a fan from the first corner now cuts along 4-6 instead of 3-7, so
    // the diagonals alternate between rows.
    EXPECT_EQ(TestFixture::Corners(mesh, 2), (std::vector<int>{4, 7, 6, 3}));
    EXPECT_EQ(TestFixture::Corners(mesh, 3), (std::vector<int>{5, 8, 7, 4}));
    ASSERT_EQ(mesh.GetTextureChannelCount(), 1);
    ASSERT_EQ(mesh.GetTextureCoordinateCount(0), 9);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
        {
            V uv;
            // Vertices are numbered row by row, so index 3i + j is column j of row i. Its u runs
            // along the columns and its v along the rows, each divided by 3 - 1 = 2 to reach 1 at
            // the far edge.
            mesh.GetTextureCoordinates(0, 3 * i + j, 1, &uv);
            EXPECT_EQ(uv, V(T(j) / 2, T(i) / 2, 0));
        }
    for (int p = 0; p < 4; ++p)
        EXPECT_EQ(TestFixture::TextureCorners(mesh, 0, p), TestFixture::Corners(mesh, p));

    // With the fourth argument set, faces in the second row start at their lowest index like those
    // in the first, so all fans cut the same way.
    utilities.GenerateGrid(3, 3, false, true, flat, false);
    EXPECT_EQ(TestFixture::Corners(mesh, 2), (std::vector<int>{3, 4, 7, 6}));
    EXPECT_EQ(TestFixture::Corners(mesh, 3), (std::vector<int>{4, 5, 8, 7}));

    std::vector<std::pair<T, T>> calls;
    // With one sample per direction, dividing the index by the size less one would be 0 / 0. The
    // function must be called just once, with (0, 0), and no face results.
    utilities.GenerateGrid(
        1, 1, false, false,
        [&calls](T u, T v)
        {
            calls.emplace_back(u, v);
            return V(u, v, 0);
        },
        false);
    EXPECT_EQ(calls, (std::vector<std::pair<T, T>>{{T(0), T(0)}}));
    EXPECT_EQ(mesh.GetPolygonCount(), 0);
}

// Generating over a mesh whose polygons have fewer corners than the new faces writes no corner past the
// flat list.
TYPED_TEST(PolygonMeshUtilitiesTest, GeneratorsReplaceEarlierPolygonsOfAnyCornerCount)
{
    using T = TypeParam;
    using V = typename TestFixture::V;
    auto triangles = Testing::MakeTriangleMesh<T>();
    const int threeTriangles[6] = {0, 1, 2, 0, 2, 1};
    // Two triangles make a flat list of 6 corners. The grid generated next has two quads and needs
    // 8, so the generator has to set the new corner counts before it writes indices, or the
    // wrapper throws.
    triangles.SetPolygonCount(2, 3);
    triangles.SetPolygonVertexIndices(0, 0, 6, threeTriangles);
    FixedCornerListMesh<T> mesh(triangles);
    PolygonMeshUtilitiesT<T> utilities(mesh);

    utilities.GenerateGrid(
        3, 2, true, true, [](T u, T v) { return V(u, v, 0); }, false);
    ASSERT_EQ(mesh.GetPolygonCount(), 2);
    EXPECT_EQ(TestFixture::Corners(mesh, 0), (std::vector<int>{0, 1, 4, 3}));
    EXPECT_EQ(TestFixture::Corners(mesh, 1), (std::vector<int>{1, 2, 5, 4}));
    EXPECT_EQ(TestFixture::TextureCorners(mesh, 0, 1), (std::vector<int>{1, 2, 5, 4}));

    // The mesh goes from two quads to one triangle and then to a closed surface that mixes
    // triangles and quads, so the corner list has to shrink and then grow again.
    utilities.GenerateCircleNgon(3, T(1));
    utilities.GenerateRevolvedGrid(T(1), 4, 4, true, Matrix<3, 4, T>::Identity(), false);
    // Four columns and four rows give 4 triangles around each pole and one band of 4 quads, 12
    // faces in all. Face 4 is the first quad, after the first pole's triangles.
    EXPECT_EQ(mesh.GetPolygonCount(), 12);
    EXPECT_EQ(TestFixture::Corners(mesh, 4), (std::vector<int>{1, 2, 6, 5}));

    // Without texture coordinates asked for, regenerating the same faces leaves the channel's corners alone.
    utilities.GenerateGrid(
        3, 2, true, true, [](T u, T v) { return V(u, v, 0); }, false);
    // These indices differ from what the generator would write, so any rewriting of the texture
    // corners shows up in the checks after the next call.
    const int custom[8] = {5, 4, 3, 2, 1, 0, 1, 2};
    mesh.SetPolygonTextureCoordinateIndices(0, 0, 0, 8, custom);
    utilities.GenerateGrid(
        3, 2, false, true, [](T u, T v) { return V(2 * u, v, 0); }, false);
    EXPECT_EQ(TestFixture::TextureCorners(mesh, 0, 0), (std::vector<int>{5, 4, 3, 2}));
    EXPECT_EQ(TestFixture::TextureCorners(mesh, 0, 1), (std::vector<int>{1, 0, 1, 2}));
    // The first call goes from two quads to one, the second repeats the same layout. Neither asks
    // for texture coordinates, so the first four custom indices stay in place.
    utilities.GenerateCircleNgon(4, T(1));
    utilities.GenerateCircleNgon(4, T(2));
    EXPECT_EQ(TestFixture::TextureCorners(mesh, 0, 0), (std::vector<int>{5, 4, 3, 2}));
}

TYPED_TEST(PolygonMeshUtilitiesTest, GridRefusesBadArgumentsBeforeTouchingTheMesh)
{
    using T = TypeParam;
    using V = typename TestFixture::V;
    auto mesh = Testing::MakeUnitSquareMesh<T>();
    PolygonMeshUtilitiesT<T> utilities(mesh);
    const auto flat = [](T u, T v) { return V(u, v, 0); };
    // Closing a grid merges its first and last columns and turns its end rows into poles, so two
    // samples in either direction leave too little to form a surface.
    EXPECT_THROW(utilities.GenerateGrid(4, 2, false, false, flat, true), std::logic_error);
    EXPECT_THROW(utilities.GenerateGrid(2, 4, false, false, flat, true), std::logic_error);
    // A negative size is refused with std::length_error, while the closed-grid limits above raise
    // std::logic_error. std::length_error derives from it, so testing for the base here would not
    // tell the two apart.
    EXPECT_THROW(utilities.GenerateGrid(-2, 3, false, false, flat, false), std::length_error);
    EXPECT_THROW(
        utilities.GenerateGrid(2, 2, false, false, typename PolygonMeshUtilitiesT<T>::PositionFunction(), false),
        std::bad_function_call);
    EXPECT_THROW(utilities.GenerateRevolvedGrid(T(1), 1, 3, false, Matrix<3, 4, T>::Identity(), false),
                 std::logic_error);
    EXPECT_EQ(mesh.GetVertexCount(), 4);
    EXPECT_EQ(TestFixture::Corners(mesh, 0), (std::vector<int>{0, 1, 2, 3}));
}

TYPED_TEST(PolygonMeshUtilitiesTest, RevolvedGridHasPolesAndAnEquator)
{
    using T = TypeParam;
    using V = typename TestFixture::V;
    typename TestFixture::Mesh mesh;
    // A size of 1 is the diameter, so the points lie at radius 0.5. Three rows are a pole, one
    // ring and a pole, with 1 + 4 + 1 = 6 vertices. The ring starts on +y and runs clockwise, as
    // the circle does.
    PolygonMeshUtilitiesT<T>(mesh).GenerateRevolvedGrid(T(1), 4, 3, false, Matrix<3, 4, T>::Identity(), false);
    const std::vector<V> p = TestFixture::Positions(mesh);
    ASSERT_EQ(p.size(), 6u);
    TestFixture::ExpectNear(p[0], V(0, 0, 0.5));
    TestFixture::ExpectNear(p[1], V(0, 0.5, 0));
    TestFixture::ExpectNear(p[2], V(0.5, 0, 0));
    TestFixture::ExpectNear(p[3], V(0, -0.5, 0));
    TestFixture::ExpectNear(p[4], V(-0.5, 0, 0));
    TestFixture::ExpectNear(p[5], V(0, 0, -0.5));
    // Triangles wind counterclockwise seen from outside. The last of each group, 0, 1, 4 and 4, 1,
    // 5, returns to ring vertex 1 and closes the seam without duplicate vertices.
    const std::vector<std::vector<int>> expected = {{0, 2, 1}, {0, 3, 2}, {0, 4, 3}, {0, 1, 4},
                                                    {1, 2, 5}, {2, 3, 5}, {3, 4, 5}, {4, 1, 5}};
    ASSERT_EQ(mesh.GetPolygonCount(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(TestFixture::Corners(mesh, i), expected[static_cast<std::size_t>(i)]);
}

// A closed grid is a consistently oriented sphere: every edge is used once in each direction. (With 3
// columns it has only two meridians and is flat.)
TYPED_TEST(PolygonMeshUtilitiesTest, ClosedGridsAreOrientedSpheres)
{
    using T = TypeParam;
    using V = typename TestFixture::V;
    for (const auto& [nu, nv] : std::vector<std::pair<int, int>>{{4, 3}, {5, 4}, {7, 6}, {4, 9}})
    {
        typename TestFixture::Mesh mesh;
        // The position function stays flat because this test looks only at the connectivity, which
        // doesn't depend on where the vertices lie.
        PolygonMeshUtilitiesT<T>(mesh).GenerateGrid(
            nu, nv, true, false, [](T u, T v) { return V(u, v, 0); }, true);
        const int vertices = mesh.GetVertexCount();
        const int faces = mesh.GetPolygonCount();
        // The first and last columns share their vertices, leaving nu - 1 per ring, and the end
        // rows shrink to one pole each. For 5 x 4 that is 2 + 2 x 4 = 10 vertices and 8 + 4 = 12
        // faces.
        EXPECT_EQ(vertices, 2 + (nv - 2) * (nu - 1));
        EXPECT_EQ(faces, 2 * (nu - 1) + (nv - 3) * (nu - 1));
        // Counts each edge under its direction of travel, from a corner to the next one and from
        // the last back to the first. Two neighbours with the same orientation pass their shared
        // edge in opposite directions.
        std::map<std::pair<int, int>, int> directed;
        int corners = 0;
        for (int f = 0; f < faces; ++f)
        {
            const std::vector<int> c = TestFixture::Corners(mesh, f);
            corners += static_cast<int>(c.size());
            for (std::size_t k = 0; k < c.size(); ++k)
            {
                ASSERT_LT(c[k], vertices);
                ++directed[{c[k], c[(k + 1) % c.size()]}];
            }
        }
        for (const auto& [edge, count] : directed)
        {
            EXPECT_EQ(count, 1) << nu << "x" << nv;
            EXPECT_EQ(directed.count({edge.second, edge.first}), 1u) << nu << "x" << nv;
        }
        // Each edge belongs to two faces, so the corners count it twice. For 5 x 4 the 8 triangles
        // and 4 quads have 40 corners, so 20 edges, and Euler's formula gives 10 - 20 + 12 = 2 as
        // for any sphere.
        const int edges = corners / 2;
        EXPECT_EQ(vertices - edges + faces, 2) << nu << "x" << nv;
        // Texture coordinates are numbered like the vertices, so the seam and the poles have one
        // coordinate each and no extra ones for the wrap.
        EXPECT_EQ(mesh.GetTextureCoordinateCount(0), vertices);
    }
}

TYPED_TEST(PolygonMeshUtilitiesTest, PlaneIsCentredAndTransformed)
{
    using T = TypeParam;
    using V = typename TestFixture::V;
    typename TestFixture::Mesh mesh;
    PolygonMeshUtilitiesT<T> utilities(mesh);
    // A plane of size 2 runs from -1 to 1 in both directions, with x changing fastest. The upper
    // row is vertices 2 and 3, so the face goes round as 0, 1, 3, 2.
    utilities.GeneratePlane(T(2), 2, 2, false, Matrix<3, 4, T>::Identity(), false);
    EXPECT_EQ(TestFixture::Positions(mesh), (std::vector<V>{V(-1, -1, 0), V(1, -1, 0), V(-1, 1, 0), V(1, 1, 0)}));
    EXPECT_EQ(TestFixture::Corners(mesh, 0), (std::vector<int>{0, 1, 3, 2}));

    Matrix<3, 4, T> lifted = Matrix<3, 4, T>::Identity();
    lifted(2, 3) = T(3);
    utilities.GeneratePlane(T(3), 4, 5, false, lifted, false);
    EXPECT_EQ(TestFixture::Positions(mesh)[0], V(-1.5, -1.5, 3));
    // The area is 3 x 3 = 9 whatever the number of subdivisions, and lifting the plane doesn't
    // change it.
    EXPECT_NEAR(double(utilities.GetArea(true, nullptr, nullptr)), 9.0, 1e-5);
}

// --- hashes, signature, fingerprint

TYPED_TEST(PolygonMeshUtilitiesTest, EmptyMeshHashesToZero)
{
    using T = TypeParam;
    typename TestFixture::Mesh mesh;
    const PolygonMeshUtilitiesT<T> utilities(mesh);
    // Zero is a special value for an empty list, since FNV-1a over no bytes would leave its
    // nonzero starting value. The counts and both hashes are therefore all zero.
    EXPECT_EQ(utilities.GetSignature(), (MeshSignature{0, 0, 0, 0}));
    std::ostringstream text;
    MeshFingerprint(text, static_cast<const IPolygonMeshT<T>&>(mesh));
    EXPECT_EQ(text.str(), "0/0/0/0");
}

// The expected values come from a separate transcription of FNV-1a and the golden-ratio fold; files and
// caches store them.
TEST(PolygonMeshFingerprintTest, HashesMatchIndependentlyComputedValues)
{
    // The two precisions hash different numbers of bytes for the same point, 12 for float and 24
    // for double, so their position hashes differ even when each byte is zero.
    Testing::InMemoryPolygonMesh point({Vector3f(0, 0, 0)}, {});
    EXPECT_EQ(PolygonMeshUtilities(point).GetPositionHash(), 0x244961a7447a1e8cull);
    Testing::InMemoryPolygonMeshD pointD({Vector3d(0, 0, 0)}, {});
    EXPECT_EQ(PolygonMeshUtilitiesD(pointD).GetPositionHash(), 0x4fe95d15f3a6e3c5ull);

    const auto square = Testing::MakeUnitSquareMesh<float>();
    const PolygonMeshUtilities utilities(square);
    EXPECT_EQ(utilities.GetTopologyHash(), 0x6eb0229d0686a199ull);
    // The signature lists vertex count, polygon count, topology hash and position hash, in the
    // order in which the fingerprint prints them.
    EXPECT_EQ(utilities.GetSignature(), (MeshSignature{4, 1, 0x6eb0229d0686a199ull, 0x93ff777e2c3eec4cull}));
    std::ostringstream text;
    // The function returns the stream it wrote to, so output can be chained. The hashes appear as
    // lowercase hexadecimal without a prefix.
    MeshFingerprint(text, static_cast<const IPolygonMeshT<float>&>(square)) << "|";
    EXPECT_EQ(text.str(), "4/1/6eb0229d0686a199/93ff777e2c3eec4c|");
    // The double mesh has the same topology hash (ints) but hashes 8-byte positions.
    const auto squareD = Testing::MakeUnitSquareMesh<double>();
    EXPECT_EQ(PolygonMeshUtilitiesD(squareD).GetTopologyHash(), 0x6eb0229d0686a199ull);
    EXPECT_NE(PolygonMeshUtilitiesD(squareD).GetPositionHash(), 0x93ff777e2c3eec4cull);
}

TYPED_TEST(PolygonMeshUtilitiesTest, HashesFollowExactBitsAndTheFlatCornerList)
{
    using T = TypeParam;
    using V = typename TestFixture::V;
    auto cube = Testing::MakeCubeMesh<T>();
    // The same utilities object is used across the edits below, so its hashes must be computed
    // from the mesh at each call and not remembered.
    const PolygonMeshUtilitiesT<T> utilities(cube);
    const MeshSignature before = utilities.GetSignature();
    std::ostringstream text;
    MeshFingerprint(text, static_cast<const IPolygonMeshT<T>&>(cube));
    EXPECT_EQ(text.str(), fmt::format("8/6/{:x}/{:x}", before.topologyHash, before.positionHash));

    V p;
    cube.GetVertexPositions(6, 1, &p);
    // The step to the next representable number is the smallest change a coordinate can have. It
    // must alter the position hash and leave the topology hash alone.
    p[0] = std::nextafter(p[0], T(2));
    cube.SetVertexPositions(6, 1, &p);
    EXPECT_NE(utilities.GetPositionHash(), before.positionHash);
    EXPECT_EQ(utilities.GetTopologyHash(), before.topologyHash);

    auto zero = Testing::MakeTriangleMesh<T>();
    const std::uint64_t positive = PolygonMeshUtilitiesT<T>(zero).GetPositionHash();
    // Negative zero compares equal to zero but has a different sign bit. The hash works on the
    // bits, so meshes that compare equal by position can still hash differently.
    const V negativeZero(-T(0), 0, 0);
    zero.SetVertexPositions(0, 1, &negativeZero);
    EXPECT_NE(PolygonMeshUtilitiesT<T>(zero).GetPositionHash(), positive);

    const int reversed[4] = {1, 2, 3, 0};
    cube.SetPolygonVertexIndices(0, 0, 4, reversed);
    EXPECT_NE(utilities.GetTopologyHash(), before.topologyHash);

    // The same flat corner list split differently hashes the same.
    typename TestFixture::Mesh split({V(0, 0, 0), V(1, 0, 0), V(1, 1, 0), V(0, 1, 0), V(2, 0, 0)},
                                     {{0, 1, 2}, {3, 4, 0, 1}});
    typename TestFixture::Mesh resplit({V(0, 0, 0), V(1, 0, 0), V(1, 1, 0), V(0, 1, 0), V(2, 0, 0)},
                                       {{0, 1, 2, 3}, {4, 0, 1}});
    EXPECT_EQ(PolygonMeshUtilitiesT<T>(split).GetTopologyHash(), PolygonMeshUtilitiesT<T>(resplit).GetTopologyHash());
}

// --- area

TYPED_TEST(PolygonMeshUtilitiesTest, AreaSumsFanTrianglesAndHonoursTheFilter)
{
    using T = TypeParam;
    for (const bool serial : {true, false})
    {
        auto square = Testing::MakeUnitSquareMesh<T>();
        const PolygonMeshUtilitiesT<T> utilities(square);
        EXPECT_EQ(utilities.GetArea(serial, nullptr, nullptr), T(1));
        const std::function<bool(int)> rejectAll = [](int) { return false; };
        // The starting value of 42 shows that a rejected polygon has its area written as zero and
        // isn't just skipped.
        T areas[1] = {T(42)};
        EXPECT_EQ(utilities.GetArea(serial, &rejectAll, areas), T(0));
        EXPECT_EQ(areas[0], T(0));

        // Fan triangles of 2, 0.5 and 1 are added unsigned even where the pentagon folds in.
        auto pentagon = Testing::MakeNonConvexPentagonMesh<T>();
        EXPECT_NEAR(double(PolygonMeshUtilitiesT<T>(pentagon).GetArea(serial, nullptr, areas)), 3.5, 1e-6);
        EXPECT_NEAR(double(areas[0]), 3.5, 1e-6);

        // A null pointer means no filter, but a pointer to an empty std::function is still called.
        // The exception must reach the caller from the parallel path as well as the serial one.
        const std::function<bool(int)> empty;
        EXPECT_THROW(utilities.GetArea(serial, &empty, nullptr), std::bad_function_call);
    }
    typename TestFixture::Mesh none;
    EXPECT_EQ(PolygonMeshUtilitiesT<T>(none).GetArea(false, nullptr, nullptr), T(0));
}

// On every shared mesh each polygon's area is the sum of its fan triangles, serially and in parallel.
TYPED_TEST(PolygonMeshUtilitiesTest, AreaOfEveryPolygonIsTheSumOfItsFanTriangles)
{
    using T = TypeParam;
    using V = typename TestFixture::V;
    for (const auto& named : Testing::AllSharedTestMeshes<T>())
    {
        const PolygonMeshUtilitiesT<T> utilities(named.mesh);
        const int polygons = named.mesh.GetPolygonCount();
        // The reference sums are kept in double for both precisions, so their own rounding stays
        // well below the tolerances.
        std::vector<double> expected(static_cast<std::size_t>(polygons), 0.0);
        for (int p = 0; p < polygons; ++p)
        {
            const std::vector<int> c = TestFixture::Corners(named.mesh, p);
            // The fan pairs corner 0 with each following edge, so n corners give n - 2 triangles.
            // Polygons with fewer than three corners skip the loop and expect an area of zero.
            for (std::size_t k = 1; k + 1 < c.size(); ++k)
            {
                V a, b, d;
                named.mesh.GetVertexPositions(c[0], 1, &a);
                named.mesh.GetVertexPositions(c[k], 1, &b);
                named.mesh.GetVertexPositions(c[k + 1], 1, &d);
                // Half the length of the cross product is the triangle's area. It has no sign, so
                // triangles that fold back add to the sum instead of reducing it.
                expected[static_cast<std::size_t>(p)] +=
                    0.5 * std::sqrt(double(LengthSquared(V(Cross(V(b - a), V(d - a))))));
            }
        }
        double total = 0.0;
        for (const double area : expected)
            total += area;
        for (const bool serial : {true, false})
        {
            // No area can be -1, so a polygon whose entry is never written fails the comparison.
            std::vector<T> areas(static_cast<std::size_t>(polygons), T(-1));
            EXPECT_NEAR(double(utilities.GetArea(serial, nullptr, areas.data())), total, 1e-5) << named.name;
            for (int p = 0; p < polygons; ++p)
                EXPECT_NEAR(double(areas[static_cast<std::size_t>(p)]), expected[static_cast<std::size_t>(p)], 1e-6)
                    << named.name << " polygon " << p;
        }
    }
}

TYPED_TEST(PolygonMeshUtilitiesTest, ParallelAreaMatchesSerialPerPolygon)
{
    using T = TypeParam;
    using V = typename TestFixture::V;
    typename TestFixture::Mesh mesh;
    PolygonMeshUtilitiesT<T> utilities(mesh);
    // The grid has 119 x 99 = 11781 quads over a curved surface, so the areas vary from face to
    // face and a result stored under the wrong index would show.
    utilities.GenerateGrid(
        120, 100, false, false, [](T u, T v) { return V(u * 3, v * 2, u * v); }, false);
    const int n = mesh.GetPolygonCount();
    std::vector<T> serialAreas(static_cast<std::size_t>(n));
    std::vector<T> parallelAreas(static_cast<std::size_t>(n));
    const std::function<bool(int)> evenOnly = [](int i) { return i % 2 == 0; };
    const T serial = utilities.GetArea(true, &evenOnly, serialAreas.data());
    const T parallel = utilities.GetArea(false, &evenOnly, parallelAreas.data());
    // Each polygon's area is worked out on its own, so serial and parallel entries must match
    // exactly. The total may be added up in another order, which changes its rounding, so it gets
    // a relative tolerance.
    EXPECT_EQ(serialAreas, parallelAreas);
    EXPECT_NEAR(double(parallel), double(serial), 1e-4 * double(serial));
    EXPECT_EQ(parallelAreas[1], T(0));
    EXPECT_GT(parallelAreas[0], T(0));
}

// --- random displacement

TYPED_TEST(PolygonMeshUtilitiesTest, RandomVectorsAreReproducibleAndInterleaveOneEngine)
{
    using T = TypeParam;
    // Without bounds each component lies between 0 and 1. Only the count and the seed decide the
    // result, so equal seeds repeat it.
    const std::vector<Matrix<3, 1, T>> a = GenerateRandomVectors<T>(5, 17, nullptr, nullptr);
    EXPECT_EQ(a, GenerateRandomVectors<T>(5, 17, nullptr, nullptr));
    EXPECT_NE(a, GenerateRandomVectors<T>(5, 18, nullptr, nullptr));

    // Draws the same sequence by hand: one engine for all components, taken as x, y, z of the
    // first vector, then of the next. Separate engines or another order would change the values
    // that a seed gives.
    RandomEngine engine(17);
    UniformFloatDistribution unit(&engine, 0.0f, 1.0f);
    for (const auto& v : a)
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(v[i], static_cast<T>(unit.Next()));
            EXPECT_TRUE(v[i] >= T(0) && v[i] <= T(1));
        }

    const T minimum[3] = {T(-1), T(0), T(0)};
    const T maximum[3] = {T(1), T(0), T(0)};
    RandomEngine engine2(3);
    UniformFloatDistribution x(&engine2, -1.0f, 1.0f);
    UniformFloatDistribution y(&engine2, 0.0f, 0.0f);
    for (const auto& v : GenerateRandomVectors<T>(4, 3, minimum, maximum))
    {
        EXPECT_EQ(v[0], static_cast<T>(x.Next()));
        EXPECT_EQ(v[1], T(0));
        EXPECT_EQ(v[2], T(0));
        // A range of zero width still uses up a draw. These two calls stand for the y and z
        // components; without them the next x would come too early in the sequence.
        y.Next();
        y.Next();
    }
}

TYPED_TEST(PolygonMeshUtilitiesTest, RandomizeVertexPositionsMovesEveryVertexWithinTheBounds)
{
    using T = TypeParam;
    using V = typename TestFixture::V;
    auto a = Testing::MakeGridMesh<T>(3, 3);
    auto b = Testing::MakeGridMesh<T>(3, 3);
    const std::vector<V> original = TestFixture::Positions(a);
    // Only x has room to move. The y and z offsets are exactly zero, so those coordinates are
    // compared for equality below.
    const T minimum[3] = {T(-1), T(0), T(0)};
    const T maximum[3] = {T(1), T(0), T(0)};
    PolygonMeshUtilitiesT<T>(a).RandomizeVertexPositions(minimum, maximum, 5);
    PolygonMeshUtilitiesT<T>(b).RandomizeVertexPositions(minimum, maximum, 5);
    const std::vector<V> moved = TestFixture::Positions(a);
    EXPECT_EQ(moved, TestFixture::Positions(b));
    int changed = 0;
    for (std::size_t k = 0; k < moved.size(); ++k)
    {
        EXPECT_LE(std::fabs(double(moved[k][0] - original[k][0])), 1.0);
        EXPECT_EQ(moved[k][1], original[k][1]);
        EXPECT_EQ(moved[k][2], original[k][2]);
        changed += moved[k][0] != original[k][0];
    }
    // A draw may be too small to change a coordinate, so the test asks for more than 10 of the 16
    // vertices to move instead of all.
    EXPECT_GT(changed, 10);

    const T zero[3] = {T(0), T(0), T(0)};
    PolygonMeshUtilitiesT<T>(b).RandomizeVertexPositions(zero, zero, 9);
    EXPECT_EQ(TestFixture::Positions(b), moved);

    // With no maximum given the upper bound is 1, so a minimum of 2 is out of order. The call must
    // throw before any vertex moves.
    const T above[3] = {T(2), T(0), T(0)};
    EXPECT_THROW(PolygonMeshUtilitiesT<T>(b).RandomizeVertexPositions(above, nullptr, 9), std::logic_error);
    EXPECT_EQ(TestFixture::Positions(b), moved);

    typename TestFixture::Mesh empty;
    EXPECT_NO_THROW(PolygonMeshUtilitiesT<T>(empty).RandomizeVertexPositions(nullptr, nullptr, 1));
    EXPECT_EQ(empty.GetVertexCount(), 0);
}

// --- splitting

TYPED_TEST(PolygonMeshUtilitiesTest, SplitsPolygonsIntoFansOrQuadsAndATriangle)
{
    using T = TypeParam;
    using Tri = std::array<int, 3>;
    using Quad = std::array<int, 4>;
    // One row holds a corner count with the expected fan and the expected split into quads plus a
    // triangle. The numbers are vertex indices, which in a single regular polygon equal the corner
    // positions.
    struct Case
    {
        int corners;
        std::vector<Tri> fan;
        std::vector<Tri> triangles;
        std::vector<Quad> quads;
    };
    // Quads take two fan steps at a time from corner 0, and an odd corner count leaves one
    // triangle at the end. Seven corners give quads 0, 1, 2, 3 and 0, 3, 4, 5, then triangle 0, 5,
    // 6.
    const std::vector<Case> cases = {
        {3, {{0, 1, 2}}, {{0, 1, 2}}, {}},
        {4, {{0, 1, 2}, {0, 2, 3}}, {}, {{0, 1, 2, 3}}},
        {5, {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}}, {{0, 3, 4}}, {{0, 1, 2, 3}}},
        {6, {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 5}}, {}, {{0, 1, 2, 3}, {0, 3, 4, 5}}},
        {7, {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 5}, {0, 5, 6}}, {{0, 5, 6}}, {{0, 1, 2, 3}, {0, 3, 4, 5}}},
    };
    for (const Case& c : cases)
    {
        const auto mesh = Testing::MakeRegularPolygonMesh<T>(c.corners, T(1));
        const PolygonMeshUtilitiesT<T> utilities(mesh);
        std::vector<Tri> fan;
        utilities.GetFanTriangles(fan);
        EXPECT_EQ(fan, c.fan) << c.corners;
        std::vector<Tri> triangles;
        std::vector<Quad> quads;
        utilities.GetQuadsAndTriangles(triangles, quads);
        EXPECT_EQ(triangles, c.triangles) << c.corners;
        EXPECT_EQ(quads, c.quads) << c.corners;
        // The lists aren't cleared, so a second call doubles them: seven corners go from 2 quads
        // to 4. Callers can gather several meshes into one list but must clear it themselves to
        // start afresh.
        utilities.GetQuadsAndTriangles(triangles, quads);
        EXPECT_EQ(quads.size(), 2 * c.quads.size());
    }
}

TYPED_TEST(PolygonMeshUtilitiesTest, CornerIndexFindsTheFirstUse)
{
    using T = TypeParam;
    using V = typename TestFixture::V;
    // Vertex 1 sits at corners 1 and 3, so the search has to stop at the first. Vertex 3 sits at
    // corner 4, which shows that the result is a corner position and not a vertex index.
    typename TestFixture::Mesh mesh({V(0, 0, 0), V(1, 0, 0), V(1, 1, 0), V(0, 1, 0)}, {{0, 1, 2, 1, 3}});
    const PolygonMeshUtilitiesT<T> utilities(mesh);
    EXPECT_EQ(utilities.GetPolygonCornerIndex(0, 1), 1);
    EXPECT_EQ(utilities.GetPolygonCornerIndex(0, 3), 4);
    // Vertex 9 isn't used by the polygon, and -1 reports that without an exception.
    EXPECT_EQ(utilities.GetPolygonCornerIndex(0, 9), -1);
}

} // namespace
} // namespace Talvor::Geometry
