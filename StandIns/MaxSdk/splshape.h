#pragma once
// Stands in for the host's editable spline shape: a shape object that holds a Bezier shape.

#include "shape.h"

constexpr Class_ID splineShapeClassID(10, 0);

class SplineShape : public ShapeObject
{
public:
    Class_ID ClassID() override { return splineShapeClassID; }
    BezierShape& GetShape() { return shape; }

    BezierShape shape;

protected:
    const BezierShape* Curves() override { return &shape; }
};
