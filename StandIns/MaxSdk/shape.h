#pragma once
// Stands in for the host's shape objects: curves evaluated by curve number, and the simple (parametric)
// shapes, whose curves the stand-in keeps as a Bezier shape; a simple shape converts to a new spline shape.

#include "bezshape.h"
#include "object.h"

class ShapeObject : public GeomObject
{
public:
    SClass_ID SuperClassID() override { return SHAPE_CLASS_ID; }
    virtual int NumberOfCurves(TimeValue t);
    // The point at param on the curve (see Spline3D::InterpCurve3D); the origin for a curve that does not exist.
    virtual Point3 InterpCurve3D(TimeValue t, int curve, float param, int ptype = PARAM_SIMPLE);

protected:
    // The stand-in's curves of the shape.
    virtual const BezierShape* Curves() { return nullptr; }
};

class SimpleShape : public ShapeObject
{
public:
    explicit SimpleShape(Class_ID id) : id_(id) {}
    Class_ID ClassID() override { return id_; }
    int CanConvertToType(Class_ID type) override;
    Object* ConvertToType(TimeValue t, Class_ID type) override;

    BezierShape shape;

protected:
    const BezierShape* Curves() override { return &shape; }

private:
    Class_ID id_;
};
