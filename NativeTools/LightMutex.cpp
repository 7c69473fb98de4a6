/*
 * Wraps the platform's recursive lock in a shared Impl, so that copies exclude one another, while
 * each copy keeps its own atomic hints.
 */
#include "NativeTools/LightMutex.h"

#include "NativeTools/Platform/RecursiveLock.h"
#include "NativeTools/Platform/Threads.h"

namespace Talvor
{

class LightMutex::Impl
{
public:
    Platform::RecursiveLock lock;
};

LightMutex::LightMutex() : lock_(std::make_shared<Impl>()) {}

LightMutex::LightMutex(const LightMutex& other)
    : lock_(other.lock_), owner_(other.owner_.load(std::memory_order_relaxed)),
      locked_(other.locked_.load(std::memory_order_relaxed))
{
}

LightMutex& LightMutex::operator=(const LightMutex& other)
{
    lock_ = other.lock_;
    owner_.store(other.owner_.load(std::memory_order_relaxed), std::memory_order_relaxed);
    locked_.store(other.locked_.load(std::memory_order_relaxed), std::memory_order_relaxed);
    return *this;
}

LightMutex::~LightMutex() = default;

void LightMutex::Lock()
{
    lock_->lock.Lock();
    // Set only once the lock is held, so a waiting thread never overwrites the holder's hints.
    locked_.store(true, std::memory_order_relaxed);
    owner_.store(Platform::CurrentThreadId(), std::memory_order_relaxed);
}

void LightMutex::Unlock()
{
    // Cleared while still holding the lock; done after the release, it could wipe out the true
    // just stored by the next holder.
    locked_.store(false, std::memory_order_relaxed);
    lock_->lock.Unlock();
}

} // namespace Talvor
