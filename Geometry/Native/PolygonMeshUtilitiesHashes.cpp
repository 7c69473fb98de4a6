#include "Geometry/Native/PolygonMeshUtilities.h"

#include "Geometry/Native/ScalarHash.h"
#include "NativeTools/ThreadHandOver.h"

#include <fmt/format.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_reduce.h>
#include <tbb/partitioner.h>

#include <algorithm>
#include <array>
#include <functional>
#include <vector>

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

    // Whether the view holds the vertex, or every one of the vertices. A mesh without a view holds none.
    bool Covers(int vertex) const { return CoversUnsigned(static_cast<unsigned>(vertex)); }
    // The same for an index read as unsigned, where a negative index is larger than any count.
    bool CoversUnsigned(unsigned vertex) const { return vertex < static_cast<unsigned>(count_); }
    bool Covers(const int* vertices, int count) const
    {
        bool covered = true;
        for (int c = 0; c < count; ++c)
            covered &= Covers(vertices[c]);
        return covered;
    }
    // A vertex that Covers has accepted.
    Vector LoadCovered(int vertex) const { return Load(data_ + static_cast<std::ptrdiff_t>(vertex) * stride_); }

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
    // The fold of GetPolygonVertexIndices in order. The fold is one long dependency chain: the corner lists
    // are gathered into a block first, so that the mesh calls run in a tight loop of their own and the
    // fold then runs over plain memory.
    const int polygonCount = meshConst_->GetPolygonCount();
    std::array<int, 4096> block;
    std::size_t used = 0;
    std::vector<int> large;
    std::uint64_t h = 0;
    for (int polygon = 0; polygon < polygonCount; ++polygon)
    {
        const int count = meshConst_->GetPolygonVertexCount(polygon);
        if (count <= 0)
            continue;
        const std::size_t size = static_cast<std::size_t>(count);
        if (used + size > block.size())
        {
            HashCombineRange(h, block.data(), block.data() + used);
            used = 0;
            if (size > block.size())
            {
                large.resize(size);
                meshConst_->GetPolygonVertexIndices(polygon, 0, count, large.data());
                HashCombineRange(h, large.begin(), large.end());
                continue;
            }
        }
        meshConst_->GetPolygonVertexIndices(polygon, 0, count, block.data() + used);
        used += size;
    }
    HashCombineRange(h, block.data(), block.data() + used);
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

// The fan area of a polygon whose corners all lie in the position view: its fan triangles from the first
// corner added in corner order, by the length rule of T. Nothing here calls out, so the positions stay in
// registers.
template <typename T>
[[gnu::always_inline]] inline T FanAreaInView(const VertexPositionReader<T>& positions, const int* corners, int count)
{
    using Vector = Matrix<3, 1, T>;
    const Vector p0 = positions.LoadCovered(corners[0]);
    Vector previous = positions.LoadCovered(corners[1]) - p0;
    T area = T(0);
    for (int c = 2; c < count; ++c)
    {
        const Vector next = positions.LoadCovered(corners[c]) - p0;
        area += T(0.5) * Length(Cross(previous, next));
        previous = next;
    }
    return area;
}

// A quad, the usual polygon, with its two triangles side by side; the same sum as FanAreaInView.
template <typename T>
[[gnu::always_inline]] inline T QuadAreaInView(const VertexPositionReader<T>& positions, const int* corners)
{
    using Vector = Matrix<3, 1, T>;
    const Vector p0 = positions.LoadCovered(corners[0]);
    const Vector e1 = positions.LoadCovered(corners[1]) - p0;
    const Vector e2 = positions.LoadCovered(corners[2]) - p0;
    const Vector e3 = positions.LoadCovered(corners[3]) - p0;
    return T(0.5) * Length(Cross(e1, e2)) + T(0.5) * Length(Cross(e2, e3));
}

// A polygon with a corner outside the view, a view-less mesh or fewer than three corners, out of line so
// that its calls into the mesh do not cost the common path its registers. Every corner's position is read,
// so a bad vertex index fails as the mesh reports it.
template <typename T>
[[gnu::noinline]] T PolygonAreaThroughReader(const VertexPositionReader<T>& positions, const int* corners, int count)
{
    using Vector = Matrix<3, 1, T>;
    if (count < 3)
    {
        for (int c = 0; c < count; ++c)
            static_cast<void>(positions[corners[c]]);
        return T(0);
    }
    const Vector p0 = positions[corners[0]];
    Vector previous = positions[corners[1]] - p0;
    T area = T(0);
    for (int c = 2; c < count; ++c)
    {
        const Vector next = positions[corners[c]] - p0;
        area += T(0.5) * Length(Cross(previous, next));
        previous = next;
    }
    return area;
}

