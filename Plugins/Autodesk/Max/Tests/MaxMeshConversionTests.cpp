/*
 * Checks the conversions between polygon meshes, the host's MNMesh and flat arrays. The central
 * test sends the shared meshes, given extra texture and material data by Decorated, through a host
 * mesh, a triangle view and arrays and then back into a host mesh, with ExpectHostMeshIs comparing
 * the results. The others refill a host mesh that already holds data and check what is kept, reset
 * or dropped. A texture map survives a refill when its faces still match the polygons' corner
 * counts. Most tests build their own meshes; the one on empty sources also reads call counters
 * shared by the process.
 */
#include "Plugins/Autodesk/Max/MaxMeshConversion.h"

#include "Plugins/Autodesk/Max/CommonImplementation.h"

#include "Testing/Geometry/TestMeshes.h"
#include "Testing/MaxAdapter/ArrayPolygonMesh.h"
#include "Testing/MaxAdapter/HostTestMeshes.h"

#include <MaxSdkControl.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

using namespace Talvor::Plugins::Autodesk::Max;
using Talvor::Plugins::MaxTriangleMeshAccess;
using Talvor::Testing::ArrayPolygonMesh;
using Talvor::Testing::InMemoryPolygonMesh;

Point3 ToPoint3(const Vector3& v)
{
    return Point3(v[0], v[1], v[2]);
}

// Adds a second texture channel of coordinates (z, x, y) per vertex, the planar channel 0 and material ids.
InMemoryPolygonMesh Decorated(InMemoryPolygonMesh mesh)
{
    // The mesh parameter is a copy, so the plain mesh in the caller's list stays undecorated.
    Talvor::Testing::SetPlanarTextureChannel(mesh, 0);
    mesh.SetTextureChannelCount(2);
    const int n = mesh.GetVertexCount();
    std::vector<Vector3> positions(static_cast<std::size_t>(n));
    mesh.GetVertexPositions(0, n, positions.data());
    // Cycling the coordinates makes channel 1 differ from the positions and from channel 0, so
    // mixed up channels show as wrong values.
    for (Vector3& p : positions)
        p = Vector3(p[2], p[0], p[1]);
    mesh.SetTextureCoordinateCount(1, n);
    mesh.SetTextureCoordinates(1, 0, n, positions.data());
    for (int p = 0; p < mesh.GetPolygonCount(); ++p)
    {
        const int d = mesh.GetPolygonVertexCount(p);
        std::vector<int> corners(static_cast<std::size_t>(d));
        mesh.GetPolygonVertexIndices(p, 0, d, corners.data());
        // With 8 vertices corner 0 becomes 7 and corner 3 becomes 4. The result stays between 0
        // and n - 1, which is valid because the channel has one coordinate per vertex.
        for (int& c : corners)
            c = n - 1 - c; // indices of their own, not the vertex indices
        mesh.SetPolygonTextureCoordinateIndices(1, p, 0, d, corners.data());
        // Gives ids 2, 5, 8 and so on. They differ from polygon to polygon and never equal 1, the
        // material a face gets when the source has no ids, so a lost id cannot go unnoticed.
        mesh.SetPolygonAttribute(p, 3 * p + 2);
    }
    return mesh;
}

