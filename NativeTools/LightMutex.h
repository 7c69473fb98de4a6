// A light recursive lock. Copies share one lock, which lives until the last copy is destroyed.
// IsLocked and the owner id are hints written by the holder, not synchronising tests.
#pragma once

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
    LightMutex(const LightMutex&) = default;
    LightMutex& operator=(const LightMutex&) = default;

    // Waits while another thread holds the lock; the holding thread may lock again.
    void Lock();
    // Each Lock needs one Unlock by the same thread; IsLocked reports false after any Unlock.
    void Unlock();
    bool IsLocked() const { return locked_; }

private:
    std::shared_ptr<Impl> lock_;
    std::uint32_t owner_ = 0;
    bool locked_ = false;
};

} // namespace Talvor
