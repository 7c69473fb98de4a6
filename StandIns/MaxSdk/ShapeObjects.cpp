// Splines, Bezier shapes, shape objects and NURBS curves of the stand-in host.

#include "StandInObjects.h"
#include "shape.h"
#include "splshape.h"
#include "surf_api.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

SplineKnot::SplineKnot(int knotType, int lineType, const Point3& point, const Point3& in, const Point3& out, int mtlID,
                       int in1, int in2, int in3, int in4, int out1, int out2, int out3, int out4, unsigned long aux)
    : ktype_(knotType), ltype_(lineType), point_(point), in_(in), out_(out),
      mtlID_(mtlID), indices_{in1, in2, in3, in4, out1, out2, out3, out4}, aux_(aux)
{
}

// A negative position or one at or past the end appends. Returns the index the knot really got.
int Spline3D::AddKnot(const SplineKnot& knot, int where)
{
    if (where < 0 || where >= KnotCount())
    {
        knots_.push_back(knot);
        return KnotCount() - 1;
    }
    knots_.insert(knots_.begin() + where, knot);
    return where;
}

// A closed spline has one more segment, from the last knot back to the first: 4 knots give 4
// segments closed and 3 open.
int Spline3D::Segments() const
{
    if (KnotCount() < 2)
        return 0;
    return closed_ ? KnotCount() : KnotCount() - 1;
}

// Sets the handles of corner and auto knots and leaves those of other types as given. Just the
// knot positions are read, so the order in which knots are handled does not matter.
void Spline3D::ComputeBezPoints()
{
    const int count = KnotCount();
    for (int i = 0; i < count; ++i)
    {
        SplineKnot& knot = knots_[static_cast<std::size_t>(i)];
        if (knot.Ktype() == KTYPE_CORNER)
        {
            knot.SetInVec(knot.Knot());
            knot.SetOutVec(knot.Knot());
        }
        else if (knot.Ktype() == KTYPE_AUTO)
        {
            const bool hasPrevious = i > 0 || closed_;
            const bool hasNext = i < count - 1 || closed_;
            // Adding count before the modulo avoids a negative index: with 4 knots, knot 0 gets (0
            // + 4 - 1) % 4 = 3. At an open end the knot stands in for its missing neighbour.
            const Point3& previous =
                hasPrevious ? knots_[static_cast<std::size_t>((i + count - 1) % count)].Knot() : knot.Knot();
            const Point3& next = hasNext ? knots_[static_cast<std::size_t>((i + 1) % count)].Knot() : knot.Knot();
            // Half the distance between the neighbours is the tangent, and a third of that is the
            // Bezier handle, hence 6. For neighbours at 0 and 9 and a knot at 3 the tangent is
            // 1.5, giving handles at 1.5 and 4.5.
            const Point3 tangent = (next - previous) / 6.0f;
            knot.SetInVec(knot.Knot() - tangent);
            knot.SetOutVec(knot.Knot() + tangent);
        }
    }
}

// Evaluates the cubic Bezier between a knot and the next. The index wraps from the last knot to
// the first even when the spline is open, so callers should stay below Segments(). The parameter t
// is not clamped.
Point3 Spline3D::InterpBezier3D(int segment, float t) const
{
    const int count = KnotCount();
    if (count == 0)
        return Point3::Origin;
    const SplineKnot& a = knots_[static_cast<std::size_t>(std::clamp(segment, 0, count - 1))];
    const SplineKnot& b = knots_[static_cast<std::size_t>((std::clamp(segment, 0, count - 1) + 1) % count)];
    const float s = 1.0f - t;
    return a.Knot() * (s * s * s) + a.OutVec() * (3 * s * s * t) + b.InVec() * (3 * s * t * t) + b.Knot() * (t * t * t);
}

Point3 Spline3D::InterpCurve3D(float u, int ptype) const
{
    if (KnotCount() == 0)
        return Point3::Origin;
    const int segments = Segments();
    if (segments == 0)
        return knots_[0].Knot();
    u = std::clamp(u, 0.0f, 1.0f);
    // Gives each segment an equal share of u. With 3 segments, u = 0.5 gives s = 1.5, the middle
    // of segment 1; u = 1 gives s = 3, which the min turns into the end of segment 2.
    if (ptype != PARAM_NORMALIZED)
    {
        const float s = u * static_cast<float>(segments);
        const int segment = std::min(static_cast<int>(s), segments - 1);
        return InterpBezier3D(segment, s - static_cast<float>(segment));
    }
    // By length: the curve measured as a fine polyline.
    constexpr int steps = 256;
    // Entry k is the length from the start to sample k, which lies at k / 256 counted in segments.
    // The leading zero is the start of the curve.
    std::vector<float> lengths(1, 0.0f);
    Point3 previous = InterpBezier3D(0, 0.0f);
    for (int segment = 0; segment < segments; ++segment)
        for (int step = 1; step <= steps; ++step)
        {
            const Point3 p = InterpBezier3D(segment, static_cast<float>(step) / steps);
            lengths.push_back(lengths.back() + (p - previous).Length());
            previous = p;
        }
    const float wanted = u * lengths.back();
    const auto at = std::lower_bound(lengths.begin(), lengths.end(), wanted);
    // A wanted length of zero finds the first entry; starting at 1 keeps index - 1 valid.
    const std::size_t index = at == lengths.begin() ? 1 : static_cast<std::size_t>(at - lengths.begin());
    if (index >= lengths.size())
        return InterpBezier3D(segments - 1, 1.0f);
    const float span = lengths[index] - lengths[index - 1];
    // Coinciding samples give a span of zero, which must not be divided by.
    const float fraction = span > 0 ? (wanted - lengths[index - 1]) / span : 0.0f;
    // Turns the position between two samples back into segment and parameter: index 300 with
    // fraction 0.5 gives 299.5 / 256, about 1.17, so segment 1 at t of about 0.17.
    const float global = (static_cast<float>(index - 1) + fraction) / steps;
    const int segment = std::min(static_cast<int>(global), segments - 1);
    return InterpBezier3D(segment, global - static_cast<float>(segment));
}

