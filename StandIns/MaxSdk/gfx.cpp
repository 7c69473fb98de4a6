// The stand-in graphics window: every call recorded with copies of its arguments.

#include "gfx.h"

#include "ViewportState.h"

#include <stdexcept>
#include <string>

namespace
{

using Talvor::GraphicsCall;
using Talvor::GraphicsCallKind;

// The copy lets the record outlive the caller's array. A null array gives an empty vector, so
// left-out colours or normals show as size 0, not as count zeros.
template <typename P>
std::vector<P> Copy(const P* values, int count)
{
    return values != nullptr ? std::vector<P>(values, values + count) : std::vector<P>();
}

// Runs before anything is recorded or copied, so a refused call leaves no entry. Counts 0 and 32
// pass; -1 and 33 throw.
void CheckLineCount(int ct, const char* call)
{
    if (ct < 0 || ct > GW_MAX_POLYLINE_POINTS)
        throw std::length_error(std::string("GraphicsWindow::") + call + " takes 0 to 32 points, not " +
                                std::to_string(ct));
}

} // namespace

// The common start of each recorded call: it appends an entry holding the kind and the window's
// state, and the drawing method then fills in its own arguments.
class GraphicsRecorder
{
public:
    // The reference is to the entry inside the shared list, so callers finish filling it before
    // another call is recorded.
    static GraphicsCall& Record(const GraphicsWindow& window, GraphicsCallKind kind)
    {
        GraphicsCall call;
        call.kind = kind;
        call.transform = window.getTransform();
        call.limits = window.getRndLimits();
        auto& calls = Talvor::MaxSdkDetail::GetViewportState().calls;
        calls.push_back(std::move(call));
        return calls.back();
    }
};

void GraphicsWindow::setTransform(const Matrix3& m)
{
    // Stored before recording, because Record reads the transform back from the window; the entry
    // thus shows the new matrix, not the previous one.
    transform_ = m;
    GraphicsRecorder::Record(*this, GraphicsCallKind::SetTransform);
}

void GraphicsWindow::setColor(ColorType type, float r, float g, float b)
{
    // The colour is put in this entry alone. To learn the colour in force at a later line or text,
    // look back to the last SetColor entry of that type.
    GraphicsCall& call = GraphicsRecorder::Record(*this, GraphicsCallKind::SetColor);
    call.colorType = type;
    call.color = Point3(r, g, b);
}

void GraphicsWindow::polyline(int ct, Point3* xyz, Point3* rgb, int closed, int*)
{
    CheckLineCount(ct, "polyline");
    GraphicsCall& call = GraphicsRecorder::Record(*this, GraphicsCallKind::Polyline);
    call.points = Copy(xyz, ct);
    call.colors = Copy(rgb, ct);
    call.closed = closed;
}

void GraphicsWindow::polylineN(int ct, Point3* xyz, Point3* xyzn, int closed, int*)
{
    CheckLineCount(ct, "polylineN");
    GraphicsCall& call = GraphicsRecorder::Record(*this, GraphicsCallKind::PolylineN);
    call.points = Copy(xyz, ct);
    call.normals = Copy(xyzn, ct);
    call.closed = closed;
}

void GraphicsWindow::hPolyline(int ct, IPoint3* xyz, Point3* rgb, int closed, int*)
{
    CheckLineCount(ct, "hPolyline");
    GraphicsCall& call = GraphicsRecorder::Record(*this, GraphicsCallKind::HPolyline);
    call.windowPoints = Copy(xyz, ct);
    call.colors = Copy(rgb, ct);
    call.closed = closed;
}

void GraphicsWindow::text(Point3* xyz, const MCHAR* s)
{
    GraphicsCall& call = GraphicsRecorder::Record(*this, GraphicsCallKind::Text);
    // A single point passes through Copy with count 1, so a null pointer is recorded as no point.
    call.points = Copy(xyz, 1);
    call.text = s != nullptr ? s : L"";
}

void GraphicsWindow::hText(IPoint3* xyz, const MCHAR* s)
{
    GraphicsCall& call = GraphicsRecorder::Record(*this, GraphicsCallKind::HText);
    call.windowPoints = Copy(xyz, 1);
    call.text = s != nullptr ? s : L"";
}

void GraphicsWindow::marker(Point3* xyz, MarkerType type)
{
    GraphicsCall& call = GraphicsRecorder::Record(*this, GraphicsCallKind::Marker);
    call.points = Copy(xyz, 1);
    call.marker = type;
}

int GraphicsWindow::getWinSizeX() const
{
    return Talvor::MaxSdkDetail::GetViewportState().settings.width;
}

int GraphicsWindow::getWinSizeY() const
{
    return Talvor::MaxSdkDetail::GetViewportState().settings.height;
}

void GraphicsWindow::triStrip(int ct, Point3* xyz, Point3* rgb, UVVert* uvw, int ntex)
{
    // Strips have no 32-point limit, but a negative count would give Copy an invalid range.
    if (ct < 0)
        throw std::length_error("GraphicsWindow::triStrip: negative count");
    GraphicsCall& call = GraphicsRecorder::Record(*this, GraphicsCallKind::TriStrip);
    call.points = Copy(xyz, ct);
    call.colors = Copy(rgb, ct);
    call.uvws = Copy(uvw, ct);
    call.textureCount = ntex;
    // Thrown last, so the failing call is already in the list with all its arguments.
    if (Talvor::MaxSdkDetail::GetViewportState().triStripThrows)
        throw std::runtime_error("GraphicsWindow::triStrip failed");
}

// Unlike triStrip, this one does not consult triStripThrows.
void GraphicsWindow::triStripN(int ct, Point3* xyz, Point3* nor, UVVert* uvw, int ntex)
{
    if (ct < 0)
        throw std::length_error("GraphicsWindow::triStripN: negative count");
    GraphicsCall& call = GraphicsRecorder::Record(*this, GraphicsCallKind::TriStripN);
    call.points = Copy(xyz, ct);
    call.normals = Copy(nor, ct);
    call.uvws = Copy(uvw, ct);
    call.textureCount = ntex;
}

void GraphicsWindow::setRndLimits(DWORD limits)
{
    // Set first so that the entry carries the new limits.
    limits_ = limits;
    GraphicsRecorder::Record(*this, GraphicsCallKind::SetRndLimits);
}

void MakeHitRegion(HitRegion& hr, int type, int crossing, int epsilon, IPoint2* p)
{
    hr.type = type;
    hr.crossing = crossing;
    hr.epsilon = epsilon;
    // A null point leaves the region at a default IPoint2.
    hr.pt = p != nullptr ? *p : IPoint2();
}
