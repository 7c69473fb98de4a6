/*
 * Checks the functions that read and write texture channels through a mesh handle, and the
 * interpolation of a channel's first coordinate. Channel c of the handle functions is map c + 1 of
 * the mesh, so map 0 answers to channel -1. Bad input falls into two kinds: some yields a quiet
 * fallback, some also a report that the base class captures. The tests therefore check the answer
 * and the report after a call, and clear the capture before the next one.
 */
#include "Plugins/Autodesk/Max/CommonImplementation.h"
#include "Plugins/Autodesk/Max/MaxGeometricUtilities.h"

#include "Testing/MaxAdapter/HostTestMeshes.h"
#include "Testing/NativeTools/AssertionCapture.h"

#include <MaxSdkControl.h>

#include <gtest/gtest.h>

#include <string>

namespace
{

using namespace Talvor::Plugins;
using Talvor::GetMaxSdkControl;
using Talvor::Plugins::Autodesk::Max::GetMeshChanVal;
using Talvor::Testing::MakeHostMesh;
using Talvor::Testing::MakeHostQuadAndTriangle;

// The quad and triangle with mapCount maps: map m has vertices (m, k, 0) for k = 0..4 and indices equal to
// the vertex indices.
MNMesh MakeMappedMesh(int mapCount)
{
    // A coordinate tells where it came from: (2, 3, 0) can only be vertex 3 of map 2.
    MNMesh mesh = MakeHostQuadAndTriangle();
    mesh.SetMapNum(mapCount);
    for (int m = 0; m < mapCount; ++m)
    {
        MNMap& map = *mesh.M(m);
        map.ClearFlag(MN_DEAD);
        map.setNumVerts(5);
        for (int k = 0; k < 5; ++k)
            map.V(k) = Point3(float(m), float(k), 0);
        map.setNumFaces(mesh.FNum());
        for (int f = 0; f < mesh.FNum(); ++f)
            map.F(f)->MakePoly(mesh.F(f)->deg, mesh.F(f)->vtx.data());
    }
    return mesh;
}

class TextureChannels : public Talvor::Testing::AssertionCaptureTest
{
protected:
    // Whether exactly one failure was reported, with the expression.
    bool ReportedOnce(const std::string& expression)
    {
        const bool reported = assertions_.GetCount() == 1 && assertions_.HasFailure(expression);
        // Cleared whatever the outcome, so one unexpected report does not make the later checks
        // fail as well.
        assertions_.Clear();
        return reported;
    }
    bool NothingReported() { return assertions_.GetCount() == 0; }
};

// One row of the channel table. A coordinateCount of 0 stands for a quiet zero, which differs from
// -1, where the call also answers 0 but reports.
struct ChannelCase
{
    int mapCount;
    int channel;
    bool hasChannel;
    int coordinateCount; // -1: reported, answers 0
};

TEST_F(TextureChannels, ChannelsAreMapsOneUpAndOutsideOnesFallBack)
{
    const char* const beyond = "static_cast<int>( mappingChannelIndex ) < accessHandle->MNum()";
    // The map index is channel + 1 and must be below mapCount. With one map, channel -1 is map 0
    // and has 5 coordinates, while channel 0 is map 1 and is reported. Channel -2 is map -1: below
    // the range the calls stay quiet.
    const ChannelCase cases[] = {
        {0, -1, false, -1}, {0, 0, false, -1}, {1, -1, true, 5}, {1, 0, false, -1}, {3, -2, false, 0},
        {3, -1, true, 5},   {3, 0, true, 5},   {3, 1, true, 5},  {3, 2, false, -1}, {3, -5, false, 0},
    };
    for (const ChannelCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mapCount << " maps, channel " << c.channel);
        MaxTriangleMeshAccess handle(MakeMappedMesh(c.mapCount), false, 0);
        // Map 0 is not counted as a texture channel: 3 maps make 2 channels, and both 1 and 0 maps
        // make none.
        EXPECT_EQ(GetTextureChannelCount(handle), c.mapCount > 1 ? c.mapCount - 1 : 0);
        EXPECT_EQ(HasTextureChannel(handle, c.channel), c.hasChannel);
        // Asking whether a channel exists must not report anything, even for an index outside the
        // mesh.
        EXPECT_TRUE(NothingReported());
        EXPECT_EQ(GetTextureCoordinateCount(handle, c.channel), c.coordinateCount < 0 ? 0 : c.coordinateCount);
        EXPECT_TRUE(c.coordinateCount < 0 ? ReportedOnce(beyond) : NothingReported());
        const Point3 expected = c.coordinateCount > 0 ? Point3(float(c.channel + 1), 3, 0) : Point3::Origin;
        EXPECT_EQ(GetTextureCoordinate(handle, c.channel, 3), expected);
        EXPECT_TRUE(c.coordinateCount < 0 ? ReportedOnce(beyond) : NothingReported());
        // The face index here is a polygon's, not one of the triangle view: corner 1 of polygon 1,
        // the triangle, is vertex 4.
        EXPECT_EQ(GetVertexColor(handle, 1, 1, c.channel),
                  c.coordinateCount > 0 ? Point3(float(c.channel + 1), 4, 0) : Point3::Origin);
        EXPECT_TRUE(c.coordinateCount < 0 ? ReportedOnce("static_cast<int>( channelIndex + 1 ) < accessHandle->MNum()")
                                          : NothingReported());
        SetTextureCoordinate(handle, c.channel, 0, Point3(7, 7, 7));
        EXPECT_TRUE(c.coordinateCount < 0 ? ReportedOnce(beyond) : NothingReported());
    }
}