// The ASSERT checks guard the loops that follow them, which would index out of range if a count
// differed. A failed ASSERT leaves this helper but not the test that called it.
void ExpectHostMeshIs(const MNMesh& host, const InMemoryPolygonMesh& source)
{
    ASSERT_EQ(host.VNum(), source.GetVertexCount());
    ASSERT_EQ(host.FNum(), source.GetPolygonCount());
    std::vector<Vector3> positions(static_cast<std::size_t>(host.VNum()));
    source.GetVertexPositions(0, host.VNum(), positions.data());
    for (int v = 0; v < host.VNum(); ++v)
        EXPECT_EQ(host.P(v), ToPoint3(positions[v]));
    // Host map 0 holds vertex colours, so source channel c is found in map c + 1 and a source with
    // two channels needs three maps.
    ASSERT_EQ(host.MNum(), source.GetTextureChannelCount() + 1);
    for (int c = 0; c < source.GetTextureChannelCount(); ++c)
    {
        const MNMap& map = *host.M(c + 1);
        EXPECT_FALSE(map.GetFlag(MN_DEAD));
        const int m = source.GetTextureCoordinateCount(c);
        ASSERT_EQ(map.VNum(), m);
        std::vector<Vector3> coordinates(static_cast<std::size_t>(m));
        source.GetTextureCoordinates(c, 0, m, coordinates.data());
        for (int k = 0; k < m; ++k)
            EXPECT_EQ(map.v[k], ToPoint3(coordinates[k]));
        ASSERT_EQ(map.FNum(), host.FNum());
        for (int p = 0; p < host.FNum(); ++p)
            for (int k = 0; k < source.GetPolygonVertexCount(p); ++k)
                EXPECT_EQ(map.f[p].tv[k], source.GetPolygonTextureCoordinateIndex(c, p, k));
    }
    for (int p = 0; p < host.FNum(); ++p)
    {
        const MNFace& face = *host.F(p);
        const int d = source.GetPolygonVertexCount(p);
        ASSERT_EQ(face.deg, d);
        std::vector<int> corners(static_cast<std::size_t>(d));
        source.GetPolygonVertexIndices(p, 0, d, corners.data());
        // Compares the first d entries, since the degree and not the length of the host's vertex
        // list says how many corners count.
        EXPECT_EQ(std::vector<int>(face.vtx.begin(), face.vtx.begin() + d), corners);
        // Material 1 is the fallback for a source without polygon ids. The smoothing group is 1 in
        // either case, and no export flags may be left set.
        EXPECT_EQ(face.material, source.HasPolygonAttribute() ? source.GetPolygonAttribute(p) : 1);
        EXPECT_EQ(face.smGroup, 1u);
        EXPECT_EQ(face.ExportFlags(), 0u);
    }
}

