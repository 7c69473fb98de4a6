// The system's own recursive lock, kept inside the object that owns it: a critical section on Windows, which
// takes an uncontended lock without a system call; a recursive mutex elsewhere.
#pragma once

#include <cstddef>

namespace Talvor::Platform
{

class RecursiveLock
{
public:
    RecursiveLock();
    // Precondition: no thread holds the lock.
    ~RecursiveLock();
    RecursiveLock(const RecursiveLock&) = delete;
    RecursiveLock& operator=(const RecursiveLock&) = delete;

    // Waits while another thread holds the lock; the holding thread may lock again.
    void Lock();
    // Takes the lock only when no other thread holds it; true when it was taken (a holder always takes it).
    bool TryLock();
    // Precondition: the calling thread holds the lock; each Lock or successful TryLock needs one Unlock.
    void Unlock();

private:
    // Room for the system's lock record (a CRITICAL_SECTION is 40 bytes on 64-bit Windows).
    static constexpr std::size_t StorageSize = 64;
    alignas(void*) unsigned char storage_[StorageSize];
};

} // namespace Talvor::Platform
