/*
 * Gathers the curves of a host object as uniform records, evaluates them, and converts between
 * curves and strands. GetCurves tries the kinds of source in turn and fills records that point at
 * a NURBS curve, a spline or a shape with a curve index; EvaluateCurve then hides which one it is.
 * Records hold raw pointers, so what they point into must outlive them: converted shapes are kept
 * alive by the records, NURBS sets by the caller's list. Sampling to strands uses the same records
 * and evaluation, while the way back builds spline knots directly from strand points.
 */
#include "Plugins/Autodesk/Max/MaxCurves.h"

#include "Plugins/Autodesk/Max/MaxDirectionFrames.h"

#include "NativeTools/AssertionHandler.h"
#include "NativeTools/StlExtensions.h"

#include <cmath>

namespace Talvor::Plugins::Autodesk::Max
{

namespace
{

// The parameter of sample j of count; a single sample takes the start instead of 0 / 0.
float SampleParameter(unsigned j, unsigned count)
{
    // Dividing by count - 1 puts the last sample on the end of the curve: five samples take 0,
    // 0.25, 0.5, 0.75 and 1.
    return count > 1 ? static_cast<float>(j) / static_cast<float>(count - 1) : 0.0f;
}

void AppendSamples(const CurveRecord& record, unsigned count, std::vector<Point3>& points)
{
    for (unsigned j = 0; j < count; ++j)
        points.push_back(EvaluateCurve(record, SampleParameter(j, count), true));
}

void AppendFirstPoint(std::vector<int>& firstPoints, unsigned samplesPerCurve)
{
    // Each start is the previous one plus a fixed step, 0, 10, 20 for ten samples, so this holds
    // only while every strand received exactly samplesPerCurve points.
    firstPoints.push_back(firstPoints.empty() ? 0 : firstPoints.back() + static_cast<int>(samplesPerCurve));
}

bool IsNurbsCurve(const NURBSObject* object)
{
    return object != nullptr && (object->GetType() == kNCVCurve || object->GetType() == kNPointCurve);
}

} // namespace

// Appends to records and keeps what is already there. Spline shapes come first, then simple shapes
// addressed by curve index, then NURBS sets, and last a conversion to a spline shape. A true
// answer does not promise any new record: a NURBS set without curves also succeeds.
bool GetCurves(Object* object, TimeValue t, std::vector<CurveRecord>& records,
               std::vector<std::shared_ptr<NURBSSet>>& nurbsSets)
{
    if (object == nullptr)
        return false;
    if (object->SuperClassID() == SHAPE_CLASS_ID)
    {
        if (object->ClassID() == splineShapeClassID)
            return AppendSplineShapeCurves(object, t, records);
        if (auto* simple = dynamic_cast<SimpleShape*>(object))
        {
            const int count = simple->NumberOfCurves(t);
            for (int i = 0; i < count; ++i)
                records.push_back(CurveRecord{nullptr, nullptr, simple, i, nullptr});
            return true;
        }
    }
    auto set = std::make_shared<NURBSSet>();
    // Without a NURBS set the object may still convert; asking CanConvertToType first avoids
    // attempting a conversion it does not offer.
    if (!GetNURBSSet(object, t, *set, TRUE))
        return object->CanConvertToType(splineShapeClassID) != 0 && AppendSplineShapeCurves(object, t, records);
    records.reserve(records.size() + static_cast<std::size_t>(set->GetNumObjects()));
    for (int i = 0; i < set->GetNumObjects(); ++i)
    {
        NURBSObject* nurbs = set->GetNURBSObject(i);
        NURBSCurve* curve = nullptr;
        if (nurbs != nullptr && nurbs->GetType() == kNCVCurve)
            curve = CheckedDynamicCast<NURBSCVCurve>(nurbs);
        else if (nurbs != nullptr && nurbs->GetType() == kNPointCurve)
            curve = CheckedDynamicCast<NURBSPointCurve>(nurbs);
        // Surfaces and other objects of the set leave curve null and are skipped, so record
        // positions do not match object positions in the set.
        if (curve != nullptr)
            records.push_back(CurveRecord{curve, nullptr, nullptr, -1, nullptr});
    }
    // The new records point into this set, so the caller must keep nurbsSets for as long as it
    // uses them.
    nurbsSets.push_back(std::move(set));
    return true;
}

bool AppendSplineShapeCurves(Object* object, TimeValue t, std::vector<CurveRecord>& records)
{
    if (object == nullptr)
        return false;
    // The conversion may answer the object itself or a new one. Only a new one is ours to delete,
    // which is why converted is compared with object below.
    Object* converted = object->ConvertToType(t, splineShapeClassID);
    auto* shape = dynamic_cast<SplineShape*>(converted);
    if (shape == nullptr)
    {
        if (converted != nullptr && converted != object)
            converted->DeleteThis();
        return false;
    }
    std::shared_ptr<SplineShape> owner;
    // Every record made below shares this owner, and the last one to go deletes the converted
    // shape through DeleteThis. For an unconverted object owner stays empty, and the object itself
    // must outlive the records.
    if (converted != object)
        owner = std::shared_ptr<SplineShape>(shape, [](SplineShape* made) { made->DeleteThis(); });
    BezierShape& bezier = shape->GetShape();
    records.reserve(records.size() + static_cast<std::size_t>(bezier.SplineCount()));
    for (int i = 0; i < bezier.SplineCount(); ++i)
        records.push_back(CurveRecord{nullptr, bezier.GetSpline(i), nullptr, -1, owner});
    return true;
}

// The first source set wins, in the order shape, spline, NURBS curve; a record with none gives the
// origin.
Point3 EvaluateCurve(const CurveRecord& record, float u, bool normalized)
{
    if (record.shape != nullptr)
        return record.shape->InterpCurve3D(0, record.curveIndex, u, normalized ? PARAM_NORMALIZED : PARAM_SIMPLE);
    if (record.spline != nullptr)
    {
        // A spline with fewer than two knots has no segment to interpolate, so it gives the
        // origin.
        if (record.spline->KnotCount() < 2)
            return Point3::Origin;
        return record.spline->InterpCurve3D(u, normalized ? PARAM_NORMALIZED : PARAM_SIMPLE);
    }
    if (record.nurbsCurve != nullptr)
    {
        double t0 = 0.0;
        double t1 = 0.0;
        record.nurbsCurve->GetParameterRange(0, t0, t1);
        const float rest = 1.0f - u;
        Point3 point;
        Point3 tangent;
        // Here u always runs over the curve's own range, whatever normalized says: on a range of 2
        // to 6, u = 0.25 gives 0.75 * 2 + 0.25 * 6 = 3.
        record.nurbsCurve->Evaluate(0, static_cast<double>(rest) * t0 + static_cast<double>(u) * t1, point, tangent);
        return point;
    }
    return Point3::Origin;
}

// The direction is the chord from start to end, not the tangent at the start.
Matrix3 GetCurveStartFrame(const CurveRecord& record)
{
    const Point3 start = EvaluateCurve(record, 0.0f, false);
    const Point3 end = EvaluateCurve(record, 1.0f, false);
    Matrix3 m;
    RotationFromDirection(m, end - start);
    // Set after the rotation, so the start point stands whatever that call left in the translation
    // row.
    m.SetTrans(start);
    return m;
}

Point3 GetCurveTangent(const CurveRecord& record, float u, bool normalized)
{
    // A forward difference over a step of 0.05 that is neither divided by the step nor normalized,
    // so its length varies with the curve; callers needing a unit direction must normalize it.
    return EvaluateCurve(record, u + 0.05f, normalized) - EvaluateCurve(record, u, normalized);
}

void ShapeToStrands(BezierShape& shape, IStrandSet& target, unsigned samplesPerCurve)
{
    std::vector<Point3> points;
    std::vector<int> firstPoints;
    points.reserve(static_cast<std::size_t>(shape.SplineCount()) * samplesPerCurve);
    for (int i = 0; i < shape.SplineCount(); ++i)
    {
        // The record needs no owner, since it lives only for this call and the caller holds the
        // shape.
        AppendSamples(CurveRecord{nullptr, shape.GetSpline(i), nullptr, -1, nullptr}, samplesPerCurve, points);
        AppendFirstPoint(firstPoints, samplesPerCurve);
    }
    target.SetStrands(points, firstPoints);
}

void NurbsSetToStrands(NURBSSet& set, IStrandSet& target, unsigned samplesPerCurve)
{
    std::vector<Point3> points;
    std::vector<int> firstPoints;
    for (int i = 0; i < set.GetNumObjects(); ++i)
    {
        NURBSObject* object = set.GetNURBSObject(i);
        // A skipped object adds neither points nor a first point, so strands are numbered by
        // curve, not by object.
        if (!IsNurbsCurve(object))
            continue;
        AppendSamples(CurveRecord{CheckedDynamicCast<NURBSCurve>(object), nullptr, nullptr, -1, nullptr},
                      samplesPerCurve, points);
        AppendFirstPoint(firstPoints, samplesPerCurve);
    }
    target.SetStrands(points, firstPoints);
}

void StrandsToBezierShape(IStrandSet& strands, BezierShape& shape)
{
    shape.steps = -1;
    shape.NewShape();
    const unsigned* first = strands.GetStrandFirstPoints();
    const Point3* points = strands.GetPoints();
    const unsigned strandCount = strands.GetStrandCount();
    const unsigned total = strands.GetPointCount();
    for (unsigned i = 0; i < strandCount; ++i)
    {
        Spline3D* spline = shape.NewSpline(KTYPE_CORNER, KTYPE_BEZIER, PARAM_UNIFORM);
        // A first-point list out of order or past the points gives that strand no points rather than a read
        // outside them.
        const unsigned begin = first != nullptr ? first[i] : 0;
        // A strand ends where the next begins, and the last at the total: starts 0 and 4 with ten
        // points give strands of four and six points.
        const unsigned end = i + 1 < strandCount && first != nullptr ? first[i + 1] : total;
        const unsigned count = begin <= end && end <= total ? end - begin : 0;
        StrandToSpline(points != nullptr && count > 0 ? points + begin : points, count, *spline);
        spline->SetClosed(0);
        // The bezier points are computed once all knots are in, because StrandToSpline gives its
        // end knots only placeholder handles.
        spline->ComputeBezPoints();
    }
    shape.UpdateSels(0);
    shape.InvalidateGeomCache();
}

void StrandToSpline(const Point3* points, unsigned pointCount, Spline3D& spline)
{
    if (points == nullptr)
    {
        TALVOR_ASSERT(points != nullptr);
        return;
    }
    // This also protects the unsigned pointCount - 1 below, which would wrap round for 0.
    if (pointCount < 2)
    {
        TALVOR_ASSERT(pointCount >= 2);
        return;
    }
    const auto knot = [](int type, const Point3& p, const Point3& in, const Point3& out)
    { return SplineKnot(type, LTYPE_CURVE, p, in, out, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0); };
    spline.AddKnot(knot(KTYPE_CORNER, points[0], Point3::Origin, Point3::Origin), -1);
    // Every second point becomes a knot and its neighbours become its handles, as absolute
    // positions. Five points give corners at 0 and 4 and bezier knots at 1 and 3, with point 2
    // serving as a handle of both. Two points skip the loop and leave just the corners.
    for (unsigned j = 1; j < pointCount - 1; j += 2)
        spline.AddKnot(knot(KTYPE_BEZIER, points[j], points[j - 1], points[j + 1]), -1);
    spline.AddKnot(knot(KTYPE_CORNER, points[pointCount - 1], Point3::Origin, Point3::Origin), -1);
}

void StrandToSplineEveryPoint(const Point3* points, unsigned pointCount, Spline3D& spline)
{
    if (points == nullptr)
    {
        TALVOR_ASSERT(points != nullptr);
        return;
    }
    for (unsigned i = 0; i < pointCount; ++i)
    {
        // The missing neighbour at either end counts as a zero vector, so the direction there
        // comes from the one segment that exists.
        const Point3 previous = i > 0 ? points[i] - points[i - 1] : Point3::Origin;
        const Point3 next = i + 1 < pointCount ? points[i + 1] - points[i] : Point3::Origin;
        const auto length = static_cast<float>(std::sqrt(static_cast<double>(previous % previous)));
        const Point3 direction = (previous + next).Normalize();
        // Both handles take about a third of the incoming segment's length, so those of the first
        // knot coincide with it. For points (0,0,0), (3,0,0), (3,3,0) the middle handle is 0.99
        // along the diagonal, about (0.7, 0.7, 0), giving (2.3, -0.7, 0) and (3.7, 0.7, 0).
        const Point3 handle = direction * length * 0.33f;
        spline.AddKnot(SplineKnot(KTYPE_BEZIER, LTYPE_CURVE, points[i], points[i] - handle, points[i] + handle, -1, -1,
                                  -1, -1, -1, -1, -1, -1, -1, 0),
                       -1);
    }
}

} // namespace Talvor::Plugins::Autodesk::Max
