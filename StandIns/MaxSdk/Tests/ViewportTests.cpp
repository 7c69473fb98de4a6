#include <MaxSdkControl.h>
#include <SubObjHitList.h>
#include <ViewExp.h>
#include <mnmesh.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace
{

using Talvor::GetMaxSdkControl;

class StandInViewportTest : public ::testing::Test
{
protected:
    void SetUp() override { GetMaxSdkControl().Reset(); }
    void TearDown() override { GetMaxSdkControl().Reset(); }

    // These references outlive every Reset, which rewrites the fields of the one view and window
    // instead of replacing the objects.
    ViewExp& view_ = GetMaxSdkControl().Viewport();
    GraphicsWindow& window_ = *view_.getGW();
};

// The unit square in z = 0 as one quad, then a triangle above it at z = 1.
MNMesh SquareUnderTriangle()
{
    MNMesh mesh;
    for (const Point3& p : {Point3(0, 0, 0), Point3(1, 0, 0), Point3(1, 1, 0), Point3(0, 1, 0), Point3(0, 0, 1),
                            Point3(1, 0, 1), Point3(0, 1, 1)})
        mesh.NewVert(p);
    const int quad[] = {0, 1, 2, 3};
    const int triangle[] = {4, 5, 6};
    mesh.NewFace(0, 4, quad);
    mesh.NewFace(0, 3, triangle);
    return mesh;
}

TEST_F(StandInViewportTest, LinesTakeAtMost32PointsAndCallsAreRecorded)
{
    std::vector<Point3> points(33);
    std::vector<IPoint3> windowPoints(33);
    // One point too many and a negative count are both refused before anything is recorded, so the
    // list stays empty.
    EXPECT_THROW(window_.polyline(33, points.data(), nullptr, 0, nullptr), std::length_error);
    EXPECT_THROW(window_.hPolyline(33, windowPoints.data(), nullptr, 0, nullptr), std::length_error);
    EXPECT_THROW(window_.polylineN(-1, points.data(), nullptr, 0, nullptr), std::length_error);
    EXPECT_TRUE(GetMaxSdkControl().GraphicsCalls().empty());

    window_.setTransform(TransMatrix(Point3(1, 2, 3)));
    window_.polyline(32, points.data(), nullptr, 1, nullptr);
    const auto& calls = GetMaxSdkControl().GraphicsCalls();
    // setTransform is recorded as a call of its own, which puts the polyline at index 1. Each
    // record keeps the transform in force when it was made.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].points.size(), 32u);
    EXPECT_EQ(calls[1].closed, 1);
    EXPECT_EQ(calls[1].transform, TransMatrix(Point3(1, 2, 3)));

    GetMaxSdkControl().Reset();
    EXPECT_TRUE(GetMaxSdkControl().GraphicsCalls().empty());
    EXPECT_TRUE(window_.getTransform().IsIdentity());
    EXPECT_EQ(window_.getRndLimits(), GW_LIMIT_CLIPPING);
}

TEST_F(StandInViewportTest, CursorRayPassesThroughTheWorldPointDrawnAtTheCursor)
{
    for (const bool perspective : {true, false})
    {
        Talvor::ViewportSettings settings;
        settings.perspective = perspective;
        // The product places the eye in the world, tilted by 0.4 radians and then moved to (1, -2,
        // 8); its inverse takes world points into the view.
        settings.worldToView = Inverse(RotateXMatrix(0.4f) * TransMatrix(Point3(1, -2, 8)));
        GetMaxSdkControl().SetViewport(settings);
        const Point3 world(0.5f, 0.25f, -1.0f);
        const Point3 window = GetMaxSdkControl().WorldToWindow(world);
        EXPECT_GT(window.z, 0.0f) << "in front of the view";
        const Ray ray = view_.MapScreenToWorldRay(window.x, window.y);
        // Splits the way to the point into a part along the ray, by dot product, and a rest. The
        // rest is the point's distance from the ray and must vanish.
        const Point3 toPoint = world - ray.p;
        const float along = toPoint % ray.dir;
        EXPECT_GT(along, 0.0f);
        EXPECT_NEAR(Length(toPoint - ray.dir * along), 0.0f, 1e-4f) << (perspective ? "perspective" : "orthographic");
        EXPECT_NEAR(Length(ray.dir), 1.0f, 1e-6f);
    }
}

TEST_F(StandInViewportTest, FacePickingReportsTheFacesUnderTheRayNearestHasTheSmallestDistance)
{
    MNMesh mesh = SquareUnderTriangle();
    Ray down;
    // The ray meets the mesh only because the window's transform moves it by 10 in x. From z = 5
    // it is 5 units to the quad and 4 to the triangle, giving 5000 and 4000. Hits come in face
    // order, not by depth. At (0.25, 0.25) the ray strikes the diagonal between the quad's two
    // triangles, yet the quad is reported once.
    down.p = Point3(10.25f, 0.25f, 5.0f);
    down.dir = Point3(0, 0, -1);
    GetMaxSdkControl().SetCursorRay(down);
    window_.setTransform(TransMatrix(Point3(10, 0, 0)));
    HitRegion region;
    IPoint2 cursor(3, 4);
    MakeHitRegion(region, POINT_REGION, 1, 4, &cursor);

    SubObjHitList hits;
    EXPECT_TRUE(mesh.SubObjectHitTest(&window_, window_.getMaterial(), &region, SUBHIT_MNFACES, hits, 1));
    std::vector<std::pair<DWORD, int>> found;
    for (const MeshSubHitRec& hit : hits)
        found.emplace_back(hit.dist, hit.index);
    EXPECT_EQ(found, (std::vector<std::pair<DWORD, int>>{{5000, 0}, {4000, 1}}));

    // Other flags pick nothing; a ray beside the mesh neither.
    SubObjHitList none;
    EXPECT_FALSE(mesh.SubObjectHitTest(&window_, window_.getMaterial(), &region, 0, none, 1));
    // Without the offset of 10 the ray passes beside the moved mesh.
    down.p = Point3(0.25f, 0.25f, 5.0f);
    GetMaxSdkControl().SetCursorRay(down);
    EXPECT_FALSE(mesh.SubObjectHitTest(&window_, window_.getMaterial(), &region, SUBHIT_MNFACES, none, 1));
    EXPECT_EQ(none.Count(), 0);

    const auto& tests = GetMaxSdkControl().FaceHitTests();
    // Tests that pick nothing are recorded too.
    ASSERT_EQ(tests.size(), 3u);
    EXPECT_EQ(tests[0].region.pt, IPoint2(3, 4));
    EXPECT_EQ(tests[0].region.epsilon, 4);
    EXPECT_EQ(tests[0].material, window_.getMaterial());
    EXPECT_EQ(tests[0].hitCount, 2);

    // Scripted hits stand in for whatever lies under the ray.
    GetMaxSdkControl().SetFaceHits({{7, 1}, {7, 0}});
    // The ray still misses, so both hits can only come from the script.
    SubObjHitList scripted;
    EXPECT_TRUE(mesh.SubObjectHitTest(&window_, window_.getMaterial(), &region, SUBHIT_MNFACES, scripted, 1));
    EXPECT_EQ(scripted.Count(), 2);
}

} // namespace
