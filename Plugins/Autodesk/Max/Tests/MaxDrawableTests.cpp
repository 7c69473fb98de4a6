/*
 * Draws through MaxDrawable and the free drawing helpers, then reads back the graphics calls
 * recorded by GetMaxSdkControl and compares their points, colours, flags and transforms. The
 * fixture resets that control and installs a viewport 300 pixels high before a test body runs.
 * CallsOf then picks one kind of call out of the recording, which tests clear between cases so
 * that earlier calls are not counted again. Recording, viewport and window state are shared
 * through the one control object. The thick-line flag is not undone by the fixture's reset, so the
 * test that needs it unset checks it first.
 */
#include "Plugins/Autodesk/Max/MaxDrawable.h"

#include "Plugins/Autodesk/Max/DrawableHelpers.h"

#include "Testing/NativeTools/AssertionCapture.h"

#include <MaxSdkControl.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{

using namespace Talvor::Plugins::Autodesk::Max;
using Talvor::GetMaxSdkControl;
using Talvor::GraphicsCall;
using Talvor::GraphicsCallKind;
using Talvor::Span;
using Vector2 = Talvor::Geometry::Matrix<2, 1, float>;

const float NaN = std::numeric_limits<float>::quiet_NaN();
const float Infinity = std::numeric_limits<float>::infinity();

// Filters the shared recording by kind and keeps the order in which the calls were made, so index
// k in the result is the k-th call of that kind. The calls are copied, which lets a test clear the
// recording and still read what it fetched before.
std::vector<GraphicsCall> CallsOf(GraphicsCallKind kind)
{
    std::vector<GraphicsCall> result;
    for (const GraphicsCall& call : GetMaxSdkControl().GraphicsCalls())
        if (call.kind == kind)
            result.push_back(call);
    return result;
}

