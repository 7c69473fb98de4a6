/*
 * Copies polygon meshes into the host's MNMesh and back out into flat arrays, and sets up the two
 * triangles of a quad. A fill writes the vertices and revives deleted ones, sizes the faces,
 * prepares the maps, writes each polygon with its map faces, drops data that no longer fits, and
 * finally rebuilds the topology. The order matters: map faces and the fit checks depend on the
 * face count and polygons set before them. Because the target mesh is reused, its old flags, maps
 * and normals have to be cleared or checked. Both exports go through FillArrays.
 */
#include "Plugins/Autodesk/Max/MaxMeshConversion.h"

#include <algorithm>

namespace Talvor::Plugins::Autodesk::Max
{

namespace
{

// Positions to the host, transformed and blended; n positions at the given floats, three per vertex.
template <typename Positions>
void WritePositions(MNMesh& mesh, int n, const Positions& position, bool blend, const Transform* transform)
{
    // With an unchanged count the old positions stay in place, and the blend below reads them.
    if (n != mesh.VNum())
        mesh.setNumVerts(n);
    // Without soft selection data the weights stay null and the source positions replace the
    // host's outright.
    const float* weights = blend && mesh.vDataSupport(VDATA_SELECT) ? mesh.GetVD(VDATA_SELECT) : nullptr;
    for (int i = 0; i < n; ++i)
    {
        Vector3 p = position(i);
        if (transform != nullptr)
            p = TransformPoint(*transform, p);
        Point3& host = mesh.P(i);
        if (weights != nullptr)
        {
            // The weight is the share of the host's old position: 0 takes the source, 1 keeps the
            // host. A source value of 10 over a host value of 2 at weight 0.25 gives 7.5 + 0.5 =
            // 8. The transform has been applied by now, so it does not touch the host's share.
            const float w = weights[i];
            for (int k = 0; k < 3; ++k)
                p[k] = p[k] * (1.0f - w) + host[k] * w;
        }
        host = Point3(p[0], p[1], p[2]);
    }
    mesh.InvalidateGeomCache();
}

// Every vertex a fill wrote is one of the source's: none stays deleted from the mesh's earlier life.
void ReviveVertices(MNMesh& mesh)
{
    for (int i = 0; i < mesh.VNum(); ++i)
        mesh.V(i)->ClearFlag(MN_DEAD);
}

// Whether a map still describes the mesh's polygons.
bool FitsPolygons(const MNMap& map, const MNMesh& mesh)
{
    // Comparing the counts first keeps the per-face loop within both arrays. Only corner counts
    // are compared, so polygons with other vertices but the same corner counts still fit.
    if (map.FNum() != mesh.FNum())
        return false;
    for (int i = 0; i < mesh.FNum(); ++i)
        if (map.f[static_cast<std::size_t>(i)].deg != mesh.F(i)->deg)
            return false;
    return true;
}

bool FitsPolygons(const MNNormalSpec& normals, const MNMesh& mesh)
{
    if (normals.GetNumFaces() != mesh.FNum())
        return false;
    for (int i = 0; i < mesh.FNum(); ++i)
        if (normals.Face(i).GetDegree() != mesh.F(i)->deg)
            return false;
    return true;
}

// Empties the maps firstUnfilled .. lastUnfilled and the specified normals that no longer fit the polygons.
void DropStaleData(MNMesh& mesh, int firstUnfilled, int lastUnfilled)
{
    // Hidden maps have negative numbers, so the range may start below 0. An upper end of -1 covers
    // the hidden maps alone.
    for (int m = firstUnfilled; m <= lastUnfilled; ++m)
    {
        const MNMap* map = mesh.M(m);
        // A map that still fits is kept, so a refill with the same polygon layout does not lose
        // data the source has no counterpart for.
        if (map != nullptr && !map->GetFlag(MN_DEAD) && !FitsPolygons(*map, mesh))
            mesh.ClearMap(m);
    }
    if (const MNNormalSpec* normals = mesh.GetSpecifiedNormals(); normals != nullptr && !FitsPolygons(*normals, mesh))
        mesh.ClearSpecifiedNormals();
}

MNMap& PrepareMap(MNMap& map, int vertexCount, int faceCount)
{
    // The channel may have been deleted earlier; with the flag left set, the new data would sit in
    // a dead map.
    map.ClearFlag(MN_DEAD);
    map.setNumVerts(vertexCount);
    map.setNumFaces(faceCount);
    return map;
}

bool FillArrays(const MNMesh& mesh, IArrayPolygonMesh& target, bool positions, bool polygons, bool textureCoordinates,
                bool normals)
{
    std::vector<float> P;
    if (positions)
    {
        P.reserve(3 * static_cast<std::size_t>(mesh.VNum()));
        for (int i = 0; i < mesh.VNum(); ++i)
            P.insert(P.end(), {mesh.P(i).x, mesh.P(i).y, mesh.P(i).z});
    }

    const int F = mesh.FNum();
    const MNMap* map = textureCoordinates ? mesh.M(1) : nullptr;
    // Map faces are read by the mesh's face number below, so a map with another face count cannot
    // be used.
    const bool useTexture = map != nullptr && map->VNum() > 0 && map->FNum() == F;
    std::vector<float> T;
    if (useTexture)
    {
        T.reserve(3 * static_cast<std::size_t>(map->VNum()));
        for (const UVVert& uv : map->v)
            T.insert(T.end(), {uv.x, uv.y, uv.z});
    }

    std::vector<int> cornerCounts;
    std::vector<int> vertexIndices;
    std::vector<int> textureIndices;
    std::vector<int> materialIds;
    if (polygons)
    {
        cornerCounts.reserve(static_cast<std::size_t>(F));
        materialIds.reserve(static_cast<std::size_t>(F));
        for (int i = 0; i < F; ++i)
        {
            const MNFace& face = *mesh.F(i);
            cornerCounts.push_back(face.deg);
            materialIds.push_back(face.material);
            vertexIndices.insert(vertexIndices.end(), face.vtx.begin(), face.vtx.begin() + face.deg);
            if (useTexture)
            {
                const MNMapFace& mapFace = map->f[static_cast<std::size_t>(i)];
                // Padding with 0 keeps the texture indices parallel to the vertex indices: a quad
                // whose map face holds only 5, 6, 7 writes 5, 6, 7, 0.
                for (int k = 0; k < face.deg; ++k)
                    textureIndices.push_back(k < mapFace.deg ? mapFace.tv[static_cast<std::size_t>(k)] : 0);
            }
        }
    }

    // Parts that were not asked for, or are empty, go in as null pointers with a count of 0.
    target.SetMeshData(P.empty() ? nullptr : P.data(), static_cast<int>(P.size() / 3),
                       cornerCounts.empty() ? nullptr : cornerCounts.data(), static_cast<int>(cornerCounts.size()),
                       vertexIndices.empty() ? nullptr : vertexIndices.data(), T.empty() ? nullptr : T.data(),
                       static_cast<int>(T.size() / 3), textureIndices.empty() ? nullptr : textureIndices.data());
    // After SetMeshData, and replacing what the target held, so that a reused target neither keeps stale
    // entries nor loses these.
    if (polygons)
        target.MaterialIds() = std::move(materialIds);
    if (normals)
    {
        std::vector<Vector3>& N = target.VertexNormals();
        N.clear();
        N.reserve(static_cast<std::size_t>(mesh.VNum()));
        for (int i = 0; i < mesh.VNum(); ++i)
        {
            const Point3 n = mesh.GetVertexNormal(i);
            N.emplace_back(n.x, n.y, n.z);
        }
    }
    return true;
}

} // namespace

std::vector<Vector3> ReadVertexPositions(const Geometry::IPolygonMeshT<float>& source, int start, int count)
{
    // A count of -1 means everything from start on: 10 vertices from start 4 give 6. A start past
    // the end makes the count negative, which the next lines turn into an empty result instead of
    // a huge size.
    if (count == -1)
        count = source.GetVertexCount() - start;
    std::vector<Vector3> positions(static_cast<std::size_t>(std::max(count, 0)));
    if (count > 0)
        source.GetVertexPositions(start, count, positions.data());
    return positions;
}

bool FillVertexPositions(const Geometry::IPolygonMeshT<float>& source, MNMesh& mesh, bool blendWithSoftSelection,
                         const Transform* transform)
{
    const std::vector<Vector3> positions = ReadVertexPositions(source, 0);
    WritePositions(
        mesh, static_cast<int>(positions.size()), [&](int i) { return positions[static_cast<std::size_t>(i)]; },
        blendWithSoftSelection, transform);
    return true;
}

bool FillArrayVertexPositions(IArrayPolygonMesh& source, MNMesh& mesh, bool blendWithSoftSelection,
                              const Transform* transform)
{
    const float* positions = source.VertexPositions();
    WritePositions(
        mesh, source.VertexCount(),
        [positions](int i) { return Vector3(positions[3 * i], positions[3 * i + 1], positions[3 * i + 2]); },
        blendWithSoftSelection, transform);
    return true;
}

bool FillMNMesh(const Geometry::IPolygonMeshT<float>& source, MNMesh& mesh, const Transform* transform)
{
    // Returns before anything is written, so an empty source leaves the mesh as it was.
    if (source.GetVertexCount() == 0)
        return false;
    FillVertexPositions(source, mesh, false, transform);
    ReviveVertices(mesh);
    const int F = source.GetPolygonCount();
    mesh.setNumFaces(F);

    const int C = source.GetTextureChannelCount();
    if (C > 0)
    {
        // Map 0 holds the colours, so texture channel c goes to map c + 1; two channels need maps
        // 0, 1 and 2.
        mesh.SetMapNum(C + 1);
        std::vector<Vector3> coordinates;
        for (int c = 0; c < C; ++c)
        {
            const int m = source.GetTextureCoordinateCount(c);
            coordinates.resize(static_cast<std::size_t>(m));
            if (m > 0)
                source.GetTextureCoordinates(c, 0, m, coordinates.data());
            if (MNMap* map = mesh.M(c + 1))
            {
                PrepareMap(*map, m, F);
                for (int k = 0; k < m; ++k)
                    map->v[static_cast<std::size_t>(k)] =
                        UVVert(coordinates[k][0], coordinates[k][1], coordinates[k][2]);
            }
        }
    }

    const bool hasMaterials = source.HasPolygonAttribute();
    std::vector<int> buffer;
    for (int i = 0; i < F; ++i)
    {
        const int d = source.GetPolygonVertexCount(i);
        buffer.assign(static_cast<std::size_t>(std::max(d, 0)), 0);
        if (d > 0)
            source.GetPolygonVertexIndices(i, 0, d, buffer.data());
        MNFace& face = *mesh.F(i);
        face.MakePoly(d, buffer.data());
        // Only the low 16 bits of the attribute are kept: 65538 becomes 2. Without attributes each
        // face gets material 1.
        face.material = hasMaterials ? static_cast<MtlID>(source.GetPolygonAttribute(i) & 0xFFFF) : MtlID(1);
        face.smGroup = 1;
        for (int c = 0; c < C; ++c)
        {
            MNMap* map = mesh.M(c + 1);
            if (map == nullptr)
                continue;
            // The same buffer now takes the texture indices, so the face must have been given its
            // vertex indices before this loop.
            for (int k = 0; k < d; ++k)
                buffer[static_cast<std::size_t>(k)] = source.GetPolygonTextureCoordinateIndex(c, i, k);
            map->F(i)->MakePoly(d, buffer.data());
        }
    }
    // Maps the source did not fill: the hidden ones, the colours (0) and, without texture channels, every map.
    DropStaleData(mesh, -NUM_HIDDENMAPS, C > 0 ? 0 : mesh.MNum() - 1);

    // The edges are derived from the faces, so this has to wait until the last polygon is written.
    mesh.InvalidateTopoCache(true);
    mesh.FillInMesh();
    return true;
}

bool FillMNMeshFromArrays(IArrayPolygonMesh& source, MNMesh& mesh, const Transform* transform)
{
    if (source.VertexCount() == 0)
        return false;
    FillArrayVertexPositions(source, mesh, false, transform);
    ReviveVertices(mesh);
    int F = 0;
    const int* starts = nullptr;
    const int* vertexIndices = nullptr;
    const int* textureIndices = nullptr;
    int total = 0;
    source.GetPolygons(F, starts, vertexIndices, textureIndices, total);
    mesh.setNumFaces(F);

    const int m = source.TextureVertexCount();
    const float* uv = source.TextureVertices();
    MNMap* map = nullptr;
    // Map faces need indices as much as vertices: without either there is no texture channel.
    if (m > 0 && uv != nullptr && textureIndices != nullptr)
    {
        // The arrays carry a single texture channel, which goes to map 1; the count of 2 includes
        // the colour map 0.
        mesh.SetMapNum(2);
        if ((map = mesh.M(1)) != nullptr)
        {
            PrepareMap(*map, m, F);
            for (int k = 0; k < m; ++k)
                map->v[static_cast<std::size_t>(k)] = UVVert(uv + 3 * k);
        }
    }
    else
        mesh.SetMapNum(0);

    const std::vector<int>& ids = source.MaterialIds();
    // Ids are used only when there is exactly one per face; otherwise indexing them by face could
    // run past the end.
    const bool useIds = static_cast<int>(ids.size()) == F;
    int offset = 0;
    for (int i = 0; i < F; ++i)
    {
        // The last polygon has no following start, so its end comes from total: starts 0, 4 with a
        // total of 7 give polygons of 4 and 3 corners, read at offsets 0 and 4.
        const int d = (i == F - 1 ? total : starts[i + 1]) - starts[i];
        MNFace& face = *mesh.F(i);
        face.MakePoly(d, vertexIndices + offset);
        face.material = useIds ? static_cast<MtlID>(ids[static_cast<std::size_t>(i)] & 0xFFFF) : MtlID(1);
        face.smGroup = 1;
        if (map != nullptr)
            map->F(i)->MakePoly(d, textureIndices + offset);
        offset += d;
    }
    // With map 1 filled, the colour map still needs checking; otherwise the map count was set to 0
    // above and only the hidden maps remain to be checked.
    DropStaleData(mesh, -NUM_HIDDENMAPS, map != nullptr ? 0 : -1);

    mesh.InvalidateTopoCache(true);
    mesh.FillInMesh();
    return true;
}

bool FillArraysFromMNMesh(MNMesh& mesh, IArrayPolygonMesh& target, bool positions, bool polygons,
                          bool textureCoordinates, bool normals)
{
    return FillArrays(mesh, target, positions, polygons, textureCoordinates, normals);
}

bool ExportMeshArrays(const MaxTriangleMeshAccess& handle, IArrayPolygonMesh& target, bool positions, bool polygons,
                      bool textureCoordinates, bool normals)
{
    return FillArrays(*handle, target, positions, polygons, textureCoordinates, normals);
}

void MakeQuadFaces(Face faces[2], DWORD a, DWORD b, DWORD c, DWORD d, DWORD smoothingGroup, MtlID materialId)
{
    // The quad is split along the diagonal from a to c, and both triangles keep the winding a, b,
    // c, d.
    faces[0].setVerts(int(a), int(b), int(c));
    faces[1].setVerts(int(c), int(d), int(a));
    for (int k = 0; k < 2; ++k)
    {
        faces[k].setSmGroup(smoothingGroup);
        faces[k].setMatID(materialId);
        // The third edge of each triangle, c to a and a to c, is the shared diagonal; hiding it
        // makes the pair show as one quad.
        faces[k].setEdgeVisFlags(1, 1, 0);
    }
}

} // namespace Talvor::Plugins::Autodesk::Max
