// POSIX advisory lock: flock, which two descriptors of one process exclude each other with as well as two
// processes do (record locks through fcntl would not hold threads of one process apart).
#include "NativeTools/Platform/FileLock.h"

#include "NativeTools/Platform/Posix/OwnFileDescriptor.h"
#include "NativeTools/Platform/SystemPath.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace Talvor::Platform
{

ExclusiveFileLock::ExclusiveFileLock(std::wstring_view lockFilePath)
{
    std::string systemPath;
    if (!ToSystemPath(lockFilePath, systemPath))
        return;
    struct stat status
    {
    };
    OwnFileDescriptor file;
    if (file.Open(systemPath, O_RDWR | O_CREAT | O_NOFOLLOW, S_IRUSR | S_IWUSR, status) != OwnFileStatus::Done)
        return;
    int locked = -1;
    do
        locked = ::flock(file.Get(), LOCK_EX);
    while (locked != 0 && errno == EINTR);
    if (locked == 0)
        handle_ = file.Release();
}

ExclusiveFileLock::~ExclusiveFileLock()
{
    // Closing the last descriptor of the open file releases the lock.
    if (IsHeld())
        ::close(static_cast<int>(handle_));
}

} // namespace Talvor::Platform
