/*
 * Draws circles, boxes and indexed outlines by computing their points here and passing them to the
 * drawable's own polyline calls. The 3D circle also changes the drawable's transform, through a
 * scoped object that saves the old transform on construction and puts it back on destruction. Both
 * circle functions space their points with the same angle formula.
 */
#include "Plugins/Autodesk/Max/DrawableHelpers.h"

#include "NativeTools/AssertionHandler.h"

#include <cmath>
#include <vector>

namespace Talvor::Plugins::Autodesk::Max
{

namespace
{

using Vector2 = Geometry::Matrix<2, 1, float>;
using Vector3 = Geometry::Matrix<3, 1, float>;
using Transform = Geometry::Matrix<3, 4, float>;

// 2 pi in single precision.
constexpr float kFullTurn = 6.2831855f;

float SampleAngle(int i, int count)
{
    // The division is by count, not count - 1, so the last point stops one step short of the first
    // and the closing line fills the gap: four points lie at 0, 90, 180 and 270 degrees. A count
    // of 0 must be kept out by the caller.
    return static_cast<float>(i) / static_cast<float>(count) * kFullTurn;
}

} // namespace

Transform ComposeTransforms(const Transform& a, const Transform& b)
{
    return Geometry::ReduceTo3x4(Geometry::ExpandTo4x4(a) * Geometry::ExpandTo4x4(b));
}

ScopedDrawableTransform::ScopedDrawableTransform(Core::IDrawable& drawable, const Transform& frame)
    : drawable_(drawable), saved_(drawable.GetTransform())
{
    // The saved transform stands on the left, so points pass through frame first and nested scopes
    // accumulate. Scopes must end in reverse order of creation, as local objects do.
    drawable_.SetTransform(ComposeTransforms(saved_, frame));
}

ScopedDrawableTransform::~ScopedDrawableTransform()
{
    drawable_.SetTransform(saved_);
}

void DrawCircle2D(Core::IDrawable& drawable, const Vector2& centre, float radius, int count)
{
    if (count <= 0)
        return;
    std::vector<Vector2> points(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        const float a = SampleAngle(i, count);
        points[i] = Vector2(centre.x() + radius * std::cos(a), centre.y() + radius * std::sin(a));
    }
    drawable.DrawPolyline2D(Span<const Vector2>(points), true);
}

void DrawBox2D(Core::IDrawable& drawable, const Geometry::Box<2, float>& box)
{
    // Corners 3 and 2 are swapped to walk round the edge; in plain index order the outline would
    // cross itself along the diagonals.
    const Vector2 corners[4] = {box.Corner(0), box.Corner(1), box.Corner(3), box.Corner(2)};
    drawable.DrawPolyline2D(Span<const Vector2>(corners), true);
}

void DrawCircleMarker(Core::IDrawable& drawable, const Vector3& centre, const Vector3& normal, float radius, int count)
{
    Transform scale = Transform::Zero();
    scale(0, 0) = radius;
    scale(1, 1) = radius;
    scale(2, 2) = radius;
    const Transform frame = Transform::LookAt(centre, normal, Vector3(0.0f, 1.0f, 0.0f));
    // The scale is applied before the frame, so the radius stretches the unit circle about its own
    // centre and leaves the position of centre alone.
    const ScopedDrawableTransform scoped(drawable, ComposeTransforms(frame, scale));

    // Drawing thread only (see MaxDrawable.h); the first construction alone is guarded.
    static std::vector<Vector3> unitCircle;
    if (static_cast<int>(unitCircle.size()) != count)
    {
        unitCircle.clear();
        if (count > 0)
        {
            if (unitCircle.capacity() < static_cast<std::size_t>(count))
                unitCircle.reserve(static_cast<std::size_t>(count));
            for (int i = 0; i < count; ++i)
            {
                const float a = SampleAngle(i, count);
                unitCircle.emplace_back(std::cos(a), std::sin(a), 0.0f);
            }
        }
    }
    drawable.DrawPolyline3D(Span<const Vector3>(unitCircle), true, {});
}

void DrawIndexedPolyline(Core::IDrawable& drawable, Span<const Vector3> points, Span<const int> indices)
{
    std::vector<Vector3> outline;
    outline.reserve(static_cast<std::size_t>(indices.size()));
    bool reported = false;
    for (const int index : indices)
    {
        if (index >= 0 && index < points.size())
            outline.push_back(points[index]);
        else if (!reported)
        {
            TALVOR_ASSERT_MESSAGE(index >= 0 && index < points.size(), "an index outside the points is left out");
            reported = true;
        }
    }
    drawable.DrawPolyline3D(Span<const Vector3>(outline), true, {});
}

} // namespace Talvor::Plugins::Autodesk::Max