TEST(MaxMeshConversion, PolygonMeshesTravelThroughHostMeshesAndArraysUnchanged)
{
    for (const auto& [name, plain] : Talvor::Testing::AllSharedTestMeshes<float>())
    {
        SCOPED_TRACE(name);
        const InMemoryPolygonMesh source = Decorated(plain);

        MNMesh host;
        ASSERT_TRUE(FillMNMesh(source, host, nullptr));
        ExpectHostMeshIs(host, source);

        // Vertex colours on the host stay through a refill of the same polygons.
        host.M(0)->ClearFlag(MN_DEAD);
        // One colour is enough: the loop below makes a map face per polygon with the polygon's
        // degree and points all its corners at entry 0. Matching degrees are what lets the map
        // stay through the refill.
        host.M(0)->setNumVerts(1);
        host.M(0)->V(0) = Point3(1, 0.5f, 0.25f);
        host.M(0)->setNumFaces(host.FNum());
        for (int p = 0; p < host.FNum(); ++p)
            host.M(0)->F(p)->MakePoly(host.F(p)->deg, std::vector<int>(host.F(p)->deg, 0).data());
        ASSERT_TRUE(FillMNMesh(source, host, nullptr));
        ExpectHostMeshIs(host, source);
        // The handle reads the host mesh as triangles, so it is made after the second fill and
        // serves both the triangle checks and the export below.
        MaxTriangleMeshAccess handle(host, 0);
        EXPECT_EQ(Talvor::Plugins::GetVertexColor(handle, 0, 1, -1), Point3(1, 0.5f, 0.25f));

        // The triangle view is the source's fan triangulation.
        ASSERT_EQ(Talvor::Plugins::GetFaceCount(handle), source.GetTriangleCount());
        std::vector<int> triangles(3 * static_cast<std::size_t>(source.GetTriangleCount()));
        std::vector<int> polygons(static_cast<std::size_t>(source.GetTriangleCount()));
        source.GetTriangleVertexIndices(0, source.GetTriangleCount(), triangles.data());
        source.GetTrianglePolygonIndices(0, source.GetTriangleCount(), polygons.data());
        // The host's triangles must come in the same order as the source's and name the same
        // polygon, as callers may carry per-triangle data across by index.
        for (int t = 0; t < source.GetTriangleCount(); ++t)
        {
            int polygon = -1;
            int index = -1;
            Talvor::Plugins::GetFacePolygon(handle, t, polygon, index);
            EXPECT_EQ(polygon, polygons[t]);
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(Talvor::Plugins::GetFaceVertexIndex(handle, t, k), triangles[3 * t + k]);
        }

        // To arrays: the first texture channel, the ids and the normals go along.
        ArrayPolygonMesh arrays;
        ASSERT_TRUE(ExportMeshArrays(handle, arrays, true, true, true, true));
        EXPECT_EQ(arrays.VertexCount(), source.GetVertexCount());
        EXPECT_EQ(arrays.cornerCounts.size(), static_cast<std::size_t>(source.GetPolygonCount()));
        EXPECT_EQ(arrays.TextureVertexCount(), source.GetTextureCoordinateCount(0));
        // Texture indices run parallel to the vertex indices, one per polygon corner, even though
        // their values may differ.
        EXPECT_EQ(arrays.textureIndices.size(), arrays.vertexIndices.size());
        ASSERT_EQ(arrays.materialIds.size(), static_cast<std::size_t>(source.GetPolygonCount()));
        for (int p = 0; p < source.GetPolygonCount(); ++p)
            EXPECT_EQ(arrays.materialIds[p], source.GetPolygonAttribute(p));
        std::vector<Vector3> normals(static_cast<std::size_t>(source.GetVertexCount()));
        source.GetVertexNormals(0, source.GetVertexCount(), normals.data());
        ASSERT_EQ(arrays.normals.size(), normals.size());
        // A vertex of degenerate polygons alone has no normal to compare (the host answers zero there).
        for (std::size_t v = 0; v < normals.size(); ++v)
        {
            if (Length(ToPoint3(arrays.normals[v])) == 0.0f)
                continue;
            EXPECT_LT(Length(ToPoint3(arrays.normals[v]) - ToPoint3(normals[v])), 1e-4f) << v;
        }

        // And back: the arrays give the host mesh again, with the one texture channel they carry.
        MNMesh again;
        ASSERT_TRUE(FillMNMeshFromArrays(arrays, again, nullptr));
        // The export carries the first channel alone, so the expectation is a copy of the source
        // with channel 1 removed. Materials and channel 0 still have to match after the full round
        // trip.
        InMemoryPolygonMesh oneChannel = source;
        oneChannel.SetTextureChannelCount(1);
        ExpectHostMeshIs(again, oneChannel);
    }
}

// Prepares a host mesh with leftovers of several kinds: a deleted face with an old material, two
// texture maps and specified normals. Refilling with the same polygon layout must revive the face,
// put its material back to 1 and drop the normals, which belong to the old geometry.
TEST(MaxMeshConversion, StaleHostDataDoesNotOutliveARefill)
{
    MNMesh host = Talvor::Testing::MakeHostQuadAndTriangle();
    host.F(1)->SetFlag(MN_DEAD);
    host.F(1)->material = 9;
    host.SetMapNum(3);
    // Both maps are first built to fit, with one face of degree 4 and one of degree 3. Map 2 is
    // then spoiled in a single degree, so its face count alone does not reveal the mismatch.
    for (int m : {1, 2})
    {
        host.M(m)->ClearFlag(MN_DEAD);
        host.M(m)->setNumVerts(5);
        host.M(m)->setNumFaces(2);
        host.M(m)->F(0)->MakePoly(4, std::vector<int>{0, 1, 2, 3}.data());
        host.M(m)->F(1)->MakePoly(3, std::vector<int>{1, 4, 2}.data());
    }
    host.M(2)->F(1)->deg = 4; // no longer fits the triangle
    host.SpecifyNormals();

    // Same polygons, no texture channels, no material ids.
    InMemoryPolygonMesh source(
        {Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(1, 1, 0), Vector3(0, 1, 0), Vector3(2, 0, 0)},
        {{0, 1, 2, 3}, {1, 4, 2}});
    ASSERT_TRUE(FillMNMesh(source, host, nullptr));
    // The source has no texture channels, yet the number of maps stays 3. Map 1 keeps its two
    // faces because they still fit, while map 2 is emptied and marked dead in place.
    EXPECT_EQ(host.MNum(), 3);
    EXPECT_EQ(host.M(1)->FNum(), 2);
    EXPECT_EQ(host.M(2)->FNum(), 0);
    EXPECT_TRUE(host.M(2)->GetFlag(MN_DEAD));
    EXPECT_EQ(host.GetSpecifiedNormals(), nullptr);
    EXPECT_FALSE(host.F(1)->GetFlag(MN_DEAD));
    EXPECT_EQ(host.F(1)->material, 1);

    // Other polygons: the map that fitted does not any more.
    ASSERT_TRUE(FillMNMesh(Talvor::Testing::MakeTriangleMesh<float>(), host, nullptr));
    // The map kept by the refill above is dropped by this one, so the fit is judged anew on each
    // fill against the incoming polygons.
    EXPECT_EQ(host.M(1)->FNum(), 0);
}

