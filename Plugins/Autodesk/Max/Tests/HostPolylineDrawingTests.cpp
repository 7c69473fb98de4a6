/*
 * Checks how a polyline is cut into host drawing calls by reading back the calls that the SDK
 * control records. A table pairs point counts and closed flags with the expected runs; each run is
 * expanded into its points and compared with the call at the same position. The control is reached
 * through one global accessor, so the fixture resets it around each test and the table loop clears
 * the recorded calls before each case.
 */
#include "Plugins/Autodesk/Max/HostPolylineDrawing.h"

#include "Testing/NativeTools/AssertionCapture.h"

#include <MaxSdkControl.h>
#include <ViewExp.h>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{

using namespace Talvor::Plugins::Autodesk::Max;
using Talvor::GetMaxSdkControl;
using Talvor::GraphicsCall;
using Talvor::GraphicsCallKind;

// (first point, point count) of each expected host call; a closing pair is (0, last) with count -1.
using Run = std::pair<int, int>;

struct PieceCase
{
    int count;
    bool closed;
    std::vector<Run> runs;
};

// x equals the point's index, so a run that starts or ends one point off compares unequal.
std::vector<Point3> NumberedPoints(int count)
{
    std::vector<Point3> points;
    for (int i = 0; i < count; ++i)
        points.emplace_back(static_cast<float>(i), static_cast<float>(i % 7), 1.0f);
    return points;
}

class HostPolylineDrawingTest : public ::testing::Test
{
protected:
    void SetUp() override { GetMaxSdkControl().Reset(); }
    void TearDown() override { GetMaxSdkControl().Reset(); }
};

TEST_F(HostPolylineDrawingTest, LongLinesGoOutInRunsSharingOnePointAndClosedOutlinesGetOneClosingPair)
{
    // A run holds at most 32 points and the next one starts on its last point, so the line has no
    // gap. 33 points give 0 to 31, then 31 to 32. 63 points fit exactly in two runs, 0 to 31 and
    // 31 to 62, while a 64th needs a third.
    const std::vector<PieceCase> cases = {
        {0, false, {}},
        {0, true, {}},
        {1, false, {{0, 1}}},
        {1, true, {{0, 1}, {0, -1}}},
        {2, false, {{0, 2}}},
        {31, false, {{0, 31}}},
        {32, false, {{0, 32}}},
        {32, true, {{0, 32}, {0, -1}}},
        {33, false, {{0, 32}, {31, 2}}},
        {33, true, {{0, 32}, {31, 2}, {0, -1}}},
        {63, false, {{0, 32}, {31, 32}}},
        {64, true, {{0, 32}, {31, 32}, {62, 2}, {0, -1}}},
    };
    ViewExp& view = GetMaxSdkControl().Viewport();
    for (const PieceCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.count << (c.closed ? " closed" : " open"));
        GetMaxSdkControl().ClearGraphicsCalls();
        const std::vector<Point3> points = NumberedPoints(c.count);
        DrawHostPolyline(view.getGW(), Talvor::Span<const Point3>(points), c.closed);

        const std::vector<GraphicsCall>& calls = GetMaxSdkControl().GraphicsCalls();
        // The sizes must match before runs[k] is indexed by call.
        ASSERT_EQ(calls.size(), c.runs.size());
        for (std::size_t k = 0; k < calls.size(); ++k)
        {
            const auto [first, count] = c.runs[k];
            std::vector<Point3> expected;
            // For a closed single point, front and back are the same, so the pair is that point
            // twice.
            if (count < 0)
                expected = {points.front(), points.back()};
            else
                expected.assign(points.begin() + first, points.begin() + first + count);
            EXPECT_EQ(calls[k].kind, GraphicsCallKind::Polyline);
            EXPECT_EQ(calls[k].points, expected) << "call " << k;
            // The host's own closing flag stays off even for closed outlines; the extra pair
            // closes them.
            EXPECT_EQ(calls[k].closed, 0);
            EXPECT_TRUE(calls[k].colors.empty());
        }
    }
}

TEST_F(HostPolylineDrawingTest, NullWindowIsReportedAndDrawsNothing)
{
    Talvor::Testing::AssertionCapture assertions;
    // Three points of a closed outline would normally produce calls, so an empty list shows that
    // the null window stopped the drawing.
    const std::vector<Point3> points = NumberedPoints(3);
    DrawHostPolyline(nullptr, Talvor::Span<const Point3>(points), true);
    EXPECT_TRUE(assertions.HasFailure("window != nullptr"));
    EXPECT_TRUE(GetMaxSdkControl().GraphicsCalls().empty());
}

} // namespace