// Inline in the loop over the polygons, which it is the body of.
template <typename T>
[[gnu::always_inline]] inline T PolygonArea(const VertexPositionReader<T>& positions, const int* corners, int count)
{
    if (count == 4)
    {
        // The largest index as unsigned, where a negative one is larger than any count.
        const unsigned largest = std::max({static_cast<unsigned>(corners[0]), static_cast<unsigned>(corners[1]),
                                           static_cast<unsigned>(corners[2]), static_cast<unsigned>(corners[3])});
        if (positions.CoversUnsigned(largest)) [[likely]]
            return QuadAreaInView(positions, corners);
    }
    else if (count >= 3 && positions.Covers(corners, count))
        return FanAreaInView(positions, corners, count);
    return PolygonAreaThroughReader(positions, corners, count);
}

// The area of polygons [first, last) of the mesh, summed in double from 0 in polygon order: a float running
// sum loses a part in 10^3 over 10^6 polygons. Each polygon's corners are read just before its area is
// computed; unlike the hashes, the areas form no long dependency chain that reading ahead would hide. The
// loop is compiled for each combination of filter and areas array, which the common call has neither of.
template <typename T, bool Filtered, bool WritesAreas>
double SumPolygonAreas(const IPolygonMeshT<T>& mesh, const VertexPositionReader<T>& positions, int first, int last,
                       const std::function<bool(int)>* filter, T* areas)
{
    std::array<int, 64> localCorners;
    std::vector<int> largeCorners;
    double sum = 0.0;
    for (int polygon = first; polygon < last; ++polygon)
    {
        T area = T(0);
        if (!Filtered || (*filter)(polygon))
        {
            const int count = mesh.GetPolygonVertexCount(polygon);
            if (count > 0) [[likely]]
            {
                int* corners = localCorners.data();
                if (static_cast<std::size_t>(count) > localCorners.size()) [[unlikely]]
                {
                    largeCorners.resize(static_cast<std::size_t>(count));
                    corners = largeCorners.data();
                }
                mesh.GetPolygonVertexIndices(polygon, 0, count, corners);
                area = PolygonArea(positions, corners, count);
            }
            else if (count < 0) [[unlikely]]
            {
                // A broken corner count fails in the query context as everywhere else.
                PolygonMeshQueryContextT<T> context;
                context.Validate(mesh, polygon, true, false);
            }
            sum += static_cast<double>(area);
        }
        if constexpr (WritesAreas)
            areas[polygon] = area;
    }
    return sum;
}

template <typename T>
double SumPolygonAreas(const IPolygonMeshT<T>& mesh, const VertexPositionReader<T>& positions, int first, int last,
                       const std::function<bool(int)>* filter, T* areas)
{
    if (filter != nullptr)
        return areas != nullptr ? SumPolygonAreas<T, true, true>(mesh, positions, first, last, filter, areas)
                                : SumPolygonAreas<T, true, false>(mesh, positions, first, last, filter, areas);
    return areas != nullptr ? SumPolygonAreas<T, false, true>(mesh, positions, first, last, filter, areas)
                            : SumPolygonAreas<T, false, false>(mesh, positions, first, last, filter, areas);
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
        return static_cast<T>(SumPolygonAreas(mesh, positions, 0, n, filter, areas));
    // Each chunk sums in double, the chunk sums are added in double in chunk order, and the total is
    // rounded to T once.
    const HandOverJoin join;
    const HandOverTask sumChunk(
        [&mesh, &positions, filter, areas](const tbb::blocked_range<int>& range, double partial)
        { return partial + SumPolygonAreas(mesh, positions, range.begin(), range.end(), filter, areas); },
        join);
    const double total = tbb::parallel_reduce(tbb::blocked_range<int>(0, n, 1), 0.0, sumChunk, std::plus<double>(),
                                              tbb::auto_partitioner());
    join.Joined();
    return static_cast<T>(total);
}

template std::ostream& MeshFingerprint<float>(std::ostream&, const IPolygonMeshT<float>&);
template std::ostream& MeshFingerprint<double>(std::ostream&, const IPolygonMeshT<double>&);

template class PolygonMeshUtilitiesT<float>;
template class PolygonMeshUtilitiesT<double>;

} // namespace Talvor::Geometry
