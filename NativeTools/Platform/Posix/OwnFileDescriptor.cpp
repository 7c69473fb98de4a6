/*
 * Owns one descriptor and hands it out only after checking that it is a regular file of the
 * effective user. Open closes what was held before, Release gives ownership to the caller, and the
 * destructor closes what remains.
 */
#include "NativeTools/Platform/Posix/OwnFileDescriptor.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace Talvor::Platform
{

OwnFileDescriptor::~OwnFileDescriptor()
{
    Close();
}

OwnFileStatus OwnFileDescriptor::Open(const std::string& systemPath, int flags, mode_t mode, struct stat& status)
{
    Close();
    // O_NONBLOCK keeps the open from waiting on a FIFO.
    const int file = ::open(systemPath.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
    if (file < 0)
    {
        switch (errno)
        {
        case ENOENT:
        case ENOTDIR:
            return OwnFileStatus::Missing;
        case ELOOP:  // a link, with O_NOFOLLOW
        case EISDIR: // a directory opened for writing
        case ENXIO:  // a FIFO without a reader, opened for writing
            return OwnFileStatus::Refused;
        default:
            return OwnFileStatus::Failed;
        }
    }
    // Stored before the checks, so a refused file is still closed by Close or the destructor.
    file_ = file;
    if (::fstat(file_, &status) != 0)
        return OwnFileStatus::Failed;
    // Checks the opened file and not the path, which could name something else by now.
    if (!S_ISREG(status.st_mode) || status.st_uid != ::geteuid())
        return OwnFileStatus::Refused;
    const int fileFlags = ::fcntl(file_, F_GETFL);
    if (fileFlags < 0 || ::fcntl(file_, F_SETFL, fileFlags & ~O_NONBLOCK) != 0)
        return OwnFileStatus::Failed;
    return OwnFileStatus::Done;
}

int OwnFileDescriptor::Release()
{
    const int file = file_;
    file_ = -1;
    return file;
}

bool OwnFileDescriptor::Close()
{
    if (file_ < 0)
        return true;
    const int file = Release();
    return ::close(file) == 0;
}

} // namespace Talvor::Platform