// The quad and triangle with a hidden (alpha) map for its two polygons.
MNMesh HostMeshWithAlphaMap()
{
    // The hidden map is reached by its own constant and not through the numbered texture maps, so
    // clearing unused texture channels does not cover it.
    MNMesh host = Talvor::Testing::MakeHostQuadAndTriangle();
    MNMap& alpha = *host.M(MAP_ALPHA);
    // The map has to be live and filled to begin with; otherwise the later checks for an emptied,
    // dead map would pass without the conversion doing anything.
    alpha.ClearFlag(MN_DEAD);
    alpha.setNumVerts(5);
    alpha.setNumFaces(2);
    alpha.F(0)->MakePoly(4, std::vector<int>{0, 1, 2, 3}.data());
    alpha.F(1)->MakePoly(3, std::vector<int>{1, 4, 2}.data());
    return host;
}

// One triangle, from arrays with or without a texture channel.
ArrayPolygonMesh ArrayTriangle(bool withTexture)
{
    // Positions are a flat list with three floats per vertex, so nine numbers make the three
    // corners.
    ArrayPolygonMesh source({0, 0, 0, 1, 0, 0, 0, 1, 0}, {{0, 1, 2}});
    if (withTexture)
    {
        // Texture vertices use three floats too, and textureIndices needs one entry per polygon
        // corner. Both lists are required for a usable channel.
        source.textureVertices = {0, 0, 0, 1, 0, 0, 0, 1, 0};
        source.textureIndices = {0, 1, 2};
    }
    return source;
}

// Keeping a hidden map whose faces no longer match would leave it with face data for polygons that
// do not exist. The fill has to drop it on every route into the host mesh.
TEST(MaxMeshConversion, HiddenMapsThatNoLongerFitThePolygonsAreDropped)
{
    const auto expectDropped = [](const MNMesh& host)
    {
        EXPECT_EQ(host.M(MAP_ALPHA)->FNum(), 0);
        EXPECT_TRUE(host.M(MAP_ALPHA)->GetFlag(MN_DEAD));
    };
    {
        SCOPED_TRACE("from the mesh interface");
        MNMesh host = HostMeshWithAlphaMap();
        ASSERT_TRUE(FillMNMesh(Talvor::Testing::MakeTriangleMesh<float>(), host, nullptr));
        expectDropped(host);
    }
    // Runs the array route with and without a texture channel, as hidden maps must be checked
    // whether or not the numbered maps are being rewritten.
    for (bool withTexture : {false, true})
    {
        SCOPED_TRACE(withTexture ? "from arrays with texture" : "from arrays");
        ArrayPolygonMesh source = ArrayTriangle(withTexture);
        MNMesh host = HostMeshWithAlphaMap();
        ASSERT_TRUE(FillMNMeshFromArrays(source, host, nullptr));
        expectDropped(host);
    }

    // The same polygons again: the hidden map still fits and stays.
    MNMesh host = HostMeshWithAlphaMap();
    // Corner counts 4 and 3 match the alpha map's faces, so this fill must leave the map live with
    // both faces.
    const InMemoryPolygonMesh same(
        {Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(1, 1, 0), Vector3(0, 1, 0), Vector3(2, 0, 0)},
        {{0, 1, 2, 3}, {1, 4, 2}});
    ASSERT_TRUE(FillMNMesh(same, host, nullptr));
    EXPECT_EQ(host.M(MAP_ALPHA)->FNum(), 2);
    EXPECT_FALSE(host.M(MAP_ALPHA)->GetFlag(MN_DEAD));
}

