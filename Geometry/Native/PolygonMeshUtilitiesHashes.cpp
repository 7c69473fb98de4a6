#include "Geometry/Native/PolygonMeshUtilities.h"

#include "Geometry/Native/ScalarHash.h"

#include <fmt/format.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_reduce.h>
#include <tbb/partitioner.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>

namespace Talvor::Geometry
{

namespace
{

// Vertex positions read straight from the mesh's position view when that view covers every vertex, and
// through IPolygonMeshT::GetVertexPositions otherwise. Both give the same values; the view only saves the
// virtual call and the copy per vertex. Safe to share between threads once built.
template <typename T>
class VertexPositionReader
{
public:
    using Vector = Matrix<3, 1, T>;

    explicit VertexPositionReader(const IPolygonMeshT<T>& mesh) : mesh_(mesh)
    {
        const VertexPositionView<T> view = mesh.GetVertexPositionView();
        if (view.data != nullptr && view.count > 0 && view.count == mesh.GetVertexCount() &&
            view.stride >= static_cast<int>(3 * sizeof(T)))
        {
            data_ = reinterpret_cast<const unsigned char*>(view.data);
            stride_ = view.stride;
            count_ = view.count;
        }
    }

    bool HasView() const { return count_ > 0; }
    int GetStride() const { return stride_; }
    const unsigned char* GetData() const { return data_; }

    // An index the view does not cover goes to the mesh, which reports it as it always does.
    Vector operator[](int vertex) const
    {
        if (static_cast<unsigned>(vertex) < static_cast<unsigned>(count_)) [[likely]]
            return Load(data_ + static_cast<std::ptrdiff_t>(vertex) * stride_);
        Vector position;
        mesh_.GetVertexPositions(vertex, 1, &position);
        return position;
    }

