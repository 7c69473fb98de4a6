#pragma once
// Test support: the data a test mesh derives from what it holds (its triangulation, its vertex normals),
// built on the first read after construction or Reset. Reads may come from several threads at once; Reset
// must not overlap them (it runs when the mesh changes, and writers never overlap readers). A copy starts
// without the data, so a copied mesh derives its own.

#include <atomic>
#include <mutex>

namespace Talvor::Testing
{

template <typename Data>
class LazyDerivedData
{
public:
    LazyDerivedData() = default;
    LazyDerivedData(const LazyDerivedData&) noexcept {}
    LazyDerivedData& operator=(const LazyDerivedData&) noexcept
    {
        Reset();
        return *this;
    }

    // The data, made by build() (which returns a Data) when there is none; a build that throws leaves none.
    template <typename Build>
    const Data& Get(Build&& build) const
    {
        if (valid_.load(std::memory_order_acquire))
            return data_;
        const std::lock_guard lock(mutex_);
        if (valid_.load(std::memory_order_relaxed))
            return data_;
        data_ = build();
        valid_.store(true, std::memory_order_release);
        return data_;
    }
    // Forgets the data.
    void Reset() noexcept { valid_.store(false, std::memory_order_release); }

private:
    mutable std::mutex mutex_;
    mutable std::atomic<bool> valid_{false};
    mutable Data data_;
};

} // namespace Talvor::Testing
