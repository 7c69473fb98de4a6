#include "Geometry/Native/IPolygonMeshT.h"
#include "Geometry/Native/PolygonMeshQueryContext.h"
#include "Testing/Geometry/CountingPolygonMesh.h"
#include "Testing/Geometry/InMemoryPolygonMesh.h"
#include "Testing/Geometry/PolygonMeshConformance.h"
#include "Testing/Geometry/TestMeshes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <type_traits>
#include <vector>

namespace Talvor::Geometry
{
namespace
{

using Testing::InMemoryPolygonMeshT;

template <typename T>
class PolygonMeshTest : public ::testing::Test
{
};
using FloatTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(PolygonMeshTest, FloatTypes);

#if defined(__GNUC__) && !defined(_MSC_VER)
// The slot of a virtual member function: under the Itanium C++ ABI its member pointer holds one plus the
// slot's byte offset in the virtual table.
template <typename Member>
std::ptrdiff_t SlotOf(Member member)
{
    static_assert(sizeof(Member) == 2 * sizeof(std::ptrdiff_t));
    std::ptrdiff_t offset = 0;
    std::memcpy(&offset, &member, sizeof(offset));
    return (offset - 1) / static_cast<std::ptrdiff_t>(sizeof(void*));
}

// Meshes compiled apart from this library (the host adapter's) depend on every operation keeping its slot.
TYPED_TEST(PolygonMeshTest, OperationsKeepTheirVirtualTableSlots)
{
    using M = IPolygonMeshT<TypeParam>;
    const struct
    {
        std::ptrdiff_t actual;
        std::ptrdiff_t expected;
        const char* name;
    } slots[] = {
        {SlotOf(&M::ReservedSlot0), 0, "ReservedSlot0"},
        {SlotOf(&M::GetVertexCount), 1, "GetVertexCount"},
        {SlotOf(&M::SetVertexCount), 2, "SetVertexCount"},
        {SlotOf(&M::GetVertexPositions), 3, "GetVertexPositions"},
        {SlotOf(&M::GetVertexPositionView), 4, "GetVertexPositionView"},
        {SlotOf(&M::SetVertexPositions), 5, "SetVertexPositions"},
        {SlotOf(&M::GetTriangleCount), 8, "GetTriangleCount"},
        {SlotOf(&M::GetTriangleVertexIndices), 9, "GetTriangleVertexIndices"},
        {SlotOf(&M::GetTriangleTextureCoordinateIndices), 10, "GetTriangleTextureCoordinateIndices"},
        {SlotOf(&M::GetTrianglePolygonIndices), 11, "GetTrianglePolygonIndices"},
        {SlotOf(&M::GetPolygonCount), 13, "GetPolygonCount"},
        {SlotOf(&M::SetPolygonCount), 14, "SetPolygonCount"},
        {SlotOf(&M::GetPolygonVertexCount), 15, "GetPolygonVertexCount"},
        {SlotOf(&M::SetPolygonVertexCounts), 16, "SetPolygonVertexCounts"},
        {SlotOf(&M::GetPolygonVertexIndices), 17, "GetPolygonVertexIndices"},
        {SlotOf(&M::SetPolygonVertexIndices), 18, "SetPolygonVertexIndices"},
        {SlotOf(&M::GetTextureChannelCount), 21, "GetTextureChannelCount"},
        {SlotOf(&M::SetTextureChannelCount), 22, "SetTextureChannelCount"},
        {SlotOf(&M::HasTextureChannel), 23, "HasTextureChannel"},
        {SlotOf(&M::GetTextureCoordinateCount), 24, "GetTextureCoordinateCount"},
        {SlotOf(&M::SetTextureCoordinateCount), 25, "SetTextureCoordinateCount"},
        {SlotOf(&M::GetPolygonTextureCoordinateIndex), 26, "GetPolygonTextureCoordinateIndex"},
        {SlotOf(&M::SetPolygonTextureCoordinateIndices), 27, "SetPolygonTextureCoordinateIndices"},
        {SlotOf(&M::GetTextureCoordinates), 28, "GetTextureCoordinates"},
        {SlotOf(&M::SetTextureCoordinates), 29, "SetTextureCoordinates"},
        {SlotOf(&M::HasPolygonAttribute), 33, "HasPolygonAttribute"},
        {SlotOf(&M::GetPolygonAttribute), 34, "GetPolygonAttribute"},
        {SlotOf(&M::SetPolygonAttribute), 35, "SetPolygonAttribute"},
        {SlotOf(&M::GetDataChannelCount), 36, "GetDataChannelCount"},
        {SlotOf(&M::GetPolygonDataValues), 37, "GetPolygonDataValues"},
        {SlotOf(&M::GetVertexNormals), 38, "GetVertexNormals"},
        {SlotOf(&M::GetTriangleCornerNormals), 44, "GetTriangleCornerNormals"},
        {SlotOf(&M::GetPolygonCornerNormals), 46, "GetPolygonCornerNormals"},
        {SlotOf(&M::IsMirrored), 48, "IsMirrored"},
        {SlotOf(&M::ReservedSlot21), 54, "ReservedSlot21"},
        {SlotOf(&M::GetScene), 55, "GetScene"},
    };
    for (const auto& slot : slots)
        EXPECT_EQ(slot.actual, slot.expected) << slot.name;
    // No destructor slot after the last operation, and nothing but the virtual table pointer.
    EXPECT_FALSE(std::has_virtual_destructor_v<M>);
    EXPECT_EQ(sizeof(M), sizeof(void*));
}
#endif

TYPED_TEST(PolygonMeshTest, InMemoryMeshKeepsTheStorageRules)
{
    InMemoryPolygonMeshT<TypeParam> mesh;
    Testing::ExpectPolygonMeshStorageRules<TypeParam>(mesh);
}

TYPED_TEST(PolygonMeshTest, SharedTestMeshesAreConsistent)
{
    for (auto& named : Testing::AllTestMeshes<TypeParam>())
    {
        SCOPED_TRACE(named.name);
        Testing::ExpectConsistentPolygonMesh<TypeParam>(named.mesh);
        named.mesh.SetTextureChannelCount(1);
        named.mesh.SetTextureCoordinateCount(0, named.mesh.GetVertexCount());
        for (int p = 0; p < named.mesh.GetPolygonCount(); ++p)
        {
            std::vector<int> corners(static_cast<std::size_t>(named.mesh.GetPolygonVertexCount(p)));
            named.mesh.GetPolygonVertexIndices(p, 0, static_cast<int>(corners.size()), corners.data());
            named.mesh.SetPolygonTextureCoordinateIndices(0, p, 0, static_cast<int>(corners.size()), corners.data());
        }
        Testing::ExpectConsistentPolygonMesh<TypeParam>(named.mesh);
    }
}

TYPED_TEST(PolygonMeshTest, TriangulationAndNormalsFollowEdits)
{
    using V3 = Matrix<3, 1, TypeParam>;
    auto mesh = Testing::MakeUnitSquareMesh<TypeParam>();
    ASSERT_EQ(mesh.GetTriangleCount(), 2);
    V3 normal;
    mesh.GetVertexNormals(0, 1, &normal);
    EXPECT_EQ(normal, V3(0, 0, 1));

    // Reversing the corners turns the normal over and keeps two triangles of polygon 0.
    const int reversed[] = {3, 2, 1, 0};
    mesh.SetPolygonVertexIndices(0, 0, 4, reversed);
    mesh.GetVertexNormals(0, 1, &normal);
    EXPECT_EQ(normal, V3(0, 0, -1));
    int triangles[6];
    mesh.GetTriangleVertexIndices(0, 2, triangles);
    EXPECT_EQ(std::vector<int>(triangles, triangles + 6), (std::vector<int>{3, 2, 1, 3, 1, 0}));

    const int counts[] = {3};
    mesh.SetPolygonVertexCounts(Span<const int>(counts), 0);
    EXPECT_EQ(mesh.GetTriangleCount(), 1);
    mesh.SetPolygonCount(0, 0);
    EXPECT_EQ(mesh.GetTriangleCount(), 0);
}

TYPED_TEST(PolygonMeshTest, OutOfRangeAccessThrows)
{
    using V3 = Matrix<3, 1, TypeParam>;
    auto mesh = Testing::MakeUnitSquareMesh<TypeParam>();
    V3 out[8];
    int indices[8];
    EXPECT_THROW(mesh.GetVertexPositions(3, 2, out), std::out_of_range);
    EXPECT_THROW(mesh.GetPolygonVertexIndices(1, 0, 1, indices), std::out_of_range);
    EXPECT_THROW(mesh.GetPolygonVertexIndices(0, 2, 3, indices), std::out_of_range);
    EXPECT_THROW(mesh.GetPolygonVertexCount(-1), std::out_of_range);
    EXPECT_THROW(mesh.GetTextureCoordinateCount(0), std::out_of_range);
    EXPECT_THROW(mesh.GetPolygonAttribute(0), std::out_of_range);
    EXPECT_THROW(mesh.GetPolygonDataValues(0, 0, 0, 1, out), std::out_of_range);
    EXPECT_THROW(mesh.GetTriangleCornerNormals(2, 0, 3, out), std::out_of_range);
    EXPECT_THROW(mesh.SetPolygonCount(-1, 3), std::out_of_range);
}

TYPED_TEST(PolygonMeshTest, DataChannelsAttributeAndMirrorFlag)
{
    using V3 = Matrix<3, 1, TypeParam>;
    auto mesh = Testing::MakeMixedMesh<TypeParam>();
    EXPECT_EQ(mesh.GetDataChannelCount(), 0);
    mesh.SetDataChannelCount(2);
    const V3 values[3] = {V3(1, 0, 0), V3(2, 0, 0), V3(3, 0, 0)};
    mesh.SetPolygonDataValues(3, 1, 0, 3, values);
    V3 read[2];
    mesh.GetPolygonDataValues(3, 1, 1, 2, read);
    EXPECT_EQ(read[0], values[1]);
    EXPECT_EQ(read[1], values[2]);
    mesh.GetPolygonDataValues(3, 0, 0, 1, read);
    EXPECT_EQ(read[0], V3::Zero());

    EXPECT_FALSE(mesh.HasPolygonAttribute());
    mesh.SetPolygonAttribute(2, 5);
    EXPECT_EQ(mesh.GetPolygonAttribute(2), 5);
    EXPECT_EQ(mesh.GetPolygonAttribute(0), 0);
    mesh.ClearPolygonAttribute();
    EXPECT_FALSE(mesh.HasPolygonAttribute());

    EXPECT_FALSE(mesh.IsMirrored());
    mesh.SetMirrored(true);
    EXPECT_TRUE(mesh.IsMirrored());

    // A copy is independent of its original.
    InMemoryPolygonMeshT<TypeParam> copy(mesh);
    copy.SetVertexCount(1);
    EXPECT_EQ(mesh.GetVertexCount(), 12);
    EXPECT_EQ(copy.GetVertexCount(), 1);
}

TYPED_TEST(PolygonMeshTest, PrintVertexPositions)
{
    auto five = Testing::MakeRegularPolygonMesh<TypeParam>(5, TypeParam(1));
    const TypeParam positions[5][3] = {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0}};
    for (int i = 0; i < 5; ++i)
    {
        const Matrix<3, 1, TypeParam> p(positions[i][0], positions[i][1], positions[i][2]);
        five.SetVertexPositions(i, 1, &p);
    }
    std::ostringstream two;
    PrintVertexPositions(two, five, 2);
    EXPECT_EQ(two.str(), "[ 1 0 0 ]|[ 2 0 0 ]|...");
    std::ostringstream defaultCount;
    PrintVertexPositions(defaultCount, five, 0);
    EXPECT_EQ(defaultCount.str(), "[ 1 0 0 ]|[ 2 0 0 ]|[ 3 0 0 ]|...");

