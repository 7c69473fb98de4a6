#pragma once
// A host shading context for evaluating texture maps outside a render: it holds one surface sample
// (point, normal, view direction, texture coordinates, screen coordinate, node, face) with small fixed
// derivatives, and answers every other question a map may ask with a neutral value. Its user fills the
// public fields, lets the map evaluate, and drops the context; one evaluation on one thread.
//
// The view direction points from the camera to the point (the default (0, 0, -1) looks straight down
// onto the default normal (0, 0, 1)); reflection and refraction follow from that reading.

#include "Plugins/Autodesk/Max/FiloLightDesc.h"

#include <imtl.h>
#include <render.h>

#include <cstdint>

namespace Talvor::Plugins::Autodesk::Max
{

// view reflected about normal (both as the context holds them: view toward the surface, unit normal).
Point3 ReflectView(const Point3& view, const Point3& normal);
// view refracted at normal between air (1.0) and water (1.333): entering where view meets the normal's
// side, leaving otherwise; the reflection under total internal reflection.
Point3 RefractView(const Point3& view, const Point3& normal);

class ShadeContext : public ::ShadeContext
{
public:
    ShadeContext();

    float reservedScale = 1.0f;
    float objectBoxSize = 1.0f;
    int nodeId = -1;
    float curvature = 0.0f;
    Point3 uvw;
    Point3 uvwDerivative{0.001f, 0.001f, 0.001f};
    Point3 normal{0.0f, 0.0f, 1.0f};
    Point3 view{0.0f, 0.0f, -1.0f};
    Point3 point;
    Point3 pointDerivative{0.001f, 0.001f, 0.001f};
    IPoint2 screenCoordinate;
    // Borrowed.
    INode* node = nullptr;
    bool inMaterialEditor = false;
    int faceNumber = 0;
    Point3 barycentricCoordinates;
    // Borrowed; Light(n) answers null without one.
    FiloLightDesc* lightDescriptor = nullptr;
    std::uint64_t reservedWord = 0;

    // The number of lights the context reports.
    void SetNumberOfLights(int count) { nLights = count; }

    Class_ID ClassID() override;
    BOOL InMtlEditor() override { return inMaterialEditor ? TRUE : FALSE; }
    int Antialias() override { return 0; }
    int ProjType() override { return 0; }
    LightDesc* Light(int n) override;
    // The render-global context's time, 0 without one.
    TimeValue CurTime() override;
    int NodeID() override { return nodeId; }
    INode* Node() override { return node; }
    Object* GetEvalObject() override { return nullptr; }
    Point3 BarycentricCoords() override { return barycentricCoordinates; }
    int FaceNumber() override { return faceNumber; }
    Point3 Normal() override { return normal; }
    void SetNormal(Point3 n) override { normal = n; }
    Point3 OrigNormal() override { return Normal(); }
    Point3 GNormal() override { return Point3::Origin; }
    float Curve() override { return curvature; }
    Point3 V() override { return view; }
    void SetView(Point3 v) override { view = v; }
    Point3 OrigView() override { return V(); }
    Point3 ReflectVector() override;
    // The index of refraction given is not used: the context refracts between air and water.
    Point3 RefractVector(float ior) override;
    void SetIOR(float) override {}
    float GetIOR() override { return 1.0f; }
    Point3 CamPos() override { return Point3::Origin; }
    Point3 P() override { return point; }
    Point3 DP() override { return pointDerivative; }
    // Both derivatives are the stored point derivative.
    void DP(Point3& dpdx, Point3& dpdy) override;
    Point3 PObj() override { return point; }
    Point3 DPObj() override { return pointDerivative; }
    Box3 ObjectBox() override;
    Point3 PObjRelBox() override { return Point3::Origin; }
    Point3 DPObjRelBox() override { return Point3::Origin; }
    // Zero coordinates and derivatives.
    void ScreenUV(Point2& uv, Point2& duv) override;
    IPoint2 ScreenCoord() override { return screenCoordinate; }
    Point2 SurfacePtScreen() override { return {}; }
    Point3 UVW(int) override { return uvw; }
    Point3 DUVW(int) override { return uvwDerivative; }
    // Zero derivatives.
    void DPdUVW(Point3 dP[3], int channel) override;
    // Zero basis vectors; answers 0.
    int BumpBasisVectors(Point3 dP[2], int axis, int channel) override;
    BOOL IsSuperSampleOn() override { return FALSE; }
    BOOL IsTextureSuperSampleOn() override { return FALSE; }
    int GetNSuperSample() override { return 0; }
    float GetSampleSizeScale() override { return 1.0f; }
    Point3 UVWNormal(int) override { return {0.0f, 0.0f, 1.0f}; }
    float RayDiam() override { return pointDerivative.Length(); }
    float RayConeAngle() override { return 0.0f; }
    float CamNearRange() override { return 0.0f; }
    float CamFarRange() override { return 0.0f; }
    // Black background, no transparency.
    void GetBGColor(Color& background, Color& transparency, BOOL fogBackground) override;
    // Frames: REF_WORLD through the render-global context's camera (unchanged without one), REF_OBJECT
    // through the node's object transform at CurTime() as well (unchanged without a node); any other
    // frame leaves the value unchanged.
    Point3 PointTo(const Point3& p, RefFrame to) override;
    Point3 PointFrom(const Point3& p, RefFrame from) override;
    Point3 VectorTo(const Point3& v, RefFrame to) override;
    Point3 VectorFrom(const Point3& v, RefFrame from) override;
    Matrix3 MatrixTo(RefFrame) override { return {}; }
    Matrix3 MatrixFrom(RefFrame) override { return {}; }
    void SetGBufferID(int id) override { out.gbufId = id; }
    FILE* DebugFile() override { return nullptr; }
    AColor EvalGlobalEnvironMap(Point3) override { return {0.0f, 0.0f, 0.0f, 0.0f}; }
    int NRenderElements() override;
    IRenderElement* GetRenderElement(int n) override;
    Color DiffuseIllum() override { return {1.0f, 1.0f, 1.0f}; }
};

} // namespace Talvor::Plugins::Autodesk::Max
