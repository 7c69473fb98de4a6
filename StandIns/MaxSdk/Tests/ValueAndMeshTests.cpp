// The stand-in host's values and meshes behave as the host's do where plug-ins depend on it.

#include <MNNormalSpec.h>
#include <MaxSdkControl.h>
#include <bitarray.h>
#include <interval.h>
#include <matrix3.h>
#include <mesh.h>
#include <mnmesh.h>
#include <tab.h>
#include <units.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <numbers>
#include <stdexcept>

namespace
{

using Talvor::GetMaxSdkControl;

// Checks each component on its own with an absolute tolerance of 1e-5, because a quarter turn
// built from a float pi leaves tiny residues where the exact result has zeros.
void ExpectNear(const Point3& actual, const Point3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

// Transforms write the point on the left, so in a product the left factor reaches the point first.
// The cases pick turns and moves that give different results when swapped.
TEST(MaxSdkValues, Matrix3AppliesToRowVectorsAndProductsApplyTheLeftFactorFirst)
{
    Matrix3 m = RotateZMatrix(std::numbers::pi_v<float> / 2);
    ExpectNear(Point3::XAxis * m, Point3::YAxis);
    m.Translate(Point3(1, 2, 3));
    // Translate acts after the rotation already in m: (1, 0, 0) turns to (0, 1, 0) and then moves
    // to (1, 3, 3). Moving first would give (2, 2, 3), turned to (-2, 2, 3). VectorTransform
    // leaves the move out, as a direction has no position.
    ExpectNear(Point3(1, 0, 0) * m, Point3(1, 3, 3));
    ExpectNear(VectorTransform(m, Point3(1, 0, 0)), Point3(0, 1, 0));

    // The origin moves to (1, 0, 0) and then turns to (0, 1, 0); with the factors swapped it would
    // end at (1, 0, 0).
    const Matrix3 product = TransMatrix(Point3(1, 0, 0)) * RotateZMatrix(std::numbers::pi_v<float> / 2);
    ExpectNear(Point3::Origin * product, Point3(0, 1, 0));

    const Matrix3 inverse = Inverse(m);
    ExpectNear((Point3(4, -5, 6) * m) * inverse, Point3(4, -5, 6));
    // Three zero rows make the matrix singular. Inverse answers with the identity, dropping even
    // the translation of (1, 1, 1).
    EXPECT_TRUE(Inverse(Matrix3(Point3(), Point3(), Point3(), Point3(1, 1, 1))).IsIdentity());
}

TEST(MaxSdkValues, Matrix3FlagsFollowTheRows)
{
    Matrix3 m;
    EXPECT_EQ(m.GetIdentFlags(), MAT_IDENT);
    // Row 3 is the translation, so setting it takes away the position flag alone.
    m.SetRow(3, Point3(0, 0, 1));
    EXPECT_EQ(m.GetIdentFlags(), ROT_IDENT | SCL_IDENT);
    // A stretched axis clears the rotation flag along with the scale flag, although nothing has
    // turned; with the translation still in row 3 no flag is left.
    m.SetRow(0, Point3(2, 0, 0));
    EXPECT_EQ(m.GetIdentFlags(), 0u);
    m.IdentityMatrix();
    EXPECT_TRUE(m.IsIdentity());
}

TEST(MaxSdkValues, IntervalsIntersect)
{
    // The intersection takes the later start and the earlier end: max(0, 5) = 5 and min(10, 20) =
    // 10.
    EXPECT_EQ(Interval(0, 10) & Interval(5, 20), Interval(5, 10));
    EXPECT_EQ(FOREVER & Interval(3, 4), Interval(3, 4));
    EXPECT_TRUE((Interval(0, 1) & Interval(2, 3)).Empty());
    EXPECT_TRUE((NEVER & FOREVER).Empty());
    EXPECT_FALSE(NEVER.InInterval(0));
    // Both ends belong to an interval, so even the last representable time lies in FOREVER.
    EXPECT_TRUE(FOREVER.InInterval(TIME_PosInfinity));
}

TEST(MaxSdkValues, BitArraysIgnoreBitsOutsideThemAndTablesRefuseBadIndices)
{
    BitArray bits(3);
    bits.Set(1);
    // Valid indices are 0 to 2. Setting 7 or -1 neither grows the array nor throws, and reading
    // bit 7 gives false.
    bits.Set(7);
    bits.Set(-1);
    EXPECT_EQ(bits.NumberSet(), 1);
    EXPECT_FALSE(bits[7]);
    // The second argument keeps the old bits. Without it SetSize clears them, even when the size
    // stays at 5.
    bits.SetSize(5, true);
    EXPECT_TRUE(bits[1]);
    bits.SetSize(5);
    EXPECT_TRUE(bits.IsEmpty());

    Tab<int> tab;
    const int values[] = {4, 5, 6};
    // Append returns the index of the first element added, which is 0 in an empty table.
    EXPECT_EQ(tab.Append(3, values), 0);
    // Removes one element at index 0, leaving {5, 6}. Index 2 was valid before and is now just
    // past the end, so the access below must throw.
    tab.Delete(0, 1);
    EXPECT_EQ(tab[0], 5);
    try
    {
        (void)tab[2];
        FAIL() << "no exception";
    }
    catch (const std::out_of_range& error)
    {
        // The text is compared exactly, so rewording the exception message breaks this test.
        EXPECT_STREQ(error.what(), "Invalid index passed into a Max SDK Tab::operator[]");
    }
}

TEST(MaxSdkValues, SystemUnitScaleFollowsTheControl)
{
    // The unit is state shared by the whole process. After a reset one system unit is an inch,
    // hence 2.54 centimeters.
    GetMaxSdkControl().Reset();
    EXPECT_DOUBLE_EQ(GetSystemUnitScale(UNITS_CENTIMETERS), 2.54);
    EXPECT_DOUBLE_EQ(GetSystemUnitScale(UNITS_INCHES), 1.0);
    GetMaxSdkControl().SetSystemUnitCentimeters(100.0);
    EXPECT_DOUBLE_EQ(GetSystemUnitScale(UNITS_METERS), 1.0);
    // This test has no fixture to clean up after it, so it puts the default unit back itself for
    // the tests that follow.
    GetMaxSdkControl().Reset();
}

// A quad 0-1-2-3 in z = 0 and a triangle 1-4-2 beside it.
MNMesh MakeQuadAndTriangle()
{
    // Both faces wind counterclockwise seen from +z, so their normals agree. They share edge 1-2,
    // which the quad runs from 1 to 2 and the triangle from 2 to 1. Tests below rely on vertex 1
    // lying in both faces and vertex 4 in the triangle alone.
    MNMesh mesh;
    for (const Point3& p : {Point3(0, 0, 0), Point3(1, 0, 0), Point3(1, 1, 0), Point3(0, 1, 0), Point3(2, 0, 0)})
        mesh.NewVert(p);
    const int quad[] = {0, 1, 2, 3};
    const int triangle[] = {1, 4, 2};
    mesh.NewFace(0, 4, quad);
    mesh.NewFace(0, 3, triangle);
    return mesh;
}

TEST(MaxSdkMesh, VertexRecordsHoldThePositionAfterTheFlagsWord)
{
    MNMesh mesh = MakeQuadAndTriangle();
    // Measures the raw layout: the position starts 4 bytes into a record and records lie 20 bytes
    // apart. Adding or reordering fields in the vertex type shifts these offsets for code that
    // reads the array as plain memory.
    const auto* first = reinterpret_cast<const unsigned char*>(mesh.V(0));
    EXPECT_EQ(reinterpret_cast<const unsigned char*>(&mesh.V(0)->p) - first, 4);
    EXPECT_EQ(reinterpret_cast<const unsigned char*>(mesh.V(1)) - first, 20);
    // The mesh has vertices 0 to 4, so 5 is the first bad index.
    EXPECT_THROW(mesh.V(5), std::out_of_range);
    EXPECT_THROW(mesh.F(-1), std::out_of_range);
}

TEST(MaxSdkMesh, FacesTriangulateAsFansAndMakePolyStartsAFreshFace)
{
    MNMesh mesh = MakeQuadAndTriangle();
    Tab<int> corners;
    // The fan starts from corner 0 and gives (0, 1, 2) and (0, 2, 3). Entries are positions in the
    // face's own corner list, not mesh vertex numbers; the two happen to agree for this quad.
    mesh.F(0)->GetTriangles(corners);
    ASSERT_EQ(corners.Count(), 6);
    const int fan[] = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(corners[i], fan[i]);

    MNFace& face = *mesh.F(1);
    face.material = 7;
    face.SetFlag(MN_DEAD | MN_SEL);
    const int line[] = {0, 1};
    // MakePoly clears the old flags but leaves the material alone. Two corners span no triangle,
    // and GetTriangles must also empty the table, which still holds the quad's six entries.
    face.MakePoly(2, line);
    EXPECT_EQ(face.ExportFlags(), 0u);
    EXPECT_EQ(face.material, 7);
    face.GetTriangles(corners);
    EXPECT_EQ(corners.Count(), 0);
}

TEST(MaxSdkMesh, MapChannelsKeepTheLowerOnesAndNewOnesAreDead)
{
    MNMesh mesh = MakeQuadAndTriangle();
    EXPECT_EQ(mesh.MNum(), 0);
    EXPECT_EQ(mesh.M(0), nullptr);
    // Makes channels 0 and 1. They start out dead, so a user has to clear the flag before the
    // channel counts as live.
    mesh.SetMapNum(2);
    ASSERT_NE(mesh.M(1), nullptr);
    EXPECT_TRUE(mesh.M(1)->GetFlag(MN_DEAD));
    mesh.M(1)->ClearFlag(MN_DEAD);
    mesh.M(1)->setNumVerts(3);
    // Growing must not rebuild the lower channels: channel 1 keeps its three vertices and its
    // cleared dead flag. Channel 3 is one past the last, so it reads as null.
    mesh.SetMapNum(3);
    EXPECT_EQ(mesh.M(1)->VNum(), 3);
    EXPECT_FALSE(mesh.M(1)->GetFlag(MN_DEAD));
    EXPECT_EQ(mesh.M(3), nullptr);
    // These two channels exist without being counted by MNum, while -3 names no channel at all.
    EXPECT_NE(mesh.M(MAP_SHADING), nullptr);
    EXPECT_NE(mesh.M(MAP_ALPHA), nullptr);
    EXPECT_EQ(mesh.M(-3), nullptr);
    // Removal leaves a gap instead of shifting or shrinking: M(2) is null while MNum stays 3. A
    // loop up to MNum therefore has to check each channel for null.
    GetMaxSdkControl().RemoveMap(mesh, 2);
    EXPECT_EQ(mesh.M(2), nullptr);
    EXPECT_EQ(mesh.MNum(), 3);
}

TEST(MaxSdkMesh, CopiesAreDeep)
{
    MNMesh mesh = MakeQuadAndTriangle();
    mesh.SetMapNum(2);
    mesh.M(1)->setNumVerts(1);
    mesh.SpecifyNormals();
    // The normals point back at their mesh. A plain member copy would leave the copy's normals
    // pointing at the source, so both copying and assigning must set the parent anew.
    mesh.GetSpecifiedNormals()->SetParent(&mesh);
    MNMesh copy(mesh);
    // Writes go through the copy; the source must keep its zeros, which shows that no array is
    // shared.
    copy.M(1)->V(0) = Point3(1, 2, 3);
    copy.P(0) = Point3(9, 9, 9);
    EXPECT_EQ(mesh.M(1)->V(0), Point3::Origin);
    EXPECT_EQ(mesh.P(0), Point3::Origin);
    EXPECT_EQ(copy.GetSpecifiedNormals()->GetParent(), &copy);
    MNMesh assigned;
    assigned = copy;
    EXPECT_EQ(assigned.GetSpecifiedNormals()->GetParent(), &assigned);
    EXPECT_EQ(assigned.M(1)->V(0), Point3(1, 2, 3));
}

TEST(MaxSdkMesh, VertexDataFollowsTheVertexCount)
{
    MNMesh mesh = MakeQuadAndTriangle();
    EXPECT_FALSE(mesh.vDataSupport(VDATA_SELECT));
    // No storage exists until support is switched on, so callers must expect null here.
    EXPECT_EQ(mesh.GetVD(VDATA_SELECT), nullptr);
    mesh.setVDataSupport(VDATA_SELECT);
    mesh.GetVD(VDATA_SELECT)[4] = 0.5f;
    // Growing from 5 to 7 vertices keeps the value at index 4 and fills the new entries with zero.
    // The pointer is fetched again afterwards, since growing may move the data.
    mesh.setNumVerts(7);
    EXPECT_EQ(mesh.GetVD(VDATA_SELECT)[4], 0.5f);
    EXPECT_EQ(mesh.GetVD(VDATA_SELECT)[6], 0.0f);
}

TEST(MaxSdkMesh, NormalsComeFromLiveFacesAndCacheCallsAreCounted)
{
    GetMaxSdkControl().Reset();
    MNMesh mesh = MakeQuadAndTriangle();
    // Without normalizing, the length is twice the face's area: the unit square gives 2.
    ExpectNear(mesh.GetFaceNormal(0), Point3(0, 0, 2));
    ExpectNear(mesh.GetFaceNormal(0, true), Point3::ZAxis);
    mesh.P(4) = Point3(1, 0, 1); // the triangle stands up
    mesh.InvalidateGeomCache();
    // The standing triangle's normal is (-1, 0, 0). Averaged equally with the quad's, z is about
    // 0.71; weighted by area, (-1, 0, 2) gives about 0.894. The bound of 0.9 admits both
    // weightings but not a normal that ignores the triangle.
    EXPECT_LT(mesh.GetVertexNormal(1).z, 0.9f);
    mesh.F(1)->SetFlag(MN_DEAD);
    mesh.checkNormals(true);
    // With the triangle dead only the quad shapes vertex 1. Vertex 4 has no live face left and
    // gets the zero vector.
    ExpectNear(mesh.GetVertexNormal(1), Point3::ZAxis);
    ExpectNear(mesh.GetVertexNormal(4), Point3::Origin);
    mesh.FillInMesh();
    mesh.InvalidateTopoCache();
    // Only the direct call above may count; the GetVertexNormal calls must not add to it.
    EXPECT_EQ(GetMaxSdkControl().MeshCalls().checkNormals, 1);
    EXPECT_EQ(GetMaxSdkControl().MeshCalls().invalidateGeomCache, 1);
    EXPECT_EQ(GetMaxSdkControl().MeshCalls().invalidateTopoCache, 1);
    EXPECT_EQ(GetMaxSdkControl().MeshCalls().fillInMesh, 1);
    GetMaxSdkControl().Reset();
    EXPECT_EQ(GetMaxSdkControl().MeshCalls().checkNormals, 0);
}

TEST(MaxSdkMesh, SelectionsGoThroughBitArrays)
{
    MNMesh mesh = MakeQuadAndTriangle();
    BitArray bits(2);
    bits.Set(1);
    // The set covers two of the five vertices; a shorter set is accepted. The query below sizes
    // its result to the mesh, hence 5.
    mesh.VertexSelect(bits);
    BitArray selected;
    EXPECT_TRUE(mesh.getVerticesByFlag(selected, MN_SEL));
    EXPECT_EQ(selected.GetSize(), 5);
    EXPECT_EQ(selected.NumberSet(), 1);
    EXPECT_TRUE(selected[1]);
    EXPECT_FALSE(mesh.getFacesByFlag(selected, MN_SEL));
    mesh.F(0)->SetFlag(MN_SEL | MN_DEAD);
    EXPECT_TRUE(mesh.getFacesByFlag(selected, MN_SEL));
    // Asks for faces whose MN_DEAD bit is clear, so the dead face 0 must not be among them.
    EXPECT_FALSE(mesh.getFacesByFlag(selected, 0, MN_DEAD) && selected[0]);

    // The box is taken from the vertices: vertex 0 still counts although its only face is dead.
    const Box3 box = mesh.getBoundingBox();
    EXPECT_EQ(box.pmin, Point3(0, 0, 0));
    EXPECT_EQ(box.pmax, Point3(2, 1, 0));
    EXPECT_TRUE(MNMesh().getBoundingBox().IsEmpty());
}

TEST(MaxSdkMesh, NormalFacesHaveADegreeOfTheirOwn)
{
    MNNormalSpec normals;
    normals.SetNumFaces(1);
    normals.SetNumNormals(2);
    // A new face has degree 0, so even corner 0 is out of range until SetDegree. Corners that were
    // given no normal then read as -1.
    EXPECT_THROW(normals.Face(0).SpecifyNormalID(0, 1), std::out_of_range);
    normals.Face(0).SetDegree(3);
    normals.Face(0).SpecifyNormalID(2, 1);
    EXPECT_EQ(normals.Face(0).GetNormalID(2), 1);
    EXPECT_EQ(normals.Face(0).GetNormalID(0), -1);
    EXPECT_TRUE(normals.Face(0).GetSpecified(2));
    normals.SetAllExplicit(true);
    EXPECT_EQ(normals.GetNormalExplicitBits().NumberSet(), 2);
    // SetAllExplicit marks just the normals present at the time; one added later starts out not
    // explicit.
    normals.SetNumNormals(3);
    EXPECT_FALSE(normals.GetNormalExplicit(2));
}

TEST(MaxSdkMesh, TriangleFacesKeepTheMaterialInTheUpperFlagBits)
{
    Face face;
    // Starts with other bits in the upper half to show that setMatID replaces them, 0xABCD
    // becoming 5, and leaves the edge bits below alone.
    face.flags = 0xABCD0000u | EDGE_B;
    face.setMatID(5);
    EXPECT_EQ(face.getMatID(), 5);
    EXPECT_EQ(face.flags, (5u << 16) | EDGE_B);
    // Sets all three edge bits at once, so the zero also clears the EDGE_B set earlier.
    face.setEdgeVisFlags(1, 0, 1);
    EXPECT_EQ(face.flags & EDGE_ALL, EDGE_A | EDGE_C);

    Mesh mesh;
    mesh.setNumVerts(4);
    mesh.setNumFaces(2);
    mesh.setVert(2, Point3(1, 1, 0));
    mesh.setVert(1, Point3(1, 0, 0));
    mesh.setVert(3, Point3(0, 1, 0));
    mesh.faces[0].setVerts(0, 1, 2);
    mesh.faces[0].setEdgeVisFlags(1, 1, 1);
    mesh.faces[1].setVerts(2, 3, 0);
    mesh.faces[1].setEdgeVisFlags(1, 1, 1);
    // Each triangle shows three edges, but both have 0-2, which must be listed once: 3 + 3 - 1 =
    // 5.
    mesh.BuildVisEdgeList();
    EXPECT_EQ(mesh.VisibleEdges().size(), 5u);
    mesh.buildBoundingBox();
    EXPECT_EQ(mesh.getBoundingBox().pmax, Point3(1, 1, 0));
    mesh.checkNormals(true);
    ExpectNear(mesh.getNormal(0), Point3::ZAxis);
    EXPECT_THROW(mesh.setVert(4, Point3()), std::out_of_range);
}

} // namespace
