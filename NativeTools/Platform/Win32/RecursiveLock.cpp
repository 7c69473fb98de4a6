/*
 * Keeps a Windows critical section inside the lock object's own bytes. The owning thread may lock
 * again, and each successful Lock or TryLock needs its own Unlock before another thread can enter.
 */
#include "NativeTools/Platform/RecursiveLock.h"

#include <windows.h>

#include <new>

namespace Talvor::Platform
{
namespace
{

// The section is built in storage_, so the class must be large enough and aligned strictly enough
// for it.
static_assert(sizeof(CRITICAL_SECTION) <= sizeof(RecursiveLock) && alignof(CRITICAL_SECTION) <= alignof(RecursiveLock));

CRITICAL_SECTION* Section(unsigned char* storage)
{
    return std::launder(reinterpret_cast<CRITICAL_SECTION*>(storage));
}

} // namespace

RecursiveLock::RecursiveLock()
{
    InitializeCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(storage_));
}

RecursiveLock::~RecursiveLock()
{
    DeleteCriticalSection(Section(storage_));
}

void RecursiveLock::Lock()
{
    EnterCriticalSection(Section(storage_));
}

bool RecursiveLock::TryLock()
{
    return TryEnterCriticalSection(Section(storage_)) != FALSE;
}

void RecursiveLock::Unlock()
{
    LeaveCriticalSection(Section(storage_));
}

} // namespace Talvor::Platform
