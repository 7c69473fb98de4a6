/*
 * Counts and records mesh calls in the hook that the forwarding base runs before it passes a call
 * on. The counters are atomic and the call list is guarded by a mutex, because const queries may
 * run at the same time.
 */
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
void CountingPolygonMeshT<T>::BeforeForwarding(MeshCall call, int a, int b, int c) const
{
    // Counted before the lock is taken, so a concurrent reader may briefly see a count ahead of
    // the list.
    ++counts_[static_cast<std::size_t>(call)];
    std::lock_guard<std::mutex> lock(callsMutex_);
    calls_.push_back({call, {a, b, c}});
}

template class CountingPolygonMeshT<float>;
template class CountingPolygonMeshT<double>;

} // namespace Talvor::Testing