// Compares per coordinate with an absolute tolerance. The checks are EXPECT, not ASSERT, so a
// mismatch in x still reports y and z and the calling test goes on.
void ExpectNear(const Point3& actual, const Point3& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The members view_ and window_ are set while the fixture is constructed, before SetUp calls Reset
// and SetViewport. The tests therefore rely on the viewport and its graphics window staying the
// same objects through both calls. The base class supplies assertions_, which counts reported
// assertions so that a test can expect one without being stopped by it.
class MaxDrawableTest : public Talvor::Testing::AssertionCaptureTest
{
protected:
    void SetUp() override
    {
        GetMaxSdkControl().Reset();
        Talvor::ViewportSettings settings;
        // The height enters the expected window coordinates below: a y counted from the top
        // becomes 300 - y. Changing it shifts the polyline, circle and box expectations and the
        // window size check.
        settings.height = 300;
        // The eye at (0, 0, 10) looking down -z.
        settings.worldToView = TransMatrix(Point3(0.0f, 0.0f, -10.0f));
        GetMaxSdkControl().SetViewport(settings);
    }
    // Resets on the way out as well, so that a viewport, a transform or a recording left by a test
    // does not reach code that runs after the fixture.
    void TearDown() override { GetMaxSdkControl().Reset(); }

    ViewExp& view_ = GetMaxSdkControl().Viewport();
    GraphicsWindow* window_ = view_.getGW();
};

TEST_F(MaxDrawableTest, WindowPolylinesAreFlippedToTheHostsYAndGoOutInRuns)
{
    MaxDrawable drawable(&view_);
    // With no points nothing may be sent, even though a closed outline is asked for and closing
    // would need a first and a last point.
    drawable.DrawPolyline2D({}, true);
    EXPECT_TRUE(GetMaxSdkControl().GraphicsCalls().empty());

    const Vector2 point(10.7f, 20.2f);
    drawable.DrawPolyline2D(Span<const Vector2>(&point, 1), false);
    auto calls = CallsOf(GraphicsCallKind::HPolyline);
    ASSERT_EQ(calls.size(), 1u);
    // The flip is done in floating point and the result is then cut to an int: x 10.7 gives 10,
    // and 300 - 20.2 = 279.8 gives 279. Cutting y to 20 before the flip would give 280.
    EXPECT_EQ(calls[0].windowPoints, std::vector<IPoint3>{IPoint3(10, 279, 0)});

    // Values no int holds, and NaN, land on defined window points.
    GetMaxSdkControl().ClearGraphicsCalls();
    // The y values are flipped before they are limited to the int range, so their signs turn
    // round: 300 - (-1e20) is about 1e20 and ends at the largest int, while 300 - Infinity is
    // -Infinity and ends at the smallest. NaN stays NaN through the flip and becomes 0, not 300.
    const std::vector<Vector2> wild = {{NaN, NaN}, {1e20f, -1e20f}, {-Infinity, Infinity}};
    drawable.DrawPolyline2D(Span<const Vector2>(wild), false);
    calls = CallsOf(GraphicsCallKind::HPolyline);
    ASSERT_EQ(calls.size(), 1u);
    const int maxInt = std::numeric_limits<int>::max();
    const int minInt = std::numeric_limits<int>::min();
    EXPECT_EQ(calls[0].windowPoints,
              (std::vector<IPoint3>{IPoint3(0, 0, 0), IPoint3(maxInt, maxInt, 0), IPoint3(minInt, minInt, 0)}));
}

// One host call takes at most 32 points here, so longer lines are split into runs. A run starts
// with the last point of the run before it, otherwise a gap would show between them. The closed
// flag joins the ends of a single call, so it can be used when the whole outline fits in one; a
// split outline is closed by an extra two-point line instead.
TEST_F(MaxDrawableTest, ClosedWindowOutlinesAreClosedOnceWhateverTheirLength)
{
    MaxDrawable drawable(&view_);
    struct Case
    {
        int count;
        bool closed;
        std::vector<std::pair<int, int>> runs; // (first, count); count -1: the pair (first, last)
        std::vector<int> closedFlags;
    };
    // The 40 point case: the first run holds points 0 to 31, the second holds 31 to 39, which is 9
    // points, and the closing line joins 0 and 39. The flags stay 0 in all three calls, because a
    // set flag would draw a chord from 31 back to 0 or from 39 back to 31.
    const std::vector<Case> cases = {
        {32, false, {{0, 32}}, {0}},
        {32, true, {{0, 32}}, {1}},
        {33, false, {{0, 32}, {31, 2}}, {0, 0}},
        {40, true, {{0, 32}, {31, 9}, {0, -1}}, {0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.count << (c.closed ? " closed" : " open"));
        GetMaxSdkControl().ClearGraphicsCalls();
        // The x of a point equals its index, so the x values in a recorded call tell directly
        // which points went into that run.
        std::vector<Vector2> points;
        for (int i = 0; i < c.count; ++i)
            points.emplace_back(static_cast<float>(i), 0.0f);
        drawable.DrawPolyline2D(Span<const Vector2>(points), c.closed);

        const auto calls = CallsOf(GraphicsCallKind::HPolyline);
        ASSERT_EQ(calls.size(), c.runs.size());
        for (std::size_t k = 0; k < calls.size(); ++k)
        {
            const auto [first, count] = c.runs[k];
            std::vector<int> xs;
            for (const IPoint3& p : calls[k].windowPoints)
                xs.push_back(p.x);
            std::vector<int> expected;
            // The name count is the run's length from the table, while c.count is the length of
            // the whole outline. For the closing pair the last index comes from the latter: 40 - 1
            // = 39.
            if (count < 0)
                expected = {0, c.count - 1};
            else
                for (int i = first; i < first + count; ++i)
                    expected.push_back(i);
            EXPECT_EQ(xs, expected) << "call " << k;
            EXPECT_EQ(calls[k].closed, c.closedFlags[k]) << "call " << k;
        }
    }
}

TEST_F(MaxDrawableTest, MarkerTypeFollowsTheSize)
{
    const std::vector<std::pair<float, MarkerType>> cases = {
        {0.5f, DOT_MARKER},       {1.0f, DOT2_MARKER},   {6.9f, DOT7_MARKER}, {7.0f, CIRCLE_MARKER},
        {1000.0f, CIRCLE_MARKER}, {-3.0f, DOT_MARKER},   {NaN, DOT_MARKER},   {Infinity, CIRCLE_MARKER},
        {-Infinity, DOT_MARKER},  {3e9f, CIRCLE_MARKER},
    };
    MaxDrawable drawable(&view_);
    for (const auto& [size, type] : cases)
    {
        GetMaxSdkControl().ClearGraphicsCalls();
        drawable.DrawMarker(Vector3(1.0f, 2.0f, 3.0f), size);
        const auto calls = CallsOf(GraphicsCallKind::Marker);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].marker, type) << "size " << size;
        EXPECT_EQ(calls[0].points, std::vector<Point3>{Point3(1.0f, 2.0f, 3.0f)});
    }
}