// The host starts with five vertices and is filled with three, so vertices 0 and 1 reuse existing
// entries together with their flags. A deletion flag left on vertex 0 would make a freshly written
// vertex count as deleted.
TEST(MaxMeshConversion, FilledVerticesAreLiveWhateverTheHostHadDeleted)
{
    const auto deleted = []
    {
        MNMesh host = Talvor::Testing::MakeHostQuadAndTriangle();
        host.V(0)->SetFlag(MN_DEAD);
        // A second, unrelated flag distinguishes clearing the deletion mark from wiping all flags,
        // which would lose the user's vertex selection.
        host.V(1)->SetFlag(MN_SEL);
        return host;
    };
    const auto expectLive = [](const MNMesh& host)
    {
        ASSERT_EQ(host.VNum(), 3);
        for (int v = 0; v < host.VNum(); ++v)
            EXPECT_FALSE(host.V(v)->GetFlag(MN_DEAD)) << "vertex " << v;
        EXPECT_TRUE(host.V(1)->GetFlag(MN_SEL)) << "only the deletion is undone";
    };
    MNMesh host = deleted();
    const InMemoryPolygonMesh triangle({Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0)}, {{0, 1, 2}});
    ASSERT_TRUE(FillMNMesh(triangle, host, nullptr));
    expectLive(host);

    // Starts again from a newly marked mesh, because the first fill has already cleared the flag
    // under test.
    host = deleted();
    ArrayPolygonMesh source = ArrayTriangle(false);
    ASSERT_TRUE(FillMNMeshFromArrays(source, host, nullptr));
    expectLive(host);
}

TEST(MaxMeshConversion, EmptySourcesLeaveTheMeshAlone)
{
    MNMesh host = Talvor::Testing::MakeHostQuadAndTriangle();
    const MNMesh before = host;
    // Comes after the host mesh is built, so that the counters read at the end cover the two
    // rejected fills and nothing from the setup.
    Talvor::GetMaxSdkControl().Reset();
    EXPECT_FALSE(FillMNMesh(InMemoryPolygonMesh(), host, nullptr));
    ArrayPolygonMesh empty;
    EXPECT_FALSE(FillMNMeshFromArrays(empty, host, nullptr));
    EXPECT_EQ(host.VNum(), before.VNum());
    EXPECT_EQ(host.FNum(), before.FNum());
    // A fill that returns false must not invalidate caches or rebuild the mesh, since nothing has
    // changed.
    EXPECT_EQ(Talvor::GetMaxSdkControl().MeshCalls().invalidateGeomCache, 0);
    EXPECT_EQ(Talvor::GetMaxSdkControl().MeshCalls().fillInMesh, 0);
}

// One row of the blending test. The flag supported says whether the host mesh carries selection
// weights at all, weight is that of vertex 0, and expectedX is where this vertex ends when it
// moves from x = 0 towards x = 8.
struct BlendCase
{
    bool supported;
    float weight;
    bool translated;
    float expectedX;
};

