/*
 * Exercises the handle that exposes a host polygon mesh as triangles, mostly on a small mesh of
 * one quad and one triangle. The free functions take the handle and reach the mesh through it,
 * while a cached triangle view maps faces to polygons and back. Setters on the handle refresh that
 * view, whereas edits made directly on the mesh need an announcement unless they alter the polygon
 * count. Releasing a writable handle passes the announced changes on to the host, and a released
 * or moved-from handle throws on use. Host calls are counted in one shared control, so tests that
 * read the counters reset it first.
 */
#include "Plugins/Autodesk/Max/CommonImplementation.h"
#include "Plugins/Autodesk/Max/MaxTypes.h"

#include "Testing/MaxAdapter/HostTestMeshes.h"
#include "Testing/NativeTools/AssertionCapture.h"

#include <MaxSdkControl.h>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using namespace Talvor::Plugins;
using Talvor::GetMaxSdkControl;
using Talvor::Testing::MakeHostMesh;
using Talvor::Testing::MakeHostQuadAndTriangle;

// Pairs a mesh with the triangle view expected of it. An entry lists three corners, the triangle's
// index in its polygon, then the polygon. The corners are positions within the polygon, not mesh
// vertices: {0, 2, 3, 1, 0} is the second triangle of polygon 0, spanning its corners 0, 2 and 3.
struct TriangleViewCase
{
    std::string name;
    MNMesh mesh;
    std::vector<TriangleEntry> triangles;
    // Holds one start per polygon, dead ones included, equal to the number of live triangles
    // before it. Starts of 0, 1, 1 mean that polygon 1 contributed nothing and that polygon 2
    // begins at face 1.
    std::vector<int> firstTriangleOfPolygon;
};

std::vector<TriangleViewCase> TriangleViewCases()
{
    std::vector<TriangleViewCase> cases;
    cases.push_back(
        {"quad then triangle", MakeHostQuadAndTriangle(), {{0, 1, 2, 0, 0}, {0, 2, 3, 1, 0}, {0, 1, 2, 0, 1}}, {0, 2}});

    // The middle triangle is flagged dead, so it yields no face yet keeps its slot. The second
    // face therefore still names polygon 2, not 1.
    MNMesh deadBetween = MakeHostMesh({Point3(0, 0, 0), Point3(1, 0, 0), Point3(0, 1, 0), Point3(1, 1, 0)},
                                      {{0, 1, 2}, {1, 3, 2}, {2, 1, 3}});
    deadBetween.F(1)->SetFlag(MN_DEAD);
    cases.push_back({"dead polygon between two triangles", deadBetween, {{0, 1, 2, 0, 0}, {0, 1, 2, 0, 2}}, {0, 1, 1}});

    // This copy already has polygon 1 dead, so flagging 0 and 2 leaves no live polygon. The start
    // table still has three entries.
    MNMesh allDead = deadBetween;
    allDead.F(0)->SetFlag(MN_DEAD);
    allDead.F(2)->SetFlag(MN_DEAD);
    cases.push_back({"every polygon dead", allDead, {}, {0, 0, 0}});

    // Degrees 2 and 0 give 0 and -2 when two is subtracted. The expected face count of 0 means
    // that the negative result must not reduce the total.
    MNMesh shortFaces = MakeHostMesh({Point3(0, 0, 0), Point3(1, 0, 0)}, {{0, 1}, {}});
    cases.push_back({"polygons of fewer than three corners", shortFaces, {}, {0, 0}});

    // The host's triangulation decides the corners, not a fan.
    MNMesh ownTriangulation = MakeHostQuadAndTriangle();
    // Splits the quad along the diagonal from corner 1 to corner 3, while the first case splits it
    // from 0 to 2. A fan from corner 0 would fail here.
    ownTriangulation.F(0)->tri = {1, 2, 3, 1, 3, 0};
    cases.push_back({"the host's own triangulation",
                     ownTriangulation,
                     {{1, 2, 3, 0, 0}, {1, 3, 0, 1, 0}, {0, 1, 2, 0, 1}},
                     {0, 2}});
    return cases;
}