// The thick-line flag belongs to the process, so this runs in a process of its own under ctest.
TEST_F(MaxDrawableTest, LineColourGoesOutSwappedOnceAThickPolylineWasDrawn)
{
    // No call in this test can unset the flag, so when another test in the same process has
    // already drawn a thick line the first half of the expectations cannot hold. Skipping avoids a
    // failure that depends on test order.
    if (HasDrawnThickPolyline())
        GTEST_SKIP() << "a thick polyline was drawn earlier in this process";
    MaxDrawable drawable(&view_);
    // Reading also clears the recording, so two checks in a row see separate sets of calls. The
    // pairs keep the call order, which is part of what is compared: line, text, fill.
    auto colours = []
    {
        std::vector<std::pair<int, Point3>> result;
        for (const GraphicsCall& call : CallsOf(GraphicsCallKind::SetColor))
            result.emplace_back(call.colorType, call.color);
        GetMaxSdkControl().ClearGraphicsCalls();
        return result;
    };
    const Point3 red(1.0f, 0.0f, 0.0f);
    const Point3 blue(0.0f, 0.0f, 1.0f);

    drawable.SetColor(Vector3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(colours(),
              (std::vector<std::pair<int, Point3>>{{LINE_COLOR, red}, {TEXT_COLOR, red}, {FILL_COLOR, red}}));

    const std::vector<Vector3> line = {Vector3(0.0f, 0.0f, 0.0f), Vector3(1.0f, 0.0f, 0.0f)};
    // An empty width list selects the ordinary thin line, which must leave the flag alone.
    drawable.DrawPolyline3D(Span<const Vector3>(line), false, {});
    EXPECT_FALSE(HasDrawnThickPolyline());

    // Even a thick polyline too short to draw sets the flag.
    const float width = 0.1f;
    drawable.DrawPolyline3D(Span<const Vector3>(line.data(), 1), false, Span<const float>(&width, 1));
    EXPECT_TRUE(CallsOf(GraphicsCallKind::TriStrip).empty());
    EXPECT_TRUE(HasDrawnThickPolyline());

    GetMaxSdkControl().ClearGraphicsCalls();
    drawable.SetColor(Vector3(1.0f, 0.0f, 0.0f));
    // Swapped means that the first and third components change places: red (1, 0, 0) is sent as
    // (0, 0, 1). This applies to the line colour alone; text and fill still receive the colour as
    // it was given.
    EXPECT_EQ(colours(),
              (std::vector<std::pair<int, Point3>>{{LINE_COLOR, blue}, {TEXT_COLOR, red}, {FILL_COLOR, red}}));
}

// The band is built from two vertices per point, the point minus and then plus a side vector
// scaled by the width. The side is the direction to the viewer crossed with the line's tangent:
// here the line runs along +x with the eye above it on +z, so the side is +y. The width is the
// reach to one side, so a width of 0.5 gives a band 1.0 across.
TEST_F(MaxDrawableTest, ThickPolylineIsABandFacingTheViewer)
{
    MaxDrawable drawable(&view_);
    drawable.SetColor(Vector3(0.2f, 0.4f, 0.6f));
    const std::vector<Vector3> line = {Vector3(0.0f, 0.0f, 0.0f), Vector3(1.0f, 0.0f, 0.0f), Vector3(2.0f, 0.0f, 0.0f)};
    struct Case
    {
        std::vector<float> widths;
        std::vector<float> expected; // the reach at each point
    };
    // One width for all, one per point, and a short list whose last width repeats.
    const std::vector<Case> cases = {
        {{0.5f}, {0.5f, 0.5f, 0.5f}}, {{0.1f, 0.2f, 0.3f}, {0.1f, 0.2f, 0.3f}}, {{0.1f, 0.2f}, {0.1f, 0.2f, 0.2f}}};
    // Taken before drawing, so that the limits seen during the strip call and those left
    // afterwards can both be compared with the starting state.
    const DWORD limits = window_->getRndLimits();
    for (const Case& c : cases)
    {
        GetMaxSdkControl().ClearGraphicsCalls();
        drawable.DrawPolyline3D(Span<const Vector3>(line), false, Span<const float>(c.widths));
        const auto strips = CallsOf(GraphicsCallKind::TriStrip);
        ASSERT_EQ(strips.size(), 1u);
        const GraphicsCall& strip = strips[0];
        ASSERT_EQ(strip.points.size(), 6u);
        for (int i = 0; i < 3; ++i)
        {
            ExpectNear(strip.points[2 * i], Point3(static_cast<float>(i), -c.expected[i], 0.0f));
            ExpectNear(strip.points[2 * i + 1], Point3(static_cast<float>(i), c.expected[i], 0.0f));
        }
        // The strip carries its colour in its vertices, in the order given to SetColor. The swap
        // that affects the line colour does not apply to them, whether or not the flag is set by
        // now.
        EXPECT_EQ(strip.colors, std::vector<Point3>(6, Point3(0.2f, 0.4f, 0.6f)));
        EXPECT_EQ(strip.textureCount, 1);
        // The vertex colour limit has to be on while the strip is drawn, and the window must get
        // its old limits back afterwards so that later drawing is not affected.
        EXPECT_EQ(strip.limits, limits | GW_LIMIT_VERTEX_COLORS);
        EXPECT_EQ(window_->getRndLimits(), limits);
    }
}

// Calls DrawThickPolyline directly with the viewer position as an argument, which allows positions
// that the fixture's viewport would not give. Both cases would otherwise normalize a zero vector
// and put NaN into the vertices.
TEST_F(MaxDrawableTest, ThickPolylineFallsBackWhereTangentOrSideVanish)
{
    Talvor::Plugins::Autodesk::Max::PolylineStripScratch scratch;
    const float width = 1.0f;
    // Two equal points: the tangent is +z, so from a viewer on +x the side is -y.
    const std::vector<Vector3> same = {Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 0.0f)};
    DrawThickPolyline(window_, Span<const Vector3>(same), nullptr, nullptr, Vector3(5.0f, 0.0f, 0.0f),
                      Span<const float>(&width, 1), scratch);
    // A viewer on the line itself: the side is +x.
    const std::vector<Vector3> alongZ = {Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 1.0f)};
    DrawThickPolyline(window_, Span<const Vector3>(alongZ), nullptr, nullptr, Vector3(0.0f, 0.0f, 9.0f),
                      Span<const float>(&width, 1), scratch);
    const auto strips = CallsOf(GraphicsCallKind::TriStrip);
    ASSERT_EQ(strips.size(), 2u);
    // The first vertex is the point minus the side, so with a side of -y it lies at y = +1 and the
    // second at y = -1.
    ExpectNear(strips[0].points[0], Point3(0.0f, 1.0f, 0.0f));
    ExpectNear(strips[0].points[1], Point3(0.0f, -1.0f, 0.0f));
    // No colour is passed in, so the four vertices, two for each of the two points, are black.
    EXPECT_EQ(strips[0].colors, std::vector<Point3>(4, Point3::Origin));
    ExpectNear(strips[1].points[0], Point3(-1.0f, 0.0f, 0.0f));
    // Vertex 3 is the second point plus the side: (0, 0, 1) + (1, 0, 0).
    ExpectNear(strips[1].points[3], Point3(1.0f, 0.0f, 1.0f));
}

