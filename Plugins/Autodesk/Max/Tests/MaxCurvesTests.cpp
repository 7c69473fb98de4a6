// Curves read from shapes and NURBS objects, sampled into strands, and strands written as splines.

#include "Plugins/Autodesk/Max/MaxCurves.h"
#include "Plugins/Autodesk/Max/Tests/SceneFixture.h"
#include "Testing/MaxAdapter/StrandSet.h"

#include <StandInObjects.h>
#include <triobj.h>

#include <gtest/gtest.h>

#include <string>

namespace Talvor::Plugins::Autodesk::Max
{
namespace
{

using Testing::SceneTest;

// A straight open spline from a to b (corner knots).
void AddLine(BezierShape& shape, const Point3& a, const Point3& b)
{
    // Both handles of each knot lie on the knot itself, which keeps the curve segment between them
    // straight.
    Spline3D* spline = shape.NewSpline();
    spline->AddKnot(SplineKnot(KTYPE_CORNER, LTYPE_CURVE, a, a, a));
    spline->AddKnot(SplineKnot(KTYPE_CORNER, LTYPE_CURVE, b, b, b));
}

// The tolerance applies to each component separately, not to the distance between the points.
void ExpectNear(const Point3& actual, const Point3& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

class MaxCurves : public SceneTest
{
};

TEST_F(MaxCurves, ShapesGiveOneRecordPerCurve)
{
    SplineShape splines;
    // Each line lies at its own height z = i, so the splines can be told apart.
    for (int i = 0; i < 3; ++i)
        AddLine(splines.shape, Point3(0, 0, static_cast<float>(i)), Point3(1, 0, static_cast<float>(i)));
    std::vector<CurveRecord> records;
    std::vector<std::shared_ptr<NURBSSet>> sets;
    ASSERT_TRUE(GetCurves(&splines, 0, records, sets));
    ASSERT_EQ(records.size(), 3u);
    // A spline shape's record points straight at the spline inside the shape. Nothing was
    // converted, so there is no owner.
    EXPECT_EQ(records[2].spline, splines.shape.GetSpline(2));
    EXPECT_EQ(records[2].owner, nullptr);
    EXPECT_TRUE(sets.empty());

    SimpleShape circle(Class_ID(0x20, 0));
    AddLine(circle.shape, Point3(0, 0, 0), Point3(0, 2, 0));
    AddLine(circle.shape, Point3(0, 0, 0), Point3(0, 0, 2));
    // GetCurves appends to the list, so the three earlier records have to go first.
    records.clear();
    ASSERT_TRUE(GetCurves(&circle, 0, records, sets));
    ASSERT_EQ(records.size(), 2u);
    // Other shapes are recorded as the shape and a curve index. Curve 1 runs from the origin to
    // (0, 0, 2), so u = 0.5 gives (0, 0, 1).
    EXPECT_EQ(records[1].shape, &circle);
    EXPECT_EQ(records[1].curveIndex, 1);
    ExpectNear(EvaluateCurve(records[1], 0.5f, false), Point3(0, 0, 1));
}

TEST_F(MaxCurves, NurbsCurvesComeWithTheirSetAndOtherNurbsObjectsAreSkipped)
{
    Talvor::StandInNurbsObject nurbs;
    // Each definition is a type, its points and its parameter range. The first curve's range is 2
    // to 4, so u = 0.25 means parameter 2.5, a quarter of the way, and the point is (2.5, 0, 0).
    nurbs.definitions = {{kNCVCurve, {Point3(0, 0, 0), Point3(10, 0, 0)}, 2.0, 4.0},
                         {kNPoint, {}, 0, 1},
                         {kNPointCurve, {Point3(0, 0, 0), Point3(0, 8, 0)}, 0.0, 1.0}};
    std::vector<CurveRecord> records;
    std::vector<std::shared_ptr<NURBSSet>> sets;
    ASSERT_TRUE(GetCurves(&nurbs, 0, records, sets));
    ASSERT_EQ(records.size(), 2u);
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(records[0].nurbsCurve, sets[0]->GetNURBSObject(0));
    // The point object at index 1 gives no record, so the second record refers to index 2 of the
    // set.
    EXPECT_EQ(records[1].nurbsCurve, sets[0]->GetNURBSObject(2));
    // u maps onto the curve's own parameter range.
    ExpectNear(EvaluateCurve(records[0], 0.25f, false), Point3(2.5f, 0, 0));
    ExpectNear(EvaluateCurve(records[1], 1.0f, true), Point3(0, 8, 0));

    auto strands = Talvor::Testing::StrandSet();
    // Three samples for each of the two curves make six points, with the strands starting at 0 and
    // 3. Point 4 is the middle of the second curve, (0, 4, 0).
    NurbsSetToStrands(*sets[0], strands, 3);
    EXPECT_EQ(strands.firstPoints, (std::vector<unsigned>{0, 3}));
    ASSERT_EQ(strands.points.size(), 6u);
    ExpectNear(strands.points[4], Point3(0, 4, 0));
}

TEST_F(MaxCurves, AConvertedShapeIsOwnedByItsRecordsAndDeletedOnce)
{
    auto& control = GetMaxSdkControl();
    Talvor::StandInObject text(Class_ID(0x51, 0), SHAPE_CLASS_ID);
    SplineShape* made = nullptr;
    // The callback keeps the address of the shape it makes, so the test can follow that shape's
    // lifetime from outside.
    text.SetConversion(splineShapeClassID,
                       [&made]
                       {
                           made = new SplineShape;
                           AddLine(made->shape, Point3(0, 0, 0), Point3(1, 0, 0));
                           AddLine(made->shape, Point3(0, 0, 0), Point3(0, 1, 0));
                           return made;
                       });
    std::vector<CurveRecord> records(1); // a record already there gets no owner
    std::vector<std::shared_ptr<NURBSSet>> sets;
    ASSERT_TRUE(GetCurves(&text, 0, records, sets));
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].owner, nullptr);
    EXPECT_EQ(records[1].owner.get(), made);
    // The records of one conversion share a single owner, and the shape lives until the last of
    // them is gone.
    EXPECT_EQ(records[1].owner, records[2].owner);
    const int before = control.DeletedObjects();
    // This drops records[2] only. records[1] still holds the shape, so it must be alive until the
    // clear below.
    records.resize(2);
    EXPECT_TRUE(control.IsAlive(made));
    records.clear();
    EXPECT_EQ(control.DeletedObjects(), before + 1);
    // The pointer may be dangling here; it is only looked up, not dereferenced.
    EXPECT_FALSE(control.IsAlive(made));
}

TEST_F(MaxCurves, ObjectsWithoutCurvesGiveFalseAndLeakNothing)
{
    auto& control = GetMaxSdkControl();
    std::vector<CurveRecord> records;
    std::vector<std::shared_ptr<NURBSSet>> sets;
    TriObject mesh;
    EXPECT_FALSE(GetCurves(&mesh, 0, records, sets));
    EXPECT_FALSE(GetCurves(nullptr, 0, records, sets));
    // Claims a spline-shape conversion but makes something else.
    Talvor::StandInObject liar(Class_ID(0x52, 0));
    // The conversion result is not a spline shape, so GetCurves has to delete it itself and return
    // false. That is the one deletion counted below.
    liar.SetConversion(splineShapeClassID, [] { return new TriObject; });
    EXPECT_FALSE(GetCurves(&liar, 0, records, sets));
    EXPECT_EQ(control.DeletedObjects(), 1);
    // A conversion without splines leaves no record and its shape is released at once.
    Talvor::StandInObject empty(Class_ID(0x53, 0), SHAPE_CLASS_ID);
    empty.SetConversion(splineShapeClassID, [] { return new SplineShape; });
    // True means that the object could be read as a shape, not that it had curves. With no record
    // to share ownership, the converted shape dies within the call, as the second deletion.
    EXPECT_TRUE(GetCurves(&empty, 0, records, sets));
    EXPECT_EQ(control.DeletedObjects(), 2);
    EXPECT_TRUE(records.empty());
    EXPECT_TRUE(sets.empty());
}

TEST_F(MaxCurves, EvaluationFramesAndTangents)
{
    BezierShape shape;
    Spline3D* single = shape.NewSpline();
    single->AddKnot(SplineKnot(KTYPE_CORNER, LTYPE_CURVE, Point3(5, 5, 5), Point3(5, 5, 5), Point3(5, 5, 5)));
    // One knot makes no segment to evaluate, so the result is the origin and not the knot at (5,
    // 5, 5). A record that refers to no curve gives the origin too.
    EXPECT_EQ(EvaluateCurve(CurveRecord{nullptr, single, nullptr, -1, nullptr}, 0.5f, false), Point3::Origin);
    EXPECT_EQ(EvaluateCurve(CurveRecord{}, 0.5f, false), Point3::Origin);

    AddLine(shape, Point3(1, 1, 1), Point3(1, 1, -3));
    // Only the spline member is filled in. The line is spline 1 because the single knot above took
    // index 0.
    const CurveRecord line{nullptr, shape.GetSpline(1), nullptr, -1, nullptr};
    // The frame's z axis follows the curve, here down from z = 1 to z = -3, and its translation is
    // the curve's start.
    const Matrix3 frame = GetCurveStartFrame(line);
    ExpectNear(frame.GetRow(2), Point3(0, 0, -1));
    EXPECT_EQ(frame.GetTrans(), Point3(1, 1, 1));
    // The tangent points along the line but is not normalised: its expected length is 0.2.
    ExpectNear(GetCurveTangent(line, 0.5f, true), Point3(0, 0, -0.2f), 1e-4f);
}

TEST_F(MaxCurves, SplinesSampleIntoStrandsAndASingleSampleTakesTheStart)
{
    BezierShape shape;
    AddLine(shape, Point3(0, 0, 0), Point3(4, 0, 0));
    AddLine(shape, Point3(0, 0, 0), Point3(0, 0, 8));
    Talvor::Testing::StrandSet strands;
    // Five samples include both ends, so on a line of length 4 they lie 1 apart. The second strand
    // starts at point 5 and ends at point 9.
    ShapeToStrands(shape, strands, 5);
    ASSERT_EQ(strands.points.size(), 10u);
    EXPECT_EQ(strands.firstPoints, (std::vector<unsigned>{0, 5}));
    ExpectNear(strands.points[1], Point3(1, 0, 0), 1e-4f); // samples are spaced by length
    ExpectNear(strands.points[9], Point3(0, 0, 8));

    // The strand set is reused and its old contents are replaced, giving 2 points and not 12. One
    // sample leaves no interval to divide, so it falls on the start of each spline.
    ShapeToStrands(shape, strands, 1);
    ASSERT_EQ(strands.points.size(), 2u);
    EXPECT_EQ(strands.points[0], Point3(0, 0, 0));
    EXPECT_EQ(strands.firstPoints, (std::vector<unsigned>{0, 1}));
}

struct KnotExpectation
{
    int type;
    Point3 point, in, out;
};

TEST_F(MaxCurves, StrandToSplineMakesEveryOtherPointAKnot)
{
    const Point3 p[] = {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 1, 0}, {4, 0, 0}};
    const Point3 o = Point3::Origin;
    // Indexed by point count. With 4 points the knots are 0, 1 and 3, and point 2 serves only as
    // the out handle of knot 1. With 5 points, point 2 is the out handle of knot 1 and the in
    // handle of knot 3. End knots are corners whose handles stay at the origin.
    const std::vector<KnotExpectation> expected[] = {
        {},
        {},
        {{KTYPE_CORNER, p[0], o, o}, {KTYPE_CORNER, p[1], o, o}},
        {{KTYPE_CORNER, p[0], o, o}, {KTYPE_BEZIER, p[1], p[0], p[2]}, {KTYPE_CORNER, p[2], o, o}},
        {{KTYPE_CORNER, p[0], o, o}, {KTYPE_BEZIER, p[1], p[0], p[2]}, {KTYPE_CORNER, p[3], o, o}},
        {{KTYPE_CORNER, p[0], o, o},
         {KTYPE_BEZIER, p[1], p[0], p[2]},
         {KTYPE_BEZIER, p[3], p[2], p[4]},
         {KTYPE_CORNER, p[4], o, o}},
    };
    for (unsigned count = 0; count <= 5; ++count)
    {
        Spline3D spline;
        StrandToSpline(p, count, spline);
        ASSERT_EQ(spline.KnotCount(), static_cast<int>(expected[count].size())) << count;
        for (int k = 0; k < spline.KnotCount(); ++k)
        {
            const SplineKnot& knot = spline.GetKnot(k);
            EXPECT_EQ(knot.Ktype(), expected[count][k].type) << count << ":" << k;
            EXPECT_EQ(knot.Knot(), expected[count][k].point) << count << ":" << k;
            EXPECT_EQ(knot.InVec(), expected[count][k].in) << count << ":" << k;
            EXPECT_EQ(knot.OutVec(), expected[count][k].out) << count << ":" << k;
        }
    }
    // One failure each comes from the counts 0 and 1; the counts 2 to 5 add none.
    EXPECT_EQ(assertions_.GetCount(), 2);
    EXPECT_TRUE(assertions_.HasFailure("pointCount >= 2"));
    Spline3D spline;
    // The count of 3 is valid, so only the pointer check can stop this call.
    StrandToSpline(nullptr, 3, spline);
    EXPECT_TRUE(assertions_.HasFailure("points != nullptr"));
    EXPECT_EQ(spline.KnotCount(), 0);
    EXPECT_NE(assertions_.GetFailures().back().function.find("StrandToSpline"), std::string::npos);
}