TEST(MaxTriangleMeshAccess, TriangleViewHoldsTheLivePolygonsTrianglesInOrder)
{
    for (const TriangleViewCase& c : TriangleViewCases())
    {
        SCOPED_TRACE(c.name);
        MaxTriangleMeshAccess handle(c.mesh, 0);
        EXPECT_EQ(GetFaceCount(handle), static_cast<int>(c.triangles.size()));
        EXPECT_EQ(handle.GetTriangles(), c.triangles);
        EXPECT_EQ(handle.GetFirstTriangleOfPolygon(), c.firstTriangleOfPolygon);
        // Asking again neither rebuilds into the old tables nor grows them.
        EXPECT_EQ(GetFaceCount(handle), static_cast<int>(c.triangles.size()));
        EXPECT_EQ(handle.GetFirstTriangleOfPolygon(), c.firstTriangleOfPolygon);
        // Walks each face to its polygon and back again, so the two lookups have to be inverse to
        // each other. Corners are then resolved through the polygon's own vertex list: face 2 of
        // the first case uses corner 1 of polygon 1, which is vertex 4.
        for (int face = 0; face < GetFaceCount(handle); ++face)
        {
            const TriangleEntry& entry = c.triangles[static_cast<std::size_t>(face)];
            // Both outputs start at -1, which no expected entry contains, so a lookup that leaves
            // them unwritten fails.
            int polygon = -1;
            int index = -1;
            EXPECT_EQ(GetFacePolygon(handle, face, polygon, index), entry.indexInPolygon);
            EXPECT_EQ(polygon, entry.polygonIndex);
            EXPECT_EQ(index, entry.indexInPolygon);
            EXPECT_EQ(GetPolygonFaceIndex(handle, polygon, index), face);
            const int corners[3] = {entry.corner0, entry.corner1, entry.corner2};
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(GetFaceVertexIndex(handle, face, k), c.mesh.F(polygon)->vtx[corners[k]]);
        }
    }
}

TEST(MaxTriangleMeshAccess, PolygonFaceCountComesFromTheDegreeAlone)
{
    // Picks the dead-polygon case by position, so reordering the list in TriangleViewCases changes
    // what is tested here. Polygon 1 is dead but has three corners, and its count is still 3 - 2 =
    // 1.
    TriangleViewCase deadBetween = TriangleViewCases()[1];
    MaxTriangleMeshAccess handle(deadBetween.mesh, 0);
    EXPECT_EQ(GetPolygonFaceCount(handle, 1), 1);
    // Dead polygon 1 adds no face to the view, so the first triangle of polygon 2 is face 1 rather
    // than face 2.
    EXPECT_EQ(GetPolygonFaceIndex(handle, 2, 0), 1);
}

