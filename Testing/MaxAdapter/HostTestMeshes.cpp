/*
 * Builds host meshes from lists, with the two fixed shapes going through MakeHostMesh. It adds the
 * vertices in list order before the faces, so a polygon's indices are positions in the list.
 */
#include "Testing/MaxAdapter/HostTestMeshes.h"

namespace Talvor::Testing
{

MNMesh MakeHostMesh(const std::vector<Point3>& positions, const std::vector<std::vector<int>>& polygons)
{
    MNMesh mesh;
    for (const Point3& p : positions)
        mesh.NewVert(p);
    for (const std::vector<int>& polygon : polygons)
        mesh.NewFace(0, static_cast<int>(polygon.size()), polygon.data());
    return mesh;
}

MNMesh MakeHostQuadAndTriangle()
{
    return MakeHostMesh({Point3(0, 0, 0), Point3(1, 0, 0), Point3(1, 1, 0), Point3(0, 1, 0), Point3(2, 0, 0)},
                        {{0, 1, 2, 3}, {1, 4, 2}});
}

MNMesh MakeHostCube()
{
    std::vector<Point3> positions;
    // The bits of i are the coordinates: vertex 5, binary 101, lies at (1, 0, 1).
    for (int i = 0; i < 8; ++i)
        positions.emplace_back(float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1));
    return MakeHostMesh(positions,
                        {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}});
}

} // namespace Talvor::Testing
