/*
 * Checks the normals built from smoothing groups, the surface data blended at a point of a face,
 * and the squared distance from a point to a triangle. A vertex has a chain of normal nodes, each
 * with a mask of groups: adding a face normal joins a node that shares a group or appends a new
 * one, and normalising merges nodes that have come to overlap before scaling them to unit length.
 * GetRootData is held against the same chains, and the distance against an independent
 * calculation.
 */
#include "Plugins/Autodesk/Max/MaxGeometricUtilities.h"

#include "Geometry/Native/MatrixUtilities.h"
#include "Testing/MaxAdapter/HostTestMeshes.h"
#include "Testing/NativeTools/AssertionCapture.h"

#include <MaxSdkControl.h>

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <stdexcept>
#include <vector>

namespace
{

using namespace Talvor::Plugins::Autodesk::Max;
using Talvor::Testing::MakeHostCube;
using Talvor::Testing::MakeHostMesh;

void ExpectNear(const Point3& actual, const Point3& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Catches the NaN or infinity that dividing by a zero length would leave behind.
bool IsFinite(const Point3& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// The head counts as a node, so the result is at least 1, even for a vertex that received no
// normal.
int ChainLength(const VertexNormal& head)
{
    int length = 1;
    for (const VertexNormal* node = head.next.get(); node != nullptr; node = node->next.get())
        ++length;
    return length;
}

// Two triangles sharing the edge 1-2: one flat in z = 0, the other folded up to stand in x = 1.
MNMesh MakeFold(DWORD firstGroups, DWORD secondGroups)
{
    // The corner order 1, 3, 2 decides which way the second triangle faces: (0, 0.5, 1) x (0, 1,
    // 0) = (-1, 0, 0), while the first one faces +z.
    MNMesh mesh =
        MakeHostMesh({Point3(0, 0, 0), Point3(1, 0, 0), Point3(1, 1, 0), Point3(1, 0.5f, 1)}, {{0, 1, 2}, {1, 3, 2}});
    mesh.F(0)->smGroup = firstGroups;
    mesh.F(1)->smGroup = secondGroups;
    return mesh;
}

TEST(SmoothingGroupNormals, SharedGroupsShareANormalAndOthersGetNodesOfTheirOwn)
{
    const Point3 flat = Point3::ZAxis;
    const Point3 standing = Point3(1, 0, 0) * -1.0f;
    std::vector<VertexNormal> normals;

    ComputeSmoothingGroupNormals(MakeFold(1, 1), normals);
    // The result has one chain head per mesh vertex, at the vertex's own index.
    ASSERT_EQ(normals.size(), 4u);
    EXPECT_EQ(ChainLength(normals[1]), 1);
    // Both faces count equally, though their corners at vertex 1 measure 90 and about 63 degrees:
    // the sum (-1, 0, 1) normalises to about (-0.707, 0, 0.707).
    ExpectNear(normals[1].normal, (flat + standing).Normalize());
    ExpectNear(normals[0].normal, flat);
    EXPECT_EQ(normals[1].smoothingGroups, 1u);

    // The vector still holds the previous result, and the computation has to replace it. Nodes
    // left over would lengthen the chains.
    ComputeSmoothingGroupNormals(MakeFold(1, 2), normals);
    EXPECT_EQ(ChainLength(normals[2]), 2);
    ExpectNear(GetNormal(normals[2], 1), flat);
    ExpectNear(GetNormal(normals[2], 2), standing);
    ExpectNear(GetNormal(normals[2], 4), standing); // no node shares it: the last one

    // Group 0 means no smoothing, so two faces with mask 0 do not share a node. Looking up mask 0
    // matches nothing either and yields the last node, here that of the second face.
    ComputeSmoothingGroupNormals(MakeFold(0, 0), normals);
    EXPECT_EQ(ChainLength(normals[1]), 2);
    ExpectNear(GetNormal(normals[1], 0), standing);
    EXPECT_EQ(ChainLength(normals[0]), 1);
}

TEST(SmoothingGroupNormals, NodesThatShareAGroupAreMergedWhenNormalised)
{
    VertexNormal head;
    AddNormal(head, Point3(1, 0, 0), 1);
    AddNormal(head, Point3(0, 1, 0), 2);
    AddNormal(head, Point3(0, 0, 1), 4);
    AddNormal(head, Point3(1, 0, 0), 3); // joins the first node, which now shares group 2 with the second
    EXPECT_EQ(ChainLength(head), 3);
    // The fourth call left the first node with the sum (2, 0, 0) and mask 3, which overlaps mask 2
    // of the second. Merging has to work on the sums: (2, 0, 0) + (0, 1, 0) gives (2, 1, 0),
    // whereas unit vectors would give (1, 1, 0). The node with mask 4 stays apart.
    NormalizeNormals(head);
    EXPECT_EQ(ChainLength(head), 2);
    ExpectNear(head.normal, Point3(2, 1, 0).Normalize());
    EXPECT_EQ(head.smoothingGroups, 3u);
    ExpectNear(head.next->normal, Point3::ZAxis);

    // A node without normals has length zero and must stay zero rather than be divided by it.
    VertexNormal empty;
    NormalizeNormals(empty);
    EXPECT_EQ(empty.normal, Point3::Origin);
}

TEST(SmoothingGroupNormals, CubeWithOneGroupHasCornerDiagonals)
{
    std::vector<VertexNormal> normals;
    ComputeSmoothingGroupNormals(MakeHostCube(), normals);
    ASSERT_EQ(normals.size(), 8u);
    const float d = 1.0f / std::sqrt(3.0f);
    for (int v = 0; v < 8; ++v)
    {
        EXPECT_EQ(ChainLength(normals[v]), 1);
        // Bits 0, 1 and 2 of the vertex index say whether the corner is on the high side in x, y
        // and z. Vertex 5 is binary 101, so its normal is (d, -d, d).
        const Point3 expected((v & 1) ? d : -d, (v & 2) ? d : -d, (v & 4) ? d : -d);
        ExpectNear(GetNormal(normals[v], 1), expected);
    }
}

TEST(SmoothingGroupNormals, CubeWithSixGroupsHasFaceNormals)
{
    MNMesh cube = MakeHostCube();
    const Point3 faceNormals[6] = {Point3(0, 0, -1), Point3(0, 0, 1),  Point3(0, -1, 0),
                                   Point3(0, 1, 0),  Point3(-1, 0, 0), Point3(1, 0, 0)};
    for (int f = 0; f < 6; ++f)
        cube.F(f)->smGroup = 1u << f;
    std::vector<VertexNormal> normals;
    ComputeSmoothingGroupNormals(cube, normals);
    // Three faces meet at a corner and their masks have no bit in common, so none of the nodes can
    // merge.
    for (int v = 0; v < 8; ++v)
        EXPECT_EQ(ChainLength(normals[v]), 3);
    for (int f = 0; f < 6; ++f)
        for (int v : cube.F(f)->vtx)
            ExpectNear(GetNormal(normals[v], 1u << f), faceNormals[f]);
}

TEST(SmoothingGroupNormals, DeadShortAndFlatFacesAddNothing)
{
    // Both masks are needed. With 1 a bad face would disturb the shared sum; with 0 it would
    // append its own node, which the lookup returns because it is last.
    for (DWORD groups : {0u, 1u})
    {
        SCOPED_TRACE(groups);
        // A live triangle, a dead one folded against it, a two-corner face, a triangle of no area and a
        // quad whose first three corners lie on one line.
        MNMesh mesh = MakeHostMesh(
            {Point3(0, 0, 0), Point3(1, 0, 0), Point3(0, 1, 0), Point3(0, 0, 1), Point3(2, 0, 0), Point3(2, 1, 0)},
            {{0, 1, 2}, {0, 3, 1}, {0, 1}, {0, 1, 4}, {0, 1, 4, 5}});
        for (int f = 0; f < mesh.FNum(); ++f)
            mesh.F(f)->smGroup = groups;
        // If it were counted, this face would add a normal along y at vertices 0 and 1. It is also
        // the only face using vertex 3, whose head must therefore stay uninitialized.
        mesh.F(1)->SetFlag(MN_DEAD);
        std::vector<VertexNormal> normals;
        ComputeSmoothingGroupNormals(mesh, normals);
        ExpectNear(GetNormal(normals[0], groups), Point3::ZAxis);
        ExpectNear(GetNormal(normals[1], groups), Point3::ZAxis);
        // Vertices 4 and 5 get their normal from the quad alone. Its first three corners give a
        // zero cross product, so the normal has to take in the fourth corner too.
        ExpectNear(GetNormal(normals[4], groups), Point3::ZAxis);
        ExpectNear(GetNormal(normals[5], groups), Point3::ZAxis);
        EXPECT_FALSE(normals[3].initialized);
        for (const VertexNormal& head : normals)
            for (const VertexNormal* node = &head; node != nullptr; node = node->next.get())
                EXPECT_TRUE(IsFinite(node->normal));
    }
}

// The base class supplies assertions_, where failed checks of the tested code can be counted and
// looked up.
class RootData : public Talvor::Testing::AssertionCaptureTest
{
};

TEST_F(RootData, WeighsTheFirstThreeCornersNormalPositionAndColour)
{
    MNMesh cube = MakeHostCube();
    for (int f = 0; f < 6; ++f)
        cube.F(f)->smGroup = 1u << f;
    Point3 normal, position, colour;
    GetRootData(cube, 1, Point3(1, 0, 0), normal, position, colour);
    ExpectNear(normal, Point3::ZAxis);
    EXPECT_EQ(position, Point3(0, 0, 1));
    EXPECT_EQ(colour, position); // no map channels

    cube.SetMapNum(1);
    MNMap& colours = *cube.M(0);
    colours.setNumVerts(2);
    colours.V(1) = Point3(1, 0.5f, 0);
    colours.setNumFaces(2);
    colours.F(1)->MakePoly(4, std::vector<int>{0, 1, 1, 0}.data());
    GetRootData(cube, 1, Point3(0.25f, 0.25f, 0.5f), normal, position, colour);
    // The first three corners are (0, 0, 1), (1, 0, 1) and (1, 1, 1). The weights give x = 0.25 +
    // 0.5 = 0.75 and y = 0.5; the quad's fourth corner takes no part.
    ExpectNear(position, Point3(0.75f, 0.5f, 1));
    // The map corners are 0, 1, 1, so vertex 1 has a weight of 0.25 + 0.5 = 0.75, and 0.75 * (1,
    // 0.5, 0) is the result.
    ExpectNear(colour, Point3(0.75f, 0.375f, 0));
    GetRootData(cube, 4, Point3(0, 1, 0), normal, position, colour);
    EXPECT_EQ(colour, Point3::Origin); // the colour map has no face 4
    ExpectNear(normal, Point3(-1, 0, 0));
    EXPECT_EQ(assertions_.GetCount(), 0);

    // The same normals as the whole mesh's computation, also for one group over a face with a repeated vertex.
    MNMesh oneGroup = MakeHostCube();
    // The corners 0, 0, 3 span no area, so a normal taken from the first three alone would be
    // zero.
    oneGroup.F(0)->MakePoly(4, std::vector<int>{0, 0, 3, 1}.data());
    oneGroup.F(0)->smGroup = 1;
    std::vector<VertexNormal> normals;
    ComputeSmoothingGroupNormals(oneGroup, normals);
    for (int f = 0; f < 6; ++f)
    {
        const auto& v = oneGroup.F(f)->vtx;
        for (int i = 0; i < 3; ++i)
        {
            Point3 weights;
            // The full weight on corner i makes the blended normal that corner's own, which can be
            // compared with its chain.
            weights[i] = 1;
            GetRootData(oneGroup, f, weights, normal, position, colour);
            ExpectNear(normal, GetNormal(normals[v[i]], 1));
        }
    }
}

TEST_F(RootData, MissingColourMapThrowsAndShortFacesAreReported)
{
    MNMesh mesh = Talvor::Testing::MakeHostQuadAndTriangle();
    mesh.SetMapNum(1);
    // The channel is still counted but its map is gone. That throws, unlike a mesh with no
    // channels, where the position stands in for the colour.
    Talvor::GetMaxSdkControl().RemoveMap(mesh, 0);
    Point3 normal, position, colour;
    try
    {
        GetRootData(mesh, 0, Point3(1, 0, 0), normal, position, colour);
        FAIL() << "no exception";
    }
    catch (const std::logic_error& error)
    {
        EXPECT_STREQ(error.what(), "mapChannel != nullptr");
    }

    MNMesh line = MakeHostMesh({Point3(0, 0, 0), Point3(1, 0, 0)}, {{0, 1}});
    // The start value shows that the normal is written as zero even when the face is refused.
    normal = Point3(9, 9, 9);
    GetRootData(line, 0, Point3(1, 0, 0), normal, position, colour);
    EXPECT_EQ(normal, Point3::Origin);
    EXPECT_TRUE(assertions_.HasFailure("face.deg >= 3"));
}

// The closest point by its own route: inside the triangle's prism the projection, else the nearest edge.
float OracleDistanceSquared(const Point3& p, const Point3& a, const Point3& b, const Point3& c)
{
    using V = Talvor::Geometry::Matrix<3, 1, double>;
    const auto w = [](const Point3& q) { return V(q.x, q.y, q.z); };
    // Dividing by the length needs a triangle with area, so this check is not used for the
    // degenerate ones.
    const Point3 n = CrossProd(b - a, c - a).Normalize();
    const Point3 projected = p - n * DotProd(p - a, n);
    // The cross product points along n when the projection lies on the inner side of the edge.
    // This holds only if the edges are walked in the order that gave n.
    const auto inside = [&](const Point3& x, const Point3& y)
    { return DotProd(CrossProd(y - x, projected - x), n) >= 0; };
    if (inside(a, b) && inside(b, c) && inside(c, a))
        return DotProd(p - a, n) * DotProd(p - a, n);
    double t = 0;
    // The segment function yields squared distances, so the smallest can be returned directly. It
    // also wants a place for the parameter t, which is not needed here.
    return static_cast<float>(std::min({Talvor::Geometry::ClosestPointOnSegment(w(p), w(a), w(b), &t),
                                        Talvor::Geometry::ClosestPointOnSegment(w(p), w(b), w(c), &t),
                                        Talvor::Geometry::ClosestPointOnSegment(w(p), w(c), w(a), &t)}));
}

TEST(PointTriangleDistance, AgreesWithTheProjectionOrNearestEdgeInEveryRegion)
{
    const Point3 v0(0, 0, 0), v1(2, 0, 0), v2(0, 1, 0);
    Point3 closest, weights;
    EXPECT_FLOAT_EQ(PointTriangleDistanceSquared(Point3(0.5f, 0.25f, 3), v0, v1, v2, &closest, &weights), 9);
    ExpectNear(closest, Point3(0.5f, 0.25f, 0));
    EXPECT_NEAR(weights.x + weights.y + weights.z, 1, 1e-6f);
    // The point lies beyond corner v1, so the distance is 1 + 1 = 2 and the whole weight falls on
    // v1.
    EXPECT_FLOAT_EQ(PointTriangleDistanceSquared(Point3(3, -1, 0), v0, v1, v2, &closest, &weights), 2);
    ExpectNear(weights, Point3(0, 1, 0));
    // Both outputs are optional and may be null.
    EXPECT_EQ(PointTriangleDistanceSquared(v2, v0, v1, v2, nullptr, nullptr), 0);

    std::mt19937 random(7);
    // The range reaches past the triangle on every side, so samples fall over the face as well as
    // beyond its edges and corners. The fixed seed makes a failure repeatable.
    std::uniform_real_distribution<float> coordinate(-2, 3);
    for (int i = 0; i < 2000; ++i)
    {
        const Point3 p(coordinate(random), coordinate(random), coordinate(random));
        const float distance = PointTriangleDistanceSquared(p, v0, v1, v2, &closest, &weights);
        EXPECT_NEAR(distance, OracleDistanceSquared(p, v0, v1, v2), 1e-4f);
        EXPECT_NEAR(LengthSquared(closest - p), distance, 1e-4f);
        ExpectNear(v0 * weights.x + v1 * weights.y + v2 * weights.z, closest, 1e-5f);
        // Weights below zero would put the point outside the triangle; the small margin allows for
        // rounding.
        EXPECT_GE(std::min({weights.x, weights.y, weights.z}), -1e-6f);
    }
}

TEST(PointTriangleDistance, DegenerateTrianglesAreMeasuredAlongTheirEdges)
{
    Point3 closest, weights;
    // Corners on one line, with the middle one last.
    const float distance = PointTriangleDistanceSquared(Point3(1, 1, 0), Point3(0, 0, 0), Point3(4, 0, 0),
                                                        Point3(2, 0, 0), &closest, &weights);
    // The nearest point is (1, 0, 0) on the long edge. Such a triangle has no normal to divide by,
    // hence the check for finite weights.
    EXPECT_FLOAT_EQ(distance, 1);
    ExpectNear(closest, Point3(1, 0, 0));
    EXPECT_TRUE(IsFinite(weights));
    // One point three times.
    EXPECT_FLOAT_EQ(PointTriangleDistanceSquared(Point3(0, 3, 4), Point3(), Point3(), Point3(), &closest, &weights),
                    25);
    EXPECT_EQ(closest, Point3::Origin);
}

} // namespace