TEST(MaxTriangleMeshAccess, TriangleViewFollowsPolygonChanges)
{
    MaxTriangleMeshAccess handle(MakeHostQuadAndTriangle(), false, 0);
    ASSERT_EQ(GetFaceCount(handle), 3);

    // The face is held by value, so it is a separate object from the polygon that is overwritten
    // next. With both polygons triangles, the view shrinks from 3 faces to 1 + 1 = 2.
    MNFace triangle = GetPolygon(handle, 1);
    SetPolygon(handle, 0, triangle);
    EXPECT_EQ(GetFaceCount(handle), 2);
    EXPECT_EQ(GetFaceVertexIndex(handle, 0, 1), 4);

    // A single polygon of four corners remains, giving 4 - 2 = 2 faces. That equals the previous
    // face count, so the size of the start table is checked too.
    SetPolygonCount(handle, 1, 4);
    const int quad[] = {0, 1, 2, 3};
    SetPolygonVertexIndices(handle, 0, quad);
    EXPECT_EQ(GetFaceCount(handle), 2);
    EXPECT_EQ(handle.GetFirstTriangleOfPolygon().size(), 1u);

    // The array holds corner counts, not vertices: one polygon with five corners makes 5 - 2 = 3
    // faces.
    const int pentagon[] = {5};
    SetPolygonVertexCounts(handle, Talvor::Span<const int>(pentagon), 0);
    EXPECT_EQ(GetFaceCount(handle), 3);

    // Changes through the mesh itself: a new polygon count is seen, other changes once announced.
    handle->F(0)->SetFlag(MN_DEAD);
    EXPECT_EQ(GetFaceCount(handle), 3);
    // The dead flag was set behind the handle's back, so the cached 3 was still reported. Dropping
    // the view makes the next query skip the dead pentagon and answer 0.
    handle.InvalidateTriangleView();
    EXPECT_EQ(GetFaceCount(handle), 0);
    handle->setNumFaces(0);
    EXPECT_TRUE(handle.GetFirstTriangleOfPolygon().empty());

    MaxTriangleMeshAccess source(MakeHostQuadAndTriangle(), 0);
    // Makes room for the source's two polygons before they are copied in. The two triangles
    // created here would give 2 faces, while the quad and triangle copied over them give 2 + 1 =
    // 3.
    SetPolygonCount(handle, 2, 3);
    CopyPolygons(handle, source, 0);
    EXPECT_EQ(GetFaceCount(handle), 3);
    EXPECT_EQ(GetFaceVertexIndex(handle, 2, 1), 4);

    // Writing through a face ends up in its polygon: face 2 is the only triangle of polygon 1, so
    // its corner 1 is that polygon's corner 1.
    SetFaceVertexIndex(handle, 2, 1, 3);
    EXPECT_EQ(handle->F(1)->vtx[1], 3);
}

// Describes how a handle is opened and how many host calls its release has to cause.
struct ReleaseCase
{
    bool readOnly;
    // Bit 1 announces changed positions and bit 2 changed normals, as the two getters below decode
    // them.
    unsigned flags;
    int invalidateGeomCache;
    int checkNormals;
};

TEST(MaxTriangleMeshAccess, ReleaseKeepsTheCachesInOrderAsAnnounced)
{
    // A read-only handle notifies nobody, whatever its flags. On a writable one, changed positions
    // cause both calls and changed normals only the normal check. With flags 3 the normal check is
    // asked for by both bits but still runs once.
    const ReleaseCase cases[] = {
        {true, 3, 0, 0}, {true, 1, 0, 0}, {false, 0, 0, 0}, {false, 1, 1, 1}, {false, 2, 0, 1}, {false, 3, 1, 1},
    };
    for (const ReleaseCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "read-only " << c.readOnly << ", flags " << c.flags);
        // The counters belong to a shared control and would otherwise carry the previous case's
        // calls into this one.
        GetMaxSdkControl().Reset();
        MaxTriangleMeshAccess handle(MakeHostQuadAndTriangle(), c.readOnly, c.flags);
        EXPECT_EQ(handle.GetPositionsChanged(), (c.flags & 1) != 0);
        EXPECT_EQ(handle.GetNormalsChanged(), (c.flags & 2) != 0);
        handle.Release();
        EXPECT_EQ(GetMaxSdkControl().MeshCalls().invalidateGeomCache, c.invalidateGeomCache);
        EXPECT_EQ(GetMaxSdkControl().MeshCalls().checkNormals, c.checkNormals);
        EXPECT_FALSE(IsValid(handle));
        // A second release has to do nothing: the handle is already invalid, and a repeated
        // notification would raise the count.
        handle.Release();
        EXPECT_EQ(GetMaxSdkControl().MeshCalls().checkNormals, c.checkNormals);
    }

    GetMaxSdkControl().Reset();
    // Writable with both flags is the setup that makes Release call the host twice. Discard on the
    // same setup has to make neither call.
    MaxTriangleMeshAccess discarded(MakeHostQuadAndTriangle(), false, 3);
    discarded.Discard();
    EXPECT_EQ(GetMaxSdkControl().MeshCalls().invalidateGeomCache, 0);
    EXPECT_EQ(GetMaxSdkControl().MeshCalls().checkNormals, 0);
    GetMaxSdkControl().Reset();
}

