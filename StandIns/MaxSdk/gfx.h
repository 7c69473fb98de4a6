#pragma once
// Stands in for the host's viewport graphics window and the hit region of viewport picking. The window
// records every drawing call with its arguments, the transform and the render limits in force (see
// GraphicsRecording.h and MaxSdkControl), keeps the current transform, colours and limits, and answers
// its size from the stand-in viewport's settings. Lines take at most 32 points in one call, as the host's
// do; a longer (or negative) count throws std::length_error instead of overrunning. Main thread only.

#include "HostTypes.h"
#include "ipoint2.h"
#include "ipoint3.h"
#include "matrix3.h"
#include "maxtypes.h"
#include "point3.h"

class ViewExp;

// Which of the window's three current colours setColor sets.
enum ColorType
{
    LINE_COLOR = 0,
    FILL_COLOR = 1,
    TEXT_COLOR = 2
};

// Marker shapes: dots of growing size, and a circle.
enum MarkerType
{
    CIRCLE_MARKER = 6,
    DOT_MARKER = 13,
    DOT2_MARKER = 21,
    DOT3_MARKER = 22,
    DOT4_MARKER = 23,
    DOT5_MARKER = 24,
    DOT6_MARKER = 25,
    DOT7_MARKER = 26
};

// Render limits: clipping against the window, and the two bits that make strips take per-vertex colours.
constexpr DWORD GW_LIMIT_CLIPPING = 0x1;
constexpr DWORD GW_LIMIT_VERTEX_COLORS = 0xC00;

// The most points one line call takes.
constexpr int GW_MAX_POLYLINE_POINTS = 32;

// The material the window shades with; picking is handed it.
class Material
{
public:
    Point3 diffuse{0.5f, 0.5f, 0.5f};
};

class GraphicsWindow
{
public:
    GraphicsWindow(const GraphicsWindow&) = delete;
    GraphicsWindow& operator=(const GraphicsWindow&) = delete;

    // Object to world for the 3D calls that follow.
    void setTransform(const Matrix3& m);
    Matrix3 getTransform() const { return transform_; }

    void setColor(ColorType type, float r, float g, float b);

    // Lines through ct object-space points (colours per point, or null); closed joins the last point to the
    // first. Edge flags are not read.
    void polyline(int ct, Point3* xyz, Point3* rgb, int closed, int* es);
    // The same with a normal per point.
    void polylineN(int ct, Point3* xyz, Point3* xyzn, int closed, int* es);
    // Lines through window points (pixels, origin at the top left, z depth).
    void hPolyline(int ct, IPoint3* xyz, Point3* rgb, int closed, int* es);

    // Text at an object-space point, and at a window point.
    void text(Point3* xyz, const MCHAR* s);
    void hText(IPoint3* xyz, const MCHAR* s);
    void marker(Point3* xyz, MarkerType type);

    int getWinSizeX() const;
    int getWinSizeY() const;

    // A strip of triangles (vertex i with i + 1 and i + 2) with colours per vertex or normals per vertex;
    // texture coordinates per vertex for ntex channels. The stand-in can be told to make the coloured one
    // throw std::runtime_error.
    void triStrip(int ct, Point3* xyz, Point3* rgb, UVVert* uvw, int ntex);
    void triStripN(int ct, Point3* xyz, Point3* nor, UVVert* uvw, int ntex);

    DWORD getRndLimits() const { return limits_; }
    void setRndLimits(DWORD limits);

    Material* getMaterial() { return &material_; }

private:
    friend class ViewExp;
    friend class ViewportAccess;
    explicit GraphicsWindow(ViewExp& view) : view_(view) {}

    ViewExp& view_;
    Matrix3 transform_;
    DWORD limits_ = GW_LIMIT_CLIPPING;
    Material material_;
};

// Region types and the crossing rule of a hit region.
constexpr int POINT_REGION = 1;
constexpr int RECT_REGION = 2;

// The window area a pick looks at: a point with a tolerance of epsilon pixels, or a rectangle.
class HitRegion
{
public:
    int type = POINT_REGION;
    int crossing = 1;
    int epsilon = 0;
    IPoint2 pt;
};

// A region of the type around the point (one point for a point region).
void MakeHitRegion(HitRegion& hr, int type, int crossing, int epsilon, IPoint2* p);
