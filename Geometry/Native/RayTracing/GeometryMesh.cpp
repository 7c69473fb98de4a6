/*
 * Builds Embree triangle geometries from raw arrays or a polygon mesh and answers polygon and
 * triangle queries from the stored copy. Both constructors fill a fresh data block, check the
 * indices while copying, move handle and block into the object, and then let ShareBuffersAndCommit
 * hand the buffers to Embree. Since Embree and the face queries read those buffers without range
 * checks of their own, the checks during construction are what keeps later reads in bounds. The
 * vertex hash taken at the end is what both comparison operators rely on.
 */
#include "Geometry/Native/RayTracing/GeometryMesh.h"

#include "Geometry/Native/ArrayHash.h"
#include "Geometry/Native/RayTracing/Device.h"
#include "Geometry/Native/RayTracing/Scene.h"
#include "NativeTools/AssertionHandler.h"

#include <cstring>
#include <limits>
#include <type_traits>

namespace Talvor::RayTracing
{

template <typename E>
AlignedBuffer<E>::AlignedBuffer(std::size_t count, std::size_t extraBytes)
{
    // Adding 15 and clearing the low four bits rounds up to a multiple of 16. Three triangles with
    // 4 extra bytes need 3 * 12 + 4 = 40 bytes and get 48; zero triangles still get 16.
    const std::size_t bytes = (count * sizeof(E) + extraBytes + 15) & ~std::size_t(15);
    void* memory = ::operator new (bytes, std::align_val_t{16});
    // Zeroing covers the padding as well, so a load that runs past the last element reads defined
    // bytes.
    std::memset(memory, 0, bytes);
    data_.reset(static_cast<E*>(memory));
}

namespace
{

// Embree reads the last element of a shared buffer with a 16-byte load.
constexpr std::size_t VertexPadding = 1;
// A triangle takes 12 bytes, so a 16-byte load of the last one reaches 4 bytes past it.
constexpr std::size_t IndexPadding = 4;

// The sign test comes first so that the cast keeps the value: -1 would otherwise turn into
// 4294967295. With a count of 0 no index passes.
bool IsIndexBelow(int index, std::uint32_t count) noexcept
{
    return index >= 0 && static_cast<std::uint32_t>(index) < count;
}

// Allocates both buffers zero-filled at their final size. The polygon tables stay empty and the
// hash stays 0 until the constructors fill them in.
template <typename T>
std::shared_ptr<GeometryData<T>> NewData(std::uint32_t vertexCount, std::uint32_t triangleCount)
{
    auto data = std::make_shared<GeometryData<T>>();
    data->vertexCount = vertexCount;
    data->triangleCount = triangleCount;
    data->vertices = AlignedBuffer<Float4>(vertexCount, VertexPadding);
    data->indices = AlignedBuffer<TriangleIndices>(triangleCount, IndexPadding);
    return data;
}

// Reads a flat list of corner triples: corner 1 of triangle 2 comes from triangles[7]. An index is
// checked before it is stored, because Embree and the face queries later use it directly as an
// offset into the vertex buffer.
template <typename T>
void CopyTriangles(GeometryData<T>& data, const int* triangles)
{
    for (std::uint32_t t = 0; t < data.triangleCount; ++t)
    {
        for (int k = 0; k < 3; ++k)
        {
            const int vertexIndex = triangles[3 * t + k];
            if (!IsIndexBelow(vertexIndex, data.vertexCount)) [[unlikely]]
                ThrowAssertionFailure("IsIndexBelow(vertexIndex, vertexCount)", "", TALVOR_SOURCE_LOCATION());
            data.indices[t].v[k] = static_cast<std::uint32_t>(vertexIndex);
        }
    }
}

template <typename T>
GeometryHandle NewTriangleGeometry()
{
    return GeometryHandle(rtcNewGeometry(GetDevice().GetDeviceHandle(), RTC_GEOMETRY_TYPE_TRIANGLE));
}

// The stored hash is taken over positions narrowed to float, so double positions must be hashed as
// float too, or an unchanged mesh would not match.
template <typename T>
std::uint64_t HashPositionView(const Geometry::VertexPositionView<T>& view)
{
    if constexpr (std::is_same_v<T, float>)
        return HashArrayParallel(view.data, view.count, view.stride);
    else
        return HashArrayParallelAsFloat(view.data, view.count, view.stride);
}

} // namespace

template <typename T>
GeometryMesh<T>::GeometryMesh(unsigned vertexCount, int triangleCount, const float* positions, const int* triangles)
{
    // Must precede the cast below, which would turn -1 into a count of 4294967295.
    TALVOR_REQUIRE(triangleCount >= 0, "");
    GeometryHandle geometry = NewTriangleGeometry<T>();
    auto data = NewData<T>(vertexCount, static_cast<std::uint32_t>(triangleCount));
    for (std::uint32_t i = 0; i < vertexCount; ++i)
        data->vertices[i] = Float4{positions[3 * i], positions[3 * i + 1], positions[3 * i + 2], 0.0f};
    CopyTriangles(*data, triangles);

    // ShareBuffersAndCommit works on the members, so both have to be in place before it is called.
    // An index failure above throws before either is set.
    this->geometry_ = std::move(geometry);
    this->data_ = std::move(data);
    ShareBuffersAndCommit();
}

template <typename T>
GeometryMesh<T>::GeometryMesh(const Geometry::IPolygonMeshT<T>& mesh)
{
    GeometryHandle geometry = NewTriangleGeometry<T>();

    const Geometry::VertexPositionView<T> view = mesh.GetVertexPositionView();
    const int triangleCount = mesh.GetTriangleCount();
    const int polygonCount = mesh.GetPolygonCount();
    TALVOR_REQUIRE(view.count >= 0 && triangleCount >= 0 && polygonCount >= 0, "");
    auto data = NewData<T>(static_cast<std::uint32_t>(view.count), static_cast<std::uint32_t>(triangleCount));

    // Walks the view in bytes because its stride may be larger than three coordinates; memcpy
    // reads them without assuming any alignment of the element.
    const auto* element = reinterpret_cast<const unsigned char*>(view.data);
    for (int i = 0; i < view.count; ++i, element += view.stride)
    {
        T xyz[3];
        std::memcpy(xyz, element, sizeof(xyz));
        data->vertices[i] =
            Float4{static_cast<float>(xyz[0]), static_cast<float>(xyz[1]), static_cast<float>(xyz[2]), 0.0f};
    }

    std::vector<int> triangleVertices(static_cast<std::size_t>(triangleCount) * 3);
    mesh.GetTriangleVertexIndices(0, triangleCount, triangleVertices.data());
    CopyTriangles(*data, triangleVertices.data());

    data->trianglePolygonIndices.resize(static_cast<std::size_t>(triangleCount));
    mesh.GetTrianglePolygonIndices(0, triangleCount, data->trianglePolygonIndices.data());
    // With these ids checked, a result of GetFaceIndex can be passed to the face queries as a
    // valid polygon.
    for (const int polygon : data->trianglePolygonIndices)
    {
        if (!IsIndexBelow(polygon, static_cast<std::uint32_t>(polygonCount))) [[unlikely]]
            ThrowAssertionFailure("IsIndexBelow(polygon, polygonCount)", "", TALVOR_SOURCE_LOCATION());
    }

    // First of two passes: running sums give each polygon its slice of one shared corner array.
    // Corner counts 4, 3 and 5 give first = 0, 4 and 7 and a total of 12.
    data->polygonRanges.resize(static_cast<std::size_t>(polygonCount));
    std::int64_t cornerSum = 0;
    for (int p = 0; p < polygonCount; ++p)
    {
        const int cornerCount = mesh.GetPolygonVertexCount(p);
        // The sum is kept in 64 bits so that this test itself cannot overflow; it guarantees that
        // first fits an int.
        TALVOR_REQUIRE(cornerCount >= 0 && cornerSum + cornerCount <= std::numeric_limits<int>::max(), "");
        data->polygonRanges[p] = PolygonRange{static_cast<int>(cornerSum), cornerCount};
        cornerSum += cornerCount;
    }
    data->polygonVertexIndices.resize(static_cast<std::size_t>(cornerSum));
    for (int p = 0; p < polygonCount; ++p)
    {
        const PolygonRange range = data->polygonRanges[p];
        // A polygon without corners keeps an empty range, and the mesh is not asked for its
        // indices.
        if (range.count > 0)
            mesh.GetPolygonVertexIndices(p, 0, range.count, data->polygonVertexIndices.data() + range.first);
    }
    // CopyFaceVertexPositions indexes the vertex buffer with these values unchecked.
    for (const int vertexIndex : data->polygonVertexIndices)
    {
        if (!IsIndexBelow(vertexIndex, data->vertexCount)) [[unlikely]]
            ThrowAssertionFailure("IsIndexBelow(vertexIndex, vertexCount)", "", TALVOR_SOURCE_LOCATION());
    }

    this->geometry_ = std::move(geometry);
    this->data_ = std::move(data);
    ShareBuffersAndCommit();
}

// Embree keeps the pointers rather than copying the arrays, so the data block must live as long as
// the geometry uses them. The stride of one Float4 makes Embree step over the fourth float of a
// vertex. Geometry and data must both be set.
template <typename T>
void GeometryMesh<T>::ShareBuffersAndCommit()
{
    GeometryData<T>& data = *this->data_;
    rtcSetSharedGeometryBuffer(this->geometry_.get(), RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, data.vertices.get(),
                               0, sizeof(Float4), data.vertexCount);
    rtcSetSharedGeometryBuffer(this->geometry_.get(), RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, data.indices.get(), 0,
                               sizeof(TriangleIndices), data.triangleCount);
    data.vertexHash = HashArrayParallel(data.vertices.get(), static_cast<int>(data.vertexCount));
    this->Commit();
}

// Embree applies a changed quality only after a commit of the geometry. An empty slot skips both
// Embree calls.
template <typename T>
void GeometryMesh<T>::SetBuildQuality(RTCBuildQuality quality)
{
    if (this->geometry_)
    {
        rtcSetGeometryBuildQuality(this->geometry_.get(), quality);
        rtcCommitGeometry(this->geometry_.get());
    }
    this->MarkScenesDirty();
}

template <typename T>
std::uint64_t GeometryMesh<T>::UpdateVertexHash()
{
    GeometryData<T>* data = this->GetData();
    if (data == nullptr)
        return 0;
    data->vertexHash = HashArrayParallel(data->vertices.get(), static_cast<int>(data->vertexCount));
    return data->vertexHash;
}

template <typename T>
int GeometryMesh<T>::GetFaceIndex(int triangle) const
{
    const GeometryData<T>* data = this->GetData();
    TALVOR_REQUIRE(data != nullptr && triangle >= 0 &&
                       static_cast<std::size_t>(triangle) < data->trianglePolygonIndices.size(),
                   "");
    return data->trianglePolygonIndices[static_cast<std::size_t>(triangle)];
}

// GetFaceVertexCount rejects a bad polygon before anything is allocated, and the vector then has
// exactly the size the copy requires.
template <typename T>
std::vector<Float4> GeometryMesh<T>::GetFaceVertexPositions(int polygon) const
{
    std::vector<Float4> corners(static_cast<std::size_t>(GetFaceVertexCount(polygon)));
    CopyFaceVertexPositions(polygon, Span<Float4>(corners));
    return corners;
}

template <typename T>
int GeometryMesh<T>::GetFaceVertexCount(int polygon) const
{
    const GeometryData<T>* data = this->GetData();
    TALVOR_REQUIRE(data != nullptr && polygon >= 0 && static_cast<std::size_t>(polygon) < data->polygonRanges.size(),
                   "");
    return data->polygonRanges[static_cast<std::size_t>(polygon)].count;
}

template <typename T>
void GeometryMesh<T>::CopyFaceVertexPositions(int polygon, Span<Float4> out) const
{
    // This call also checks for missing data and a polygon out of range, which makes the unchecked
    // accesses below valid.
    const int count = GetFaceVertexCount(polygon);
    TALVOR_REQUIRE(out.size() >= count, "");
    const GeometryData<T>& data = *this->GetData();
    const int first = data.polygonRanges[static_cast<std::size_t>(polygon)].first;
    // Goes from corner slot to vertex index to position: a polygon with first = 4 and count = 3
    // reads slots 4, 5 and 6.
    for (int k = 0; k < count; ++k)
        out[k] = data.vertices[static_cast<std::size_t>(data.polygonVertexIndices[first + k])];
}

// Uses the triangle index buffer, not the polygon tables, so it also works for geometry built from
// arrays. Corners (0,0,0), (2,0,0), (0,2,0) give the cross product (0,0,4), which is scaled by 1/4
// to (0,0,1).
template <typename T>
Float4 GeometryMesh<T>::GetTriangleNormal(int triangle) const
{
    const GeometryData<T>* data = this->GetData();
    TALVOR_REQUIRE(data != nullptr && triangle >= 0 && static_cast<std::uint32_t>(triangle) < data->triangleCount, "");
    const TriangleIndices& t = data->indices[static_cast<std::size_t>(triangle)];
    const Float4& p0 = data->vertices[t.v[0]];
    const Float4 n = Cross3(data->vertices[t.v[1]] - p0, data->vertices[t.v[2]] - p0);
    return n * (1.0f / Length3(n));
}

// Compares vertex positions through their hashes; triangles and polygons take no part. Two empty
// slots are equal because both pointers are null, while an empty and a filled one differ.
template <typename T>
bool GeometryMesh<T>::operator==(const GeometryMesh& other) const noexcept
{
    const GeometryData<T>* data = this->GetData();
    const GeometryData<T>* otherData = other.GetData();
    return data == otherData || (data != nullptr && otherData != nullptr && data->vertexHash == otherData->vertexHash);
}

template <typename T>
bool GeometryMesh<T>::operator==(const Geometry::IPolygonMeshT<T>& mesh) const
{
    const GeometryData<T>* data = this->GetData();
    const int vertexCount = mesh.GetVertexCount();
    // The cheap count comparison avoids hashing the whole mesh when the sizes already differ.
    if (data == nullptr || vertexCount < 0 || static_cast<std::uint32_t>(vertexCount) != data->vertexCount)
        return false;
    return HashPositionView(mesh.GetVertexPositionView()) == data->vertexHash;
}

// The member templates are defined in this source file, so the types other files use must be
// instantiated here.
template class AlignedBuffer<Float4>;
template class AlignedBuffer<TriangleIndices>;
template class GeometryMesh<float>;
template class GeometryMesh<double>;

} // namespace Talvor::RayTracing