TEST(MaxTriangleMeshAccess, RequestedNormalsAreBroughtUpToDateOnTheCopyAlone)
{
    GetMaxSdkControl().Reset();
    const MNMesh source = MakeHostQuadAndTriangle();
    // Flag 16 requests normals, and the host's normal check runs once while the handle is built.
    // Reading a normal afterwards must not run it again, hence the same count of 1 below.
    MaxTriangleMeshAccess handle(source, 16);
    EXPECT_EQ(GetMaxSdkControl().MeshCalls().checkNormals, 1);
    EXPECT_TRUE(handle.GetNormalsRequested());
    EXPECT_TRUE(handle.IsReadOnly());
    EXPECT_EQ(GetVertexNormal(handle, 0), Point3::ZAxis);
    EXPECT_EQ(GetMaxSdkControl().MeshCalls().checkNormals, 1);
    GetMaxSdkControl().Reset();
}

class MaxTriangleMeshAccessReleased : public Talvor::Testing::AssertionCaptureTest
{
};

TEST_F(MaxTriangleMeshAccessReleased, EveryFunctionThrows)
{
    // Reaches the empty state in two ways: handle loses its mesh by being moved from, and moved
    // loses it by Release. Both have to behave alike in the loop below.
    MaxTriangleMeshAccess handle(MakeHostQuadAndTriangle(), false, 0);
    MaxTriangleMeshAccess moved(std::move(handle));
    EXPECT_EQ(GetPolygonCount(moved), 2);
    EXPECT_FALSE(IsValid(handle));
    moved.Release();

    const int vertices[] = {0, 1, 2};
    const std::vector<std::function<void(MaxTriangleMeshAccess&)>> calls = {
        [](MaxTriangleMeshAccess& h) { GetVertexCount(h); },
        [](MaxTriangleMeshAccess& h) { GetVertexPositions(h); },
        [](MaxTriangleMeshAccess& h) { SetVertexNormal(h, 0, Point3::ZAxis); },
        [](MaxTriangleMeshAccess& h) { IsVertexSelected(h, 0); },
        [](MaxTriangleMeshAccess& h) { GetPolygonMaterialId(h, 0); },
        [&](MaxTriangleMeshAccess& h) { SetPolygonVertexIndices(h, 0, vertices); },
        [](MaxTriangleMeshAccess& h) { GetFaceCount(h); },
        [](MaxTriangleMeshAccess& h) { GetFaceVertexIndex(h, 0, 0); },
        [](MaxTriangleMeshAccess& h) { GetTextureChannelCount(h); },
        [](MaxTriangleMeshAccess& h) { GetVertexColor(h, 0, 0, -1); },
        [](MaxTriangleMeshAccess& h) { GetBoundingBox(h); },
        [](MaxTriangleMeshAccess& h) { (void)*h; },
    };
    for (MaxTriangleMeshAccess* released : {&handle, &moved})
        for (const auto& call : calls)
        {
            try
            {
                // A call that returns is recorded as a failure without ending the loop, so the
                // remaining calls are still tried. An exception not derived from std::logic_error
                // would escape the handler and end the test.
                call(*released);
                ADD_FAILURE() << "no exception";
            }
            catch (const std::logic_error& error)
            {
                EXPECT_STREQ(error.what(), "*this != nullptr");
            }
        }
    EXPECT_TRUE(assertions_.HasFailure("*this != nullptr"));
    // The first failure recorded belongs to the first call in the list, GetVertexCount, which gets
    // at the mesh through the arrow operator.
    EXPECT_EQ(assertions_.GetFailures()[0].function, "Talvor::Plugins::MaxTriangleMeshAccess::operator ->");
}