// With normals the strip goes out as the TriStripN kind, which is recorded separately from the
// coloured TriStrip. Closing a thick outline appends the first point to the band, since a strip
// has no closed flag: 3 points become 4, with two vertices each, which gives 8.
TEST_F(MaxDrawableTest, ThickPolylineWithNormalsAndClosedThickOutline)
{
    PolylineStripScratch scratch;
    const std::vector<Vector3> triangle = {Vector3(0.0f, 0.0f, 0.0f), Vector3(1.0f, 0.0f, 0.0f),
                                           Vector3(0.0f, 1.0f, 0.0f)};
    const std::vector<Point3> normals = {Point3(0.0f, 0.0f, 1.0f), Point3(0.0f, 1.0f, 0.0f), Point3(1.0f, 0.0f, 0.0f)};
    const std::vector<float> widths = {0.1f, 0.2f, 0.3f};
    DrawPolyline(window_, Span<const Vector3>(triangle), normals.data(), nullptr, Vector3(0.0f, 0.0f, 10.0f), true,
                 Span<const float>(widths), 1, scratch);
    const auto strips = CallsOf(GraphicsCallKind::TriStripN);
    ASSERT_EQ(strips.size(), 1u);
    // The band comes back to the first point, with its normal and width.
    ASSERT_EQ(strips[0].points.size(), 8u);
    EXPECT_EQ(strips[0].normals, (std::vector<Point3>{normals[0], normals[0], normals[1], normals[1], normals[2],
                                                      normals[2], normals[0], normals[0]}));
    // Vertices 6 and 7 are the pair at the repeated first point. They are 2 * 0.1 = 0.2 apart,
    // which shows that the closing pair uses the first width and not the last one, 0.3.
    EXPECT_NEAR(Length(strips[0].points[7] - strips[0].points[6]), 2 * widths[0], 1e-5f);
    EXPECT_EQ(strips[0].uvws, std::vector<Point3>(8, Point3::Origin));
    EXPECT_EQ(strips[0].textureCount, 0);
    // A strip with normals does not need vertex colours, so the render limits are not touched at
    // all, not even to be set and put back.
    EXPECT_TRUE(CallsOf(GraphicsCallKind::SetRndLimits).empty());
    EXPECT_TRUE(HasDrawnThickPolyline());
}