TEST_F(TextureChannels, MapsWithoutFacesOrMissingMapsAnswerTheirFallbacks)
{
    MNMesh mesh = MakeMappedMesh(3);
    // Map 2, which is channel 1, keeps its vertices but loses its faces, so it no longer counts as
    // a channel.
    mesh.M(2)->setNumFaces(0);
    MaxTriangleMeshAccess handle(mesh, false, 0);

    EXPECT_FALSE(HasTextureChannel(handle, 1));
    EXPECT_EQ(GetPolygonTextureCoordinateIndex(handle, 1, 0, 0), -1);
    EXPECT_TRUE(NothingReported());
    // The two lookups differ for a map without faces: the polygon one quietly answers -1, the face
    // one answers 0 and reports.
    EXPECT_EQ(GetFaceTextureCoordinateIndex(handle, 1, 0, 0), 0);
    EXPECT_TRUE(ReportedOnce("mapFaces != nullptr && mapFaces->f != nullptr"));
    EXPECT_TRUE(assertions_.GetCount() == 0);
    // Called again because ReportedOnce has emptied the capture. The number in the message is the
    // map's index, not the channel's.
    GetFaceTextureCoordinateIndex(handle, 1, 0, 0);
    EXPECT_TRUE(assertions_.HasFailure("No map faces for channel 2"));
    assertions_.Clear();
    // No index, so no colour: the corner does not read before the map's vertices.
    EXPECT_EQ(GetVertexColor(handle, 0, 0, 1), Point3::Origin);
    EXPECT_TRUE(NothingReported());

    GetMaxSdkControl().RemoveMap(*handle, 2);
    // With the map itself gone the polygon lookup changes its behaviour: it answers 0 and reports,
    // instead of a quiet -1.
    EXPECT_EQ(GetPolygonTextureCoordinateIndex(handle, 1, 0, 0), 0);
    EXPECT_TRUE(assertions_.HasFailure("mapFaces != nullptr, No map faces for channel 2"));
    assertions_.Clear();
    EXPECT_EQ(GetVertexColor(handle, 0, 0, 1), Point3::Origin);
    EXPECT_EQ(GetTextureCoordinate(handle, 1, 0), Point3::Origin);
    EXPECT_EQ(GetTextureCoordinateCount(handle, 1), 0);
    EXPECT_TRUE(NothingReported());

    // A corner or index the map does not have.
    EXPECT_EQ(GetPolygonTextureCoordinateIndex(handle, 0, 1, 3), -1);
    // The map has vertices 0 to 4, so 5 is the first index past the end.
    EXPECT_EQ(GetTextureCoordinate(handle, 0, 5), Point3::Origin);
    // A stored index can lie outside the map's vertices, so the colour lookup has to check it
    // before reading.
    handle->M(1)->F(1)->tv[2] = 99;
    EXPECT_EQ(GetVertexColor(handle, 1, 2, 0), Point3::Origin);
    EXPECT_TRUE(NothingReported());
}

