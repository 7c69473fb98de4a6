// The hashes and areas of the polygon mesh utilities read positions from the mesh's position view when it
// has one and through GetVertexPositions otherwise, and corner lists a polygon at a time. These tests hold
// every way of reading to the plain definitions, bit for bit, in float and double.

#include "Geometry/Native/PolygonMeshUtilities.h"
#include "Geometry/Native/PolygonMeshUtilitiesFunctions.h"
#include "Geometry/Native/ScalarHash.h"
#include "Geometry/Native/Tests/PolygonMeshUtilitiesTestSupport.h"
#include "Testing/Geometry/ForwardingPolygonMesh.h"
#include "Testing/Geometry/InMemoryPolygonMesh.h"
#include "Testing/Geometry/TestMeshes.h"
#include "Testing/Geometry/UncheckedPolygonMesh.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <stdexcept>
#include <vector>

namespace Talvor::Geometry
{
namespace
{

// The wrapped mesh without a position view: every position comes through GetVertexPositions.
template <typename T>
class WithoutPositionViewMesh final : public Testing::ForwardingPolygonMeshT<T>
{
public:
    using Testing::ForwardingPolygonMeshT<T>::ForwardingPolygonMeshT;

    VertexPositionView<T> GetVertexPositionView() const override { return {}; }
};

// The wrapped mesh's positions in a view of its own whose stride holds a fourth, NaN component, so that a
// reader stepping by the wrong stride or reading the wrong component gives other values.
template <typename T>
class PaddedPositionViewMesh final : public Testing::ForwardingPolygonMeshT<T>
{
public:
    explicit PaddedPositionViewMesh(IPolygonMeshT<T>& mesh)
        : Testing::ForwardingPolygonMeshT<T>(mesh),
          padded_(4 * static_cast<std::size_t>(mesh.GetVertexCount()), std::numeric_limits<T>::quiet_NaN())
    {
        for (int v = 0; v < mesh.GetVertexCount(); ++v)
        {
            Matrix<3, 1, T> p;
            mesh.GetVertexPositions(v, 1, &p);
            for (int k = 0; k < 3; ++k)
                padded_[4 * static_cast<std::size_t>(v) + static_cast<std::size_t>(k)] = p[k];
        }
    }