// The limits are changed around a host call that may throw, so they have to be restored on the
// exceptional path too. Without that, everything drawn afterwards would still run with vertex
// colours switched on.
TEST_F(MaxDrawableTest, RenderLimitsComeBackWhenTheStripThrows)
{
    window_->setRndLimits(0x10);
    GetMaxSdkControl().SetTriStripThrows(true);
    PolylineStripScratch scratch;
    const std::vector<Vector3> line = {Vector3(0.0f, 0.0f, 0.0f), Vector3(1.0f, 0.0f, 0.0f)};
    const float width = 1.0f;
    EXPECT_THROW(DrawThickPolyline(window_, Span<const Vector3>(line), nullptr, nullptr, Vector3(0.0f, 0.0f, 10.0f),
                                   Span<const float>(&width, 1), scratch),
                 std::runtime_error);
    // The throwing call is recorded as well, so the limits in force when it was made can be read.
    // Using at() turns a missing record into an exception instead of an out-of-range read.
    EXPECT_EQ(CallsOf(GraphicsCallKind::TriStrip).at(0).limits, 0x10u | GW_LIMIT_VERTEX_COLORS);
    EXPECT_EQ(window_->getRndLimits(), 0x10u);
}

// Band sides are computed in object space, so the world position of the viewer has to go through
// the inverse of the window's transform. With the object moved by (1, 2, 3), an eye at world (4,
// 5, 6) is at (3, 3, 3) for the object.
TEST_F(MaxDrawableTest, ViewerPositionIsInObjectSpace)
{
    window_->setTransform(TransMatrix(Point3(1.0f, 2.0f, 3.0f)));
    // Perspective: the view's origin, here at world (4, 5, 6).
    Talvor::ViewportSettings settings = GetMaxSdkControl().GetViewportSettings();
    // The setting maps world to view, so the wanted view-to-world placement is inverted. The
    // rotation turns the view about its own origin and must not change the eye's position.
    settings.worldToView = Inverse(RotateZMatrix(0.5f) * TransMatrix(Point3(4.0f, 5.0f, 6.0f)));
    GetMaxSdkControl().SetViewport(settings);
    Vector3 eye = GetViewerPosition(&view_);
    EXPECT_NEAR(eye.x(), 3.0f, 1e-4f);
    EXPECT_NEAR(eye.y(), 3.0f, 1e-4f);
    EXPECT_NEAR(eye.z(), 3.0f, 1e-4f);

    // Orthographic: 10,000,000 units down the view's -z axis from the world origin.
    settings.perspective = false;
    settings.worldToView = Matrix3();
    GetMaxSdkControl().SetViewport(settings);
    eye = GetViewerPosition(&view_);
    // Exact comparison works because whole numbers of this size, below 2^24 = 16,777,216, are
    // represented exactly in a float: -10,000,000 - 3 = -10,000,003.
    EXPECT_EQ(eye, Vector3(-1.0f, -2.0f, -10000003.0f));
}

