/*
 * Checks which reads PolygonMeshQueryContextT makes from a mesh, and which requests it answers
 * from its caches of corners, texture coordinates and data values. The caches are kept with keys
 * such as polygon, corner range and channel, and a request that matches them should leave the mesh
 * untouched. The tests go through a counting wrapper around an in-memory mesh, so the number of
 * calls shows what was fetched, while the public cache fields show what was kept. Further tests
 * cover invalid polygons and ranges, fills that throw halfway, and Reset.
 */
#include "Geometry/Native/PolygonMeshQueryContext.h"
#include "Testing/Geometry/CountingPolygonMesh.h"
#include "Testing/Geometry/TestMeshes.h"
#include "Testing/NativeTools/AssertionCapture.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace Talvor::Geometry
{
namespace
{

using Testing::MeshCall;

// The grid's quads, a triangle and a pentagon, with two texture channels and two data channels.
class PolygonMeshQueryContextTest : public ::testing::Test
{
protected:
    // The wrapper reads through to mesh_, which is declared first and therefore built first. The
    // setup below writes to mesh_ directly, so it does not appear in the counts.
    PolygonMeshQueryContextTest() : mesh_(Testing::MakeMixedMesh<float>()), counting_(mesh_)
    {
        mesh_.SetTextureChannelCount(3);
        for (int channel = 0; channel < 3; ++channel)
        {
            mesh_.SetTextureCoordinateCount(channel, mesh_.GetVertexCount());
            for (int v = 0; v < mesh_.GetVertexCount(); ++v)
            {
                // Vertex v has the coordinate (v, channel, 0), so a fetched value tells where it
                // came from: (9, 1, 0) is vertex 9 in channel 1.
                const Vector3f uv(float(v), float(channel), 0.0f);
                mesh_.SetTextureCoordinates(channel, v, 1, &uv);
            }
            for (int p = 0; p < mesh_.GetPolygonCount(); ++p)
            {
                std::vector<int> corners(static_cast<std::size_t>(mesh_.GetPolygonVertexCount(p)));
                mesh_.GetPolygonVertexIndices(p, 0, static_cast<int>(corners.size()), corners.data());
                // The texture indices repeat the vertex indices, so polygon 3 with the vertices 2,
                // 9, 5 also has the texture indices 2, 9, 5.
                mesh_.SetPolygonTextureCoordinateIndices(channel, p, 0, static_cast<int>(corners.size()),
                                                         corners.data());
            }
        }
        mesh_.SetDataChannelCount(2);
        const Vector3f values[5] = {Vector3f(1, 0, 0), Vector3f(2, 0, 0), Vector3f(3, 0, 0), Vector3f(4, 0, 0),
                                    Vector3f(5, 0, 0)};
        // Only polygon 4, the pentagon, gets values, in data channel 1: corner c holds (c + 1, 0,
        // 0).
        mesh_.SetPolygonDataValues(4, 1, 0, 5, values);
    }

    int Count(MeshCall call) const { return counting_.GetCount(call); }

    Testing::InMemoryPolygonMesh mesh_;
    Testing::CountingPolygonMesh counting_;
    PolygonMeshQueryContextT<float> context_;
    // Collects failures that are reported without an exception, so that a test can count them and
    // read their text.
    Testing::AssertionCapture assertions_;
};

TEST_F(PolygonMeshQueryContextTest, StartsEmptyWithoutRefiner)
{
    // A key of -1 matches no polygon of a mesh, so the first request has to fetch.
    EXPECT_EQ(context_.cachedPolygon, -1);
    EXPECT_EQ(context_.cachedFirstCorner, -1);
    EXPECT_EQ(context_.cachedCornerCount, -1);
    EXPECT_EQ(context_.cachedTextureChannel, -1);
    EXPECT_EQ(context_.cachedDataPolygon, -1);
    EXPECT_TRUE(context_.cornerVertexIndices.empty());
    EXPECT_EQ(context_.refiner, nullptr);
    EXPECT_TRUE(context_.useCornerNormals);
}

TEST_F(PolygonMeshQueryContextTest, FetchesOnlyWhatTheKeysDoNotAlreadyHold)
{
    // A quad with the default range: four indices, four position calls, one normal call.
    ASSERT_TRUE(context_.Validate(counting_, 0, true, true));
    EXPECT_EQ(context_.cornerVertexIndices, (std::vector<int>{0, 1, 4, 3}));
    // Corner 2 is vertex 4, so the positions follow the order of the polygon's corners, not that
    // of the vertex indices.
    EXPECT_EQ(context_.cornerPositions.at(2), Vector3f(1, 1, 0));
    EXPECT_EQ(context_.cornerNormals.size(), 4u);
    EXPECT_EQ(context_.cachedCornerCount, 4);
    EXPECT_EQ(Count(MeshCall::GetPolygonVertexIndices), 1);
    EXPECT_EQ(Count(MeshCall::GetVertexPositions), 4);
    EXPECT_EQ(Count(MeshCall::GetPolygonCornerNormals), 1);

    // The count -1 never matches the stored 4: everything is fetched again.
    ASSERT_TRUE(context_.Validate(counting_, 0, true, true));
    EXPECT_EQ(Count(MeshCall::GetPolygonVertexIndices), 2);
    EXPECT_EQ(Count(MeshCall::GetVertexPositions), 8);
    EXPECT_EQ(Count(MeshCall::GetPolygonCornerNormals), 2);

    // The stored range itself touches the mesh not at all.
    counting_.ResetCounts();
    // A caller that wants the cache to be used has to pass the real count; 0 and 4 match the
    // stored range, whereas the default count does not.
    ASSERT_TRUE(context_.Validate(counting_, 0, true, true, 0, 4));
    EXPECT_EQ(counting_.GetTotalCount(), 0);

    // Without positions first, with positions next: only the positions the second time.
    ASSERT_TRUE(context_.Validate(counting_, 1, false, false, 0, 4));
    EXPECT_TRUE(context_.cornerPositions.empty());
    counting_.ResetCounts();
    ASSERT_TRUE(context_.Validate(counting_, 1, true, false, 0, 4));
    EXPECT_EQ(Count(MeshCall::GetVertexPositions), 4);
    EXPECT_EQ(Count(MeshCall::GetPolygonVertexIndices), 0);
    // The total equals the four position reads, so neither the indices nor the corner count were
    // asked for again.
    EXPECT_EQ(counting_.GetTotalCount(), 4);

    // A part of the polygon.
    ASSERT_TRUE(context_.Validate(counting_, 4, true, false, 1, 3));
    EXPECT_EQ(context_.cornerVertexIndices, (std::vector<int>{9, 10, 11}));
    // The range starts at corner 1 and has three corners, so the last read is a single position,
    // that of vertex 11.
    EXPECT_EQ(counting_.GetCalls().back(), (Testing::MeshCallRecord{MeshCall::GetVertexPositions, {11, 1, 0}}));
}

TEST_F(PolygonMeshQueryContextTest, AFivePolygonRefillAsksItsCornersOnce)
{
    ASSERT_TRUE(context_.Validate(counting_, 4, false, false));
    ASSERT_TRUE(context_.Validate(counting_, 4, false, false));
    // Both requests use the default count and so refill. That makes one question for the corner
    // count per refill, not one per corner.
    EXPECT_EQ(Count(MeshCall::GetPolygonVertexCount), 2);
    const std::vector<Testing::MeshCallRecord> calls = counting_.GetCalls();
    int indexCalls = 0;
    for (const Testing::MeshCallRecord& call : calls)
        if (call.call == MeshCall::GetPolygonVertexIndices)
        {
            ++indexCalls;
            // The arguments are polygon 4, first corner 0 and count 5: the default count has been
            // replaced by the real one before the mesh is asked.
            EXPECT_EQ(call.arguments, (std::array<int, 3>{4, 0, 5}));
        }
    EXPECT_EQ(indexCalls, 2);
}

TEST_F(PolygonMeshQueryContextTest, InvalidPolygonsGiveFalse)
{
    // Fills the caches from polygon 0, so that the checks below can tell what each kind of invalid
    // index leaves behind.
    ASSERT_TRUE(context_.Validate(counting_, 0, true, true));
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(context_.Validate(counting_, -1, true, true));
    // The index -1 is reported on each call, not just the first time.
    EXPECT_EQ(assertions_.GetCount(), 3);
    ASSERT_TRUE(assertions_.HasFailure("polygonIndex != -1"));
    EXPECT_EQ(assertions_.GetFailures().at(0).function, "Talvor::Geometry::PolygonMeshQueryContextT<float>::Validate");
    // After -1 the cached positions are still there, in contrast to the other invalid indices
    // below.
    EXPECT_EQ(context_.cornerPositions.size(), 4u);

    // At or beyond the polygon count, and any other negative index: false, caches cleared, no report.
    for (int polygon : {5, 6, -2})
    {
        EXPECT_FALSE(context_.Validate(counting_, polygon, true, true)) << polygon;
        EXPECT_TRUE(context_.cornerPositions.empty());
        EXPECT_TRUE(context_.cornerNormals.empty());
        // Only positions and normals are dropped; the polygon key and the four vertex indices
        // still describe polygon 0.
        EXPECT_EQ(context_.cachedPolygon, 0);
        EXPECT_EQ(context_.cornerVertexIndices.size(), 4u);
    }
    EXPECT_EQ(assertions_.GetCount(), 3);
}

TEST_F(PolygonMeshQueryContextTest, CornerRangesAndValuesAreChecked)
{
    // Polygon 3 is a triangle, so three corners starting from corner 1 would reach one past its
    // last.
    EXPECT_THROW(context_.Validate(counting_, 3, false, false, 1, 3), std::logic_error);
    EXPECT_THROW(context_.Validate(counting_, 3, false, false, -1, 2), std::logic_error);
    // A first corner above 0 with the count -1 takes the corners from there to the last.
    ASSERT_TRUE(context_.Validate(counting_, 3, false, false, 1, -1));
    EXPECT_EQ(context_.cornerVertexIndices, (std::vector<int>{9, 5}));

    // Values shorter than a corner's vertex index: refused, and the keys still describe the corners.
    const std::vector<Vector3f> shortValues(6, Vector3f(1, 1, 1));
    EXPECT_THROW(context_.Validate(counting_, 3, false, false, 0, 3, Span<const Vector3f>(shortValues)),
                 std::logic_error);
    EXPECT_TRUE(context_.cornerValues.empty());
    EXPECT_EQ(context_.cachedPolygon, 3);
}

TEST_F(PolygonMeshQueryContextTest, CallerValuesFollowTheSpanTheyCameFrom)
{
    // Caller values are indexed by vertex, so twelve of them cover the vertices 0 to 11. The two
    // sets use different axes, so a value left over from the first would show.
    std::vector<Vector3f> first(12), second(12);
    for (int v = 0; v < 12; ++v)
    {
        first[static_cast<std::size_t>(v)] = Vector3f(float(v), 0, 0);
        second[static_cast<std::size_t>(v)] = Vector3f(0, float(v), 0);
    }
    ASSERT_TRUE(context_.Validate(counting_, 3, false, false, 0, 3, Span<const Vector3f>(first)));
    EXPECT_EQ(context_.cornerValues, (std::vector<Vector3f>{first[2], first[9], first[5]}));
    // Polygon and corner range are the same as before and only the span differs, so matching keys
    // must not be enough to keep the old values.
    ASSERT_TRUE(context_.Validate(counting_, 3, false, false, 0, 3, Span<const Vector3f>(second)));
    EXPECT_EQ(context_.cornerValues, (std::vector<Vector3f>{second[2], second[9], second[5]}));
    // A request without values leaves the three cached ones in place.
    ASSERT_TRUE(context_.Validate(counting_, 3, false, false, 0, 3));
    EXPECT_EQ(context_.cornerValues.size(), 3u);
}

TEST_F(PolygonMeshQueryContextTest, ChannelCachesHaveTheirOwnKeys)
{
    ASSERT_TRUE(context_.ValidateChannel(counting_, 3, 1));
    ASSERT_TRUE(context_.ValidateChannel(counting_, 3, 1));
    // Two equal requests cost one fill: three index reads and three coordinate reads for the three
    // corners.
    EXPECT_EQ(Count(MeshCall::GetPolygonTextureCoordinateIndex), 3);
    EXPECT_EQ(Count(MeshCall::GetTextureCoordinates), 3);
    EXPECT_EQ(context_.cornerTextureIndices, (std::vector<int>{2, 9, 5}));
    EXPECT_EQ(context_.cornerTextureCoordinates.at(1), Vector3f(9, 1, 0));
    // The same polygon in another channel is fetched again, which takes the coordinate reads from
    // 3 to 6.
    ASSERT_TRUE(context_.ValidateChannel(counting_, 3, 2));
    EXPECT_EQ(Count(MeshCall::GetTextureCoordinates), 6);
    EXPECT_EQ(context_.cornerTextureCoordinates.at(1), Vector3f(9, 2, 0));

    ASSERT_TRUE(context_.ValidateChannelValues(counting_, 4, 1));
    ASSERT_TRUE(context_.ValidateChannelValues(counting_, 4, 1));
    EXPECT_EQ(Count(MeshCall::GetPolygonDataValues), 1);
    EXPECT_EQ(context_.cornerDataValues.at(4), Vector3f(5, 0, 0));
    ASSERT_TRUE(context_.ValidateChannelValues(counting_, 4, 0));
    EXPECT_EQ(Count(MeshCall::GetPolygonDataValues), 2);

    // A change of the corner polygon leaves the channel caches alone.
    ASSERT_TRUE(context_.Validate(counting_, 1, true, false));
    counting_.ResetCounts();
    ASSERT_TRUE(context_.ValidateChannel(counting_, 3, 2));
    ASSERT_TRUE(context_.ValidateChannelValues(counting_, 4, 0));
    // The corner cache now holds polygon 1, while the texture cache still holds polygon 3 and the
    // data cache polygon 4.
    EXPECT_EQ(counting_.GetTotalCount(), 0);
}

// A fill that throws leaves keys that claim nothing, so the next call fetches again instead of returning
// half-filled caches as valid.
TEST_F(PolygonMeshQueryContextTest, AFailedChannelFillIsNotCached)
{
    const int outsideThePool = 99;
    // Only corner 1 of polygon 3 in channel 1 is changed, so corner 0 is still valid and the fill
    // fails partway through.
    mesh_.SetPolygonTextureCoordinateIndices(1, 3, 1, 1, &outsideThePool);
    EXPECT_THROW(context_.ValidateChannel(counting_, 3, 1), std::out_of_range);
    EXPECT_TRUE(context_.cornerTextureCoordinates.empty());

    const int inThePool = 9;
    mesh_.SetPolygonTextureCoordinateIndices(1, 3, 1, 1, &inThePool);
    // The request is the same as the one that threw, so if the failed fill had stored its keys,
    // the stale cache would be returned here.
    ASSERT_TRUE(context_.ValidateChannel(counting_, 3, 1));
    EXPECT_EQ(context_.cornerTextureIndices, (std::vector<int>{2, 9, 5}));
    ASSERT_EQ(context_.cornerTextureCoordinates.size(), 3u);
    EXPECT_EQ(context_.cornerTextureCoordinates[1], Vector3f(9, 1, 0));

    // The mesh has two data channels, so channel 7 makes the read itself throw.
    EXPECT_THROW(context_.ValidateChannelValues(counting_, 4, 7), std::out_of_range);
    counting_.ResetCounts();
    EXPECT_THROW(context_.ValidateChannelValues(counting_, 4, 7), std::out_of_range);
    // The repeated request reached the mesh again, so the failed one was not remembered as cached.
    EXPECT_EQ(Count(MeshCall::GetPolygonDataValues), 1);
}

TEST_F(PolygonMeshQueryContextTest, ResetRefetchesEverythingAndKeepsTheStorage)
{
    ASSERT_TRUE(context_.Validate(counting_, 4, true, true, 0, 5));
    ASSERT_TRUE(context_.ValidateChannel(counting_, 4, 0));
    ASSERT_TRUE(context_.ValidateChannelValues(counting_, 4, 1));
    // Capacity and address are noted before Reset. Finding both unchanged after the refill shows
    // that the buffer was emptied without being freed.
    const std::size_t capacity = context_.cornerPositions.capacity();
    const Vector3f* storage = context_.cornerPositions.data();
    context_.Reset();
    EXPECT_EQ(context_.cachedPolygon, -1);
    EXPECT_EQ(context_.cachedTextureChannel, -1);
    EXPECT_EQ(context_.cachedDataChannel, -1);
    counting_.ResetCounts();
    ASSERT_TRUE(context_.Validate(counting_, 4, true, true, 0, 5));
    ASSERT_TRUE(context_.ValidateChannel(counting_, 4, 0));
    ASSERT_TRUE(context_.ValidateChannelValues(counting_, 4, 1));
    // The requests are the same as before Reset, so these counts show a complete refill: five
    // corners read one by one, the indices and the data values in one call each.
    EXPECT_EQ(Count(MeshCall::GetPolygonVertexIndices), 1);
    EXPECT_EQ(Count(MeshCall::GetVertexPositions), 5);
    EXPECT_EQ(Count(MeshCall::GetTextureCoordinates), 5);
    EXPECT_EQ(Count(MeshCall::GetPolygonDataValues), 1);
    EXPECT_EQ(context_.cornerPositions.capacity(), capacity);
    EXPECT_EQ(context_.cornerPositions.data(), storage);
}

} // namespace
} // namespace Talvor::Geometry