    VertexPositionView<T> GetVertexPositionView() const override
    {
        return {static_cast<int>(4 * sizeof(T)), this->GetVertexCount(), padded_.data()};
    }

private:
    std::vector<T> padded_;
};

// A bent 50 x 50 grid of quads with, among them, a polygon of 4200 corners through the vertices in turn
// (more corners than the readers keep at hand), one of 100 corners, a triangle, a two-corner and a cornerless polygon.
template <typename T>
Testing::InMemoryPolygonMeshT<T> MakeManySizedPolygonsMesh()
{
    using V = Matrix<3, 1, T>;
    constexpr int Side = 50;
    std::vector<V> positions;
    for (int j = 0; j < Side; ++j)
        for (int i = 0; i < Side; ++i)
            positions.push_back(V(T(i) * T(0.37), T(j) * T(0.21), T((i * j) % 7) * T(0.1)));
    positions[17] = V(-T(0), T(1), T(2));

    std::vector<std::vector<int>> polygons;
    for (int j = 0; j + 1 < Side; ++j)
        for (int i = 0; i + 1 < Side; ++i)
        {
            const int a = j * Side + i;
            polygons.push_back({a, a + 1, a + Side + 1, a + Side});
            if (polygons.size() == 1000)
            {
                polygons.emplace_back();
                for (int v = 0; v < 4200; ++v)
                    polygons.back().push_back(v % (Side * Side));
                polygons.push_back({});
            }
        }
    std::vector<int> hundred;
    for (int v = 0; v < 100; ++v)
        hundred.push_back(2200 + (v * 7) % 300);
    polygons.push_back(hundred);
    polygons.push_back({5, 60, 7});
    polygons.push_back({3, 4});
    return Testing::InMemoryPolygonMeshT<T>(std::move(positions), polygons);
}

template <typename T>
using PolygonMeshUtilitiesHashesTest = PolygonMeshUtilitiesFixture<T>;
TYPED_TEST_SUITE(PolygonMeshUtilitiesHashesTest, MeshPrecisions);

TYPED_TEST(PolygonMeshUtilitiesHashesTest, EveryWayOfReadingGivesTheDefinedHashesAndAreas)
{
    using T = TypeParam;
    using V = typename TestFixture::V;
    auto mesh = MakeManySizedPolygonsMesh<T>();

    // The definitions: hashes over the gathered lists, each polygon's fan triangles added from 0 in corner
    // order, and the polygons' areas added in double in polygon order and rounded once.
    const PolygonMeshUtilitiesT<T> plain(mesh);
    const std::vector<int> corners = plain.GetPolygonVertexIndices();
    const std::vector<V> positions = plain.GetVertexPositions(0, -1);
    const std::uint64_t topologyHash = HashRange(corners);
    const std::uint64_t positionHash = HashRange(positions);
    std::vector<T> expectedAreas;
    double expectedSum = 0.0;
    std::size_t offset = 0;
    for (int p = 0; p < mesh.GetPolygonCount(); ++p)
    {
        const int* c = corners.data() + offset;
        const int n = mesh.GetPolygonVertexCount(p);
        T area = T(0);
        for (int k = 1; k + 1 < n; ++k)
            area += TriangleArea(positions[static_cast<std::size_t>(c[0])], positions[static_cast<std::size_t>(c[k])],
                                 positions[static_cast<std::size_t>(c[k + 1])]);
        expectedAreas.push_back(area);
        expectedSum += double(area);
        offset += static_cast<std::size_t>(n);
    }
    ASSERT_EQ(offset, corners.size());
    const T expectedTotal = T(expectedSum);

    WithoutPositionViewMesh<T> withoutView(mesh);
    PaddedPositionViewMesh<T> padded(mesh);
    const Testing::UncheckedPolygonMeshT<T> arrays(mesh);
    const std::array<std::pair<const char*, const IPolygonMeshT<T>*>, 4> readings = {
        {{"own view", &mesh}, {"no view", &withoutView}, {"padded view", &padded}, {"plain arrays", &arrays}}};
    for (const auto& [name, reading] : readings)
    {
        const PolygonMeshUtilitiesT<T> utilities(*reading);
        EXPECT_EQ(utilities.GetTopologyHash(), topologyHash) << name;
        EXPECT_EQ(utilities.GetPositionHash(), positionHash) << name;
        for (const bool serial : {true, false})
        {
            std::vector<T> areas(expectedAreas.size(), T(-1));
            const T total = utilities.GetArea(serial, nullptr, areas.data());
            EXPECT_EQ(areas, expectedAreas) << name << (serial ? " serial" : " parallel");
            if (serial)
                EXPECT_EQ(total, expectedTotal) << name;
            else
                EXPECT_NEAR(double(total), double(expectedTotal), 1e-5 * double(expectedTotal)) << name;
        }
    }
}

// A corner beyond the vertices is never read from the view: the mesh reports it, with or without a view.
TYPED_TEST(PolygonMeshUtilitiesHashesTest, AreaOfACornerBeyondTheVerticesFailsAsTheMeshReportsIt)
{
    using T = TypeParam;
    using V = typename TestFixture::V;
    Testing::InMemoryPolygonMeshT<T> mesh({V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)}, {{0, 1, 2}, {0, 2, 3}});
    WithoutPositionViewMesh<T> withoutView(mesh);
    for (const IPolygonMeshT<T>* reading :
         {static_cast<const IPolygonMeshT<T>*>(&mesh), static_cast<const IPolygonMeshT<T>*>(&withoutView)})
        for (const bool serial : {true, false})
            EXPECT_THROW(PolygonMeshUtilitiesT<T>(*reading).GetArea(serial, nullptr, nullptr), std::out_of_range);
}

// A float running sum drifts by a part in 10^3 over 10^6 polygons (+0.6% on this grid); the sums run in
// double and are rounded to float once, serially and per parallel chunk.
TEST(PolygonMeshUtilitiesAreaTest, FloatAreaOfAMillionQuadsAgreesWithTheDoubleArea)
{
    constexpr int Side = 1001;
    Testing::InMemoryPolygonMeshT<float> mesh;
    PolygonMeshUtilitiesT<float>(mesh).GenerateGrid(
        Side, Side, false, true, [](float u, float v) { return Matrix<3, 1, float>(u, v, 0.1f * u * v); }, false);
    Testing::InMemoryPolygonMeshT<double> meshD;
    PolygonMeshUtilitiesT<double>(meshD).GenerateGrid(
        Side, Side, false, true, [](double u, double v) { return Matrix<3, 1, double>(u, v, 0.1 * u * v); }, false);
    ASSERT_EQ(mesh.GetPolygonCount(), 1000000);

    const double reference = PolygonMeshUtilitiesT<double>(meshD).GetArea(true, nullptr, nullptr);
    EXPECT_NEAR(reference, 1.00333, 1e-5);
    for (const bool serial : {true, false})
        EXPECT_NEAR(double(PolygonMeshUtilitiesT<float>(mesh).GetArea(serial, nullptr, nullptr)), reference,
                    1e-6 * reference)
            << (serial ? "serial" : "parallel");
}

} // namespace
} // namespace Talvor::Geometry
