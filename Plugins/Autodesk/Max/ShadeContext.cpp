/*
 * Answers a map's questions from the stored sample, the render-global context and the node.
 * Reflection and refraction are free functions of view and normal, which the context's methods
 * call with its own fields. The frame conversions are chained: camera space is the context's own,
 * and object space is reached by way of world space. When the render-global context or the node is
 * null, the step that needs it is skipped and the value passes through unchanged.
 */
#include "Plugins/Autodesk/Max/ShadeContext.h"

#include <inode.h>

#include <cmath>

namespace Talvor::Plugins::Autodesk::Max
{

namespace
{
constexpr float OutsideIor = 1.0f;
constexpr float InsideIor = 1.333f;

// The ratio and its square travel together, so one choice of direction in RefractView selects
// both.
struct RefractionRatio
{
    float ratio;
    float square;
};

constexpr RefractionRatio MakeRatio(float from, float to)
{
    const float ratio = from / to;
    return {ratio, ratio * ratio};
}

// Entering is 1 / 1.333, about 0.750 with square 0.563; Leaving is 1.333 with square 1.777.
constexpr RefractionRatio Entering = MakeRatio(OutsideIor, InsideIor);
constexpr RefractionRatio Leaving = MakeRatio(InsideIor, OutsideIor);
} // namespace

// Relies on a unit normal. For the default view (0, 0, -1) and normal (0, 0, 1), c is -1 and the
// result is (0, 0, 1), straight back at the viewer.
Point3 ReflectView(const Point3& view, const Point3& normal)
{
    const float c = view % normal;
    return view - 2.0f * c * normal;
}

Point3 RefractView(const Point3& view, const Point3& normal)
{
    // The cosine toward the viewer: positive where the view comes from the normal's side.
    const float c = -(view % normal);
    const RefractionRatio& pair = c >= 0.0f ? Entering : Leaving;
    // The squared cosine of the refracted angle, by Snell's law. It can only fall below zero when
    // leaving: with c = -0.5 it is 1 - 0.75 * 1.777, about -0.33, so no refracted ray exists and
    // the square root must not be reached.
    const float d = 1.0f - (1.0f - c * c) * pair.square;
    if (d < 0.0f)
        return ReflectView(view, normal);
    const float g = std::sqrt(d);
    // The sign of g keeps the ray going through the surface. Entering head-on, c and g are 1, h is
    // about -0.25, and -0.25 * normal + 0.75 * view gives view again. Leaving head-on, c is -1 and
    // h is about -0.33, which also gives view.
    const float h = c >= 0.0f ? pair.ratio * c - g : pair.ratio * c + g;
    return h * normal + pair.ratio * view;
}

ShadeContext::ShadeContext()
{
    // These members belong to the host's base class, so the header cannot give them default
    // initializers.
    doMaps = TRUE;
    filterMaps = TRUE;
    shadow = TRUE;
    backFace = FALSE;
    mtlNum = 2;
    ambientLight.Black();
    out.Reset();
}

Class_ID ShadeContext::ClassID()
{
    return Class_ID(0x5d703f7a, 0x475c5765);
}

LightDesc* ShadeContext::Light(int n)
{
    if (lightDescriptor == nullptr)
        return nullptr;
    // One descriptor serves all indices, so a pointer from Light(0) describes light 1 once
    // Light(1) has been called. Use each result before asking for the next.
    lightDescriptor->currentIndex = n;
    return lightDescriptor;
}

TimeValue ShadeContext::CurTime()
{
    return globContext != nullptr ? globContext->time : 0;
}

Point3 ShadeContext::ReflectVector()
{
    return ReflectView(view, normal);
}

Point3 ShadeContext::RefractVector(float)
{
    return RefractView(view, normal);
}

void ShadeContext::DP(Point3& dpdx, Point3& dpdy)
{
    dpdx = pointDerivative;
    dpdy = pointDerivative;
}

Box3 ShadeContext::ObjectBox()
{
    // The box has its corner at the origin and is not centred on it: the default size gives (0, 0,
    // 0) to (1, 1, 1).
    return {Point3::Origin, Point3(objectBoxSize, objectBoxSize, objectBoxSize)};
}

void ShadeContext::ScreenUV(Point2& uv, Point2& duv)
{
    uv = Point2();
    duv = Point2();
}

void ShadeContext::DPdUVW(Point3 dP[3], int)
{
    for (int i = 0; i < 3; ++i)
        dP[i] = Point3::Origin;
}

int ShadeContext::BumpBasisVectors(Point3 dP[2], int, int)
{
    dP[0] = Point3::Origin;
    dP[1] = Point3::Origin;
    return 0;
}

void ShadeContext::GetBGColor(Color& background, Color& transparency, BOOL)
{
    background.Black();
    transparency.Black();
}

// The context's own space is the camera's: to world goes through camera-to-world, back through
// world-to-camera.
Point3 ShadeContext::PointTo(const Point3& p, RefFrame to)
{
    switch (to)
    {
    case REF_WORLD:
        return globContext != nullptr ? p * globContext->camToWorld : p;
    case REF_OBJECT:
        // With a node but no render-global context the world step returns p as it is, so p is then
        // taken as a world position and the node's transform is read at time 0.
        return node != nullptr ? PointTo(p, REF_WORLD) * Inverse(node->GetObjectTM(CurTime())) : p;
    default:
        return p;
    }
}

Point3 ShadeContext::PointFrom(const Point3& p, RefFrame from)
{
    switch (from)
    {
    case REF_WORLD:
        return globContext != nullptr ? p * globContext->worldToCam : p;
    case REF_OBJECT:
        // The mirror image of PointTo: the node's transform first, then world to camera. Swapping
        // the two would break the round trip.
        return node != nullptr ? PointFrom(p * node->GetObjectTM(CurTime()), REF_WORLD) : p;
    default:
        return p;
    }
}

// Follows the same path as PointTo but drops translations: a camera moved by (10, 0, 0) shifts
// points and leaves vectors as they are.
Point3 ShadeContext::VectorTo(const Point3& v, RefFrame to)
{
    switch (to)
    {
    case REF_WORLD:
        return globContext != nullptr ? VectorTransform(v, globContext->camToWorld) : v;
    case REF_OBJECT:
        return node != nullptr ? VectorTransform(VectorTo(v, REF_WORLD), Inverse(node->GetObjectTM(CurTime()))) : v;
    default:
        return v;
    }
}

Point3 ShadeContext::VectorFrom(const Point3& v, RefFrame from)
{
    switch (from)
    {
    case REF_WORLD:
        return globContext != nullptr ? VectorTransform(v, globContext->worldToCam) : v;
    case REF_OBJECT:
        return node != nullptr ? VectorFrom(VectorTransform(v, node->GetObjectTM(CurTime())), REF_WORLD) : v;
    default:
        return v;
    }
}

int ShadeContext::NRenderElements()
{
    // Either missing link counts as no render elements, so a caller looping up to this count never
    // asks for one.
    IRenderElementMgr* manager = globContext != nullptr ? globContext->GetRenderElementMgr() : nullptr;
    return manager != nullptr ? manager->NumRenderElements() : 0;
}

IRenderElement* ShadeContext::GetRenderElement(int n)
{
    IRenderElementMgr* manager = globContext != nullptr ? globContext->GetRenderElementMgr() : nullptr;
    return manager != nullptr ? manager->GetRenderElement(n) : nullptr;
}

} // namespace Talvor::Plugins::Autodesk::Max
