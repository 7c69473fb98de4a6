#pragma once
// The drawing interface of debugging and manipulator graphics, so that the same drawing code runs in any
// host. 3D points are in the object space of the current transform; window points are pixels with the
// origin at the bottom left; colours are (red, green, blue). Drawables are owned by whoever made them and
// never deleted through this interface; they are used from the host's drawing (main) thread only.

#include "Geometry/Native/Matrix.h"
#include "NativeTools/Span.h"

#include <string_view>

namespace Talvor::Core
{

class IDrawable
{
public:
    using Vector2 = Geometry::Matrix<2, 1, float>;
    using Vector3 = Geometry::Matrix<3, 1, float>;
    using Transform = Geometry::Matrix<3, 4, float>;

    // Object to world of what is drawn next.
    virtual Transform GetTransform() const = 0;
    virtual void SetTransform(const Transform& transform) = 0;
    // The colour of lines, text and fills drawn next.
    virtual void SetColor(const Vector3& color) = 0;
    // Hands what was drawn over to the display; drawables that draw at once do nothing.
    virtual void Flush() = 0;
    // No points draw nothing.
    virtual void DrawPolyline2D(Span<const Vector2> points, bool closed) = 0;
    // Thin lines with empty widths; otherwise a band facing the viewer that reaches widths[0] (one width)
    // or widths[i] (one per point) to either side of point i.
    virtual void DrawPolyline3D(Span<const Vector3> points, bool closed, Span<const float> widths) = 0;
    virtual void DrawText(std::string_view text, const Vector3& position) = 0;
    // text is null-terminated.
    virtual void DrawText2D(const Vector2& position, const wchar_t* text) = 0;
    // A dot that grows with size up to 7, a circle from 7 on.
    virtual void DrawMarker(const Vector3& position, float size) = 0;
    // The closed outline through points[indices[0]], points[indices[1]], ...; widths as for
    // DrawPolyline3D, for drawables that draw thick lines.
    virtual void DrawIndexedPolyline(Span<const Vector3> points, Span<const float> widths, Span<const int> indices) = 0;
    // normal must be of unit length.
    virtual void DrawCircle(const Vector3& centre, const Vector3& normal, float radius) = 0;
    // Width and height in pixels.
    virtual Vector2 GetWindowSize() const = 0;

protected:
    ~IDrawable() = default;
};

} // namespace Talvor::Core
