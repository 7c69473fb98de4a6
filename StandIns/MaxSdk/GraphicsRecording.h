#pragma once
// The stand-in viewport's records: each call a plug-in makes on the graphics window, each face pick, and
// the settings that make up the viewport. Read and set through MaxSdkControl.

#include "StandIns/MaxSdk/HostTypes.h"
#include "StandIns/MaxSdk/gfx.h"
#include "StandIns/MaxSdk/ipoint3.h"
#include "StandIns/MaxSdk/matrix3.h"
#include "StandIns/MaxSdk/point3.h"

#include <string>
#include <vector>

namespace Talvor
{

enum class GraphicsCallKind
{
    SetTransform,
    SetColor,
    SetRndLimits,
    Polyline,
    PolylineN,
    HPolyline,
    Text,
    HText,
    Marker,
    TriStrip,
    TriStripN
};

// One call on the graphics window, with copies of what it was given.
struct GraphicsCall
{
    GraphicsCallKind kind = GraphicsCallKind::Polyline;
    Matrix3 transform;                 // the window's transform after the call
    DWORD limits = 0;                  // the render limits after the call
    std::vector<Point3> points;        // object-space points of 3D calls
    std::vector<IPoint3> windowPoints; // window points of hPolyline and hText
    std::vector<Point3> colors;        // per point or vertex; empty when none was given
    std::vector<Point3> normals;       // per point or vertex; empty when none was given
    std::vector<Point3> uvws;          // per vertex; empty when none was given
    int textureCount = 0;
    int closed = 0;
    int colorType = 0; // setColor
    Point3 color;      // setColor
    std::wstring text;
    int marker = 0;
};

// One MNMesh::SubObjectHitTest.
struct FaceHitTestCall
{
    HitRegion region;
    DWORD flags = 0;
    const Material* material = nullptr;
    int materialCount = 0;
    Matrix3 transform; // the window's transform
    int hitCount = 0;
};

struct ViewportSettings
{
    int width = 640;
    int height = 480;
    Matrix3 worldToView; // views look along their -z axis
    bool perspective = true;
    float fieldOfView = 0.7853982f; // across the width, radians
    float pixelsPerUnit = 100.0f;   // the zoom of an orthographic view
};

} // namespace Talvor