TEST(MaxTriangleMeshAccess, FirstVertexNormalMakesOneExplicitNormalPerVertex)
{
    MaxTriangleMeshAccess handle(MakeHostQuadAndTriangle(), false, 0);
    SetVertexNormal(handle, 4, Point3(0, 1, 0));
    const MNNormalSpec* normals = handle->GetSpecifiedNormals();
    ASSERT_NE(normals, nullptr);
    // The normals have to point back at the mesh inside the handle, not at the temporary it was
    // made from.
    EXPECT_EQ(normals->GetParent(), &*handle);
    EXPECT_EQ(normals->GetNumNormals(), 5);
    ASSERT_EQ(normals->GetNumFaces(), 2);
    // Each corner's normal ID equals its vertex index, so corners that meet at a vertex share one
    // normal.
    for (int face = 0; face < 2; ++face)
    {
        ASSERT_EQ(normals->Face(face).GetDegree(), handle->F(face)->deg);
        for (int corner = 0; corner < normals->Face(face).GetDegree(); ++corner)
            EXPECT_EQ(normals->Face(face).GetNormalID(corner), handle->F(face)->vtx[corner]);
    }
    // All five normals are explicit although only vertex 4 was written. The others are pinned as
    // well.
    EXPECT_EQ(normals->GetNormalExplicitBits().NumberSet(), 5);
    EXPECT_EQ(normals->Normal(4), Point3(0, 1, 0));

    // Later calls store the normal and leave the corner mapping as it is.
    handle->GetSpecifiedNormals()->Face(1).SetNormalID(0, 3);
    SetVertexNormal(handle, 2, Point3(1, 0, 0));
    EXPECT_EQ(handle->GetSpecifiedNormals()->Face(1).GetNormalID(0), 3);
    EXPECT_EQ(handle->GetSpecifiedNormals()->Normal(2), Point3(1, 0, 0));

    // A vertex added since: its normal joins the pool and is as explicit as the others.
    SetVertexCount(handle, 6);
    // The pool held five normals, with indices 0 to 4, so writing index 5 has to extend it to six
    // first.
    SetVertexNormal(handle, 5, Point3(0, 0, -1));
    ASSERT_EQ(handle->GetSpecifiedNormals()->GetNumNormals(), 6);
    EXPECT_EQ(handle->GetSpecifiedNormals()->Normal(5), Point3(0, 0, -1));
    EXPECT_TRUE(handle->GetSpecifiedNormals()->GetNormalExplicit(5));
}

TEST(MaxTriangleMeshAccess, PolygonCountResetsEveryPolygon)
{
    // Leaves marks on the polygons that a mere resize from three to two would keep: a material, a
    // smoothing group and a dead flag. All have to be gone afterwards.
    MNMesh mesh = MakeHostMesh({Point3(0, 0, 0), Point3(1, 0, 0), Point3(0, 1, 0)}, {{0, 1, 2}, {0, 1, 2}, {0, 1, 2}});
    mesh.F(0)->material = 9;
    mesh.F(0)->smGroup = 4;
    mesh.F(1)->SetFlag(MN_DEAD);
    MaxTriangleMeshAccess handle(mesh, false, 0);
    SetPolygonCount(handle, 2, 4);
    ASSERT_EQ(GetPolygonCount(handle), 2);
    for (int p = 0; p < 2; ++p)
    {
        EXPECT_EQ(GetPolygonVertexCount(handle, p), 4);
        EXPECT_EQ(handle->F(p)->smGroup, 1u);
        EXPECT_EQ(handle->F(p)->material, 1);
        EXPECT_FALSE(handle->F(p)->GetFlag(MN_DEAD)) << "polygon " << p << " is one of the new ones";
    }
    // Two live quads give 2 + 2 = 4 faces. A dead flag left on polygon 1 would give 2.
    EXPECT_EQ(GetFaceCount(handle), 4);
}