TEST_F(MaxCurves, StrandToSplineEveryPointGivesHandlesAThirdOfThePreviousSegment)
{
    const Point3 p[] = {{0, 0, 0}, {1, 0, 0}, {3, 0, 0}};
    Spline3D spline;
    StrandToSplineEveryPoint(p, 3, spline);
    ASSERT_EQ(spline.KnotCount(), 3);
    // Handle lengths are 0.33 times the segment before the knot: 0.33 * 1 at knot 1 and 0.33 * 2
    // at knot 2. The first knot has no segment before it and gets 0. The tolerance of 1e-6 is
    // tight enough to reject an exact third.
    const float lengths[] = {0.0f, 0.33f, 0.66f};
    for (int k = 0; k < 3; ++k)
    {
        const SplineKnot& knot = spline.GetKnot(k);
        EXPECT_EQ(knot.Ktype(), KTYPE_BEZIER);
        ExpectNear(knot.OutVec() - knot.Knot(), Point3(lengths[k], 0, 0), 1e-6f);
        ExpectNear(knot.Knot() - knot.InVec(), Point3(lengths[k], 0, 0), 1e-6f);
    }
    Spline3D one;
    StrandToSplineEveryPoint(p, 1, one); // a lone point keeps its handles on itself
    ASSERT_EQ(one.KnotCount(), 1);
    EXPECT_EQ(one.GetKnot(0).InVec(), p[0]);
    // The refused call leaves the knot from the previous call in place.
    StrandToSplineEveryPoint(nullptr, 2, one);
    EXPECT_TRUE(assertions_.HasFailure("points != nullptr"));
    EXPECT_EQ(one.KnotCount(), 1);
}

