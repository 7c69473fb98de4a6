#pragma once
// Test support: an IPolygonMeshT that forwards every call to another mesh and counts the calls per
// operation, keeping the first three int arguments of each call in order. Safe for concurrent reads like
// the mesh it wraps.
//
//   CountingPolygonMeshT<float> counting(mesh);
//   context.Validate(counting, 0, true, true);
//   EXPECT_EQ(counting.GetCount(MeshCall::GetVertexPositions), 4);

#include "Geometry/Native/IPolygonMeshT.h"

#include <array>
#include <atomic>
#include <mutex>
#include <vector>

namespace Talvor::Testing
{

enum class MeshCall
{
    GetVertexCount,
    SetVertexCount,
    GetVertexPositions,
    GetVertexPositionView,
    SetVertexPositions,
    GetTriangleCount,
    GetTriangleVertexIndices,
    GetTriangleTextureCoordinateIndices,
    GetTrianglePolygonIndices,
    GetPolygonCount,
    SetPolygonCount,
    GetPolygonVertexCount,
    SetPolygonVertexCounts,
    GetPolygonVertexIndices,
    SetPolygonVertexIndices,
    GetTextureChannelCount,
    SetTextureChannelCount,
    HasTextureChannel,
    GetTextureCoordinateCount,
    SetTextureCoordinateCount,
    GetPolygonTextureCoordinateIndex,
    SetPolygonTextureCoordinateIndices,
    GetTextureCoordinates,
    SetTextureCoordinates,
    HasPolygonAttribute,
    GetPolygonAttribute,
    SetPolygonAttribute,
    GetDataChannelCount,
    GetPolygonDataValues,
    GetVertexNormals,
    GetTriangleCornerNormals,
    GetPolygonCornerNormals,
    IsMirrored,
    GetScene,
    Count
};

// One call with its first three int arguments (unused ones 0).
struct MeshCallRecord
{
    MeshCall call;
    std::array<int, 3> arguments;

    bool operator==(const MeshCallRecord&) const = default;
};

template <typename T>
class CountingPolygonMeshT final : public Geometry::IPolygonMeshT<T>
{
public:
    using Vector = Geometry::Matrix<3, 1, T>;

    // The wrapped mesh must outlive the wrapper.
    explicit CountingPolygonMeshT(Geometry::IPolygonMeshT<T>& mesh) : mesh_(mesh) {}
    ~CountingPolygonMeshT() = default;

    int GetCount(MeshCall call) const { return counts_[static_cast<std::size_t>(call)].load(); }
    // The sum over every operation.
    int GetTotalCount() const;
    // Every call so far, in order.
    std::vector<MeshCallRecord> GetCalls() const;
    void ResetCounts();

    int GetVertexCount() const override;
    void SetVertexCount(int count) override;
    void GetVertexPositions(int first, int count, Vector* out) const override;
    Geometry::VertexPositionView<T> GetVertexPositionView() const override;
    void SetVertexPositions(int first, int count, const Vector* in) override;
    int GetTriangleCount() const override;
    void GetTriangleVertexIndices(int first, int count, int* out) const override;
    std::array<int, 3> GetTriangleTextureCoordinateIndices(int channel, int triangle) const override;
    void GetTrianglePolygonIndices(int first, int count, int* out) const override;
    int GetPolygonCount() const override;
    void SetPolygonCount(int count, int cornerCount) override;
    int GetPolygonVertexCount(int polygon) const override;
    void SetPolygonVertexCounts(Span<const int> counts, int firstPolygon) override;
    void GetPolygonVertexIndices(int polygon, int firstCorner, int count, int* out) const override;
    void SetPolygonVertexIndices(int polygon, int firstCorner, int count, const int* in) override;
    int GetTextureChannelCount() const override;
    void SetTextureChannelCount(int count) override;
    bool HasTextureChannel(int channel) const override;
    int GetTextureCoordinateCount(int channel) const override;
    void SetTextureCoordinateCount(int channel, int count) override;
    int GetPolygonTextureCoordinateIndex(int channel, int polygon, int corner) const override;
    void SetPolygonTextureCoordinateIndices(int channel, int polygon, int firstCorner, int count,
                                            const int* in) override;
    void GetTextureCoordinates(int channel, int first, int count, Vector* out) const override;
    void SetTextureCoordinates(int channel, int first, int count, const Vector* in) override;
    bool HasPolygonAttribute() const override;
    int GetPolygonAttribute(int polygon) const override;
    void SetPolygonAttribute(int polygon, int value) override;
    int GetDataChannelCount() const override;
    void GetPolygonDataValues(int polygon, int channel, int firstCorner, int count, Vector* out) const override;
    void GetVertexNormals(int first, int count, Vector* out) const override;
    void GetTriangleCornerNormals(int triangle, int firstCorner, int count, Vector* out) const override;
    void GetPolygonCornerNormals(int polygon, int firstCorner, int count, Vector* out,
                                 Geometry::PolygonMeshQueryContextT<T>* context) const override;
    bool IsMirrored() const override;
    RayTracing::Scene<T>* GetScene() const override;

private:
    void Record(MeshCall call, int a = 0, int b = 0, int c = 0) const;

    Geometry::IPolygonMeshT<T>& mesh_;
    mutable std::array<std::atomic<int>, static_cast<std::size_t>(MeshCall::Count)> counts_{};
    mutable std::mutex callsMutex_;
    mutable std::vector<MeshCallRecord> calls_;
};

using CountingPolygonMesh = CountingPolygonMeshT<float>;
using CountingPolygonMeshD = CountingPolygonMeshT<double>;

} // namespace Talvor::Testing
