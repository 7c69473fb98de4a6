/*
 * Reads and writes a host MNMesh in place through range-based calls. Triangles and vertex normals
 * come from a Derived that Derive builds and that is kept until Changed; writes to vertices,
 * polygon counts and corners end in Changed, while texture and material writes do not, as Derived
 * holds neither. Corners count as one run across all polygons: WriteFlat spills from one face into
 * the next, and SetPolygonVertexCounts cuts the run anew. Writers of texture data go through the
 * non-const ChannelMap, which first fits the map's faces to the polygons.
 */
#include "Testing/MaxAdapter/HostPolygonMesh.h"

#include "Geometry/Native/VectorUtilities.h"

#include <tab.h>

#include <algorithm>
#include <stdexcept>

namespace Talvor::Testing
{

namespace
{

void CheckRange(int first, int count, int size, const char* what)
{
    // Comparing with size - count avoids the overflow that first + count could have. An empty
    // range at the very end passes: first 5, count 0, size 5.
    if (first < 0 || count < 0 || first > size - count)
        throw std::out_of_range(what);
}

// Writes count values into a flat corner list split into faces of the given degrees, from (face, corner) on,
// running on into the following faces. Returns how many were written before the list ended and, in
// corner, the position past its end where the next value would have gone.
template <typename Degree, typename Slot>
int WriteFlat(int faceCount, int face, int& corner, int count, const int* in, Degree degree, Slot slot)
{
    int written = 0;
    while (face < faceCount)
    {
        // A corner beyond this face is carried into the next: with degrees 4 and 3, face 0 corner
        // 5 becomes face 1 corner 1. Faces of degree 0 are stepped over the same way. This comes
        // before the count test, so a write that ends on the last corner of the last face leaves
        // corner at 0.
        if (corner >= degree(face))
        {
            corner -= degree(face);
            ++face;
            continue;
        }
        if (written == count)
            break;
        slot(face, corner) = in[written++];
        ++corner;
    }
    return written;
}

} // namespace

HostPolygonMesh::HostPolygonMesh(MNMesh& mesh) : mesh_(mesh) {}

// Both caches are dropped together, so triangles, normals and scene cannot come from different
// states of the mesh.
void HostPolygonMesh::Changed()
{
    derived_.Reset();
    scene_.Reset();
}

int HostPolygonMesh::GetVertexCount() const
{
    return mesh_.VNum();
}

void HostPolygonMesh::SetVertexCount(int count)
{
    mesh_.setNumVerts(count);
    Changed();
}

void HostPolygonMesh::GetVertexPositions(int first, int count, Vector* out) const
{
    CheckRange(first, count, mesh_.VNum(), "vertex range out of range");
    for (int i = 0; i < count; ++i)
    {
        const Point3& p = mesh_.P(first + i);
        out[i] = Vector(p.x, p.y, p.z);
    }
}

Geometry::VertexPositionView<float> HostPolygonMesh::GetVertexPositionView() const
{
    Geometry::VertexPositionView<float> view;
    // The positions are not copied: the view steps over whole host vertex records, from the x of
    // one to the x of the next. It points into host memory, so it holds no longer than the host's
    // vertex array does.
    view.stride = static_cast<int>(sizeof(MNVert));
    view.count = mesh_.VNum();
    // An empty mesh has no vertex 0 to take an address from.
    view.data = mesh_.VNum() > 0 ? &mesh_.V(0)->p.x : nullptr;
    return view;
}

void HostPolygonMesh::SetVertexPositions(int first, int count, const Vector* in)
{
    CheckRange(first, count, mesh_.VNum(), "vertex range out of range");
    for (int i = 0; i < count; ++i)
        mesh_.P(first + i) = Point3(in[i][0], in[i][1], in[i][2]);
    Changed();
}

const HostPolygonMesh::Derived& HostPolygonMesh::GetDerived() const
{
    return derived_.Get([this] { return Derive(); });
}

// Builds the triangle lists and the vertex normals in one pass over the faces. The normals start
// at zero, are summed face by face and are normalised at the end.
HostPolygonMesh::Derived HostPolygonMesh::Derive() const
{
    Derived derived;
    Tab<int> corners;
    derived.vertexNormals.assign(static_cast<std::size_t>(mesh_.VNum()), Vector::Zero());
    for (int p = 0; p < mesh_.FNum(); ++p)
    {
        const MNFace& face = *mesh_.F(p);
        // Dead faces add nothing, but p still counts them, so trianglePolygons holds host face
        // numbers, possibly with gaps.
        if (face.GetFlag(MN_DEAD))
            continue;
        face.GetTriangles(corners);
        // The host gives corner numbers within the face, not vertices. For a face with vertices 1,
        // 4, 2, the corners 0, 1, 2 are stored as they are in triangleCorners and as 1, 4, 2 in
        // triangleVertices.
        for (int k = 0; k + 2 < corners.Count(); k += 3)
        {
            for (int j = 0; j < 3; ++j)
            {
                derived.triangleCorners.push_back(corners[k + j]);
                derived.triangleVertices.push_back(face.vtx[static_cast<std::size_t>(corners[k + j])]);
            }
            derived.trianglePolygons.push_back(p);
        }
        // A face with fewer than three corners has no plane to take a normal from.
        if (face.deg < 3)
            continue;
        // The normal is asked for unnormalised, so a longer one weighs more in the sum. The
        // checked at() below throws if a face names a vertex that does not exist.
        const Point3 n = mesh_.GetFaceNormal(p, false);
        for (int j = 0; j < face.deg; ++j)
            derived.vertexNormals.at(static_cast<std::size_t>(face.vtx[static_cast<std::size_t>(j)])) +=
                Vector(n.x, n.y, n.z);
    }
    for (Vector& normal : derived.vertexNormals)
        Geometry::Vector3Normalize(normal);
    return derived;
}

int HostPolygonMesh::GetTriangleCount() const
{
    return static_cast<int>(GetDerived().trianglePolygons.size());
}

void HostPolygonMesh::GetTriangleVertexIndices(int first, int count, int* out) const
{
    const Derived& derived = GetDerived();
    CheckRange(first, count, static_cast<int>(derived.trianglePolygons.size()), "triangle range out of range");
    std::copy_n(derived.triangleVertices.begin() + 3 * first, 3 * count, out);
}

std::array<int, 3> HostPolygonMesh::GetTriangleTextureCoordinateIndices(int channel, int triangle) const
{
    const Derived& derived = GetDerived();
    CheckRange(triangle, 1, static_cast<int>(derived.trianglePolygons.size()), "triangle out of range");
    // The path runs from triangle to polygon, then through the polygon's corner to the texture
    // index. For triangle 1 the corners are entries 3, 4 and 5 of triangleCorners.
    const int polygon = derived.trianglePolygons[static_cast<std::size_t>(triangle)];
    std::array<int, 3> indices{};
    for (int k = 0; k < 3; ++k)
        indices[static_cast<std::size_t>(k)] = GetPolygonTextureCoordinateIndex(
            channel, polygon, derived.triangleCorners[static_cast<std::size_t>(3 * triangle + k)]);
    return indices;
}

void HostPolygonMesh::GetTrianglePolygonIndices(int first, int count, int* out) const
{
    const Derived& derived = GetDerived();
    CheckRange(first, count, static_cast<int>(derived.trianglePolygons.size()), "triangle range out of range");
    std::copy_n(derived.trianglePolygons.begin() + first, count, out);
}

int HostPolygonMesh::GetPolygonCount() const
{
    return mesh_.FNum();
}

void HostPolygonMesh::SetPolygonCount(int count, int cornerCount)
{
    const int old = mesh_.FNum();
    mesh_.setNumFaces(count);
    // Faces that were there before keep their degree and smoothing group; cornerCount applies to
    // the added ones.
    for (int p = old; p < count; ++p)
    {
        mesh_.F(p)->SetDeg(cornerCount);
        mesh_.F(p)->smGroup = 1;
    }
    // Emptying the mesh also drops the waiting corners, which would otherwise flow into the next
    // polygons that get counts. Any other count keeps them.
    if (count == 0)
        pendingCorners_.clear();
    Changed();
}

int HostPolygonMesh::GetPolygonVertexCount(int polygon) const
{
    return mesh_.F(polygon)->deg;
}

// Collects all corners into flat lists, sets the new degrees, then deals the lists out again from
// polygon 0. Polygons outside the given range keep their degree, but those after it can get other
// corners, because the run shifts.
void HostPolygonMesh::SetPolygonVertexCounts(Span<const int> counts, int firstPolygon)
{
    CheckRange(firstPolygon, counts.size(), mesh_.FNum(), "polygon range out of range");
    // The flat lists of the vertices and of every texture map, re-split by the new counts.
    const auto gather = [this](auto list)
    {
        std::vector<int> flat;
        for (int p = 0; p < mesh_.FNum(); ++p)
            list(p, flat);
        return flat;
    };
    // Gathered before any SetDeg, while the old degrees still tell which corners belong to which
    // face.
    std::vector<int> corners = gather(
        [this](int p, std::vector<int>& flat)
        {
            const MNFace& face = *mesh_.F(p);
            flat.insert(flat.end(), face.vtx.begin(), face.vtx.begin() + face.deg);
        });
    // The waiting corners follow directly after the last polygon's, so larger counts take them in
    // first.
    corners.insert(corners.end(), pendingCorners_.begin(), pendingCorners_.end());
    std::vector<std::vector<int>> mapCorners;
    for (int c = 0; c < GetTextureChannelCount(); ++c)
        mapCorners.push_back(gather(
            [&](int p, std::vector<int>& flat)
            {
                // This ChannelMap call fits the map faces to the old degrees, so each has deg
                // entries to copy.
                const MNMapFace& face = ChannelMap(c).f[static_cast<std::size_t>(p)];
                flat.insert(flat.end(), face.tv.begin(), face.tv.begin() + face.deg);
            }));

    for (int k = 0; k < counts.size(); ++k)
        mesh_.F(firstPolygon + k)->SetDeg(counts[k]);
    std::size_t next = 0;
    std::vector<std::size_t> mapNext(mapCorners.size(), 0);
    for (int p = 0; p < mesh_.FNum(); ++p)
    {
        MNFace& face = *mesh_.F(p);
        // With corners a to g and counts changed from 4, 3 to 3, 4, face 0 takes a to c and face 1
        // takes d to g. When the list runs out, the remaining corners get vertex 0.
        for (int j = 0; j < face.deg; ++j, ++next)
            face.vtx[static_cast<std::size_t>(j)] = next < corners.size() ? corners[next] : 0;
        for (std::size_t c = 0; c < mapCorners.size(); ++c)
        {
            // By now the polygons have their new degrees, and this call resizes the map faces to
            // them before they are written.
            MNMapFace& mapFace = ChannelMap(static_cast<int>(c)).f[static_cast<std::size_t>(p)];
            for (int j = 0; j < face.deg; ++j, ++mapNext[c])
                mapFace.tv[static_cast<std::size_t>(j)] =
                    mapNext[c] < mapCorners[c].size() ? mapCorners[c][mapNext[c]] : 0;
        }
    }
    // Corners that the new counts did not use go back to waiting: 7 corners under counts 3, 3
    // leave one. The min keeps the start inside the list when the counts asked for more than there
    // was. Texture indices left over are dropped.
    pendingCorners_.assign(corners.begin() + static_cast<std::ptrdiff_t>(std::min(next, corners.size())),
                           corners.end());
    Changed();
}

void HostPolygonMesh::GetPolygonVertexIndices(int polygon, int firstCorner, int count, int* out) const
{
    const MNFace& face = *mesh_.F(polygon);
    CheckRange(firstCorner, count, face.deg, "corner range out of range");
    std::copy_n(face.vtx.begin() + firstCorner, count, out);
}

void HostPolygonMesh::SetPolygonVertexIndices(int polygon, int firstCorner, int count, const int* in)
{
    int corner = firstCorner;
    const int written = WriteFlat(
        mesh_.FNum(), polygon, corner, count, in, [this](int p) { return mesh_.F(p)->deg; },
        [this](int p, int c) -> int& { return mesh_.F(p)->vtx[static_cast<std::size_t>(c)]; });
    if (written < count)
    {
        // Past the last polygon's corners: kept until counts take them in.
        const std::size_t end = static_cast<std::size_t>(corner + count - written);
        // With polygons of 4 and 3 corners, three values from polygon 1 corner 2 write one; corner
        // is then 0 and end is 2, so two wait. The list grows but does not shrink here, so values
        // waiting further on survive, and any gap before corner is filled with 0.
        if (pendingCorners_.size() < end)
            pendingCorners_.resize(end, 0);
        std::copy(in + written, in + count, pendingCorners_.begin() + corner);
    }
    Changed();
}

int HostPolygonMesh::GetTextureChannelCount() const
{
    // Host map 0 is not counted as a channel; the max covers a mesh with no maps at all, which
    // would give -1.
    return std::max(mesh_.MNum() - 1, 0);
}

void HostPolygonMesh::SetTextureChannelCount(int count)
{
    if (count <= 0)
    {
        // Cutting down to one map keeps map 0. A mesh without maps is left without.
        if (mesh_.MNum() > 1)
            mesh_.SetMapNum(1);
        return;
    }
    mesh_.SetMapNum(count + 1);
    // Called for its effect: it clears the dead flag and gives each channel a face per polygon.
    for (int c = 0; c < count; ++c)
        ChannelMap(c);
}

bool HostPolygonMesh::HasTextureChannel(int channel) const
{
    // Without the sign test, channel -1 would reach host map 0.
    const MNMap* map = channel >= 0 ? mesh_.M(channel + 1) : nullptr;
    return map != nullptr && !map->GetFlag(MN_DEAD);
}

MNMap& HostPolygonMesh::ChannelMap(int channel)
{
    MNMap* map = channel >= 0 ? mesh_.M(channel + 1) : nullptr;
    if (map == nullptr)
        throw std::out_of_range("texture channel out of range");
    map->ClearFlag(MN_DEAD);
    if (map->FNum() != mesh_.FNum())
        map->setNumFaces(mesh_.FNum());
    // Done on every call, because polygon degrees can change without the maps being touched. Code
    // that writes texture indices relies on the sizes set here.
    for (int p = 0; p < mesh_.FNum(); ++p)
    {
        MNMapFace& face = map->f[static_cast<std::size_t>(p)];
        face.SetSize(mesh_.F(p)->deg);
    }
    return *map;
}

// The const overload looks the map up and changes nothing, so it may return a dead map or one
// whose faces do not match the polygons. Readers therefore check against the map's own sizes.
const MNMap& HostPolygonMesh::ChannelMap(int channel) const
{
    const MNMap* map = channel >= 0 ? mesh_.M(channel + 1) : nullptr;
    if (map == nullptr)
        throw std::out_of_range("texture channel out of range");
    return *map;
}

int HostPolygonMesh::GetTextureCoordinateCount(int channel) const
{
    return ChannelMap(channel).VNum();
}

void HostPolygonMesh::SetTextureCoordinateCount(int channel, int count)
{
    ChannelMap(channel).setNumVerts(count);
}

int HostPolygonMesh::GetPolygonTextureCoordinateIndex(int channel, int polygon, int corner) const
{
    const MNMap& map = ChannelMap(channel);
    CheckRange(polygon, 1, map.FNum(), "polygon out of range");
    const MNMapFace& face = map.f[static_cast<std::size_t>(polygon)];
    // The smaller of degree and stored length is the limit, so a map face with fewer entries than
    // its degree is not read past its end.
    CheckRange(corner, 1, std::min(face.deg, static_cast<int>(face.tv.size())), "corner out of range");
    return face.tv[static_cast<std::size_t>(corner)];
}

void HostPolygonMesh::SetPolygonTextureCoordinateIndices(int channel, int polygon, int firstCorner, int count,
                                                         const int* in)
{
    MNMap& map = ChannelMap(channel);
    int corner = firstCorner;
    // The result is ignored: values past the last polygon are dropped, whereas
    // SetPolygonVertexIndices keeps them waiting.
    WriteFlat(
        map.FNum(), polygon, corner, count, in, [&map](int p) { return map.f[static_cast<std::size_t>(p)].deg; },
        [&map](int p, int c) -> int& { return map.f[static_cast<std::size_t>(p)].tv[static_cast<std::size_t>(c)]; });
}

void HostPolygonMesh::GetTextureCoordinates(int channel, int first, int count, Vector* out) const
{
    const MNMap& map = ChannelMap(channel);
    CheckRange(first, count, map.VNum(), "texture coordinate range out of range");
    for (int i = 0; i < count; ++i)
    {
        const UVVert& uv = map.v[static_cast<std::size_t>(first + i)];
        out[i] = Vector(uv.x, uv.y, uv.z);
    }
}

void HostPolygonMesh::SetTextureCoordinates(int channel, int first, int count, const Vector* in)
{
    MNMap& map = ChannelMap(channel);
    CheckRange(first, count, map.VNum(), "texture coordinate range out of range");
    for (int i = 0; i < count; ++i)
        map.v[static_cast<std::size_t>(first + i)] = UVVert(in[i][0], in[i][1], in[i][2]);
}

bool HostPolygonMesh::HasPolygonAttribute() const
{
    return true;
}

int HostPolygonMesh::GetPolygonAttribute(int polygon) const
{
    return mesh_.F(polygon)->material;
}

void HostPolygonMesh::SetPolygonAttribute(int polygon, int value)
{
    // The cast limits what GetPolygonAttribute can read back to the range of MtlID.
    mesh_.F(polygon)->material = static_cast<MtlID>(value);
}

int HostPolygonMesh::GetDataChannelCount() const
{
    return 0;
}

void HostPolygonMesh::GetPolygonDataValues(int, int, int, int, Vector*) const
{
    throw std::out_of_range("the host mesh has no data channels");
}

void HostPolygonMesh::GetVertexNormals(int first, int count, Vector* out) const
{
    const Derived& derived = GetDerived();
    CheckRange(first, count, static_cast<int>(derived.vertexNormals.size()), "vertex range out of range");
    std::copy_n(derived.vertexNormals.begin() + first, count, out);
}

void HostPolygonMesh::GetTriangleCornerNormals(int triangle, int firstCorner, int count, Vector* out) const
{
    const Derived& derived = GetDerived();
    CheckRange(triangle, 1, static_cast<int>(derived.trianglePolygons.size()), "triangle out of range");
    CheckRange(firstCorner, count, 3, "corner range out of range");
    // Corners take the normal of their vertex, so triangles meeting at a vertex share it and
    // smoothing groups make no difference.
    for (int k = 0; k < count; ++k)
        out[k] = derived.vertexNormals[static_cast<std::size_t>(
            derived.triangleVertices[static_cast<std::size_t>(3 * triangle + firstCorner + k)])];
}

void HostPolygonMesh::GetPolygonCornerNormals(int polygon, int firstCorner, int count, Vector* out,
                                              Geometry::PolygonMeshQueryContextT<float>*) const
{
    // Works for dead polygons too, whose vertices carry the sums of the live faces around them.
    // The query context is not used.
    const Derived& derived = GetDerived();
    const MNFace& face = *mesh_.F(polygon);
    CheckRange(firstCorner, count, face.deg, "corner range out of range");
    for (int k = 0; k < count; ++k)
        out[k] =
            derived.vertexNormals.at(static_cast<std::size_t>(face.vtx[static_cast<std::size_t>(firstCorner + k)]));
}

bool HostPolygonMesh::IsMirrored() const
{
    return false;
}

RayTracing::Scene<float>* HostPolygonMesh::GetScene() const
{
    return scene_.Get(*this);
}

} // namespace Talvor::Testing
