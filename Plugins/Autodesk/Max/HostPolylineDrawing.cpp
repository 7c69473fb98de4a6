/*
 * Sends a polyline to the host window in pieces short enough for one call, leaving the splitting
 * to ForEachPolylinePiece.
 */
#include "Plugins/Autodesk/Max/HostPolylineDrawing.h"

#include "NativeTools/AssertionHandler.h"

#include <array>

namespace Talvor::Plugins::Autodesk::Max
{

void DrawHostPolyline(GraphicsWindow* window, Span<const Point3> points, bool closed)
{
    if (window == nullptr)
    {
        TALVOR_ASSERT(window != nullptr);
        return;
    }
    // The host's line calls take writable arrays that they only read.
    Point3* data = const_cast<Point3*>(points.data());
    // Forty closed points go out as points 0 to 31, then 31 to 39, then the pair 39 closes to 0 as
    // a separate two-point line.
    ForEachPolylinePiece(
        points.size(), closed ? PolylineClosing::ByClosingPair : PolylineClosing::Open,
        [&](int first, int count, bool) { window->polyline(count, data + first, nullptr, 0, nullptr); },
        [&](int first, int last)
        {
            std::array<Point3, 2> pair{points[first], points[last]};
            window->polyline(2, pair.data(), nullptr, 0, nullptr);
        });
}

} // namespace Talvor::Plugins::Autodesk::Max
