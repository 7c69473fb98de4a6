#include "NativeTools/LightMutex.h"

#include "NativeTools/Platform/Threads.h"

#include <mutex>

namespace Talvor
{

class LightMutex::Impl
{
public:
    std::recursive_mutex mutex;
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
    lock_->mutex.lock();
    locked_.store(true, std::memory_order_relaxed);
    owner_.store(Platform::CurrentThreadId(), std::memory_order_relaxed);
}

void LightMutex::Unlock()
{
    locked_.store(false, std::memory_order_relaxed);
    lock_->mutex.unlock();
}

} // namespace Talvor