    auto triangle = Testing::MakeTriangleMesh<TypeParam>();
    triangle.SetVertexCount(2);
    std::ostringstream all;
    PrintVertexPositions(all, triangle, 0);
    EXPECT_EQ(all.str(), "[ 0 0 0 ]|[ 1 0 0 ]|");
}

TEST(CountingPolygonMeshTest, CountsAndRecordsCallsAndForwardsResults)
{
    auto mesh = Testing::MakeGridMesh<float>(2, 1);
    Testing::CountingPolygonMesh counting(mesh);
    EXPECT_EQ(counting.GetPolygonCount(), 2);
    int corners[4];
    counting.GetPolygonVertexIndices(1, 0, 4, corners);
    EXPECT_EQ(std::vector<int>(corners, corners + 4), (std::vector<int>{1, 2, 5, 4}));
    EXPECT_EQ(counting.GetCount(Testing::MeshCall::GetPolygonCount), 1);
    EXPECT_EQ(counting.GetTotalCount(), 2);
    EXPECT_EQ(counting.GetCalls().back(),
              (Testing::MeshCallRecord{Testing::MeshCall::GetPolygonVertexIndices, {1, 0, 4}}));
    counting.SetVertexCount(3);
    EXPECT_EQ(mesh.GetVertexCount(), 3);
    counting.ResetCounts();
    EXPECT_EQ(counting.GetTotalCount(), 0);
    EXPECT_TRUE(counting.GetCalls().empty());
}

// Worker threads, each with its own query context, read one mesh while nothing writes it; the first reads
// also build the mesh's derived triangulation and normals.
TEST(PolygonMeshConcurrencyTest, ContextsOnSeveralThreadsReadOneMesh)
{
    auto mesh = Testing::MakeGridMesh<double>(20, 20);
    const Testing::CountingPolygonMeshD counting(mesh);
    std::atomic<int> mismatches{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 8; ++w)
        workers.emplace_back(
            [&, w]
            {
                PolygonMeshQueryContextT<double> context;
                for (int round = 0; round < 3; ++round)
                    for (int p = w; p < mesh.GetPolygonCount(); p += 3)
                    {
                        if (!context.Validate(counting, p, true, true))
                            ++mismatches;
                        const int column = p % 20;
                        const int row = p / 20;
                        if (context.cornerPositions.size() != 4 ||
                            context.cornerPositions[2] != Vector3d(column + 1, row + 1, 0) ||
                            context.cornerNormals[0] != Vector3d(0, 0, 1) || counting.GetTriangleCount() != 800)
                            ++mismatches;
                    }
            });
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(mismatches.load(), 0);
}

} // namespace
} // namespace Talvor::Geometry