TEST_F(TextureChannels, FaceIndicesFollowTheTriangleView)
{
    MaxTriangleMeshAccess handle(MakeMappedMesh(2), false, 0);
    // The new indices differ from the vertex indices, so the results show that the map's own face
    // is read.
    handle->M(1)->F(0)->MakePoly(4, std::vector<int>{10, 11, 12, 13}.data());
    // The quad fills faces 0 and 1 of the triangle view, and face 1 takes its corners 0, 2 and 3.
    // The triangle polygon follows as face 2.
    EXPECT_EQ(GetFaceTextureCoordinateIndex(handle, 0, 1, 0), 10);
    EXPECT_EQ(GetFaceTextureCoordinateIndex(handle, 0, 1, 1), 12);
    EXPECT_EQ(GetFaceTextureCoordinateIndex(handle, 0, 1, 2), 13);
    EXPECT_EQ(GetFaceTextureCoordinateIndex(handle, 0, 2, 1), 4);
    EXPECT_EQ(GetPolygonTextureCoordinateIndex(handle, 0, 0, 3), 13);
    EXPECT_EQ(GetFaceTextureCoordinateIndex(handle, 1, 0, 0), -1);
    EXPECT_TRUE(ReportedOnce("mappingChannelIndex < accessHandle->MNum()"));
}

TEST_F(TextureChannels, WritesGoWhereTheyAreCheckedAndNowhereElse)
{
    MaxTriangleMeshAccess handle(MakeMappedMesh(2), false, 0);
    SetTextureCoordinate(handle, 0, 4, Point3(1, 2, 3));
    EXPECT_EQ(handle->M(1)->V(4), Point3(1, 2, 3));
    SetTextureCoordinate(handle, 0, 5, Point3(1, 2, 3));
    EXPECT_TRUE(ReportedOnce("static_cast<int>( vertexIndex ) < accessHandle->M( mappingChannelIndex )->VNum()"));
    // A negative index fails a check of its own, with a different expression from the one for an
    // index too large.
    SetTextureCoordinate(handle, 0, -1, Point3(1, 2, 3));
    EXPECT_TRUE(ReportedOnce("vertexIndex"));

    SetTextureCoordinateCount(handle, 0, 8);
    EXPECT_EQ(GetTextureCoordinateCount(handle, 0), 8);
    SetTextureCoordinateCount(handle, 1, 8);
    EXPECT_TRUE(ReportedOnce("static_cast<int>( mappingChannelIndex ) < accessHandle->MNum()"));

    const int indices[] = {7, 6, 5};
    // The indices 7, 6 and 5 exist only because the coordinate count was raised to 8 above.
    SetFaceTextureVertexIndices(handle, 0, 1, indices);
    EXPECT_EQ(handle->M(1)->F(1)->tv, (std::vector<int>{7, 6, 5}));
    SetFaceTextureVertexIndices(handle, 0, 2, indices);
    EXPECT_TRUE(ReportedOnce("static_cast<int>( faceIndex ) < accessHandle->M( mappingChannelIndex )->FNum()"));
    SetFaceTextureVertexIndices(handle, 3, 0, indices);
    EXPECT_TRUE(ReportedOnce("static_cast<int>( mappingChannelIndex ) < accessHandle->MNum()"));
    // Channel -3 is map -2. As in the table above, an index below the range is ignored without a
    // report.
    SetFaceTextureVertexIndices(handle, -3, 0, indices);
    EXPECT_TRUE(NothingReported());
}

