/*
 * Checks the pick that turns a cursor position into a point on a polygon mesh. The host first
 * collects the faces near the cursor, the nearest of them is chosen, and an exact ray test on that
 * face yields the surface position in the mesh's own space. Cursor ray, viewport and host hits are
 * set through one shared control, which the fixture resets around each test. Meshes are filled on
 * the host side, after which the adapter over them has to be told of the change.
 */
#include "Plugins/Autodesk/Max/PolygonMeshHitTest.h"

#include "Plugins/Autodesk/Max/MaxConversions.h"
#include "Plugins/Autodesk/Max/MaxMeshConversion.h"

#include "Geometry/Native/PolygonMeshUtilities.h"
#include "Testing/Geometry/TestMeshes.h"
#include "Testing/MaxAdapter/HostPolygonMesh.h"
#include "Testing/NativeTools/AssertionCapture.h"

#include <MaxSdkControl.h>

#include <gtest/gtest.h>

#include <vector>

namespace
{

using namespace Talvor::Plugins::Autodesk::Max;
using Talvor::GetMaxSdkControl;
using Talvor::Geometry::SurfacePosition;
using Talvor::Testing::HostPolygonMesh;

// The placements the meshes are tested under: none, a translation, and rotation, scale and translation.
std::vector<Matrix3> Placements()
{
    // Vectors are rows, so the product applies from left to right: scale, rotations, then
    // translation. The uneven scale matters because normals then no longer map like directions.
    return {Matrix3(), TransMatrix(Point3(3.0f, -2.0f, 7.0f)),
            ScaleMatrix(Point3(2.0f, 0.5f, 1.5f)) * RotateXMatrix(0.7f) * RotateZMatrix(-1.2f) *
                TransMatrix(Point3(-4.0f, 1.0f, 2.5f))};
}

Point3 ToPoint3(const Vector3& v)
{
    return Point3(v.x(), v.y(), v.z());
}

class PolygonMeshHitTestTest : public Talvor::Testing::AssertionCaptureTest
{
protected:
    // Rays, viewport settings and forced hits persist in the shared control, so they are cleared
    // on both sides of a test.
    void SetUp() override { GetMaxSdkControl().Reset(); }
    void TearDown() override { GetMaxSdkControl().Reset(); }

    // Host faces and the geometry mesh over them, from a shared test mesh.
    struct HostMesh
    {
        MNMesh host;
        // Built over the host member above, which therefore has to be declared first.
        HostPolygonMesh mesh{host};
    };
    static void Fill(HostMesh& target, const Talvor::Geometry::IPolygonMeshT<float>& source)
    {
        // A failed assertion here returns only from this helper, so the calling test carries on.
        // The host faces are written past the adapter, and Changed tells it to look again.
        ASSERT_TRUE(FillMNMesh(source, target.host, nullptr));
        target.mesh.Changed();
    }

