#pragma once
// Stands in for the host's NURBS API: a set owns NURBS objects (points, curves, surfaces); a curve has a
// parameter range and evaluates to a point and a tangent. The stand-in's curves are polylines through their
// points, spread evenly over the parameter range. GetNURBSSet fills a set from an object that has NURBS
// geometry (the stand-in's StandInNurbsObject).

#include "maxtypes.h"
#include "point3.h"

#include <vector>

class Object;

enum NURBSType
{
    kNPoint = 0,
    kNCVSurface = 6,
    kNCVCurve = 8,
    kNPointCurve = 9,
};

class NURBSObject
{
public:
    explicit NURBSObject(NURBSType type) : type_(type) {}
    virtual ~NURBSObject() = default;
    NURBSType GetType() const { return type_; }

private:
    NURBSType type_;
};

class NURBSCurve : public NURBSObject
{
public:
    NURBSCurve(NURBSType type, std::vector<Point3> points, double tMin, double tMax)
        : NURBSObject(type), points_(std::move(points)), tMin_(tMin), tMax_(tMax)
    {
    }
    void GetParameterRange(TimeValue t, double& tMin, double& tMax) const;
    // FALSE for a curve without points.
    BOOL Evaluate(TimeValue t, double u, Point3& point, Point3& tangent) const;

private:
    std::vector<Point3> points_;
    double tMin_;
    double tMax_;
};

class NURBSCVCurve : public NURBSCurve
{
public:
    NURBSCVCurve(std::vector<Point3> cvs, double tMin = 0.0, double tMax = 1.0)
        : NURBSCurve(kNCVCurve, std::move(cvs), tMin, tMax)
    {
    }
};

class NURBSPointCurve : public NURBSCurve
{
public:
    NURBSPointCurve(std::vector<Point3> points, double tMin = 0.0, double tMax = 1.0)
        : NURBSCurve(kNPointCurve, std::move(points), tMin, tMax)
    {
    }
};

class NURBSSet
{
public:
    NURBSSet() = default;
    ~NURBSSet();
    NURBSSet(const NURBSSet&) = delete;
    NURBSSet& operator=(const NURBSSet&) = delete;

    int GetNumObjects() const { return static_cast<int>(objects_.size()); }
    // Null for an index out of range.
    NURBSObject* GetNURBSObject(int index) const;
    // The set owns the object; returns its index.
    int AppendObject(NURBSObject* object);

private:
    std::vector<NURBSObject*> objects_;
};

// Fills the set with copies of the object's NURBS geometry at t; FALSE when the object has none.
BOOL GetNURBSSet(Object* object, TimeValue t, NURBSSet& set, BOOL relational);