TEST_F(TextureChannels, ChannelCountMakesLiveMapsWithTheirPolygonsDegrees)
{
    // The polygons have 3, 4 and 5 corners in this order, so polygon j has j + 3, which the new
    // map faces must match.
    MNMesh mesh = MakeHostMesh({Point3(0, 0, 0), Point3(1, 0, 0), Point3(1, 1, 0), Point3(0, 1, 0), Point3(2, 0, 0)},
                               {{0, 1, 2}, {0, 1, 2, 3}, {0, 1, 4, 2, 3}});
    mesh.SetMapNum(1);
    // The odd vertex count marks map 0, to show that changing the number of channels leaves it
    // alone.
    mesh.M(0)->setNumVerts(2);
    MaxTriangleMeshAccess handle(mesh, false, 0);
    SetTextureChannelCount(handle, 2);
    EXPECT_EQ(handle->MNum(), 3);
    EXPECT_EQ(handle->M(0)->VNum(), 2);
    for (int m = 1; m <= 2; ++m)
    {
        const MNMap& map = *handle->M(m);
        EXPECT_FALSE(map.GetFlag(MN_DEAD));
        ASSERT_EQ(map.FNum(), 3);
        for (int j = 0; j < 3; ++j)
        {
            EXPECT_EQ(map.f[j].deg, j + 3);
            // The index array may be longer than the degree, but must not be shorter.
            EXPECT_GE(map.f[j].tv.size(), static_cast<std::size_t>(j + 3));
        }
    }
    EXPECT_TRUE(HasTextureChannel(handle, 1));
    // A negative count is taken as no channels, which leaves map 0 by itself.
    SetTextureChannelCount(handle, -4);
    EXPECT_EQ(handle->MNum(), 1);
}

TEST_F(TextureChannels, ChannelValuesInterpolateTheFirstCoordinate)
{
    MNMesh mesh = MakeMappedMesh(2);
    // The large second and third coordinates would show at once if they entered the result.
    for (int k = 0; k < 5; ++k)
        mesh.M(1)->V(k) = Point3(float(10 * k), 1000, 1000);
    EXPECT_EQ(GetMeshChanVal(mesh, 1, 0, Point3(1, 0, 0)), 0.0f);
    EXPECT_EQ(GetMeshChanVal(mesh, 1, 1, Point3(1, 0, 0)), 10.0f);
    // The corners 1, 4 and 2 hold 10, 40 and 20, so the sum is 0.25 * 10 + 0.25 * 40 + 0.5 * 20 =
    // 22.5.
    EXPECT_FLOAT_EQ(GetMeshChanVal(mesh, 1, 1, Point3(0.25f, 0.25f, 0.5f)), 2.5f + 10.0f + 10.0f);
    EXPECT_TRUE(NothingReported());

    MaxTriangleMeshAccess handle(mesh, 0);
    // The handle version takes a channel where the mesh version takes a map index: channel 0 here
    // reads the same map 1.
    EXPECT_EQ(GetMeshChanVal(handle, 1, Point3(0, 0, 1), 0), 20.0f);

    EXPECT_EQ(GetMeshChanVal(mesh, 2, 0, Point3(1, 0, 0)), 0.0f);
    EXPECT_TRUE(ReportedOnce("mappingChannelIndex < mesh.MNum()"));
    // A negative map index or a polygon past the end gives a quiet 0, unlike the map index too
    // large above.
    EXPECT_EQ(GetMeshChanVal(mesh, -1, 0, Point3(1, 0, 0)), 0.0f);
    EXPECT_EQ(GetMeshChanVal(mesh, 1, 2, Point3(1, 0, 0)), 0.0f);
    EXPECT_TRUE(NothingReported());
    mesh.M(1)->setNumFaces(0);
    EXPECT_EQ(GetMeshChanVal(mesh, 1, 0, Point3(1, 0, 0)), 0.0f);
    EXPECT_TRUE(ReportedOnce("tvFace != nullptr"));
    // A missing map is quiet too, whereas a map that is there without faces is reported.
    GetMaxSdkControl().RemoveMap(mesh, 1);
    EXPECT_EQ(GetMeshChanVal(mesh, 1, 0, Point3(1, 0, 0)), 0.0f);
    EXPECT_TRUE(NothingReported());

    // A released handle fails as every function of the family does, in the handle's operator ->.
    handle.Release();
    EXPECT_EQ(Talvor::Testing::LogicErrorText([&] { GetMeshChanVal(handle, 0, Point3(1, 0, 0), 0); }),
              "*this != nullptr");
    // An assertion and not an expectation, because the next line reads the first element and needs
    // it to exist.
    ASSERT_EQ(assertions_.GetCount(), 1);
    EXPECT_EQ(assertions_.GetFailures()[0].function, "Talvor::Plugins::MaxTriangleMeshAccess::operator ->");
}

} // namespace
