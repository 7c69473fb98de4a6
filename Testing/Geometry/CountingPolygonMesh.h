#pragma once
// Test support: an IPolygonMeshT that forwards every call to another mesh and counts the calls per
// operation, keeping the first three int arguments of each call in order. Safe for concurrent reads like
// the mesh it wraps.
//
//   CountingPolygonMeshT<float> counting(mesh);
//   context.Validate(counting, 0, true, true);
//   EXPECT_EQ(counting.GetCount(MeshCall::GetVertexPositions), 4);

#include "Testing/Geometry/ForwardingPolygonMesh.h"

#include <array>
#include <atomic>
#include <mutex>
#include <vector>

namespace Talvor::Testing
{

// One call with its first three int arguments (unused ones 0).
struct MeshCallRecord
{
    MeshCall call;
    std::array<int, 3> arguments;

    bool operator==(const MeshCallRecord&) const = default;
};

template <typename T>
class CountingPolygonMeshT final : public ForwardingPolygonMeshT<T>
{
public:
    // The wrapped mesh must outlive the wrapper.
    explicit CountingPolygonMeshT(Geometry::IPolygonMeshT<T>& mesh) : ForwardingPolygonMeshT<T>(mesh) {}
    ~CountingPolygonMeshT() = default;

    int GetCount(MeshCall call) const { return counts_[static_cast<std::size_t>(call)].load(); }
    // The sum over every operation.
    int GetTotalCount() const;
    // Every call so far, in order.
    std::vector<MeshCallRecord> GetCalls() const;
    void ResetCounts();

private:
    void BeforeForwarding(MeshCall call, int a, int b, int c) const override;

    mutable std::array<std::atomic<int>, static_cast<std::size_t>(MeshCall::Count)> counts_{};
    mutable std::mutex callsMutex_;
    mutable std::vector<MeshCallRecord> calls_;
};

using CountingPolygonMesh = CountingPolygonMeshT<float>;
using CountingPolygonMeshD = CountingPolygonMeshT<double>;

} // namespace Talvor::Testing
