/*
 * Builds an L-shaped prism from a fixed face table and a closed L outline, both scaled by one
 * size. The two share the default size and the proportions, 2s by 3s, but not the placement: the
 * mesh lies in x and z with its inner corner at the origin, the outline in x and y with its outer
 * corner there.
 */
#include "Plugins/Autodesk/Max/MaxLShapes.h"

namespace Talvor::Plugins::Autodesk::Max
{

namespace
{

float ShapeSize(float size)
{
    return size <= 0.0f ? 5.0f : size;
}

struct LShapeFace
{
    int a, b, c;
    DWORD smoothingGroup;
};

// Vertices 0 to 5 are the ring at -h and i + 6 is the same corner at +h. The caps use group 1 and
// the sides alternate between 2 and 4 around the ring, so no two faces meeting at an edge of the L
// are smoothed together.
constexpr LShapeFace lShapeFaces[] = {
    {3, 4, 5, 1},   {3, 5, 0, 1},  {3, 0, 1, 1}, {3, 1, 2, 1},  {9, 8, 7, 1},   {9, 7, 6, 1},  {9, 6, 11, 1},
    {9, 11, 10, 1}, {0, 6, 7, 2},  {0, 7, 1, 2}, {5, 4, 10, 2}, {5, 10, 11, 2}, {3, 2, 8, 2},  {3, 8, 9, 2},
    {0, 5, 11, 4},  {0, 11, 6, 4}, {1, 7, 8, 4}, {1, 8, 2, 4},  {3, 9, 10, 4},  {3, 10, 4, 4},
};

} // namespace

void BuildLShapeMesh(Mesh& mesh, float size)
{
    const float s = ShapeSize(size);
    const float h = s / 2.0f;
    const float ring[6][2] = {{-s, -s}, {s, -s}, {s, 0.0f}, {0.0f, 0.0f}, {0.0f, 2.0f * s}, {-s, 2.0f * s}};
    mesh.setNumVerts(12);
    mesh.setNumFaces(20);
    for (int i = 0; i < 6; ++i)
    {
        mesh.setVert(i, Point3(ring[i][0], -h, ring[i][1]));
        mesh.setVert(i + 6, Point3(ring[i][0], h, ring[i][1]));
    }
    for (int f = 0; f < 20; ++f)
    {
        mesh.faces[static_cast<std::size_t>(f)].setVerts(lShapeFaces[f].a, lShapeFaces[f].b, lShapeFaces[f].c);
        mesh.faces[static_cast<std::size_t>(f)].setSmGroup(lShapeFaces[f].smoothingGroup);
    }
    mesh.InvalidateGeomCache();
    mesh.buildBoundingBox();
    mesh.BuildVisEdgeList();
    mesh.checkNormals(true);
}

void BuildLShapeOutline(PolyShape& shape, float size)
{
    const float s = ShapeSize(size);
    shape.NewShape();
    PolyLine& line = shape.NewLine();
    for (const Point3& p : {Point3(0, 0, 0), Point3(2 * s, 0, 0), Point3(2 * s, s, 0), Point3(s, s, 0),
                            Point3(s, 3 * s, 0), Point3(0, 3 * s, 0)})
        line.Append(PolyPt(p));
    line.Close();
    line.InvalidateGeomCache();
    shape.InvalidateGeomCache();
}

} // namespace Talvor::Plugins::Autodesk::Max
