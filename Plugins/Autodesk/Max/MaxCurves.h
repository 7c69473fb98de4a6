#pragma once
// Curves read from host objects and strands written as host splines. Any object becomes a list of
// evaluable curve records (the splines of a spline shape, the curves of another shape, NURBS curves), which
// are evaluated at time 0, sampled into strands, or given a start frame and a tangent; strands (polylines)
// become Bezier splines, every other point a knot (StrandToSpline) or every point a smooth knot
// (StrandToSplineEveryPoint). Host main thread only.

#include "Plugins/Autodesk/Max/IStrandSet.h"

#include <bezshape.h>
#include <matrix3.h>
#include <object.h>
#include <shape.h>
#include <splshape.h>
#include <surf_api.h>

#include <memory>
#include <vector>

namespace Talvor::Plugins::Autodesk::Max
{

// One evaluable curve; exactly one of the first three members is set. The pointers are borrowed: NURBS
// curves live as long as their set (handed back by GetCurves), splines as long as their shape. owner is set
// when the spline's shape was made by converting the source object: the last record holding it deletes it.
struct CurveRecord
{
    NURBSCurve* nurbsCurve = nullptr;
    Spline3D* spline = nullptr;
    ShapeObject* shape = nullptr;
    int curveIndex = -1; // the curve number of a shape record, else -1
    std::shared_ptr<SplineShape> owner;
};

// Appends the object's curves at t: a spline shape's splines, a simple shape's curves, the CV and point
// curves of its NURBS geometry (whose set is appended to nurbsSets, to be kept as long as the records), or
// the splines of its conversion to a spline shape. False when the object has none of these.
bool GetCurves(Object* object, TimeValue t, std::vector<CurveRecord>& records,
               std::vector<std::shared_ptr<NURBSSet>>& nurbsSets);
// Appends the splines of the object converted to a spline shape; a new shape is owned by the appended records
// (and deleted at once when it has no splines). False when the conversion fails; a conversion that made
// another kind of object is deleted.
bool AppendSplineShapeCurves(Object* object, TimeValue t, std::vector<CurveRecord>& records);

// The point at u in [0, 1] (by length when normalized, for shapes and splines); the origin for a spline with
// fewer than two knots or an empty record.
Point3 EvaluateCurve(const CurveRecord& record, float u, bool normalized);
// A frame at the curve's start whose z axis points toward its end.
Matrix3 GetCurveStartFrame(const CurveRecord& record);
// The difference of the points at u + 0.05 and u (not normalised).
Point3 GetCurveTangent(const CurveRecord& record, float u, bool normalized);

// Replaces the target's strands by samplesPerCurve points of each spline of the shape (by length, u =
// j / (samplesPerCurve - 1); a single sample takes the start).
void ShapeToStrands(BezierShape& shape, IStrandSet& target, unsigned samplesPerCurve);
// The same over the set's CV and point curves, in order; other objects add nothing.
void NurbsSetToStrands(NURBSSet& set, IStrandSet& target, unsigned samplesPerCurve);
// Replaces the shape's splines by one open spline per strand (StrandToSpline); the shape interpolates
// adaptively. A strand that the set's first-point list leaves without points is reported as too short.
void StrandsToBezierShape(IStrandSet& strands, BezierShape& shape);
// Appends corner knots at the first and last point and Bezier knots at points 1, 3, 5 ... with the points
// around each as handles. Reported without throwing, nothing added: null points ("points != nullptr"),
// fewer than two points ("pointCount >= 2").
void StrandToSpline(const Point3* points, unsigned pointCount, Spline3D& spline);
// Appends a Bezier knot at every point with handles along its neighbours, 0.33 of the previous segment's
// length away. Null points are reported ("points != nullptr") and nothing happens.
void StrandToSplineEveryPoint(const Point3* points, unsigned pointCount, Spline3D& spline);

} // namespace Talvor::Plugins::Autodesk::Max
