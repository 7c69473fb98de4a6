#include "Geometry/Native/PolygonMeshUtilities.h"

#include "Geometry/Native/ScalarHash.h"

#include <fmt/format.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_reduce.h>
#include <tbb/partitioner.h>

#include <functional>

namespace Talvor::Geometry
{

template <typename T>
std::uint64_t PolygonMeshUtilitiesT<T>::GetPositionHash() const
{
    const std::vector<Vector> positions = GetVertexPositions(0, -1);
    return HashRange(positions);
}

template <typename T>
std::uint64_t PolygonMeshUtilitiesT<T>::GetTopologyHash() const
{
    return HashRange(GetPolygonVertexIndices());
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

// The fan area of polygons [first, last) of the mesh, with its own query context.
template <typename T>
T SumPolygonAreas(const IPolygonMeshT<T>& mesh, int first, int last, const std::function<bool(int)>* filter, T* areas)
{
    PolygonMeshQueryContextT<T> context;
    T sum = T(0);
    for (int i = first; i < last; ++i)
    {
        if (filter != nullptr && !(*filter)(i))
        {
            if (areas != nullptr)
                areas[i] = T(0);
            continue;
        }
        context.Validate(mesh, i, true, false);
        const std::vector<Matrix<3, 1, T>>& p = context.cornerPositions;
        T area = T(0);
        for (std::size_t k = 1; k + 1 < p.size(); ++k)
            area += T(0.5) * Length(Cross(p[k] - p[0], p[k + 1] - p[0]));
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
    if (serial)
        return SumPolygonAreas(*meshConst_, 0, n, filter, areas);
    if (n <= 0)
        return T(0);
    const IPolygonMeshT<T>& mesh = *meshConst_;
    return tbb::parallel_reduce(
        tbb::blocked_range<int>(0, n, 1), T(0),
        [&mesh, filter, areas](const tbb::blocked_range<int>& range, T partial)
        { return partial + SumPolygonAreas(mesh, range.begin(), range.end(), filter, areas); },
        std::plus<T>(), tbb::auto_partitioner());
}

template std::ostream& MeshFingerprint<float>(std::ostream&, const IPolygonMeshT<float>&);
template std::ostream& MeshFingerprint<double>(std::ostream&, const IPolygonMeshT<double>&);

template class PolygonMeshUtilitiesT<float>;
template class PolygonMeshUtilitiesT<double>;

} // namespace Talvor::Geometry
