#pragma once
// The access handle of a host polygon mesh: a private copy of an MNMesh in shared ownership, a triangle
// view of its polygons built on first use, and what its user announced to change, so that releasing the
// handle brings the mesh's cached data (geometry cache, normals) back in order. The free functions that
// work on it are in CommonImplementation.h.
//
// One owner at a time: a handle cannot be copied, only moved (the moved-from handle is released without
// touching the mesh), so two handles never write one mesh. A handle is used by one thread at a time; even
// reading builds the triangle view. Destroying a handle that was not released drops its copy without the
// cache upkeep of Release.

#include <mnmesh.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace Talvor::Plugins
{

// One triangle of the triangle view: three corners of its polygon (positions in the vertex list, as the
// host's polygon triangulation gives them), its number within the polygon and the polygon.
struct TriangleEntry
{
    std::int32_t corner0;
    std::int32_t corner1;
    std::int32_t corner2;
    std::int32_t indexInPolygon;
    std::int32_t polygonIndex;

    bool operator==(const TriangleEntry& other) const = default;
};

struct MaxTriangleMeshAccessFamily;

class MaxTriangleMeshAccess
{
public:
    // Construction flags; other bits are ignored.
    static constexpr unsigned PositionsChanged = 1;
    static constexpr unsigned NormalsChanged = 2;
    // Brings the normals up to date before use.
    static constexpr unsigned NormalsRequested = 16;

    // Copies the mesh (the source is not changed; with NormalsRequested the copy's normals are brought up to
    // date once).
    MaxTriangleMeshAccess(const MNMesh& mesh, bool readOnly, unsigned flags);
    // Read-only.
    MaxTriangleMeshAccess(const MNMesh& mesh, unsigned flags);
    MaxTriangleMeshAccess(const MaxTriangleMeshAccess&) = delete;
    MaxTriangleMeshAccess& operator=(const MaxTriangleMeshAccess&) = delete;
    MaxTriangleMeshAccess(MaxTriangleMeshAccess&& other) noexcept;
    // Discards this handle's mesh first.
    MaxTriangleMeshAccess& operator=(MaxTriangleMeshAccess&& other) noexcept;
    ~MaxTriangleMeshAccess();

    // The mesh. A released handle throws std::logic_error "*this != nullptr" after reporting it.
    MNMesh* operator->();
    const MNMesh* operator->() const;
    MNMesh& operator*();
    const MNMesh& operator*() const;

    bool operator==(std::nullptr_t) const { return mesh_ == nullptr; }

    // Unless read-only: the geometry cache is invalidated when positions were announced to change, then the
    // normals are brought up to date when positions or normals were. Then the mesh is dropped. A released
    // handle stays released.
    void Release();
    // Drops the mesh without touching its caches.
    void Discard();

    bool IsReadOnly() const { return readOnly_; }
    bool GetPositionsChanged() const { return positionsChanged_; }
    bool GetNormalsChanged() const { return normalsChanged_; }
    bool GetNormalsRequested() const { return normalsRequested_; }
    // The corners of every face of the face view: always 3.
    int GetFaceVertexCount() const { return faceVertexCount_; }

    // The triangle view, built when first asked for, after the family's functions changed polygons and when
    // the polygon count is no longer the one it was built for: for polygon 0, 1, ... in order, the triangles
    // of each live polygon; firstTriangleOfPolygon[p] is the number of triangles of the polygons before p
    // (dead polygons have an entry and no triangles). After changing polygons through the mesh itself
    // (degrees, dead flags, triangulations), call InvalidateTriangleView.
    const std::vector<TriangleEntry>& GetTriangles() const;
    const std::vector<std::int32_t>& GetFirstTriangleOfPolygon() const;
    // Forgets the triangle view; the next face-level call builds it again.
    void InvalidateTriangleView() { triangleViewBuilt_ = false; }

private:
    friend struct MaxTriangleMeshAccessFamily;

    // The mesh; throws on a released handle like operator->.
    MNMesh& Mesh() const;
    void BuildTriangleCache() const;

    MNMesh* mesh_ = nullptr;
    std::shared_ptr<MNMesh> owner_;
    bool readOnly_ = true;
    bool normalsChanged_ = false;
    bool positionsChanged_ = false;
    bool normalsRequested_ = false;
    std::int32_t faceVertexCount_ = 3;
    mutable bool triangleViewBuilt_ = false;
    mutable int triangleViewPolygonCount_ = 0;
    mutable std::vector<TriangleEntry> triangles_;
    mutable std::vector<std::int32_t> firstTriangleOfPolygon_;
};

// For the handle's family of functions: the mesh and the triangle view without forgetting the view.
struct MaxTriangleMeshAccessFamily
{
    static MNMesh& Mesh(const MaxTriangleMeshAccess& handle) { return handle.Mesh(); }
    // The face must be inside the view.
    static const TriangleEntry& Triangle(const MaxTriangleMeshAccess& handle, int face)
    {
        handle.Mesh();
        handle.BuildTriangleCache();
        return handle.triangles_[static_cast<std::size_t>(face)];
    }
};

} // namespace Talvor::Plugins
