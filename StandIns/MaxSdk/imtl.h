#pragma once
// Stands in for the host's shading interfaces: the shading context through which a texture map asks about
// the surface sample it is evaluated at, the shading output, light descriptors and texture maps.

#include "acolor.h"
#include "baseinterface.h"
#include "box3.h"
#include "color.h"
#include "interval.h"
#include "ipoint2.h"
#include "matrix3.h"
#include "maxtypes.h"
#include "point2.h"
#include "point3.h"

#include <cstdint>
#include <cstdio>

class INode;
class Object;
class Texmap;
class LightDesc;
class RenderGlobalContext;
class IRenderElement;

// Coordinate frames of the shading context: the context's own (camera) space, world and object space.
enum RefFrame : int
{
    REF_CAMERA = 0,
    REF_WORLD = 1,
    REF_OBJECT = 2,
};

// What a shading call produces.
class ShadeOutput
{
public:
    ULONG flags = 0;
    Color c;
    // Transparency.
    Color t;
    float ior = 1.0f;
    int gbufId = 0;

    // Black, opaque, index of refraction 1, G-buffer id 0, no flags.
    void Reset()
    {
        flags = 0;
        c.Black();
        t.Black();
        ior = 1.0f;
        gbufId = 0;
    }
};

class ShadeContext : public InterfaceServer
{
public:
    ShadeContext() { out.Reset(); }

    ULONG mode = 0;
    BOOL doMaps = FALSE;
    BOOL filterMaps = FALSE;
    BOOL shadow = FALSE;
    BOOL backFace = FALSE;
    int mtlNum = 0;
    Color ambientLight;
    int nLights = 0;
    int rayLevel = 0;
    RenderGlobalContext* globContext = nullptr;
    LightDesc* atmosSkipLight = nullptr;
    ShadeOutput out;