// The weight is the share of the old position that is kept: new * (1 - weight) + old * weight.
// With 0.25 this gives 8 * 0.75 = 6, and weight 1 leaves the vertex where it was. The transform
// acts on the new position before blending, so with a shift of 1 the result is 9 * 0.75 = 6.75 and
// not 6 + 1 = 7.
TEST(MaxMeshConversion, SoftSelectionHoldsVerticesBackByTheirWeight)
{
    const BlendCase cases[] = {
        {true, 0.25f, false, 6},    {true, 0, false, 8},      {true, 1, false, 0},
        {true, 0.25f, true, 6.75f}, {false, 0.25f, false, 8},
    };
    Transform translation = Transform::Identity();
    // Row 0 of the last column is the x translation, as Transform acts on column vectors.
    translation(0, 3) = 1;
    for (const BlendCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.supported << " " << c.weight << " " << c.translated);
        // The host has two vertices and the source three, so the fill has to enlarge the mesh and
        // still read the old position and weight of vertex 0.
        MNMesh host = Talvor::Testing::MakeHostMesh({Point3(0, 0, 0), Point3(0, 5, 0)}, {});
        if (c.supported)
        {
            host.setVDataSupport(VDATA_SELECT);
            host.GetVD(VDATA_SELECT)[0] = c.weight;
        }
        const InMemoryPolygonMesh source({Vector3(8, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 2)}, {});
        EXPECT_TRUE(FillVertexPositions(source, host, true, c.translated ? &translation : nullptr));
        ASSERT_EQ(host.VNum(), 3);
        EXPECT_FLOAT_EQ(host.P(0).x, c.expectedX);
        EXPECT_FLOAT_EQ(host.P(2).z, 2); // a new vertex has weight 0

        ArrayPolygonMesh arrays({8, 0, 0, 0, 1, 0, 0, 0, 2}, {});
        // Here one old vertex grows to three, which checks the same blending rule on the array
        // route.
        MNMesh fromArrays = Talvor::Testing::MakeHostMesh({Point3(0, 0, 0)}, {});
        fromArrays.setVDataSupport(VDATA_SELECT, c.supported);
        if (c.supported)
            fromArrays.GetVD(VDATA_SELECT)[0] = c.weight;
        EXPECT_TRUE(FillArrayVertexPositions(arrays, fromArrays, true, c.translated ? &translation : nullptr));
        EXPECT_FLOAT_EQ(fromArrays.P(0).x, c.expectedX);
    }

    // Without blending every vertex takes the new position, moved by the transform.
    MNMesh host;
    FillVertexPositions(Talvor::Testing::MakeCubeMesh<float>(), host, false, &translation);
    // The cube's first vertex is at the origin, so the shift alone puts it at x = 1.
    EXPECT_EQ(host.P(0), Point3(1, 0, 0));
    // The second argument is the first vertex to read and the optional third is how many. From
    // vertex 6 of a cube's 8, two are left; without a count the read runs to the end.
    EXPECT_EQ(ReadVertexPositions(Talvor::Testing::MakeCubeMesh<float>(), 6).size(), 2u);
    EXPECT_EQ(ReadVertexPositions(Talvor::Testing::MakeCubeMesh<float>(), 2, 3).size(), 3u);
}

