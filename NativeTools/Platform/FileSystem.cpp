// The parts of the file system that are the same on every platform: file streams, which the standard library
// opens the system's way.
#include "NativeTools/Platform/FileSystem.h"

#include "NativeTools/Platform/SystemPath.h"

#include <system_error>

namespace Talvor::Platform
{
namespace
{

// Path is wide text or narrow text in the ANSI code page.
template <typename Stream, typename Path>
void OpenSystemPath(Stream& stream, Path path, std::ios_base::openmode mode)
{
    SystemPath systemPath;
    std::error_code ignored;
    // A directory is no file to stream, although POSIX would open one for reading. The standard library's opens
    // deny no other handle, which is the sharing the library asks for.
    if (ToSystemPath(path, systemPath) && !std::filesystem::is_directory(std::filesystem::path(systemPath), ignored))
        stream.open(std::filesystem::path(systemPath), mode);
    else
        stream.setstate(std::ios_base::failbit);
}

} // namespace

void OpenFileStream(std::ifstream& stream, std::wstring_view path, std::ios_base::openmode mode)
{
    OpenSystemPath(stream, path, mode);
}

void OpenFileStream(std::ofstream& stream, std::wstring_view path, std::ios_base::openmode mode)
{
    OpenSystemPath(stream, path, mode);
}

void OpenFileStreamAnsi(std::ifstream& stream, std::string_view path, std::ios_base::openmode mode)
{
    OpenSystemPath(stream, path, mode);
}

void OpenFileStreamAnsi(std::ofstream& stream, std::string_view path, std::ios_base::openmode mode)
{
    OpenSystemPath(stream, path, mode);
}

} // namespace Talvor::Platform
