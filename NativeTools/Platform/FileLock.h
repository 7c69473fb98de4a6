// An exclusive advisory lock between threads and processes, taken on a lock file. Only code that takes the
// same lock is held back: the lock guards a read-change-write of the files beside it, not the files.
#pragma once

#include <cstdint>
#include <string_view>

namespace Talvor::Platform
{

class ExclusiveFileLock
{
public:
    // Waits until the lock is held. The lock file is created, for its owner alone, when missing, and stays
    // afterwards (removing it would let two holders lock two different files). A lock file that is not a
    // regular file of the calling user, or that cannot be opened or locked, leaves the lock not held.
    explicit ExclusiveFileLock(std::wstring_view lockFilePath);
    ~ExclusiveFileLock();
    ExclusiveFileLock(const ExclusiveFileLock&) = delete;
    ExclusiveFileLock& operator=(const ExclusiveFileLock&) = delete;

    bool IsHeld() const { return handle_ != InvalidHandle; }

private:
    static constexpr std::intptr_t InvalidHandle = -1;
    std::intptr_t handle_ = InvalidHandle;
};

} // namespace Talvor::Platform