// Copies the splines themselves, so the two shapes share none and can be edited independently.
BezierShape::BezierShape(const BezierShape& other) : steps(other.steps)
{
    for (const auto& spline : other.splines_)
        splines_.push_back(std::make_unique<Spline3D>(*spline));
}

BezierShape& BezierShape::operator=(const BezierShape& other)
{
    if (this != &other)
    {
        // The copy is complete before the old splines are released, so an exception while copying
        // leaves this shape unchanged. Pointers obtained from GetSpline before the assignment
        // become invalid.
        BezierShape copy(other);
        splines_ = std::move(copy.splines_);
        steps = other.steps;
    }
    return *this;
}

Spline3D* BezierShape::GetSpline(int index) const
{
    return index >= 0 && index < SplineCount() ? splines_[static_cast<std::size_t>(index)].get() : nullptr;
}

void BezierShape::NewShape()
{
    splines_.clear();
}

// The shape owns the spline. The returned pointer survives further additions, as the splines are
// held by pointer, but not NewShape or an assignment to the shape.
Spline3D* BezierShape::NewSpline(int itype, int dtype, int ptype)
{
    splines_.push_back(std::make_unique<Spline3D>(itype, dtype, ptype));
    return splines_.back().get();
}

int ShapeObject::NumberOfCurves(TimeValue)
{
    const BezierShape* curves = Curves();
    return curves != nullptr ? curves->SplineCount() : 0;
}

Point3 ShapeObject::InterpCurve3D(TimeValue, int curve, float param, int ptype)
{
    const BezierShape* curves = Curves();
    const Spline3D* spline = curves != nullptr ? curves->GetSpline(curve) : nullptr;
    return spline != nullptr ? spline->InterpCurve3D(param, ptype) : Point3::Origin;
}

int SimpleShape::CanConvertToType(Class_ID type)
{
    return type == splineShapeClassID || type == ClassID() ? 1 : 0;
}

// Each conversion to a spline shape makes a new object, which the caller has to delete. Other
// types go to the base, which returns this object for its own id.
Object* SimpleShape::ConvertToType(TimeValue t, Class_ID type)
{
    if (type != splineShapeClassID)
        return ShapeObject::ConvertToType(t, type);
    auto* converted = new SplineShape;
    converted->shape = shape;
    return converted;
}

void NURBSCurve::GetParameterRange(TimeValue, double& tMin, double& tMax) const
{
    tMin = tMin_;
    tMax = tMax_;
}

// Treats the points as a polyline spread evenly over the parameter range. Without points it
// returns FALSE and leaves both outputs untouched; with one point or an empty range it gives the
// first point and a zero tangent.
BOOL NURBSCurve::Evaluate(TimeValue, double u, Point3& point, Point3& tangent) const
{
    if (points_.empty())
        return FALSE;
    if (points_.size() == 1 || tMax_ <= tMin_)
    {
        point = points_[0];
        tangent = Point3::Origin;
        return TRUE;
    }
    const double segments = static_cast<double>(points_.size() - 1);
    // With 3 points and a range of 0 to 4, u = 3 gives s = 0.75 * 2 = 1.5, halfway along the
    // second segment. Parameters outside the range give an end point.
    const double s = std::clamp((u - tMin_) / (tMax_ - tMin_), 0.0, 1.0) * segments;
    // At tMax s equals the number of segments; the limit keeps segment + 1 a valid index.
    const auto segment = std::min(static_cast<std::size_t>(s), points_.size() - 2);
    const auto fraction = static_cast<float>(s - static_cast<double>(segment));
    const Point3& a = points_[segment];
    const Point3& b = points_[segment + 1];
    point = a + (b - a) * fraction;
    // The derivative by u, not a unit vector: in the same example the segment's vector is scaled
    // by 2 / 4.
    tangent = (b - a) * static_cast<float>(segments / (tMax_ - tMin_));
    return TRUE;
}

NURBSSet::~NURBSSet()
{
    for (NURBSObject* object : objects_)
        delete object;
}

NURBSObject* NURBSSet::GetNURBSObject(int index) const
{
    return index >= 0 && index < GetNumObjects() ? objects_[static_cast<std::size_t>(index)] : nullptr;
}

// The set takes ownership and deletes the object in its destructor. Returns the new object's
// index.
int NURBSSet::AppendObject(NURBSObject* object)
{
    objects_.push_back(object);
    return GetNumObjects() - 1;
}

// Appends to the set without clearing it, and leaves it untouched when the object is null or of
// another kind.
BOOL GetNURBSSet(Object* object, TimeValue, NURBSSet& set, BOOL)
{
    auto* nurbs = dynamic_cast<Talvor::StandInNurbsObject*>(object);
    if (nurbs == nullptr)
        return FALSE;
    for (const auto& definition : nurbs->definitions)
    {
        // Types other than the two curves still get a plain object, so that the indices in a set
        // that was empty match those of the definitions.
        if (definition.type == kNCVCurve)
            set.AppendObject(new NURBSCVCurve(definition.points, definition.tMin, definition.tMax));
        else if (definition.type == kNPointCurve)
            set.AppendObject(new NURBSPointCurve(definition.points, definition.tMin, definition.tMax));
        else
            set.AppendObject(new NURBSObject(definition.type));
    }
    return TRUE;
}
