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

LightMutex::~LightMutex() = default;

void LightMutex::Lock()
{
    lock_->mutex.lock();
    locked_ = true;
    owner_ = Platform::CurrentThreadId();
}

void LightMutex::Unlock()
{
    lock_->mutex.unlock();
    locked_ = false;
}

} // namespace Talvor