TEST_F(MaxCurves, StrandsBecomeOneOpenSplinePerStrand)
{
    Talvor::Testing::StrandSet strands({{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {{5, 5, 5}}, {{0, 0, 0}, {0, 0, 1}}});
    BezierShape shape;
    // An old spline and a step count of 6 are put in first, to show that the conversion replaces
    // both.
    AddLine(shape, Point3(), Point3(1, 1, 1));
    shape.steps = 6;
    StrandsToBezierShape(strands, shape);
    EXPECT_EQ(shape.steps, -1);
    ASSERT_EQ(shape.SplineCount(), 3);
    EXPECT_EQ(shape.GetSpline(0)->KnotCount(), 3);
    EXPECT_EQ(shape.GetSpline(1)->KnotCount(), 0); // one point: reported, left empty
    EXPECT_EQ(shape.GetSpline(2)->KnotCount(), 2);
    EXPECT_EQ(shape.GetSpline(2)->Closed(), 0);
    // The corner handles were placed by the spline's own computation.
    EXPECT_EQ(shape.GetSpline(2)->GetKnot(1).InVec(), Point3(0, 0, 1));
    // The selection update and the cache invalidation run once for the whole shape, not once per
    // strand.
    EXPECT_EQ(shape.selectionUpdates, 1);
    EXPECT_EQ(shape.geomCacheInvalidations, 1);
    EXPECT_EQ(assertions_.GetCount(), 1);

    // First points out of order give that strand no points instead of a read outside them.
    strands.firstPoints = {0, 5, 3};
    StrandsToBezierShape(strands, shape);
    ASSERT_EQ(shape.SplineCount(), 3);
    EXPECT_EQ(shape.GetSpline(0)->KnotCount(), 4); // points 0 to 4
    EXPECT_EQ(shape.GetSpline(1)->KnotCount(), 0);
    EXPECT_EQ(shape.GetSpline(2)->KnotCount(), 3);
}

} // namespace
} // namespace Talvor::Plugins::Autodesk::Max
