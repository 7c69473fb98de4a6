/*
 * Interpolates map values, normals, positions and colours over a face's first three corners, and
 * measures how far a point lies from a triangle. Normals come from three steps that must run in
 * order: AddNormal gathers face normals into a chain per vertex, NormalizeNormals merges and
 * scales the chain, and GetNormal looks a smoothing group up in it. ComputeSmoothingGroupNormals
 * runs the first two for the whole mesh; GetRootData runs all three for the corners of one face.
 * Map reads go through MapVertex, which answers null for an index out of range.
 */
#include "Plugins/Autodesk/Max/MaxGeometricUtilities.h"

#include "Geometry/Native/MatrixUtilities.h"
#include "NativeTools/AssertionHandler.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace Talvor::Plugins::Autodesk::Max
{

// Expands to a plain call, so each use supplies its own way on: a return, or in GetRootData the
// face's own normal.
#define TALVOR_REPORT(expression, message)                                                                             \
    ::Talvor::ReportAssertionFailure(::Talvor::GetAssertionHandler(), TALVOR_SOURCE_LOCATION(), expression, message)

namespace
{

// The map's vertex at (face, corner), or null where the map has none.
const UVVert* MapVertex(const MNMap& map, int face, int corner)
{
    if (face < 0 || face >= map.FNum())
        return nullptr;
    const MNMapFace& mapFace = map.f[static_cast<std::size_t>(face)];
    // A negative corner passes the first test but turns into a huge unsigned value in the second,
    // so it answers null too.
    if (corner >= mapFace.deg || static_cast<std::size_t>(corner) >= mapFace.tv.size())
        return nullptr;
    const int index = mapFace.tv[static_cast<std::size_t>(corner)];
    if (index < 0 || index >= map.VNum())
        return nullptr;
    return &map.v[static_cast<std::size_t>(index)];
}

// Rejects zero, infinite and NaN lengths; a NaN fails the comparison with 0.
bool IsUsable(const Point3& n)
{
    const float length = n.Length();
    return length > 0.0f && std::isfinite(length);
}

// The unit normal of a face for the smoothing-group sums, or zero for a face that adds nothing.
Point3 FaceNormal(const MNMesh& mesh, const MNFace& face, int faceIndex)
{
    // Has to come before the reads below, which need three corners.
    if (face.GetFlag(MN_DEAD) || face.deg < 3)
        return Point3::Origin;
    const Point3& p0 = mesh.P(face.vtx[0]);
    const Point3& p1 = mesh.P(face.vtx[1]);
    const Point3& p2 = mesh.P(face.vtx[2]);
    // Counter-clockwise corners give a normal towards the viewer: (0,0,0), (1,0,0), (0,1,0) yield
    // (1,0,0) x (-1,1,0) = (0,0,1).
    Point3 n = CrossProd(p1 - p0, p2 - p1);
    // A triangle has no further corners to try, so only larger polygons get this second attempt.
    if (!IsUsable(n) && face.deg > 3)
        n = mesh.GetFaceNormal(faceIndex, false);
    // Unit length makes a face count the same in a vertex's sum whatever its area.
    return IsUsable(n) ? n.Normalize() : Point3::Origin;
}

bool WithinSizeLimit(const MNMesh& mesh)
{
    return static_cast<std::uint32_t>(mesh.VNum()) <= MaxSmoothingGroupMeshSize &&
           static_cast<std::uint32_t>(mesh.FNum()) <= MaxSmoothingGroupMeshSize;
}

} // namespace

float GetMeshChanVal(const MNMesh& mesh, int mapChannel, int face, const Point3& weights)
{
    const int mappingChannelIndex = mapChannel;
    if (!(mappingChannelIndex < mesh.MNum()))
    {
        TALVOR_REPORT("mappingChannelIndex < mesh.MNum()", nullptr);
        return 0.0f;
    }
    const MNMap* map = mapChannel >= 0 ? mesh.M(mapChannel) : nullptr;
    if (map == nullptr)
        return 0.0f;
    // Tested before the lookups because MapVertex would answer null for an empty map without any
    // report.
    if (map->FNum() == 0)
    {
        TALVOR_REPORT("tvFace != nullptr", nullptr);
        return 0.0f;
    }
    const UVVert* t0 = MapVertex(*map, face, 0);
    const UVVert* t1 = MapVertex(*map, face, 1);
    const UVVert* t2 = MapVertex(*map, face, 2);
    if (t0 == nullptr || t1 == nullptr || t2 == nullptr)
        return 0.0f;
    // weights.x belongs to corner 0, although corner 1 is written first. With u values 0, 1, 2 and
    // weights (0.5, 0.25, 0.25) the result is 0.25 + 0 + 0.5 = 0.75.
    return (t1->x * weights.y + t0->x * weights.x) + t2->x * weights.z;
}

float GetMeshChanVal(const MaxTriangleMeshAccess& handle, int face, const Point3& weights, int channel)
{
    // Through the handle's arrow, as every function of the handle's family reaches the mesh.
    return GetMeshChanVal(MaxTriangleMeshAccessFamily::Mesh(handle), channel + 1, face, weights);
}

void AddNormal(VertexNormal& head, const Point3& n, std::uint32_t groups)
{
    VertexNormal* node = &head;
    // Nodes appended here are born initialised, so the second condition only ever stops at a fresh
    // head.
    while ((node->smoothingGroups & groups) == 0 && node->initialized)
    {
        if (!node->next)
        {
            node->next = std::make_unique<VertexNormal>(n, groups);
            return;
        }
        node = node->next.get();
    }
    node->normal += n;
    // Widening the groups can make two nodes overlap. Faces of groups 1, 2 and 3 give a head with
    // 1, a second node with 2, and then a head with 3, which now shares bit 2 with the second
    // node; NormalizeNormals joins them later.
    node->smoothingGroups |= groups;
    node->initialized = true;
}

Point3 GetNormal(const VertexNormal& head, std::uint32_t groups)
{
    const VertexNormal* node = &head;
    while (true)
    {
        // Groups of 0 match no node, so such a face reads the last node of the chain, whichever
        // face made it.
        if ((node->smoothingGroups & groups) != 0 || !node->next)
            return node->normal;
        node = node->next.get();
    }
}

void NormalizeNormals(VertexNormal& head)
{
    for (VertexNormal* p = &head; p != nullptr; p = p->next.get())
    {
        // Pointing at the owning link rather than the node lets a node be unhooked without
        // tracking its predecessor.
        std::unique_ptr<VertexNormal>* link = &p->next;
        while (*link)
        {
            VertexNormal& r = **link;
            if ((r.smoothingGroups & p->smoothingGroups) != 0)
            {
                // The move takes the rest of the chain out of r before r is destroyed, and link
                // stays where it is so that the node moving up is tested next.
                p->normal += r.normal;
                *link = std::move(r.next); // frees r
            }
            else
                link = &r.next;
        }
        // Scaled only after the merge: later nodes still hold raw sums at that point, so each
        // contributing face keeps its full weight.
        p->normal = p->normal.Normalize();
    }
}

void ComputeSmoothingGroupNormals(const MNMesh& mesh, std::vector<VertexNormal>& normals)
{
    if (!WithinSizeLimit(mesh))
        return;
    // Resizing alone would keep the chains of an earlier call and add to them.
    normals.clear();
    normals.resize(static_cast<std::size_t>(mesh.VNum()));
    for (int f = 0; f < mesh.FNum(); ++f)
    {
        const MNFace& face = *mesh.F(f);
        const Point3 n = FaceNormal(mesh, face, f);
        // A zero normal would still claim its groups or open a node in the chain.
        if (n == Point3::Origin)
            continue;
        for (int k = 0; k < face.deg; ++k)
            AddNormal(normals[static_cast<std::size_t>(face.vtx[static_cast<std::size_t>(k)])], n, face.smGroup);
    }
    for (VertexNormal& head : normals)
        NormalizeNormals(head);
}

void GetRootData(const MNMesh& mesh, int face, const Point3& weights, Point3& outNormal, Point3& outPosition,
                 Point3& outColor)
{
    const MNFace& f = *mesh.F(face);
    if (!(f.deg >= 3))
    {
        TALVOR_REPORT("face.deg >= 3", nullptr);
        outNormal = outPosition = outColor = Point3::Origin;
        return;
    }

    // The chains of the face's first three vertices only, from the faces in the order the whole mesh's
    // computation takes them, so that the normals are those of ComputeSmoothingGroupNormals.
    const int corners[3] = {f.vtx[0], f.vtx[1], f.vtx[2]};
    int vertices[3];
    int slot[3];
    int vertexCount = 0;
    for (int i = 0; i < 3; ++i)
    {
        // Equal corners share one chain: corners 7, 9, 7 give vertices 7, 9 and slots 0, 1, 0.
        slot[i] = static_cast<int>(std::find(vertices, vertices + vertexCount, corners[i]) - vertices);
        if (slot[i] == vertexCount)
            vertices[vertexCount++] = corners[i];
    }
    Point3 N[3];
    if (WithinSizeLimit(mesh))
    {
        VertexNormal heads[3];
        // Every call walks all faces of the mesh, so the cost grows with the mesh and not with the
        // face asked for.
        for (int g = 0; g < mesh.FNum(); ++g)
        {
            const MNFace& other = *mesh.F(g);
            std::optional<Point3> n;
            for (int k = 0; k < other.deg; ++k)
                for (int j = 0; j < vertexCount; ++j)
                {
                    if (other.vtx[static_cast<std::size_t>(k)] != vertices[j])
                        continue;
                    // Computed at most once per face, and only for faces that touch one of the
                    // wanted vertices.
                    if (!n)
                        n = FaceNormal(mesh, other, g);
                    if (*n != Point3::Origin)
                        AddNormal(heads[j], *n, other.smGroup);
                }
        }
        for (int j = 0; j < vertexCount; ++j)
            NormalizeNormals(heads[j]);
        for (int i = 0; i < 3; ++i)
            N[i] = GetNormal(heads[slot[i]], f.smGroup);
    }
    else
    {
        TALVOR_REPORT("mesh size <= MaxSmoothingGroupMeshSize", nullptr);
        N[0] = N[1] = N[2] = mesh.GetFaceNormal(face, true);
    }

    Point3 P[3];
    Point3 C[3];
    for (int i = 0; i < 3; ++i)
        P[i] = mesh.P(corners[i]);
    if (mesh.MNum() < 1)
    {
        for (int i = 0; i < 3; ++i)
            C[i] = P[i];
    }
    else
    {
        const MNMap* mapChannel = mesh.M(0);
        TALVOR_REQUIRE(mapChannel != nullptr, "");
        for (int i = 0; i < 3; ++i)
        {
            const UVVert* colour = MapVertex(*mapChannel, face, i);
            C[i] = colour != nullptr ? *colour : Point3::Origin;
        }
    }
    // Blending shortens the normal: (1,0,0) and (0,1,0) at weights 0.5 and 0.5 give a length of
    // about 0.71.
    outNormal = (N[0] * weights.x + N[1] * weights.y) + N[2] * weights.z;
    outPosition = (P[0] * weights.x + P[1] * weights.y) + P[2] * weights.z;
    outColor = (C[0] * weights.x + C[1] * weights.y) + C[2] * weights.z;
}

float PointTriangleDistanceSquared(const Point3& p, const Point3& v0, const Point3& v1, const Point3& v2,
                                   Point3* closestPoint, Point3* barycentric)
{
    using Vector = Geometry::Matrix<3, 1, double>;
    const auto widen = [](const Point3& q) { return Vector(q.x, q.y, q.z); };
    Geometry::Matrix<2, 1, double> st;
    const double distance = Geometry::ClosestPointOnTriangle(widen(p), widen(v0), widen(v1), widen(v2), &st);
    // s weighs v1 and t weighs v2, leaving 1 - s - t for v0: s = 0.25 and t = 0.5 give the weights
    // (0.25, 0.25, 0.5).
    const float s = static_cast<float>(st[0]);
    const float t = static_cast<float>(st[1]);
    if (closestPoint != nullptr)
        *closestPoint = v0 + (v1 - v0) * s + (v2 - v0) * t;
    if (barycentric != nullptr)
        *barycentric = Point3(1.0f - s - t, s, t);
    // The clamp keeps a negative result from reaching a caller that takes the square root.
    return std::max(static_cast<float>(distance), 0.0f);
}

} // namespace Talvor::Plugins::Autodesk::Max
