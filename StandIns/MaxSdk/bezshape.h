#pragma once
// Stands in for the host's Bezier shape: a list of splines it owns, an interpolation step count (steps; -1
// for adaptive) and selection and geometry caches whose updates the stand-in counts.

#include "spline3d.h"

#include <memory>
#include <vector>

class BezierShape
{
public:
    BezierShape() = default;
    BezierShape(const BezierShape& other);
    BezierShape& operator=(const BezierShape& other);

    int SplineCount() const { return static_cast<int>(splines_.size()); }
    // Null for an index out of range.
    Spline3D* GetSpline(int index) const;
    // Empties the shape.
    void NewShape();
    // Appends an empty spline and returns it.
    Spline3D* NewSpline(int itype = KTYPE_CORNER, int dtype = KTYPE_BEZIER, int ptype = PARAM_UNIFORM);
    void UpdateSels(int save = 0)
    {
        (void)save;
        ++selectionUpdates;
    }
    void InvalidateGeomCache() { ++geomCacheInvalidations; }

    int steps = 5;
    int selectionUpdates = 0;
    int geomCacheInvalidations = 0;

private:
    std::vector<std::unique_ptr<Spline3D>> splines_;
};