// The circle's points are sent in a local frame, and the window's transform is set to that frame
// combined with the current one. Applying the recorded transform to a recorded point gives its
// world position: centre (1, 2, 3) under a start transform of +1 in z lands at (1, 2, 4).
TEST_F(MaxDrawableTest, CircleIsDrawnInItsFrameAndTheTransformComesBack)
{
    const Matrix3 start = TransMatrix(Point3(0.0f, 0.0f, 1.0f));
    window_->setTransform(start);
    // Removes the SetTransform call made by the test itself, so that exactly three calls remain:
    // set the frame, draw, restore.
    GetMaxSdkControl().ClearGraphicsCalls();
    MaxDrawable drawable(&view_);
    const Vector3 centre(1.0f, 2.0f, 3.0f);
    drawable.DrawCircle(centre, Vector3(0.0f, 0.0f, 1.0f), 2.0f);

    const auto& calls = GetMaxSdkControl().GraphicsCalls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].kind, GraphicsCallKind::SetTransform);
    EXPECT_EQ(calls[1].kind, GraphicsCallKind::Polyline);
    EXPECT_EQ(calls[1].closed, 1);
    ASSERT_EQ(calls[1].points.size(), 20u);
    for (const Point3& p : calls[1].points)
    {
        const Point3 world = p * calls[1].transform;
        EXPECT_NEAR(world.z, 4.0f, 1e-5f);
        EXPECT_NEAR(Length(world - Point3(1.0f, 2.0f, 4.0f)), 2.0f, 1e-5f);
    }
    EXPECT_EQ(calls[2].kind, GraphicsCallKind::SetTransform);
    EXPECT_EQ(window_->getTransform(), start);
    EXPECT_EQ(assertions_.GetCount(), 0);

    // Another count rebuilds the unit circle; many points go out in runs, closed once.
    const std::vector<std::pair<int, std::vector<std::size_t>>> counts = {
        {8, {8}}, {100, {32, 32, 32, 7, 2}}, {20, {20}}};
    for (const auto& [count, sizes] : counts)
    {
        GetMaxSdkControl().ClearGraphicsCalls();
        DrawCircleMarker(drawable, centre, Vector3(0.0f, 0.0f, 1.0f), 1.0f, count);
        const auto lines = CallsOf(GraphicsCallKind::Polyline);
        std::vector<std::size_t> actual;
        for (const GraphicsCall& line : lines)
            actual.push_back(line.points.size());
        EXPECT_EQ(actual, sizes) << count << " points";
        // Point 1 lies one step round from the x axis, so its x is cos(2 pi / count), for instance
        // 0.7071 for 8 points. A circle kept from the previous count would fail here.
        EXPECT_NEAR(lines.front().points[1].x, std::cos(6.2831855f / static_cast<float>(count)), 1e-6f);
    }
    EXPECT_EQ(window_->getTransform(), start);
}

// When the normal is rejected the frame is not applied: the circle keeps its radius but ignores
// the centre (5, 5, 5) and is drawn round the origin of the current transform. Point 5 of 20 is a
// quarter turn, hence (0, 3, 0).
TEST_F(MaxDrawableTest, CircleWithANormalNotOfUnitLengthIsReportedAndLiesInTheCurrentPlane)
{
    MaxDrawable drawable(&view_);
    drawable.DrawCircle(Vector3(5.0f, 5.0f, 5.0f), Vector3(0.0f, 0.0f, 2.0f), 3.0f);
    EXPECT_EQ(assertions_.GetCount(), 1);
    const auto lines = CallsOf(GraphicsCallKind::Polyline);
    ASSERT_EQ(lines.size(), 1u);
    ExpectNear(lines[0].points[5] * lines[0].transform, Point3(0.0f, 3.0f, 0.0f));
}

TEST_F(MaxDrawableTest, IndexedPolylineIsClosedAndLeavesOutIndicesOutsideThePoints)
{
    MaxDrawable drawable(&view_);
    const std::vector<Vector3> points = {Vector3(0.0f, 0.0f, 0.0f), Vector3(1.0f, 0.0f, 0.0f),
                                         Vector3(1.0f, 1.0f, 0.0f)};
    const std::vector<int> indices = {2, 0, 7, 1, -1, 2};
    // Indices 7 and -1 lie outside the three points and are left out, so 2, 0, 1, 2 remain and are
    // drawn in that order. The two bad indices together raise a single assertion, not one each.
    drawable.DrawIndexedPolyline(Span<const Vector3>(points), {}, Span<const int>(indices));
    const auto lines = CallsOf(GraphicsCallKind::Polyline);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].points, (std::vector<Point3>{Point3(1.0f, 1.0f, 0.0f), Point3(0.0f, 0.0f, 0.0f),
                                                    Point3(1.0f, 0.0f, 0.0f), Point3(1.0f, 1.0f, 0.0f)}));
    EXPECT_EQ(lines[0].closed, 1);
    EXPECT_EQ(assertions_.GetCount(), 1);
}