// Incomplete optional data is ignored as a whole, not used in part: three ids for four polygons
// give all four material 1, and texture vertices without indices give no channel, so even the two
// existing maps are removed. The geometry is still filled.
TEST(MaxMeshConversion, ArraysWithoutFullTextureDataOrIdsFallBack)
{
    // Four polygons, three ids; texture vertices without indices.
    ArrayPolygonMesh source({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, {{0, 1, 2}, {0, 2, 3}, {2, 1, 0}, {3, 2, 0}},
                            {0, 0, 0, 1, 1, 0});
    source.materialIds = {4, 5, 6};
    MNMesh host = Talvor::Testing::MakeHostQuadAndTriangle();
    host.SetMapNum(2);
    ASSERT_TRUE(FillMNMeshFromArrays(source, host, nullptr));
    EXPECT_EQ(host.MNum(), 0);
    ASSERT_EQ(host.FNum(), 4);
    for (int p = 0; p < 4; ++p)
        EXPECT_EQ(host.F(p)->material, 1);
    EXPECT_EQ(host.F(3)->vtx, (std::vector<int>{3, 2, 0}));

    // Adding the missing data makes both sets complete. A host material id has 16 bits, so 70000
    // is stored as 70000 - 65536 = 4464.
    source.materialIds.push_back(70000);
    source.textureIndices = {0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1, 0};
    ASSERT_TRUE(FillMNMeshFromArrays(source, host, nullptr));
    EXPECT_EQ(host.F(3)->material, 70000 & 0xFFFF);
    ASSERT_EQ(host.MNum(), 2);
    EXPECT_EQ(host.M(1)->VNum(), 2);
    // Polygon 2 starts at entry 3 + 3 = 6 of the flat index list and takes entries 6 to 8, which
    // are 1, 1, 0.
    EXPECT_EQ(host.M(1)->f[2].tv, (std::vector<int>{1, 1, 0}));
}

TEST(MaxMeshConversion, ExportReplacesWhatItWritesAndKeepsWhatItWasNotAsked)
{
    MNMesh host = Talvor::Testing::MakeHostQuadAndTriangle();
    host.SetMapNum(2);
    host.M(1)->setNumVerts(3);
    host.M(1)->setNumFaces(1); // not one map face per polygon
    // The target is filled beforehand with values and lengths that do not suit the host mesh, so
    // anything appended to or left over from the old content shows in the sizes.
    ArrayPolygonMesh target({9, 9, 9}, {{0, 0, 0}});
    target.materialIds = {7, 7, 7, 7};
    target.normals.resize(9);

    ASSERT_TRUE(FillArraysFromMNMesh(host, target, false, true, true, true));
    // The first flag is false, so the old positions stay as they were while the polygons are
    // replaced: 4 + 3 corners give seven vertex indices.
    EXPECT_EQ(target.positions, (std::vector<float>{9, 9, 9}));
    EXPECT_EQ(target.cornerCounts, (std::vector<int>{4, 3}));
    EXPECT_EQ(target.vertexIndices, (std::vector<int>{0, 1, 2, 3, 1, 4, 2}));
    // The host's texture map has one face for two polygons and cannot supply an index for every
    // corner, so no texture data is written.
    EXPECT_TRUE(target.textureVertices.empty());
    EXPECT_TRUE(target.textureIndices.empty());
    EXPECT_EQ(target.materialIds, (std::vector<int>{0, 0}));
    EXPECT_EQ(target.normals.size(), 5u);

    // Asking again gives the same arrays, not twice as many.
    ASSERT_TRUE(FillArraysFromMNMesh(host, target, true, true, false, true));
    EXPECT_EQ(target.materialIds.size(), 2u);
    EXPECT_EQ(target.normals.size(), 5u);
    // Positions are requested this time: 5 vertices with 3 floats each replace the earlier three
    // numbers.
    EXPECT_EQ(target.positions.size(), 15u);
    EXPECT_EQ(target.setMeshDataCalls, 2);

    MaxTriangleMeshAccess released(host, 0);
    released.Release();
    // A released handle no longer gives access to the mesh, so the export must refuse it with an
    // exception and not read through it.
    EXPECT_THROW(ExportMeshArrays(released, target, true, true, true, true), std::logic_error);
}

// The quad 10, 11, 12, 13 is split into the triangles (10, 11, 12) and (12, 13, 10). In both the
// shared diagonal runs from the third corner to the first, which is edge C, so showing edges A and
// B alone displays the quad's outline.
TEST(MaxMeshConversion, QuadsBecomeTwoTrianglesWithAHiddenDiagonal)
{
    Face faces[2];
    // The two faces start with opposite edge visibility and different upper flag bits, where the
    // material id is kept. Setting bits without clearing the old ones would leave a wrong id or a
    // visible diagonal in the first face.
    faces[0].flags = 0xFFFF0000u | EDGE_ALL;
    faces[1].flags = 0x12340000u;
    MakeQuadFaces(faces, 10, 11, 12, 13, 6, 3);
    EXPECT_EQ(faces[0].v[0], 10u);
    EXPECT_EQ(faces[0].v[2], 12u);
    EXPECT_EQ(faces[1].v[0], 12u);
    EXPECT_EQ(faces[1].v[1], 13u);
    EXPECT_EQ(faces[1].v[2], 10u);
    for (const Face& face : faces)
    {
        EXPECT_EQ(face.getSmGroup(), 6u);
        EXPECT_EQ(face.getMatID(), 3);
        EXPECT_EQ(face.flags & EDGE_ALL, EDGE_A | EDGE_B);
    }
}

} // namespace
