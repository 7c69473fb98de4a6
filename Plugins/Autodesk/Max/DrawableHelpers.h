#pragma once
// Shapes composed of the drawing interface's operations, for any drawable: a scoped transform, 2D circles
// and boxes, a 3D circle and an indexed outline, and the composition of transforms they use.

#include "Plugins/Autodesk/Max/IDrawable.h"

#include "Geometry/Native/Box.h"
#include "NativeTools/Noncopyable.h"
#include "NativeTools/Span.h"

namespace Talvor::Plugins::Autodesk::Max
{

// The transform that applies b first, then a: p -> a(b(p)).
Geometry::Matrix<3, 4, float> ComposeTransforms(const Geometry::Matrix<3, 4, float>& a,
                                                const Geometry::Matrix<3, 4, float>& b);

// Draws in a frame: while it lives the drawable's transform is the frame followed by the transform it had,
// which comes back when it goes out of scope.
class ScopedDrawableTransform : public Noncopyable
{
public:
    ScopedDrawableTransform(Core::IDrawable& drawable, const Geometry::Matrix<3, 4, float>& frame);
    ~ScopedDrawableTransform();

private:
    Core::IDrawable& drawable_;
    Geometry::Matrix<3, 4, float> saved_;
};

// The closed outline of count window points evenly round the circle, the first on +x; count <= 0 draws
// nothing.
void DrawCircle2D(Core::IDrawable& drawable, const Geometry::Matrix<2, 1, float>& centre, float radius, int count);
// The closed outline of the box through its corners (min x, min y),
// (min x, max y), (max x, max y), (max x, min y).
void DrawBox2D(Core::IDrawable& drawable, const Geometry::Box<2, float>& box);
// The closed outline of count points on the circle about centre in the plane of the unit normal, drawn in
// a frame whose z axis is the normal (a normal not of unit length is reported and the circle lies in the
// x-y plane of the current transform about its origin). The drawable's transform is restored afterwards,
// also when drawing throws. The points of the unit circle are kept for the next call of the same count.
void DrawCircleMarker(Core::IDrawable& drawable, const Geometry::Matrix<3, 1, float>& centre,
                      const Geometry::Matrix<3, 1, float>& normal, float radius, int count);
// The closed outline through points[indices[k]] in index order. An index outside the points is reported
// and left out.
void DrawIndexedPolyline(Core::IDrawable& drawable, Span<const Geometry::Matrix<3, 1, float>> points,
                         Span<const int> indices);

} // namespace Talvor::Plugins::Autodesk::Max