TEST(MaxTriangleMeshAccess, MaterialIdsReadBackAsWritten)
{
    MaxTriangleMeshAccess handle(MakeHostQuadAndTriangle(), false, 0);
    EXPECT_EQ(GetPolygonMaterialId(handle, 0), 1); // the host's id 0, counted from 1
    SetPolygonMaterialId(handle, 0, 4);
    EXPECT_EQ(GetPolygonMaterialId(handle, 0), 4);
    // The host stores one less than the ID used by the functions, so 4 is kept as 3.
    EXPECT_EQ(handle->F(0)->material, 3);
    SetPolygonMaterialId(handle, 1, GetPolygonMaterialId(handle, 1));
    EXPECT_EQ(handle->F(1)->material, 0);
    // The host's ID is an unsigned 16-bit value, so 65535 + 1 wraps to 0. Writing 0 wraps back to
    // 65535, which keeps reading and writing exact inverses at this end too.
    handle->F(1)->material = 65535;
    EXPECT_EQ(GetPolygonMaterialId(handle, 1), 0);
    SetPolygonMaterialId(handle, 1, 0);
    EXPECT_EQ(handle->F(1)->material, 65535);
}

TEST(MaxTriangleMeshAccess, SelectionsAnswerFalseOutsideTheMesh)
{
    MaxTriangleMeshAccess handle(MakeHostQuadAndTriangle(), false, 0);
    // The mesh has vertices 0 to 4. Index 3 is inside, while 5 and -1 are outside and have to be
    // ignored when written and answered with false when read.
    SetVertexSelected(handle, 3, true);
    SetVertexSelected(handle, 5, true);
    SetVertexSelected(handle, -1, true);
    EXPECT_TRUE(IsVertexSelected(handle, 3));
    EXPECT_FALSE(IsVertexSelected(handle, 5));
    EXPECT_FALSE(IsVertexSelected(handle, -1));
    SetVertexSelected(handle, 3, false);
    EXPECT_FALSE(IsVertexSelected(handle, 3));

    handle->F(1)->SetFlag(MN_SEL);
    EXPECT_EQ(GetSelectedPolygonCount(handle), 1);
    EXPECT_TRUE(IsPolygonSelected(handle, 1));
    EXPECT_FALSE(IsPolygonSelected(handle, 2));
    // Faces take their selection from their polygon: face 2 belongs to the selected triangle, face
    // 1 to the unselected quad.
    EXPECT_TRUE(IsFaceSelected(handle, 2));
    EXPECT_FALSE(IsFaceSelected(handle, 1));
}

TEST(MaxTriangleMeshAccess, VerticesAndBoundsReadTheHostRecords)
{
    MaxTriangleMeshAccess handle(MakeHostQuadAndTriangle(), false, 0);
    // Positions are read in place from the host's vertex records, which are 20 bytes apart
    // although three floats fill only 12. Vertex 4 therefore starts at byte 4 * 20 = 80, and its
    // first float is x.
    const auto view = GetVertexPositions(handle);
    EXPECT_EQ(view.stride, 20);
    EXPECT_EQ(view.count, 5);
    const auto* bytes = reinterpret_cast<const unsigned char*>(view.data);
    EXPECT_EQ(*reinterpret_cast<const float*>(bytes + 4 * view.stride), 2.0f);

    // The new position lies below the others in y and above them in z, so the box must follow the
    // write on both sides.
    SetVertexPosition(handle, 4, Point3(2, -1, 3));
    EXPECT_EQ(GetVertexPosition(handle, 4), Point3(2, -1, 3));
    const auto box = GetBoundingBox(handle);
    EXPECT_EQ(box.GetMin()[1], -1);
    EXPECT_EQ(box.GetMax()[2], 3);
    EXPECT_EQ(GetPolygonNormal(handle, 0), Point3::ZAxis);
    EXPECT_EQ(GetPolygonVertexIndex(handle, 1, 1), 4);

    SetVertexCount(handle, 2);
    EXPECT_EQ(GetVertexCount(handle), 2);
    EXPECT_EQ(GetVertexPositions(MaxTriangleMeshAccess(MNMesh(), 0)).data, nullptr);
    EXPECT_FALSE(HasMapChannels(*handle));
}

} // namespace
