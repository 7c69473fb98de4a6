// Stands in for a critical section: the standard recursive mutex, built in the lock's own storage.
#include "NativeTools/Platform/RecursiveLock.h"

#include <mutex>
#include <new>

namespace Talvor::Platform
{
namespace
{

static_assert(sizeof(std::recursive_mutex) <= sizeof(RecursiveLock) &&
              alignof(std::recursive_mutex) <= alignof(RecursiveLock));

std::recursive_mutex& Mutex(unsigned char* storage)
{
    return *std::launder(reinterpret_cast<std::recursive_mutex*>(storage));
}

} // namespace

RecursiveLock::RecursiveLock()
{
    new (storage_) std::recursive_mutex;
}

RecursiveLock::~RecursiveLock()
{
    Mutex(storage_).~recursive_mutex();
}

void RecursiveLock::Lock()
{
    Mutex(storage_).lock();
}

bool RecursiveLock::TryLock()
{
    return Mutex(storage_).try_lock();
}

void RecursiveLock::Unlock()
{
    Mutex(storage_).unlock();
}

} // namespace Talvor::Platform