    virtual Class_ID ClassID() { return Class_ID(0, 0); }
    virtual BOOL InMtlEditor() = 0;
    virtual int Antialias() = 0;
    virtual int ProjType() = 0;
    virtual LightDesc* Light(int n) = 0;
    virtual TimeValue CurTime() = 0;
    virtual int NodeID() = 0;
    virtual INode* Node() = 0;
    virtual Object* GetEvalObject() = 0;
    virtual Point3 BarycentricCoords() = 0;
    virtual int FaceNumber() = 0;
    virtual Point3 Normal() = 0;
    virtual void SetNormal(Point3 normal) = 0;
    virtual Point3 OrigNormal() = 0;
    virtual Point3 GNormal() = 0;
    virtual float Curve() = 0;
    virtual Point3 V() = 0;
    virtual void SetView(Point3 view) = 0;
    virtual Point3 OrigView() = 0;
    virtual Point3 ReflectVector() = 0;
    virtual Point3 RefractVector(float ior) = 0;
    virtual void SetIOR(float ior) = 0;
    virtual float GetIOR() = 0;
    virtual Point3 CamPos() = 0;
    virtual Point3 P() = 0;
    virtual Point3 DP() = 0;
    virtual void DP(Point3& dpdx, Point3& dpdy) = 0;
    virtual Point3 PObj() = 0;
    virtual Point3 DPObj() = 0;
    virtual Box3 ObjectBox() = 0;
    virtual Point3 PObjRelBox() = 0;
    virtual Point3 DPObjRelBox() = 0;
    virtual void ScreenUV(Point2& uv, Point2& duv) = 0;
    virtual IPoint2 ScreenCoord() = 0;
    virtual Point2 SurfacePtScreen() = 0;
    virtual Point3 UVW(int channel = 0) = 0;
    virtual Point3 DUVW(int channel = 0) = 0;
    virtual void DPdUVW(Point3 dP[3], int channel = 0) = 0;
    virtual int BumpBasisVectors(Point3 dP[2], int axis, int channel = 0) = 0;
    virtual BOOL IsSuperSampleOn() = 0;
    virtual BOOL IsTextureSuperSampleOn() = 0;
    virtual int GetNSuperSample() = 0;
    virtual float GetSampleSizeScale() = 0;
    virtual Point3 UVWNormal(int channel = 0) = 0;
    virtual float RayDiam() = 0;
    virtual float RayConeAngle() = 0;
    virtual float CamNearRange() = 0;
    virtual float CamFarRange() = 0;
    // The environment map seen along view (black and transparent without a map).
    virtual AColor EvalEnvironMap(Texmap* map, Point3 view);
    virtual void GetBGColor(Color& background, Color& transparency, BOOL fogBackground = TRUE) = 0;
    virtual Point3 PointTo(const Point3& p, RefFrame to) = 0;
    virtual Point3 PointFrom(const Point3& p, RefFrame from) = 0;
    virtual Point3 VectorTo(const Point3& v, RefFrame to) = 0;
    virtual Point3 VectorFrom(const Point3& v, RefFrame from) = 0;
    virtual Matrix3 MatrixTo(RefFrame to) = 0;
    virtual Matrix3 MatrixFrom(RefFrame from) = 0;
    // VectorTo and VectorFrom keeping the vector's length.
    virtual Point3 VectorToNoScale(const Point3& v, RefFrame to);
    virtual Point3 VectorFromNoScale(const Point3& v, RefFrame from);
    virtual void SetGBufferID(int id) = 0;
    virtual FILE* DebugFile() = 0;
    virtual AColor EvalGlobalEnvironMap(Point3 direction) = 0;
    // The shading cache: nothing is cached unless a context keeps one.
    virtual BOOL GetCache(Texmap*, AColor&) { return FALSE; }
    virtual BOOL GetCache(Texmap*, float&) { return FALSE; }
    virtual BOOL GetCache(Texmap*, Point3&) { return FALSE; }
    virtual void PutCache(Texmap*, const AColor&) {}
    virtual void PutCache(Texmap*, const float) {}
    virtual void PutCache(Texmap*, const Point3&) {}
    virtual void TossCache(Texmap*) {}
    virtual std::intptr_t Execute(int, std::uintptr_t = 0, std::uintptr_t = 0, std::uintptr_t = 0) { return 0; }
    virtual int NRenderElements() = 0;
    virtual IRenderElement* GetRenderElement(int n) = 0;
    virtual Color DiffuseIllum() = 0;
};

// A light as the shading context presents it to a material.
class LightDesc
{
public:
    virtual ~LightDesc() = default;
    BOOL affectDiffuse = FALSE;
    BOOL affectSpecular = FALSE;
    BOOL ambientOnly = FALSE;

    // The light's colour and direction arriving at the context's point; FALSE when it does not reach it.
    virtual BOOL Illuminate(ShadeContext& context, Point3& normal, Color& color, Point3& direction,
                            float& dotNormalLight, float& diffuseCoefficient)
    {
        (void)context, (void)normal, (void)color, (void)direction, (void)dotNormalLight, (void)diffuseCoefficient;
        return FALSE;
    }
    virtual Point3 LightPosition() { return Point3::Origin; }
};

// A texture map: a colour or a single value at the sample a shading context describes.
class Texmap : public InterfaceServer
{
public:
    virtual AColor EvalColor(ShadeContext& context) = 0;
    // The colour's intensity unless a map answers otherwise.
    virtual float EvalMono(ShadeContext& context);
    // Brings the map up to date for time t, narrowing valid to the times its state holds for.
    virtual void Update(TimeValue t, Interval& valid) { (void)t, (void)valid; }
    // Loads the files (bitmaps) the map reads at time t.
    virtual void LoadMapFiles(TimeValue t) { (void)t; }
    virtual int NumSubTexmaps() { return 0; }
    // Null for a slot without a map or an index out of range.
    virtual Texmap* GetSubTexmap(int index)
    {
        (void)index;
        return nullptr;
    }
};
