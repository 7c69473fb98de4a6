#pragma once
// Drawing into one host viewport: MaxDrawable implements the drawing interface over the viewport's
// graphics window, and the host-level routines below draw thin lines and thick bands that keep facing the
// viewer. Host drawing thread (the main thread) only; nothing here is thread-safe.

#include "Plugins/Autodesk/Max/IDrawable.h"
#include "Plugins/Autodesk/Max/MaxConversions.h"

#include "NativeTools/Noncopyable.h"
#include "NativeTools/Span.h"

#include <ViewExp.h>
#include <gfx.h>
#include <point3.h>

#include <string_view>
#include <vector>

namespace Talvor::Plugins::Autodesk::Max
{

// Storage for the band of thick polylines, reused from one band to the next.
struct PolylineStripScratch
{
    std::vector<Point3> positions;
    std::vector<Point3> normals;
    std::vector<Point3> colors;
};

// True once a thick polyline has been drawn in this process (it never turns false again); from then on
// MaxDrawable::SetColor sends line colours with red and blue swapped.
bool HasDrawnThickPolyline();

// The eye in the object space of the view's window's current transform: the view's origin in a
// perspective view, a point 10,000,000 units down the view's -z axis otherwise. view must not be null.
Vector3 GetViewerPosition(ViewExp* view);

// Thick with widths: a band through the points (see DrawThickPolyline), which closed (and of two points or
// more) repeats the first point at the end; it marks the thick-line flag even when nothing is drawn. Otherwise thin
// lines, through polylineN with normals, through polyline with the colours (or none) without. normals and colours hold
// one entry per point, or are null. The window must not be null.
void DrawPolyline(GraphicsWindow* window, Span<const Vector3> points, const Point3* normals, const Point3* colors,
                  const Vector3& viewer, bool thick, Span<const float> widths, int closed,
                  PolylineStripScratch& scratch);

// A strip of quads along the points that faces the viewer, reaching the width of each point to either
// side of it (one width serves all points; a list shorter than the points repeats its last width). Fewer
// than two points draw nothing; widths must not be empty. With normals triStripN draws it, otherwise
// triStrip with the colours under the vertex-colour limits, which are restored even when drawing throws.
void DrawThickPolyline(GraphicsWindow* window, Span<const Vector3> points, const Point3* normals, const Point3* colors,
                       const Vector3& viewer, Span<const float> widths, PolylineStripScratch& scratch);

// The marker type for a size: dots of growing size below 7, the circle from 7 on; a size below 1 or not
// a number gives the smallest dot.
MarkerType GetMarkerType(float size);

class MaxDrawable : public Core::IDrawable, public Noncopyable
{
public:
    // The view and its window must outlive the drawable; view must not be null.
    explicit MaxDrawable(ViewExp* view);

    Transform GetTransform() const override;
    void SetTransform(const Transform& transform) override;
    void SetColor(const Vector3& color) override;
    void Flush() override;
    void DrawPolyline2D(Span<const Vector2> points, bool closed) override;
    void DrawPolyline3D(Span<const Vector3> points, bool closed, Span<const float> widths) override;
    void DrawText(std::string_view text, const Vector3& position) override;
    void DrawText2D(const Vector2& position, const wchar_t* text) override;
    void DrawMarker(const Vector3& position, float size) override;
    void DrawIndexedPolyline(Span<const Vector3> points, Span<const float> widths, Span<const int> indices) override;
    void DrawCircle(const Vector3& centre, const Vector3& normal, float radius) override;
    Vector2 GetWindowSize() const override;

private:
    ViewExp* view_;
    GraphicsWindow* window_;
    PolylineStripScratch scratch_;
    Vector3 color_ = Vector3(0.0f, 0.0f, 0.0f);
};

} // namespace Talvor::Plugins::Autodesk::Max