    // The three components at the start of one stride step; the view promises no alignment.
    static Vector Load(const unsigned char* element)
    {
        T xyz[3];
        std::memcpy(xyz, element, sizeof(xyz));
        return Vector(xyz[0], xyz[1], xyz[2]);
    }

private:
    const IPolygonMeshT<T>& mesh_;
    const unsigned char* data_ = nullptr;
    int stride_ = 0;
    int count_ = 0;
};

// One polygon's corner vertex indices at a time: on the stack for usual corner counts, in a heap buffer
// kept for the loop only for larger polygons.
template <typename T>
class CornerIndexReader
{
public:
    // count > 0 corners of the polygon; the pointer is valid until the next call.
    const int* Read(const IPolygonMeshT<T>& mesh, int polygon, int count)
    {
        int* out = local_.data();
        if (static_cast<std::size_t>(count) > local_.size())
        {
            if (heap_.size() < static_cast<std::size_t>(count))
                heap_.resize(static_cast<std::size_t>(count));
            out = heap_.data();
        }
        mesh.GetPolygonVertexIndices(polygon, 0, count, out);
        return out;
    }

private:
    std::array<int, 64> local_;
    std::vector<int> heap_;
};

} // namespace

template <typename T>
std::uint64_t PolygonMeshUtilitiesT<T>::GetPositionHash() const
{
    const int n = meshConst_->GetVertexCount();
    std::uint64_t h = 0;
    if (n <= 0)
        return h;

    const VertexPositionReader<T> reader(*meshConst_);
    if (reader.HasView())
    {
        const unsigned char* element = reader.GetData();
        const std::ptrdiff_t stride = reader.GetStride();
        for (int i = 0; i < n; ++i, element += stride)
            HashCombineValue(h, VertexPositionReader<T>::Load(element));
        return h;
    }

    // Without a view, blocks small enough to stay in cache instead of one copy of every position.
    std::array<Vector, 1024> block;
    for (int first = 0; first < n; first += static_cast<int>(block.size()))
    {
        const int count = std::min(n - first, static_cast<int>(block.size()));
        meshConst_->GetVertexPositions(first, count, block.data());
        HashCombineRange(h, block.begin(), block.begin() + count);
    }
    return h;
}

template <typename T>
std::uint64_t PolygonMeshUtilitiesT<T>::GetTopologyHash() const
{
    // The fold of GetPolygonVertexIndices, polygon by polygon, without gathering the whole list first.
    const int polygonCount = meshConst_->GetPolygonCount();
    CornerIndexReader<T> reader;
    std::uint64_t h = 0;
    for (int i = 0; i < polygonCount; ++i)
    {
        const int n = meshConst_->GetPolygonVertexCount(i);
        if (n <= 0)
            continue;
        const int* corners = reader.Read(*meshConst_, i, n);
        HashCombineRange(h, corners, corners + n);
    }
    return h;
}

template <typename T>
MeshSignature PolygonMeshUtilitiesT<T>::GetSignature() const
{
    return MeshSignature{meshConst_->GetVertexCount(), meshConst_->GetPolygonCount(), GetTopologyHash(),
                         GetPositionHash()};
}

template <typename T>
std::ostream& MeshFingerprint(std::ostream& stream, const IPolygonMeshT<T>& mesh)
{
    const PolygonMeshUtilitiesT<T> utilities(mesh);
    const std::uint64_t positionHash = utilities.GetPositionHash();
    const std::uint64_t topologyHash = utilities.GetTopologyHash();
    const int polygonCount = mesh.GetPolygonCount();
    const int vertexCount = mesh.GetVertexCount();
    stream << fmt::format("{}/{}/{:x}/{:x}", vertexCount, polygonCount, topologyHash, positionHash);
    return stream;
}

namespace
{

// The fan area of polygons [first, last) of the mesh, summed from 0 in polygon order. Each polygon's area
// is the sum of its fan triangles from the first corner, in corner order; every corner's position is read,
// so a bad vertex index fails as the mesh reports it.
template <typename T>
T SumPolygonAreas(const IPolygonMeshT<T>& mesh, const VertexPositionReader<T>& positions, int first, int last,
                  const std::function<bool(int)>* filter, T* areas)
{
    using Vector = Matrix<3, 1, T>;
    CornerIndexReader<T> corners;
    T sum = T(0);
    for (int i = first; i < last; ++i)
    {
        if (filter != nullptr && !(*filter)(i))
        {
            if (areas != nullptr)
                areas[i] = T(0);
            continue;
        }
        const int m = mesh.GetPolygonVertexCount(i);
        T area = T(0);
        if (m < 0) [[unlikely]]
        {
            // A broken corner count fails in the query context as everywhere else.
            PolygonMeshQueryContextT<T> context;
            context.Validate(mesh, i, true, false);
        }
        else if (m > 0)
        {
            const int* c = corners.Read(mesh, i, m);
            const Vector p0 = positions[c[0]];
            Vector previous = m > 1 ? positions[c[1]] : p0;
            for (int k = 2; k < m; ++k)
            {
                const Vector next = positions[c[k]];
                area += T(0.5) * Length(Cross(previous - p0, next - p0));
                previous = next;
            }
        }
        if (areas != nullptr)
            areas[i] = area;
        sum += area;
    }
    return sum;
}

} // namespace

template <typename T>
T PolygonMeshUtilitiesT<T>::GetArea(bool serial, const PolygonFilter* filter, T* areas) const
{
    const int n = meshConst_->GetPolygonCount();
    const IPolygonMeshT<T>& mesh = *meshConst_;
    if (serial)
    {
        if (n <= 0)
            return T(0);
        return SumPolygonAreas(mesh, VertexPositionReader<T>(mesh), 0, n, filter, areas);
    }
    if (n <= 0)
        return T(0);
    const VertexPositionReader<T> positions(mesh);
    return tbb::parallel_reduce(
        tbb::blocked_range<int>(0, n, 1), T(0),
        [&mesh, &positions, filter, areas](const tbb::blocked_range<int>& range, T partial)
        { return partial + SumPolygonAreas(mesh, positions, range.begin(), range.end(), filter, areas); },
        std::plus<T>(), tbb::auto_partitioner());
}

template std::ostream& MeshFingerprint<float>(std::ostream&, const IPolygonMeshT<float>&);
template std::ostream& MeshFingerprint<double>(std::ostream&, const IPolygonMeshT<double>&);

template class PolygonMeshUtilitiesT<float>;
template class PolygonMeshUtilitiesT<double>;

} // namespace Talvor::Geometry
