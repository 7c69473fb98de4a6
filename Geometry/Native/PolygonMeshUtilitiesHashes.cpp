#include "Geometry/Native/PolygonMeshUtilities.h"

#include "Geometry/Native/ScalarHash.h"

#include <fmt/format.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_reduce.h>
#include <tbb/partitioner.h>

#include <algorithm>
#include <array>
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

    // The three components of type T at the start of one stride step.
    static const T* Components(const unsigned char* element) { return reinterpret_cast<const T*>(element); }
    static Vector Load(const unsigned char* element)
    {
        const T* xyz = Components(element);
        return Vector(xyz[0], xyz[1], xyz[2]);
    }

private:
    const IPolygonMeshT<T>& mesh_;
    const unsigned char* data_ = nullptr;
    int stride_ = 0;
    int count_ = 0;
};

// The corner lists of consecutive polygons read into one block, so that the mesh calls and the work on the
// corners run in separate tight loops instead of alternating polygon by polygon. Entry k belongs to polygon
// GetFirst() + k and holds its corner count as the mesh gives it (corners are read only for a count above
// 0) or is skipped (nothing asked of the mesh). Corners lie in one local run in polygon order; a polygon
// that does not fit there is read into a heap buffer and ends the block.
template <typename T>
class CornerListBlock
{
public:
    static constexpr std::size_t PolygonCapacity = 256;

    struct Entry
    {
        bool skipped;
        int count;
        const int* corners;
    };

    // Reads polygons next, next + 1, ... below last while they fit, at least one when next < last;
    // skip(polygon) is asked once per polygon, in order. Returns the polygon after the last one read.
    template <typename Skip>
    int Fill(const IPolygonMeshT<T>& mesh, int next, int last, const Skip& skip)
    {
        first_ = next;
        size_ = 0;
        localCount_ = 0;
        heapCount_ = 0;
        while (next < last && size_ < static_cast<int>(entries_.size()))
        {
            const int polygon = next++;
            Entry& entry = entries_[static_cast<std::size_t>(size_++)];
            entry = Entry{skip(polygon), 0, nullptr};
            if (entry.skipped)
                continue;
            entry.count = mesh.GetPolygonVertexCount(polygon);
            if (entry.count <= 0)
                continue;
            const std::size_t count = static_cast<std::size_t>(entry.count);
            if (localCount_ + count <= local_.size())
            {
                int* out = local_.data() + localCount_;
                mesh.GetPolygonVertexIndices(polygon, 0, entry.count, out);
                entry.corners = out;
                localCount_ += count;
                continue;
            }
            if (heap_.size() < count)
                heap_.resize(count);
            mesh.GetPolygonVertexIndices(polygon, 0, entry.count, heap_.data());
            entry.corners = heap_.data();
            heapCount_ = count;
            break;
        }
        return next;
    }

    int GetFirst() const { return first_; }
    int GetSize() const { return size_; }
    const Entry& operator[](int k) const { return entries_[static_cast<std::size_t>(k)]; }

    // Every corner of the block in polygon order: the local run, then the heap-held polygon, if any.
    std::uint64_t FoldCorners(std::uint64_t h) const
    {
        HashCombineRange(h, local_.begin(), local_.begin() + static_cast<std::ptrdiff_t>(localCount_));
        HashCombineRange(h, heap_.begin(), heap_.begin() + static_cast<std::ptrdiff_t>(heapCount_));
        return h;
    }

private:
    int first_ = 0;
    int size_ = 0;
    std::size_t localCount_ = 0;
    std::size_t heapCount_ = 0;
    std::array<Entry, PolygonCapacity> entries_;
    std::array<int, 2048> local_;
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
        {
            const T* xyz = VertexPositionReader<T>::Components(element);
            HashCombineValue(h, xyz[0]);
            HashCombineValue(h, xyz[1]);
            HashCombineValue(h, xyz[2]);
        }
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
    // The fold of GetPolygonVertexIndices in order, a block of polygons at a time.
    const int polygonCount = meshConst_->GetPolygonCount();
    CornerListBlock<T> block;
    std::uint64_t h = 0;
    for (int next = 0; next < polygonCount;)
    {
        next = block.Fill(*meshConst_, next, polygonCount, [](int) { return false; });
        h = block.FoldCorners(h);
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

// The fan area of one polygon: its fan triangles from the first corner added in corner order. Every corner's
// position is read, so a bad vertex index fails as the mesh reports it.
template <typename T>
T PolygonArea(const VertexPositionReader<T>& positions, const int* corners, int count, Matrix<3, 1, T>* cornerPositions)
{
    for (int c = 0; c < count; ++c)
        cornerPositions[c] = positions[corners[c]];
    const Matrix<3, 1, T>* p = cornerPositions;
    T area = T(0);
    for (int c = 1; c + 1 < count; ++c)
        area += T(0.5) * Length(Cross(p[c] - p[0], p[c + 1] - p[0]));
    return area;
}

// The area of polygons [first, last) of the mesh, summed from 0 in polygon order.
template <typename T>
T SumPolygonAreas(const IPolygonMeshT<T>& mesh, const VertexPositionReader<T>& positions, int first, int last,
                  const std::function<bool(int)>* filter, T* areas)
{
    using Vector = Matrix<3, 1, T>;
    CornerListBlock<T> block;
    std::array<T, CornerListBlock<T>::PolygonCapacity> blockAreas;
    std::array<Vector, 64> localCorners;
    std::vector<Vector> largeCorners;
    const auto rejected = [filter](int polygon) { return filter != nullptr && !(*filter)(polygon); };
    T sum = T(0);
    for (int next = first; next < last;)
    {
        next = block.Fill(mesh, next, last, rejected);
        // The polygons' areas do not depend on each other; the running sum then adds them in order.
        for (int k = 0; k < block.GetSize(); ++k)
        {
            const typename CornerListBlock<T>::Entry& entry = block[k];
            blockAreas[static_cast<std::size_t>(k)] = T(0);
            if (entry.skipped || entry.count == 0)
                continue;
            if (entry.count < 0) [[unlikely]]
            {
                // A broken corner count fails in the query context as everywhere else.
                PolygonMeshQueryContextT<T> context;
                context.Validate(mesh, block.GetFirst() + k, true, false);
                continue;
            }
            Vector* p = localCorners.data();
            if (static_cast<std::size_t>(entry.count) > localCorners.size())
            {
                largeCorners.resize(static_cast<std::size_t>(entry.count));
                p = largeCorners.data();
            }
            blockAreas[static_cast<std::size_t>(k)] = PolygonArea(positions, entry.corners, entry.count, p);
        }
        for (int k = 0; k < block.GetSize(); ++k)
        {
            const T area = blockAreas[static_cast<std::size_t>(k)];
            if (areas != nullptr)
                areas[block.GetFirst() + k] = area;
            if (!block[k].skipped)
                sum += area;
        }
    }
    return sum;
}

} // namespace

template <typename T>
T PolygonMeshUtilitiesT<T>::GetArea(bool serial, const PolygonFilter* filter, T* areas) const
{
    const int n = meshConst_->GetPolygonCount();
    if (n <= 0)
        return T(0);
    const IPolygonMeshT<T>& mesh = *meshConst_;
    const VertexPositionReader<T> positions(mesh);
    if (serial)
        return SumPolygonAreas(mesh, positions, 0, n, filter, areas);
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
