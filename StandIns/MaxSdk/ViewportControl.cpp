// The viewport part of the stand-in host's control panel, and the stand-in view.

#include "ViewportState.h"

#include <cmath>

namespace Talvor
{

namespace MaxSdkDetail
{

// Built on first use and kept until the program ends, so static objects in other sources can use
// it whatever their initialization order.
ViewportState& GetViewportState()
{
    static ViewportState state;
    return state;
}

void ResetViewportState()
{
    // Assigns over the same object, so references to it stay valid. This also drops the cursor ray
    // and any scripted hits. The window's fields live in the view and need their own reset.
    GetViewportState() = ViewportState();
    ViewportAccess::ResetWindow();
}

namespace
{

// The focal length in pixels of a perspective view.
float FocalLength(const ViewportSettings& settings)
{
    // The field of view spans the width: 640 pixels at 90 degrees give 320 / tan(45) = 320.
    return 0.5f * static_cast<float>(settings.width) / std::tan(0.5f * settings.fieldOfView);
}

} // namespace

} // namespace MaxSdkDetail

ViewExp& MaxSdkControl::Viewport()
{
    return ViewportAccess::View();
}

void MaxSdkControl::SetViewport(const ViewportSettings& settings)
{
    // A cursor ray set earlier stays in force and still overrides these settings in
    // MapScreenToWorldRay.
    MaxSdkDetail::GetViewportState().settings = settings;
}

const ViewportSettings& MaxSdkControl::GetViewportSettings() const
{
    return MaxSdkDetail::GetViewportState().settings;
}

Point3 MaxSdkControl::WorldToWindow(const Point3& world) const
{
    const ViewportSettings& s = MaxSdkDetail::GetViewportState().settings;
    const Point3 v = world * s.worldToView;
    const float cx = 0.5f * static_cast<float>(s.width);
    const float cy = 0.5f * static_cast<float>(s.height);
    // Window y grows downwards, so view y is subtracted. As the view looks along -z, -v.z is the
    // distance in front of it and serves as the window's z.
    if (!s.perspective)
        return {cx + v.x * s.pixelsPerUnit, cy - v.y * s.pixelsPerUnit, -v.z};
    const float f = MaxSdkDetail::FocalLength(s);
    const float depth = -v.z;
    // Dividing by depth shrinks what is far away. The result is meaningful only for points in
    // front of the eye, where depth is above zero.
    return {cx + f * v.x / depth, cy - f * v.y / depth, depth};
}

const std::vector<GraphicsCall>& MaxSdkControl::GraphicsCalls() const
{
    return MaxSdkDetail::GetViewportState().calls;
}

void MaxSdkControl::ClearGraphicsCalls()
{
    MaxSdkDetail::GetViewportState().calls.clear();
}

void MaxSdkControl::SetTriStripThrows(bool throws)
{
    MaxSdkDetail::GetViewportState().triStripThrows = throws;
}

void MaxSdkControl::SetCursorRay(const Ray& ray)
{
    MaxSdkDetail::GetViewportState().cursorRay = ray;
}

void MaxSdkControl::SetFaceHits(std::vector<std::pair<DWORD, int>> hits)
{
    MaxSdkDetail::GetViewportState().faceHits = std::move(hits);
}

const std::vector<FaceHitTestCall>& MaxSdkControl::FaceHitTests() const
{
    return MaxSdkDetail::GetViewportState().hitTests;
}

} // namespace Talvor

ViewExp& ViewportAccess::View()
{
    static ViewExp view;
    return view;
}

void ViewExp::GetAffineTM(Matrix3& tm) const
{
    tm = Talvor::MaxSdkDetail::GetViewportState().settings.worldToView;
}

BOOL ViewExp::IsPerspView() const
{
    return Talvor::MaxSdkDetail::GetViewportState().settings.perspective ? TRUE : FALSE;
}

void ViewportAccess::ResetWindow()
{
    // Writes the fields directly, because setTransform would record a graphics call and a reset
    // has to leave that list empty.
    GraphicsWindow& window = *View().getGW();
    window.transform_ = Matrix3();
    window.limits_ = GW_LIMIT_CLIPPING;
    window.material_ = Material();
}

Ray ViewExp::MapScreenToWorldRay(float x, float y) const
{
    const Talvor::MaxSdkDetail::ViewportState& state = Talvor::MaxSdkDetail::GetViewportState();
    // A ray set through the control wins whatever x and y are, and is returned as given, without
    // being normalized.
    if (state.cursorRay)
        return *state.cursorRay;
    const Talvor::ViewportSettings& s = state.settings;
    const Matrix3 viewToWorld = Inverse(s.worldToView);
    // Undoes WorldToWindow: offsets from the window's center, with y turned to point up again.
    const float dx = x - 0.5f * static_cast<float>(s.width);
    const float dy = 0.5f * static_cast<float>(s.height) - y;
    Ray ray;
    if (s.perspective)
    {
        const float f = Talvor::MaxSdkDetail::FocalLength(s);
        // The eye is the view's origin, so its world position is the translation of viewToWorld.
        // With f = 320, a pixel 320 right of the center gives the view direction (1, 0, -1), 45
        // degrees off the axis.
        ray.p = viewToWorld.GetTrans();
        ray.dir = Normalize(VectorTransform(viewToWorld, Point3(dx / f, dy / f, -1.0f)));
    }
    else
    {
        // Parallel rays differ in where they start, not in direction. The start is a point and
        // takes the translation; the direction goes through VectorTransform, which leaves it out.
        ray.p = Point3(dx / s.pixelsPerUnit, dy / s.pixelsPerUnit, 0.0f) * viewToWorld;
        ray.dir = Normalize(VectorTransform(viewToWorld, Point3(0.0f, 0.0f, -1.0f)));
    }
    return ray;
}
