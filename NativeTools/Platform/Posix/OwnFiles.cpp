// POSIX files of the calling user: every open is non-blocking (a FIFO without a writer or a device would
// otherwise hold the caller) and what was opened is checked through the open descriptor, so nothing can be
// swapped in between the check and the use.
#include "NativeTools/Platform/OwnFiles.h"

#include "NativeTools/Platform/Posix/OwnFileDescriptor.h"
#include "NativeTools/Platform/ReadWithinLimit.h"
#include "NativeTools/Platform/SystemPath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace Talvor::Platform
{
namespace
{

bool WriteAll(int file, std::string_view bytes)
{
    while (!bytes.empty())
    {
        const ssize_t written = ::write(file, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

} // namespace

OwnFileStatus ReadOwnFile(std::wstring_view path, const OwnFileReadOptions& options, std::string& contents)
{
    std::string systemPath;
    if (!ToSystemPath(path, systemPath))
        return OwnFileStatus::Missing;
    struct stat status
    {
    };
    OwnFileDescriptor file;
    const OwnFileStatus opened = file.Open(systemPath, O_RDONLY | (options.followLinks ? 0 : O_NOFOLLOW), 0, status);
    if (opened != OwnFileStatus::Done)
        return opened;
    if (static_cast<std::uint64_t>(status.st_size) > options.maxBytes)
        return OwnFileStatus::TooLarge;
    if (options.closeToOthers && (status.st_mode & (S_IRWXG | S_IRWXO)) != 0 &&
        ::fchmod(file.Get(), status.st_mode & S_IRWXU) != 0)
        return OwnFileStatus::Failed;
    return ReadWithinLimit(static_cast<std::size_t>(status.st_size), options.maxBytes, contents,
                           [&file](char* buffer, std::size_t room)
                           {
                               ssize_t got;
                               do
                                   got = ::read(file.Get(), buffer, room);
                               while (got < 0 && errno == EINTR);
                               return static_cast<std::ptrdiff_t>(got);
                           });
}

OwnFileStatus AppendToOwnFile(std::wstring_view path, std::string_view bytes, bool truncate)
{
    std::string systemPath;
    if (!ToSystemPath(path, systemPath))
        return OwnFileStatus::Failed;
    struct stat status
    {
    };
    OwnFileDescriptor file;
    // Emptied only once the file is known to be the caller's own: O_TRUNC would empty whatever was planted.
    const OwnFileStatus opened = file.Open(systemPath, O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW, 0666, status);
    if (opened != OwnFileStatus::Done)
        return opened;
    if (truncate && ::ftruncate(file.Get(), 0) != 0)
        return OwnFileStatus::Failed;
    return WriteAll(file.Get(), bytes) && file.Close() ? OwnFileStatus::Done : OwnFileStatus::Failed;
}

bool WriteNewOwnerOnlyFile(std::wstring_view path, std::string_view bytes)
{
    std::string systemPath;
    if (!ToSystemPath(path, systemPath))
        return false;
    // O_EXCL also refuses a symbolic link planted at the path.
    const int file =
        ::open(systemPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (file < 0)
        return false;
    // Durable before a rename can put it in place of a file that was whole.
    bool written = WriteAll(file, bytes) && ::fsync(file) == 0;
    written = ::close(file) == 0 && written;
    if (!written)
        ::unlink(systemPath.c_str());
    return written;
}

bool ReplaceWithFile(std::wstring_view source, std::wstring_view destination)
{
    std::string systemSource;
    std::string systemDestination;
    return ToSystemPath(source, systemSource) && ToSystemPath(destination, systemDestination) &&
           ::rename(systemSource.c_str(), systemDestination.c_str()) == 0;
}

bool CanWriteFile(std::wstring_view path)
{
    std::string systemPath;
    if (!ToSystemPath(path, systemPath))
        return false;
    const int file = ::open(systemPath.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (file < 0)
        return false;
    struct stat status
    {
    };
    const bool regular = ::fstat(file, &status) == 0 && S_ISREG(status.st_mode);
    ::close(file);
    return regular;
}

} // namespace Talvor::Platform
