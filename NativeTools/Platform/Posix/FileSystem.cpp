// POSIX file system: paths become UTF-8 (the ANSI code page of this build) at each call.
#include "NativeTools/Platform/FileSystem.h"

#include "NativeTools/Platform/SystemPath.h"
#include "NativeTools/TextConversions.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

namespace Talvor::Platform
{

PathKind QueryPathKind(std::wstring_view path)
{
    std::string systemPath;
    struct stat status
    {
    };
    if (!ToSystemPath(path, systemPath) || ::stat(systemPath.c_str(), &status) != 0)
        return PathKind::Missing;
    return S_ISDIR(status.st_mode) ? PathKind::Directory : PathKind::File;
}

bool MakeDirectory(std::wstring_view path)
{
    std::string systemPath;
    return ToSystemPath(path, systemPath) && ::mkdir(systemPath.c_str(), 0777) == 0;
}

bool RemoveEmptyDirectoryAt(std::wstring_view path)
{
    std::string systemPath;
    return ToSystemPath(path, systemPath) && ::rmdir(systemPath.c_str()) == 0;
}

bool RemoveFileAt(std::wstring_view path)
{
    std::string systemPath;
    if (!ToSystemPath(path, systemPath))
        return false;
    // unlink removes no directory on Linux, but the contract must not depend on that.
    struct stat status
    {
    };
    if (::lstat(systemPath.c_str(), &status) != 0 || S_ISDIR(status.st_mode))
        return false;
    return ::unlink(systemPath.c_str()) == 0;
}

bool CreateOwnerOnlyFile(std::wstring_view path)
{
    std::string systemPath;
    if (!ToSystemPath(path, systemPath))
        return false;
    // O_EXCL also refuses a symbolic link planted at the path.
    const int file = ::open(systemPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (file < 0)
        return false;
    ::close(file);
    return true;
}

std::wstring QueryCurrentDirectory()
{
    std::vector<char> buffer(256);
    for (;;)
    {
        if (::getcwd(buffer.data(), buffer.size()) != nullptr)
            return AnsiToWide(buffer.data());
        if (errno != ERANGE)
            return {};
        buffer.resize(buffer.size() * 2);
    }
}

bool ChangeCurrentDirectory(std::wstring_view path)
{
    std::string systemPath;
    return ToSystemPath(path, systemPath) && ::chdir(systemPath.c_str()) == 0;
}

std::wstring GetSystemTempDirectory()
{
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    // The standard library gives up when one of its variables is set but empty or wrong; /tmp is the
    // POSIX default it would otherwise give.
    return error ? std::wstring(L"/tmp") : FromFileSystemPath(folder);
}

std::filesystem::path ToFileSystemPath(std::wstring_view path)
{
    return std::filesystem::path(WideToAnsi(path));
}

std::wstring FromFileSystemPath(const std::filesystem::path& path)
{
    return AnsiToWide(path.native());
}

} // namespace Talvor::Platform
