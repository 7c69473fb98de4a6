/*
 * Each function resolves the handle to the host mesh and reads or edits that mesh in place.
 * Functions that resize or replace polygons first invalidate the handle's triangle view, through
 * which the face functions turn a triangle corner into a polygon and a corner position. Texture
 * channels are checked against the map count before the map is fetched. When a mesh is filled,
 * polygon degrees come before SetTextureChannelCount, which copies them into the map faces, and
 * coordinate counts come before the coordinates.
 */
#include "Plugins/Autodesk/Max/CommonImplementation.h"

#include "NativeTools/AssertionHandler.h"

#include <fmt/format.h>

#include <algorithm>
#include <string>

namespace Talvor::Plugins
{

namespace
{

using Family = MaxTriangleMeshAccessFamily;

// The constness of the handle does not extend to the mesh: even a const handle gives a mesh that
// can be changed.
MNMesh& MeshOf(const MaxTriangleMeshAccess& handle)
{
    return Family::Mesh(handle);
}

// A macro, so that TALVOR_SOURCE_LOCATION() expands in the function that found the failure.
#define TALVOR_REPORT(expression, message)                                                                             \
    ::Talvor::ReportAssertionFailure(::Talvor::GetAssertionHandler(), TALVOR_SOURCE_LOCATION(), expression, message)

// True when the texture channel's host map number is below MNum(); otherwise reports the expression for the
// calling function and gives false.
#define TALVOR_CHANNEL_BELOW_MAP_COUNT(mesh, channel, expression)                                                      \
    ((channel) + 1 < (mesh).MNum() || (TALVOR_REPORT(expression, nullptr), false))

// Text for the assertion handler only, never evaluated. The condition actually tested is channel +
// 1 < MNum().
constexpr const char* ChannelBeyondMaps = "static_cast<int>( mappingChannelIndex ) < accessHandle->MNum()";
constexpr const char* IndexChannelBeyondMaps = "mappingChannelIndex < accessHandle->MNum()";

// The map of a texture channel: null for a negative host channel (the missing-map rule) or a missing map.
MNMap* MapOf(MNMesh& mesh, int channel)
{
    // Channel 0 gives map 1, channel -1 gives map 0 and channel -2 gives null. The upper end is
    // not checked here, so callers compare with MNum() first.
    return channel + 1 >= 0 ? mesh.M(channel + 1) : nullptr;
}

// Names the host's map number, so texture channel 2 is reported as channel 3.
std::string NoMapFacesMessage(int channel)
{
    return fmt::format("No map faces for channel {}", channel + 1);
}

// The index stored at (map face, corner), -1 when the map holds none there.
int MapIndex(const MNMap& map, int mapFace, int corner)
{
    if (mapFace < 0 || mapFace >= map.FNum())
        return -1;
    const MNMapFace& face = map.f[static_cast<std::size_t>(mapFace)];
    // The size of tv is tested besides the degree, because a degree alone does not prove that the
    // index array was allocated.
    if (corner < 0 || corner >= face.deg || static_cast<std::size_t>(corner) >= face.tv.size())
        return -1;
    return face.tv[static_cast<std::size_t>(corner)];
}

} // namespace

bool IsValid(const MaxTriangleMeshAccess& handle)
{
    return !(handle == nullptr);
}

// --- vertices

int GetVertexCount(const MaxTriangleMeshAccess& handle)
{
    return MeshOf(handle).VNum();
}

void SetVertexCount(MaxTriangleMeshAccess& handle, int count)
{
    MeshOf(handle).setNumVerts(count);
}

Point3 GetVertexPosition(const MaxTriangleMeshAccess& handle, int vertex)
{
    return MeshOf(handle).P(vertex);
}

Geometry::VertexPositionView<float> GetVertexPositions(const MaxTriangleMeshAccess& handle)
{
    const MNMesh& mesh = MeshOf(handle);
    // The view borrows the host's vertex array: a later change of the vertex count can move that
    // array and leave the view dangling.
    Geometry::VertexPositionView<float> view;
    view.stride = static_cast<int>(sizeof(MNVert));
    view.count = mesh.VNum();
    view.data = mesh.VNum() > 0 ? &mesh.V(0)->p.x : nullptr;
    return view;
}

void SetVertexPosition(MaxTriangleMeshAccess& handle, int vertex, const Point3& position)
{
    MeshOf(handle).P(vertex) = position;
}

Point3 GetVertexNormal(const MaxTriangleMeshAccess& handle, int vertex)
{
    return MeshOf(handle).GetVertexNormal(vertex);
}

void SetVertexNormal(MaxTriangleMeshAccess& handle, int vertex, const Point3& normal)
{
    MNMesh& mesh = MeshOf(handle);
    MNNormalSpec* normals = mesh.GetSpecifiedNormals();
    if (normals == nullptr)
    {
        mesh.SpecifyNormals();
        normals = mesh.GetSpecifiedNormals();
        normals->SetParent(&mesh);
    }
    // Checked on each call, not just after creation, because the mesh may have gained or lost
    // vertices or polygons since the normals were made.
    if (normals->GetNumNormals() != mesh.VNum())
        normals->SetNumNormals(mesh.VNum());
    // The corner table is rebuilt only when the face counts differ, so a loop that sets every
    // vertex's normal pays for it once.
    if (normals->GetNumFaces() != mesh.FNum())
    {
        normals->SetNumFaces(mesh.FNum());
        for (int i = 0; i < mesh.FNum(); ++i)
        {
            const MNFace& face = *mesh.F(i);
            MNNormalFace& normalFace = normals->Face(i);
            // The degree comes first because it sizes the corner arrays. Each corner then takes
            // its vertex number as normal id, which is what lets the vertex index address the
            // normal pool below.
            normalFace.SetDegree(face.deg);
            for (int j = 0; j < face.deg; ++j)
                normalFace.SpecifyNormalID(j, face.vtx[static_cast<std::size_t>(j)]);
        }
        normals->SetAllExplicit(true);
    }
    normals->Normal(vertex) = normal;
    // A normal added with a vertex since the pool was made is not explicit yet, and the host would
    // recompute it over the one set here.
    normals->SetNormalExplicit(vertex, true);
}

bool IsVertexSelected(const MaxTriangleMeshAccess& handle, int vertex)
{
    const MNMesh& mesh = MeshOf(handle);
    // The range test has to stay in front: V(vertex) is reached only for an index inside the mesh.
    return vertex >= 0 && vertex < mesh.VNum() && mesh.V(vertex)->GetFlag(MN_SEL);
}

void SetVertexSelected(MaxTriangleMeshAccess& handle, int vertex, bool selected)
{
    MNMesh& mesh = MeshOf(handle);
    if (vertex >= 0 && vertex < mesh.VNum())
        mesh.V(vertex)->SetFlag(MN_SEL, selected);
}

// --- polygons

int GetPolygonCount(const MaxTriangleMeshAccess& handle)
{
    return MeshOf(handle).FNum();
}

void SetPolygonCount(MaxTriangleMeshAccess& handle, int count, int cornerCount)
{
    MNMesh& mesh = MeshOf(handle);
    // The view's entries describe how the old polygons split into triangles, which the new count
    // and degrees make stale.
    handle.InvalidateTriangleView();
    mesh.setNumFaces(count);
    for (int i = 0; i < mesh.FNum(); ++i)
    {
        MNFace& face = *mesh.F(i);
        face.SetDeg(cornerCount);
        face.smGroup = 1;
        // This is the host's own number, which GetPolygonMaterialId reads back as 2.
        face.material = 1;
        // A face record the host had deleted is reused here as a new polygon, which must not vanish.
        face.ClearFlag(MN_DEAD);
    }
}

int GetPolygonVertexCount(const MaxTriangleMeshAccess& handle, int polygon)
{
    return MeshOf(handle).F(polygon)->deg;
}

void SetPolygonVertexCounts(MaxTriangleMeshAccess& handle, Span<const int> counts, int firstPolygon)
{
    MNMesh& mesh = MeshOf(handle);
    // Counts {4, 3} with firstPolygon 10 make polygon 10 a quad and polygon 11 a triangle. Map
    // faces keep their old degrees until SetTextureChannelCount is called again.
    handle.InvalidateTriangleView();
    for (int k = 0; k < counts.size(); ++k)
        mesh.F(firstPolygon + k)->SetDeg(counts[k]);
}

int GetPolygonVertexIndex(const MaxTriangleMeshAccess& handle, int polygon, int corner)
{
    return MeshOf(handle).F(polygon)->vtx[static_cast<std::size_t>(corner)];
}

void SetPolygonVertexIndices(MaxTriangleMeshAccess& handle, int polygon, const int* vertices)
{
    // The triangle view stores corner positions rather than vertex numbers, so it needs no
    // invalidation here. The degree must already be set, since it decides how many ints are read.
    MNFace& face = *MeshOf(handle).F(polygon);
    if (face.deg > 0)
        std::copy(vertices, vertices + face.deg, face.vtx.begin());
}

Point3 GetPolygonNormal(const MaxTriangleMeshAccess& handle, int polygon)
{
    return MeshOf(handle).GetFaceNormal(polygon, true);
}

std::uint16_t GetPolygonMaterialId(const MaxTriangleMeshAccess& handle, int polygon)
{
    return static_cast<std::uint16_t>(MeshOf(handle).F(polygon)->material + 1);
}

// Id 1 is stored as 0. Id 0 is stored as 65535, which the getter's + 1 wraps back to 0.
void SetPolygonMaterialId(MaxTriangleMeshAccess& handle, int polygon, std::uint16_t materialId)
{
    // The inverse of the getter's + 1, so that a read-modify-write leaves the id as it was.
    MeshOf(handle).F(polygon)->material = static_cast<MtlID>(materialId - 1);
}

int GetSelectedPolygonCount(const MaxTriangleMeshAccess& handle)
{
    const MNMesh& mesh = MeshOf(handle);
    int count = 0;
    // Dead polygons are not skipped, so one that still carries the selection flag is counted.
    for (int i = 0; i < mesh.FNum(); ++i)
        count += mesh.F(i)->GetFlag(MN_SEL) ? 1 : 0;
    return count;
}

bool IsPolygonSelected(const MaxTriangleMeshAccess& handle, int polygon)
{
    const MNMesh& mesh = MeshOf(handle);
    return polygon >= 0 && polygon < mesh.FNum() && mesh.F(polygon)->GetFlag(MN_SEL);
}

// A copy: edits to it reach the mesh only through SetPolygon.
MNFace GetPolygon(const MaxTriangleMeshAccess& handle, int polygon)
{
    return *MeshOf(handle).F(polygon);
}

void SetPolygon(MaxTriangleMeshAccess& handle, int polygon, const MNFace& face)
{
    MNMesh& mesh = MeshOf(handle);
    // The assigned face may have another degree, which would change the number of triangles and
    // shift those of later polygons.
    handle.InvalidateTriangleView();
    *mesh.F(polygon) = face;
}

void CopyPolygons(MaxTriangleMeshAccess& handle, const MaxTriangleMeshAccess& source, int firstPolygon)
{
    MNMesh& mesh = MeshOf(handle);
    const MNMesh& from = MeshOf(source);
    handle.InvalidateTriangleView();
    // Whole face records are assigned, so their vertex numbers arrive unshifted and must already
    // suit the target's vertices. Map faces are not copied.
    for (int k = 0; k < from.FNum(); ++k)
        *mesh.F(firstPolygon + k) = *from.F(k);
}

// --- the triangle view

int GetPolygonFaceCount(const MaxTriangleMeshAccess& handle, int polygon)
{
    return MeshOf(handle).F(polygon)->deg - 2;
}

int GetPolygonFaceIndex(const MaxTriangleMeshAccess& handle, int polygon, int k)
{
    // A polygon's triangles lie next to each other in the view: if polygon 5 starts at triangle 8,
    // its k = 1 is triangle 9. k is not checked against the polygon's triangle count.
    return handle.GetFirstTriangleOfPolygon()[static_cast<std::size_t>(polygon)] + k;
}

int GetFaceCount(const MaxTriangleMeshAccess& handle)
{
    return static_cast<int>(handle.GetTriangles().size());
}

int GetFacePolygon(const MaxTriangleMeshAccess& handle, int face, int& polygon, int& indexInPolygon)
{
    const TriangleEntry& entry = Family::Triangle(handle, face);
    polygon = entry.polygonIndex;
    indexInPolygon = entry.indexInPolygon;
    return indexInPolygon;
}

namespace
{

int CornerOf(const TriangleEntry& entry, int corner)
{
    return corner == 0 ? entry.corner0 : (corner == 1 ? entry.corner1 : entry.corner2);
}

} // namespace

// For a quad with vertices {7, 8, 9, 10} and a triangle entry with corners 0, 2, 3, corner 1 is
// position 2 and gives vertex 9.
int GetFaceVertexIndex(const MaxTriangleMeshAccess& handle, int face, int corner)
{
    const TriangleEntry& entry = Family::Triangle(handle, face);
    return MeshOf(handle).F(entry.polygonIndex)->vtx[static_cast<std::size_t>(CornerOf(entry, corner))];
}

void SetFaceVertexIndex(MaxTriangleMeshAccess& handle, int face, int corner, int vertex)
{
    const TriangleEntry& entry = Family::Triangle(handle, face);
    // Writes the polygon's own vertex list, so every other triangle of the polygon that uses this
    // corner changes with it.
    MeshOf(handle).F(entry.polygonIndex)->vtx[static_cast<std::size_t>(CornerOf(entry, corner))] = vertex;
}

bool IsFaceSelected(const MaxTriangleMeshAccess& handle, int face)
{
    // Selection is kept per polygon, so all triangles of one polygon give the same answer.
    return IsPolygonSelected(handle, Family::Triangle(handle, face).polygonIndex);
}

Geometry::Box<3, float> GetBoundingBox(const MaxTriangleMeshAccess& handle)
{
    // No transform is passed, so the box is in the mesh's own coordinates.
    const Box3 box = MeshOf(handle).getBoundingBox(nullptr, false);
    using Point = Geometry::Box<3, float>::Point;
    return Geometry::Box<3, float>(Point(box.pmin.x, box.pmin.y, box.pmin.z),
                                   Point(box.pmax.x, box.pmax.y, box.pmax.z));
}

// Counts the vertex-colour map too: a mesh with map 0 alone answers true although its texture
// channel count is 0.
bool HasMapChannels(const MNMesh& mesh)
{
    return mesh.MNum() > 0;
}

// --- texture and colour channels

int GetTextureChannelCount(const MaxTriangleMeshAccess& handle)
{
    const int count = MeshOf(handle).MNum() - 1;
    return count > 0 ? count : 0;
}

bool HasTextureChannel(const MaxTriangleMeshAccess& handle, int channel)
{
    MNMesh& mesh = MeshOf(handle);
    // A channel beyond the maps is an ordinary "no" here, without the report that the coordinate
    // functions make.
    if (channel + 1 >= mesh.MNum())
        return false;
    const MNMap* map = MapOf(mesh, channel);
    return map != nullptr && map->FNum() > 0;
}

void SetTextureChannelCount(MaxTriangleMeshAccess& handle, int count)
{
    MNMesh& mesh = MeshOf(handle);
    count = std::max(count, 0);
    // One more than count because map 0 holds the vertex colours: a count of 2 keeps maps 0, 1 and
    // 2, and the loop prepares 1 and 2.
    mesh.SetMapNum(count + 1);
    const int polygonCount = mesh.FNum();
    for (int m = 1; m <= count; ++m)
    {
        MNMap* map = mesh.M(m);
        if (map == nullptr)
            continue;
        map->ClearFlag(MN_DEAD);
        map->setNumFaces(polygonCount);
        for (int j = 0; j < polygonCount; ++j)
        {
            MNMapFace& face = map->f[static_cast<std::size_t>(j)];
            // Taken from the polygon as it is now, so that map face j has a coordinate index for
            // each corner of polygon j.
            const int degree = mesh.F(j)->deg;
            face.SetAlloc(degree);
            face.deg = degree;
        }
    }
}

int GetTextureCoordinateCount(const MaxTriangleMeshAccess& handle, int channel)
{
    MNMesh& mesh = MeshOf(handle);
    if (!TALVOR_CHANNEL_BELOW_MAP_COUNT(mesh, channel, ChannelBeyondMaps))
        return 0;
    const MNMap* map = MapOf(mesh, channel);
    return map != nullptr ? map->VNum() : 0;
}

void SetTextureCoordinateCount(MaxTriangleMeshAccess& handle, int channel, int count)
{
    MNMesh& mesh = MeshOf(handle);
    if (!TALVOR_CHANNEL_BELOW_MAP_COUNT(mesh, channel, ChannelBeyondMaps))
        return;
    if (MNMap* map = MapOf(mesh, channel))
        map->setNumVerts(count);
}

Point3 GetTextureCoordinate(const MaxTriangleMeshAccess& handle, int channel, int index)
{
    MNMesh& mesh = MeshOf(handle);
    if (!TALVOR_CHANNEL_BELOW_MAP_COUNT(mesh, channel, ChannelBeyondMaps))
        return Point3::Origin;
    const MNMap* map = MapOf(mesh, channel);
    // A bad index is answered quietly on reading, whereas SetTextureCoordinate reports it.
    if (map == nullptr || index < 0 || index >= map->VNum())
        return Point3::Origin;
    return map->v[static_cast<std::size_t>(index)];
}

void SetTextureCoordinate(MaxTriangleMeshAccess& handle, int channel, int vertex, const Point3& value)
{
    MNMesh& mesh = MeshOf(handle);
    if (!TALVOR_CHANNEL_BELOW_MAP_COUNT(mesh, channel, ChannelBeyondMaps))
        return;
    MNMap* map = MapOf(mesh, channel);
    if (map == nullptr)
        return;
    if (!(vertex >= 0 && vertex < map->VNum()))
    {
        TALVOR_REPORT("static_cast<int>( vertexIndex ) < accessHandle->M( mappingChannelIndex )->VNum()", nullptr);
        return;
    }
    map->v[static_cast<std::size_t>(vertex)] = value;
}

int GetPolygonTextureCoordinateIndex(const MaxTriangleMeshAccess& handle, int channel, int polygon, int corner)
{
    MNMesh& mesh = MeshOf(handle);
    if (!TALVOR_CHANNEL_BELOW_MAP_COUNT(mesh, channel, IndexChannelBeyondMaps))
        return -1;
    const MNMap* mapFaces = MapOf(mesh, channel);
    if (mapFaces == nullptr)
    {
        TALVOR_REPORT("mapFaces != nullptr", NoMapFacesMessage(channel).c_str());
        return 0;
    }
    // MapIndex does the range checks, so a polygon or corner outside the map gives -1 without a
    // report.
    return MapIndex(*mapFaces, polygon, corner);
}

int GetFaceTextureCoordinateIndex(const MaxTriangleMeshAccess& handle, int channel, int face, int k)
{
    MNMesh& mesh = MeshOf(handle);
    if (!TALVOR_CHANNEL_BELOW_MAP_COUNT(mesh, channel, IndexChannelBeyondMaps))
        return -1;
    // Looked up before the map is tested, so face has to be a valid triangle even when the channel
    // has no map.
    const TriangleEntry& entry = Family::Triangle(handle, face);
    const MNMap* mapFaces = MapOf(mesh, channel);
    if (mapFaces == nullptr || mapFaces->FNum() == 0)
    {
        TALVOR_REPORT("mapFaces != nullptr && mapFaces->f != nullptr", NoMapFacesMessage(channel).c_str());
        return 0;
    }
    // Map faces run parallel to polygons, so the corner position that selects a vertex in vtx
    // selects its coordinate in tv.
    return MapIndex(*mapFaces, entry.polygonIndex, CornerOf(entry, k));
}

void SetFaceTextureVertexIndices(MaxTriangleMeshAccess& handle, int channel, int mapFace, const int* indices)
{
    MNMesh& mesh = MeshOf(handle);
    // This limit concerns the handle's face vertex count; the number of indices copied below is
    // the map face's own degree.
    if (!(handle.GetFaceVertexCount() <= 4))
    {
        TALVOR_REPORT("accessHandle.faceVertexCount <= 4", nullptr);
        return;
    }
    if (!TALVOR_CHANNEL_BELOW_MAP_COUNT(mesh, channel, ChannelBeyondMaps))
        return;
    MNMap* map = MapOf(mesh, channel);
    if (map == nullptr)
        return;
    if (!(mapFace >= 0 && mapFace < map->FNum()))
    {
        TALVOR_REPORT("static_cast<int>( faceIndex ) < accessHandle->M( mappingChannelIndex )->FNum()", nullptr);
        return;
    }
    MNMapFace& face = map->f[static_cast<std::size_t>(mapFace)];
    if (face.deg <= 0)
        return;
    // Makes room for deg entries before the copy, which would otherwise write past an index array
    // not yet allocated. The index values are stored unchecked, so readers test them against the
    // map's vertex count.
    face.SetAlloc(face.deg);
    std::copy(indices, indices + face.deg, face.tv.begin());
}

Point3 GetVertexColor(const MaxTriangleMeshAccess& handle, int polygon, int corner, int channel)
{
    MNMesh& mesh = MeshOf(handle);
    // Tested here although the index getter tests it too, so that the failure is reported once,
    // with this function's own expression.
    if (!(channel + 1 < mesh.MNum()))
    {
        TALVOR_REPORT("static_cast<int>( channelIndex + 1 ) < accessHandle->MNum()", nullptr);
        return Point3::Origin;
    }
    const MNMap* map = MapOf(mesh, channel);
    if (map == nullptr)
        return Point3::Origin;
    // The checks above rule out both of this getter's reports, leaving a stored index or a quiet
    // -1.
    const int index = GetPolygonTextureCoordinateIndex(handle, channel, polygon, corner);
    if (index < 0 || index >= map->VNum())
        return Point3::Origin;
    return map->v[static_cast<std::size_t>(index)];
}

} // namespace Talvor::Plugins
