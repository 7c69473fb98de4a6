#pragma once
// Stands in for the host's Bezier splines: a list of knots, each a point with an in and an out handle,
// open or closed. Segment i runs from knot i (point, out handle) to knot i + 1 (in handle, point) as a cubic
// Bezier curve. ComputeBezPoints puts the handles of corner knots on their points and gives smooth (auto)
// knots handles along their neighbours; Bezier knots keep theirs.

#include "point3.h"

#include <vector>

constexpr int KTYPE_AUTO = 0;
constexpr int KTYPE_CORNER = 1;
constexpr int KTYPE_BEZIER = 2;
constexpr int KTYPE_BEZIER_CORNER = 3;
constexpr int LTYPE_CURVE = 0;
constexpr int LTYPE_LINE = 1;
constexpr int PARAM_UNIFORM = 0;
// Interpolation parameter kinds: by segment, or by length along the curve.
constexpr int PARAM_SIMPLE = 0;
constexpr int PARAM_NORMALIZED = 1;

class SplineKnot
{
public:
    SplineKnot() = default;
    // The eight indices are the host's edge and parameter indices of the knot.
    SplineKnot(int knotType, int lineType, const Point3& point, const Point3& in, const Point3& out, int mtlID = 0,
               int in1 = -1, int in2 = -1, int in3 = -1, int in4 = -1, int out1 = -1, int out2 = -1, int out3 = -1,
               int out4 = -1, unsigned long aux = 0);

    int Ktype() const { return ktype_; }
    int Ltype() const { return ltype_; }
    const Point3& Knot() const { return point_; }
    const Point3& InVec() const { return in_; }
    const Point3& OutVec() const { return out_; }
    void SetInVec(const Point3& in) { in_ = in; }
    void SetOutVec(const Point3& out) { out_ = out; }
    int GetMatID() const { return mtlID_; }
    int GetIndex(int i) const { return indices_[i]; }
    unsigned long GetAux() const { return aux_; }

private:
    int ktype_ = KTYPE_CORNER;
    int ltype_ = LTYPE_CURVE;
    Point3 point_;
    Point3 in_;
    Point3 out_;
    int mtlID_ = 0;
    int indices_[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    unsigned long aux_ = 0;
};

class Spline3D
{
public:
    explicit Spline3D(int itype = KTYPE_CORNER, int dtype = KTYPE_BEZIER, int ptype = PARAM_UNIFORM)
        : itype_(itype), dtype_(dtype), ptype_(ptype)
    {
    }

    int KnotCount() const { return static_cast<int>(knots_.size()); }
    // Inserts the knot before index where (-1: appends); returns the knot's index.
    int AddKnot(const SplineKnot& knot, int where = -1);
    // The knot; the index must be in range (else std::out_of_range).
    const SplineKnot& GetKnot(int index) const { return knots_.at(static_cast<std::size_t>(index)); }
    void SetClosed(int closed = 1) { closed_ = closed != 0; }
    int Closed() const { return closed_ ? 1 : 0; }
    int Segments() const;
    void ComputeBezPoints();
    // The point at parameter u in [0, 1] over the whole spline, by segment (PARAM_SIMPLE) or by length
    // (PARAM_NORMALIZED); the origin without knots, the knot's point with one.
    Point3 InterpCurve3D(float u, int ptype = PARAM_SIMPLE) const;
    // The point at t in [0, 1] along segment i.
    Point3 InterpBezier3D(int segment, float t) const;

    int InitialType() const { return itype_; }
    int DrawType() const { return dtype_; }
    int ParamType() const { return ptype_; }

private:
    std::vector<SplineKnot> knots_;
    bool closed_ = false;
    int itype_;
    int dtype_;
    int ptype_;
};