    ViewExp& view_ = GetMaxSdkControl().Viewport();
    // Tests using this position set the cursor's ray themselves, so the pixel does not decide
    // where the pick goes.
    const IPoint2 cursor_{200, 150};
};

TEST_F(PolygonMeshHitTestTest, PolygonCentresAreFoundUnderTheCursorWhereverTheMeshIsPlaced)
{
    for (auto& [name, shared] : Talvor::Testing::ConvexSharedTestMeshes<float>())
    {
        SCOPED_TRACE(name);
        HostMesh target;
        Fill(target, shared);
        const Talvor::Geometry::PolygonMeshUtilitiesT<float> utilities(
            static_cast<const Talvor::Geometry::IPolygonMeshT<float>&>(target.mesh));
        for (int polygon = 0; polygon < shared.GetPolygonCount(); ++polygon)
        {
            const int corners = shared.GetPolygonVertexCount(polygon);
            std::vector<int> indices(static_cast<std::size_t>(corners));
            shared.GetPolygonVertexIndices(polygon, 0, corners, indices.data());
            std::vector<Vector3> p(static_cast<std::size_t>(corners));
            for (int k = 0; k < corners; ++k)
                shared.GetVertexPositions(indices[k], 1, &p[k]);
            // The mean of the corners lies inside a convex polygon, which is why only convex
            // meshes are used.
            Vector3 centre = Vector3::Zero();
            for (const Vector3& c : p)
                centre += c;
            centre /= static_cast<float>(corners);
            // The length is twice the area of the first corner triangle, so a tiny value marks a
            // face with no usable direction.
            const Vector3 normal = Talvor::Geometry::Cross(p[1] - p[0], p[2] - p[0]);
            if (Talvor::Geometry::Length(normal) < 1e-4f)
                continue; // a face without area has no front to be picked from

            for (const Matrix3& placement : Placements())
            {
                // The cursor looks at the centre from in front of the polygon.
                const Point3 worldCentre = ToPoint3(centre) * placement;
                // Normals map by the inverse transpose: component j is n . (row j of the inverse).
                const Matrix3 inverse = Inverse(placement);
                const Point3 n = ToPoint3(normal);
                // With a scale of (2, 0.5, 1.5) the normal (1, 1, 0) becomes (0.5, 2, 0). The edge
                // (1, -1, 0) becomes (2, -0.5, 0), and their product 1 - 1 = 0 shows that they are
                // still perpendicular.
                const Point3 worldNormal =
                    Normalize(Point3(n % inverse.GetRow(0), n % inverse.GetRow(1), n % inverse.GetRow(2)));
                Ray ray;
                // Starts three units in front of the face and looks straight back at it, so the
                // face is seen from its front.
                ray.p = worldCentre + worldNormal * 3.0f;
                ray.dir = -worldNormal;
                GetMaxSdkControl().SetCursorRay(ray);

                SurfacePosition out;
                ASSERT_TRUE(HitTestPolygonMesh(cursor_, target.mesh, placement, &view_, out)) << "polygon " << polygon;
                EXPECT_EQ(out.faceIndex, polygon);
                // The result is expressed in the mesh's own space, so it is compared with the
                // centre before placement.
                const Vector3 found = utilities.GetSurfacePoint(out);
                EXPECT_NEAR(Talvor::Geometry::Length(found - centre), 0.0f, 1e-4f) << "polygon " << polygon;
                EXPECT_EQ(view_.getGW()->getTransform(), placement);
            }
        }
    }
    EXPECT_EQ(assertions_.GetCount(), 0);
}

TEST_F(PolygonMeshHitTestTest, TheViewsOwnCursorRayFindsTheTopOfACube)
{
    HostMesh cube;
    Fill(cube, Talvor::Testing::MakeCubeMesh<float>());
    Talvor::ViewportSettings settings;
    // The view sits at height 10 above the middle of the cube, and its matrix is the inverse of
    // that placement. The cube is lifted by 2, so its top is at world height 3, yet the expected z
    // is 1 because results are in mesh space.
    settings.worldToView = Inverse(TransMatrix(Point3(0.5f, 0.5f, 10.0f)));
    GetMaxSdkControl().SetViewport(settings);
    const Matrix3 placement = TransMatrix(Point3(0.0f, 0.0f, 2.0f));
    // Clears the counters after filling, so the single fillInMesh call expected below belongs to
    // the pick.
    GetMaxSdkControl().ClearMeshCalls();

    SurfacePosition out;
    ASSERT_TRUE(HitTestPolygonMesh(IPoint2(320, 240), cube.mesh, placement, &view_, out));
    const Talvor::Geometry::PolygonMeshUtilitiesT<float> utilities(
        static_cast<const Talvor::Geometry::IPolygonMeshT<float>&>(cube.mesh));
    const Vector3 found = utilities.GetSurfacePoint(out);
    EXPECT_NEAR(found.x(), 0.5f, 1e-4f);
    EXPECT_NEAR(found.y(), 0.5f, 1e-4f);
    EXPECT_NEAR(found.z(), 1.0f, 1e-4f);

    // The pick asked the host for faces around the cursor, with the window's material and the placement.
    const auto& picks = GetMaxSdkControl().FaceHitTests();
    ASSERT_EQ(picks.size(), 1u);
    EXPECT_EQ(picks[0].region.type, POINT_REGION);
    EXPECT_EQ(picks[0].region.crossing, 1);
    EXPECT_EQ(picks[0].region.epsilon, 4);
    EXPECT_EQ(picks[0].region.pt, IPoint2(320, 240));
    EXPECT_EQ(picks[0].flags, SUBHIT_MNFACES);
    EXPECT_EQ(picks[0].material, view_.getGW()->getMaterial());
    EXPECT_EQ(picks[0].materialCount, 1);
    EXPECT_EQ(picks[0].transform, placement);
    EXPECT_EQ(picks[0].hitCount, 2) << "top and bottom lie under the cursor";
    EXPECT_EQ(GetMaxSdkControl().MeshCalls().fillInMesh, 1);
}

TEST_F(PolygonMeshHitTestTest, TheNearestPickedFaceIsTestedTheFirstOfEqualDistancesWinning)
{
    HostMesh grid;
    Fill(grid, Talvor::Testing::MakeGridMesh<float>(4, 1));
    // A ray in front of the grid that meets none of its quads: the chosen face shows in the output.
    Ray beside;
    // Every exact test misses out here, so the calls return false and the face index is the only
    // sign of which hit was chosen.
    beside.p = Point3(100.0f, 100.0f, 5.0f);
    beside.dir = Point3(0.0f, 0.0f, -1.0f);
    GetMaxSdkControl().SetCursorRay(beside);
    struct Case
    {
        std::vector<std::pair<DWORD, int>> hits;
        int face;
    };
    // Each hit is a depth and a face. Depths 7 and 7 tie, so the first, face 2, wins. 16777217
    // rounds to 16777216 as a float, which would turn the fourth pair's successor into a false tie
    // and pick face 2, so depths have to be compared as integers.
    const std::vector<Case> cases = {
        {{{7, 2}, {7, 1}}, 2},
        {{{9, 1}, {3, 3}}, 3},
        {{{5, 3}}, 3},
        // Depths at and beyond 1e8 still choose the nearest, not face 0.
        {{{300000000, 2}, {200000000, 1}}, 1},
        // Depths that one float cannot tell apart.
        {{{16777217, 2}, {16777216, 3}}, 3},
        {{{4294967295u, 1}, {4294967294u, 2}}, 2},
    };
    for (const Case& c : cases)
    {
        GetMaxSdkControl().SetFaceHits(c.hits);
        SurfacePosition out;
        // No face has this index, so a call that writes nothing would be noticed.
        out.faceIndex = -7;
        EXPECT_FALSE(HitTestPolygonMesh(cursor_, grid.mesh, Matrix3(), &view_, out));
        EXPECT_EQ(out.faceIndex, c.face) << c.hits.front().first;
    }
}

TEST_F(PolygonMeshHitTestTest, NothingPickedBackFacesAndUnknownFacesGiveFalse)
{
    HostMesh square;
    Fill(square, Talvor::Testing::MakeUnitSquareMesh<float>());
    SurfacePosition out;
    out.faceIndex = -7;
    out.surfaceCoordinate = {0.25f, 0.75f};

    // Empty space under the cursor: the output stays as it was.
    Ray ray;
    ray.p = Point3(5.0f, 5.0f, 5.0f);
    ray.dir = Point3(0.0f, 0.0f, -1.0f);
    GetMaxSdkControl().SetCursorRay(ray);
    EXPECT_FALSE(HitTestPolygonMesh(cursor_, square.mesh, Matrix3(), &view_, out));
    EXPECT_EQ(out.faceIndex, -7);
    EXPECT_EQ(out.surfaceCoordinate, (Talvor::Geometry::Matrix<2, 1, float>(0.25f, 0.75f)));
    EXPECT_EQ(GetMaxSdkControl().FaceHitTests().back().hitCount, 0);

    // From behind, the host picks the square but the exact test culls it.
    ray.p = Point3(0.5f, 0.5f, -5.0f);
    ray.dir = Point3(0.0f, 0.0f, 1.0f);
    GetMaxSdkControl().SetCursorRay(ray);
    EXPECT_FALSE(HitTestPolygonMesh(cursor_, square.mesh, Matrix3(), &view_, out));
    // The host did report the face, so the false result comes from the exact test. A culled face
    // leaves the output unwritten, unlike the misses from the front in the previous test.
    EXPECT_EQ(GetMaxSdkControl().FaceHitTests().back().hitCount, 1);
    EXPECT_EQ(out.faceIndex, -7);
    EXPECT_EQ(assertions_.GetCount(), 0);

    // A face the mesh does not have, and no view, are reported.
    GetMaxSdkControl().SetFaceHits({{1, 5}});
    out.faceIndex = -7;
    EXPECT_FALSE(HitTestPolygonMesh(cursor_, square.mesh, Matrix3(), &view_, out));
    EXPECT_EQ(out.faceIndex, -7);
    EXPECT_TRUE(assertions_.HasFailure("the host picked a face the mesh does not have"));
    // A missing view is reported through an assertion and answered with false, not with an
    // exception.
    EXPECT_FALSE(HitTestPolygonMesh(cursor_, square.mesh, Matrix3(), nullptr, out));
    EXPECT_TRUE(assertions_.HasFailure("view != nullptr"));
}

TEST(GetSubObjHits, KeepsTheHostListsOrder)
{
    SubObjHitList list;
    EXPECT_TRUE(GetSubObjHits(list).empty());
    // The repeated hit and the smaller depth in the middle would reveal any sorting or removal of
    // duplicates.
    list.AddHit(9, 4);
    list.AddHit(3, 0);
    list.AddHit(9, 4);
    EXPECT_EQ(GetSubObjHits(list), (std::vector<SubObjHit>{{9, 4}, {3, 0}, {9, 4}}));
}

} // namespace
