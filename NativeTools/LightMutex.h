// A light recursive lock. Copies share one lock, which lives until the last copy is destroyed.
// IsLocked and the owner id are hints written by the holder, not synchronising tests.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace Talvor
{

class LightMutex
{
public:
    class Impl;

    LightMutex();
    ~LightMutex();
    // A copy shares the lock; the hints start as the original's.
    LightMutex(const LightMutex& other);
    LightMutex& operator=(const LightMutex& other);

    // Waits while another thread holds the lock; the holding thread may lock again.
    void Lock();
    // Each Lock needs one Unlock by the same thread; IsLocked reports false after any Unlock.
    void Unlock();
    bool IsLocked() const { return locked_.load(std::memory_order_relaxed); }

private:
    std::shared_ptr<Impl> lock_;
    // Hints read without the lock, hence atomic.
    std::atomic<std::uint32_t> owner_{0};
    std::atomic<bool> locked_{false};
};

} // namespace Talvor