TEST_F(MaxDrawableTest, WindowCircleAndBoxAreClosedOutlines)
{
    MaxDrawable drawable(&view_);
    DrawCircle2D(drawable, Vector2(50.0f, 100.0f), 10.0f, 4);
    DrawBox2D(drawable, Talvor::Geometry::Box<2, float>(Vector2(10.0f, 20.0f), Vector2(30.0f, 40.0f)));
    // A circle of no points must draw nothing, which is why two outlines are expected from three
    // calls.
    DrawCircle2D(drawable, Vector2(50.0f, 100.0f), 10.0f, 0);
    const auto lines = CallsOf(GraphicsCallKind::HPolyline);
    ASSERT_EQ(lines.size(), 2u);
    // Window y counts from the bottom of the 300 pixel high window.
    EXPECT_EQ(lines[0].windowPoints, (std::vector<IPoint3>{IPoint3(60, 200, 0), IPoint3(50, 190, 0),
                                                           IPoint3(40, 200, 0), IPoint3(50, 210, 0)}));
    EXPECT_EQ(lines[1].windowPoints, (std::vector<IPoint3>{IPoint3(10, 280, 0), IPoint3(10, 260, 0),
                                                           IPoint3(30, 260, 0), IPoint3(30, 280, 0)}));
    EXPECT_EQ(lines[0].closed, 1);
    EXPECT_EQ(lines[1].closed, 1);
}

// Scale and rotation are uneven here so that applying the two matrices in the wrong order would
// move the test point noticeably.
TEST_F(MaxDrawableTest, ScopedTransformAppliesTheFrameFirstAndRestores)
{
    MaxDrawable drawable(&view_);
    const Matrix3 saved = RotateZMatrix(0.3f) * TransMatrix(Point3(1.0f, 2.0f, 3.0f));
    const Matrix3 frame = ScaleMatrix(Point3(2.0f, 3.0f, 4.0f)) * RotateXMatrix(1.1f);
    window_->setTransform(saved);
    {
        const ScopedDrawableTransform scoped(drawable, FromMatrix3(frame));
        // The host's product applies its left factor first.
        const Matrix3 expected = frame * saved;
        const Point3 p(0.5f, -1.5f, 2.0f);
        ExpectNear(p * window_->getTransform(), p * expected);
    }
    // The inner block has ended, so the scope object's destructor has run. The comparison is
    // exact: the earlier matrix itself must come back, and multiplying by an inverse would leave
    // rounding errors.
    EXPECT_EQ(window_->getTransform(), saved);
}

TEST_F(MaxDrawableTest, TextTransformAndWindowSize)
{
    MaxDrawable drawable(&view_);
    drawable.DrawText("label", Vector3(1.0f, 2.0f, 3.0f));
    drawable.DrawText2D(Vector2(10.9f, 20.5f), L"corner");
    const auto texts = CallsOf(GraphicsCallKind::Text);
    ASSERT_EQ(texts.size(), 1u);
    // The narrow string has to arrive as a wide one, because the recording holds wide text for
    // both kinds of call.
    EXPECT_EQ(texts[0].text, L"label");
    EXPECT_EQ(texts[0].points, std::vector<Point3>{Point3(1.0f, 2.0f, 3.0f)});
    const auto windowTexts = CallsOf(GraphicsCallKind::HText);
    ASSERT_EQ(windowTexts.size(), 1u);
    EXPECT_EQ(windowTexts[0].text, L"corner");
    // Unlike window lines, window text keeps its y.
    EXPECT_EQ(windowTexts[0].windowPoints, std::vector<IPoint3>{IPoint3(10, 20, 0)});

    // The fixture sets the height and not the width, so 640 is the viewport settings' default.
    EXPECT_EQ(drawable.GetWindowSize(), Vector2(640.0f, 300.0f));
    const Transform t = FromMatrix3(RotateYMatrix(0.7f) * TransMatrix(Point3(3.0f, 2.0f, 1.0f)));
    drawable.SetTransform(t);
    // The transform crosses into the host's matrix type and back, and has to survive without any
    // change in its values.
    EXPECT_EQ(drawable.GetTransform(), t);
}

} // namespace
