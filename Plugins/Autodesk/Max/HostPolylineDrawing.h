#pragma once
// Lines of any length drawn through the host's line calls, which take at most 32 points at a time: the
// points go out in runs of up to 32 that share their end points, so the line stays continuous, and a
// closed outline is closed exactly once. Every line the adapter draws takes this path.

#include "NativeTools/Span.h"

#include <gfx.h>
#include <point3.h>

#include <algorithm>

namespace Talvor::Plugins::Autodesk::Max
{

// The most points one host line call takes.
constexpr int kMaxHostPolylinePoints = 32;

enum class PolylineClosing
{
    Open,
    // A line that fits one call is closed by the host's flag; a longer one by a closing pair.
    ByHost,
    // Always by one more call with the pair (first point, last point).
    ByClosingPair
};

// Calls drawRun(first, count, closedFlag) for each run of points and, when the outline is closed by a
// pair, drawPair(first, last) once at the end. Runs start every 31 points and hold up to 32, each at least
// two unless the whole line is a single point. No points: no call.
template <typename DrawRun, typename DrawPair>
void ForEachPolylinePiece(int count, PolylineClosing closing, DrawRun&& drawRun, DrawPair&& drawPair)
{
    if (count <= 0)
        return;
    const bool fitsOneCall = count <= kMaxHostPolylinePoints;
    const bool hostCloses = closing == PolylineClosing::ByHost && fitsOneCall;
    for (int first = 0;; first += kMaxHostPolylinePoints - 1)
    {
        const int n = std::min(count - first, kMaxHostPolylinePoints);
        drawRun(first, n, hostCloses);
        if (first + n >= count)
            break;
    }
    if (closing == PolylineClosing::ByClosingPair || (closing == PolylineClosing::ByHost && !fitsOneCall))
        drawPair(0, count - 1);
}

// The points through the window's polyline call in runs, with the closing pair (first, last) when closed
// and there is at least one point. A null window is reported and draws nothing.
void DrawHostPolyline(GraphicsWindow* window, Span<const Point3> points, bool closed);

} // namespace Talvor::Plugins::Autodesk::Max
