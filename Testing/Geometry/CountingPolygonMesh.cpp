#include "Testing/Geometry/CountingPolygonMesh.h"

namespace Talvor::Testing
{

template <typename T>
int CountingPolygonMeshT<T>::GetTotalCount() const
{
    int total = 0;
    for (const std::atomic<int>& count : counts_)
        total += count.load();
    return total;
}

template <typename T>
std::vector<MeshCallRecord> CountingPolygonMeshT<T>::GetCalls() const
{
    std::lock_guard<std::mutex> lock(callsMutex_);
    return calls_;
}

template <typename T>
void CountingPolygonMeshT<T>::ResetCounts()
{
    for (std::atomic<int>& count : counts_)
        count.store(0);
    std::lock_guard<std::mutex> lock(callsMutex_);
    calls_.clear();
}

template <typename T>
void CountingPolygonMeshT<T>::Record(MeshCall call, int a, int b, int c) const
{
    ++counts_[static_cast<std::size_t>(call)];
    std::lock_guard<std::mutex> lock(callsMutex_);
    calls_.push_back({call, {a, b, c}});
}

template <typename T>
int CountingPolygonMeshT<T>::GetVertexCount() const
{
    Record(MeshCall::GetVertexCount);
    return mesh_.GetVertexCount();
}
template <typename T>
void CountingPolygonMeshT<T>::SetVertexCount(int count)
{
    Record(MeshCall::SetVertexCount, count);
    mesh_.SetVertexCount(count);
}
template <typename T>
void CountingPolygonMeshT<T>::GetVertexPositions(int first, int count, Vector* out) const
{
    Record(MeshCall::GetVertexPositions, first, count);
    mesh_.GetVertexPositions(first, count, out);
}
template <typename T>
Geometry::VertexPositionView<T> CountingPolygonMeshT<T>::GetVertexPositionView() const
{
    Record(MeshCall::GetVertexPositionView);
    return mesh_.GetVertexPositionView();
}
template <typename T>
void CountingPolygonMeshT<T>::SetVertexPositions(int first, int count, const Vector* in)
{
    Record(MeshCall::SetVertexPositions, first, count);
    mesh_.SetVertexPositions(first, count, in);
}
template <typename T>
int CountingPolygonMeshT<T>::GetTriangleCount() const
{
    Record(MeshCall::GetTriangleCount);
    return mesh_.GetTriangleCount();
}
template <typename T>
void CountingPolygonMeshT<T>::GetTriangleVertexIndices(int first, int count, int* out) const
{
    Record(MeshCall::GetTriangleVertexIndices, first, count);
    mesh_.GetTriangleVertexIndices(first, count, out);
}
template <typename T>
std::array<int, 3> CountingPolygonMeshT<T>::GetTriangleTextureCoordinateIndices(int channel, int triangle) const
{
    Record(MeshCall::GetTriangleTextureCoordinateIndices, channel, triangle);
    return mesh_.GetTriangleTextureCoordinateIndices(channel, triangle);
}
template <typename T>
void CountingPolygonMeshT<T>::GetTrianglePolygonIndices(int first, int count, int* out) const
{
    Record(MeshCall::GetTrianglePolygonIndices, first, count);
    mesh_.GetTrianglePolygonIndices(first, count, out);
}
template <typename T>
int CountingPolygonMeshT<T>::GetPolygonCount() const
{
    Record(MeshCall::GetPolygonCount);
    return mesh_.GetPolygonCount();
}
template <typename T>
void CountingPolygonMeshT<T>::SetPolygonCount(int count, int cornerCount)
{
    Record(MeshCall::SetPolygonCount, count, cornerCount);
    mesh_.SetPolygonCount(count, cornerCount);
}
template <typename T>
int CountingPolygonMeshT<T>::GetPolygonVertexCount(int polygon) const
{
    Record(MeshCall::GetPolygonVertexCount, polygon);
    return mesh_.GetPolygonVertexCount(polygon);
}
template <typename T>
void CountingPolygonMeshT<T>::SetPolygonVertexCounts(Span<const int> counts, int firstPolygon)
{
    Record(MeshCall::SetPolygonVertexCounts, counts.size(), firstPolygon);
    mesh_.SetPolygonVertexCounts(counts, firstPolygon);
}
template <typename T>
void CountingPolygonMeshT<T>::GetPolygonVertexIndices(int polygon, int firstCorner, int count, int* out) const
{
    Record(MeshCall::GetPolygonVertexIndices, polygon, firstCorner, count);
    mesh_.GetPolygonVertexIndices(polygon, firstCorner, count, out);
}
template <typename T>
void CountingPolygonMeshT<T>::SetPolygonVertexIndices(int polygon, int firstCorner, int count, const int* in)
{
    Record(MeshCall::SetPolygonVertexIndices, polygon, firstCorner, count);
    mesh_.SetPolygonVertexIndices(polygon, firstCorner, count, in);
}
template <typename T>
int CountingPolygonMeshT<T>::GetTextureChannelCount() const
{
    Record(MeshCall::GetTextureChannelCount);
    return mesh_.GetTextureChannelCount();
}
template <typename T>
void CountingPolygonMeshT<T>::SetTextureChannelCount(int count)
{
    Record(MeshCall::SetTextureChannelCount, count);
    mesh_.SetTextureChannelCount(count);
}
template <typename T>
bool CountingPolygonMeshT<T>::HasTextureChannel(int channel) const
{
    Record(MeshCall::HasTextureChannel, channel);
    return mesh_.HasTextureChannel(channel);
}
template <typename T>
int CountingPolygonMeshT<T>::GetTextureCoordinateCount(int channel) const
{
    Record(MeshCall::GetTextureCoordinateCount, channel);
    return mesh_.GetTextureCoordinateCount(channel);
}
template <typename T>
void CountingPolygonMeshT<T>::SetTextureCoordinateCount(int channel, int count)
{
    Record(MeshCall::SetTextureCoordinateCount, channel, count);
    mesh_.SetTextureCoordinateCount(channel, count);
}
template <typename T>
int CountingPolygonMeshT<T>::GetPolygonTextureCoordinateIndex(int channel, int polygon, int corner) const
{
    Record(MeshCall::GetPolygonTextureCoordinateIndex, channel, polygon, corner);
    return mesh_.GetPolygonTextureCoordinateIndex(channel, polygon, corner);
}
template <typename T>
void CountingPolygonMeshT<T>::SetPolygonTextureCoordinateIndices(int channel, int polygon, int firstCorner, int count,
                                                                 const int* in)
{
    Record(MeshCall::SetPolygonTextureCoordinateIndices, channel, polygon, firstCorner);
    mesh_.SetPolygonTextureCoordinateIndices(channel, polygon, firstCorner, count, in);
}
template <typename T>
void CountingPolygonMeshT<T>::GetTextureCoordinates(int channel, int first, int count, Vector* out) const
{
    Record(MeshCall::GetTextureCoordinates, channel, first, count);
    mesh_.GetTextureCoordinates(channel, first, count, out);
}
template <typename T>
void CountingPolygonMeshT<T>::SetTextureCoordinates(int channel, int first, int count, const Vector* in)
{
    Record(MeshCall::SetTextureCoordinates, channel, first, count);
    mesh_.SetTextureCoordinates(channel, first, count, in);
}
template <typename T>
bool CountingPolygonMeshT<T>::HasPolygonAttribute() const
{
    Record(MeshCall::HasPolygonAttribute);
    return mesh_.HasPolygonAttribute();
}
template <typename T>
int CountingPolygonMeshT<T>::GetPolygonAttribute(int polygon) const
{
    Record(MeshCall::GetPolygonAttribute, polygon);
    return mesh_.GetPolygonAttribute(polygon);
}
template <typename T>
void CountingPolygonMeshT<T>::SetPolygonAttribute(int polygon, int value)
{
    Record(MeshCall::SetPolygonAttribute, polygon, value);
    mesh_.SetPolygonAttribute(polygon, value);
}
template <typename T>
int CountingPolygonMeshT<T>::GetDataChannelCount() const
{
    Record(MeshCall::GetDataChannelCount);
    return mesh_.GetDataChannelCount();
}
template <typename T>
void CountingPolygonMeshT<T>::GetPolygonDataValues(int polygon, int channel, int firstCorner, int count,
                                                   Vector* out) const
{
    Record(MeshCall::GetPolygonDataValues, polygon, channel, firstCorner);
    mesh_.GetPolygonDataValues(polygon, channel, firstCorner, count, out);
}
template <typename T>
void CountingPolygonMeshT<T>::GetVertexNormals(int first, int count, Vector* out) const
{
    Record(MeshCall::GetVertexNormals, first, count);
    mesh_.GetVertexNormals(first, count, out);
}
template <typename T>
void CountingPolygonMeshT<T>::GetTriangleCornerNormals(int triangle, int firstCorner, int count, Vector* out) const
{
    Record(MeshCall::GetTriangleCornerNormals, triangle, firstCorner, count);
    mesh_.GetTriangleCornerNormals(triangle, firstCorner, count, out);
}
template <typename T>
void CountingPolygonMeshT<T>::GetPolygonCornerNormals(int polygon, int firstCorner, int count, Vector* out,
                                                      Geometry::PolygonMeshQueryContextT<T>* context) const
{
    Record(MeshCall::GetPolygonCornerNormals, polygon, firstCorner, count);
    mesh_.GetPolygonCornerNormals(polygon, firstCorner, count, out, context);
}
template <typename T>
bool CountingPolygonMeshT<T>::IsMirrored() const
{
    Record(MeshCall::IsMirrored);
    return mesh_.IsMirrored();
}
template <typename T>
RayTracing::Scene<T>* CountingPolygonMeshT<T>::GetScene() const
{
    Record(MeshCall::GetScene);
    return mesh_.GetScene();
}

template class CountingPolygonMeshT<float>;
template class CountingPolygonMeshT<double>;

} // namespace Talvor::Testing
