#pragma once
// An Embree triangle geometry built from a polygon mesh or from raw arrays. The vertex and index buffers
// belong to one GeometryData block that every copy of the geometry shares with Embree; the block also
// maps triangles back to polygons and keeps a hash of the vertex positions. The buffers never change
// after construction: a changed mesh needs a new geometry (compare the two with operator==).
// Scenes that attach the geometry register in the block, so that Commit and SetBuildQuality mark them
// dirty; a scene unregisters itself when it detaches the geometry or is destroyed.

#include "Geometry/Native/IPolygonMeshT.h"
#include "Geometry/Native/RayTracing/Float4.h"
#include "Geometry/Native/RayTracing/SceneRegistry.h"
#include "Geometry/Native/RayTracing/SharedGeometry.h"
#include "NativeTools/Span.h"

#include <embree3/rtcore.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

namespace Talvor::RayTracing
{

template <typename T>
class Scene;

// The three vertex indices of one triangle, as Embree reads RTC_FORMAT_UINT3.
struct TriangleIndices
{
    std::uint32_t v[3];
};

static_assert(sizeof(TriangleIndices) == 12);

// Position of a polygon's first corner in polygonVertexIndices, and its number of corners.
struct PolygonRange
{
    int first = 0;
    int count = 0;
};

// A heap array starting on a 16-byte boundary whose size is rounded up to whole 16-byte units.
template <typename E>
class AlignedBuffer
{
public:
    AlignedBuffer() noexcept = default;
    // Room for count elements and at least extraBytes more, zero-filled.
    AlignedBuffer(std::size_t count, std::size_t extraBytes);

    E* get() const noexcept { return data_.get(); }
    E& operator[](std::size_t index) const noexcept { return data_.get()[index]; }

private:
    struct Free
    {
        void operator()(E* p) const noexcept { ::operator delete (static_cast<void*>(p), std::align_val_t{16}); }
    };
    std::unique_ptr<E, Free> data_;
};

template <typename T>
struct GeometryData
{
    AlignedBuffer<Float4> vertices;         // x, y, z and 0 per vertex
    AlignedBuffer<TriangleIndices> indices; // per triangle
    std::uint32_t vertexCount = 0;
    std::uint32_t triangleCount = 0;
    std::uint64_t vertexHash = 0; // HashArrayParallel of the vertex slots
    std::vector<PolygonRange> polygonRanges;
    std::vector<int> polygonVertexIndices;
    std::vector<int> trianglePolygonIndices;
    SceneRegistry<T> scenes;
};

template <typename T>
class GeometryMesh : public SharedGeometry<T, GeometryData<T>>
{
public:
    // An empty slot: no Embree geometry and no data.
    GeometryMesh() noexcept = default;
    // vertexCount positions of three floats and triangleCount triangles of three vertex indices, packed.
    // The polygon tables stay empty. An index outside [0, vertexCount) throws std::logic_error.
    GeometryMesh(unsigned vertexCount, int triangleCount, const float* positions, const int* triangles);
    // The mesh's triangulation and polygon tables; positions are narrowed to float. Indices outside the
    // mesh's vertex, polygon or corner ranges throw std::logic_error.
    explicit GeometryMesh(const Geometry::IPolygonMeshT<T>& mesh);

    // Copies retain the Embree geometry and share the data; moves hand both over.
    GeometryMesh(const GeometryMesh&) noexcept = default;
    GeometryMesh(GeometryMesh&&) noexcept = default;
    GeometryMesh& operator=(const GeometryMesh&) noexcept = default;
    GeometryMesh& operator=(GeometryMesh&&) noexcept = default;
    ~GeometryMesh() = default;

    // Sets Embree's build quality, commits the geometry and marks the registered scenes dirty.
    void SetBuildQuality(RTCBuildQuality quality);

    std::uint64_t GetVertexHash() const noexcept { return this->data_ ? this->data_->vertexHash : 0; }
    // Recomputes the hash from the vertex slots, stores and returns it.
    std::uint64_t UpdateVertexHash();

    // The polygon of a triangle. Throws std::logic_error for a triangle outside the polygon table (a
    // geometry built from arrays has none).
    int GetFaceIndex(int triangle) const;
    // The polygon's corner positions in corner order. Throws std::logic_error for a polygon outside the table.
    std::vector<Float4> GetFaceVertexPositions(int polygon) const;
    // The polygon's number of corners. Throws std::logic_error for a polygon outside the table.
    int GetFaceVertexCount(int polygon) const;
    // The corner positions of GetFaceVertexPositions written to out, without allocating, for per-query use;
    // out must hold GetFaceVertexCount(polygon) positions. Throws std::logic_error for a polygon outside the
    // table or a shorter span.
    void CopyFaceVertexPositions(int polygon, Span<Float4> out) const;
    // normalise(cross(p1 - p0, p2 - p0)) of the triangle's corners; non-finite for a zero-area triangle.
    Float4 GetTriangleNormal(int triangle) const;

    // True when both share one data block or their vertex hashes are equal.
    bool operator==(const GeometryMesh& other) const noexcept;
    // True when the vertex counts match and the mesh's positions (as float) hash to the stored hash.
    bool operator==(const Geometry::IPolygonMeshT<T>& mesh) const;

private:
    void ShareBuffersAndCommit();
};

extern template class GeometryMesh<float>;
extern template class GeometryMesh<double>;

} // namespace Talvor::RayTracing
