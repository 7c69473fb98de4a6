// The Win32 file system through the wide API: paths are UTF-16 as they stand; narrow paths are in the ANSI
// code page and converted first.
#include "NativeTools/Platform/FileSystem.h"

#include "NativeTools/Platform/SystemPath.h"
#include "NativeTools/Platform/Win32/OwnerOnlySecurity.h"
#include "NativeTools/TextConversions.h"

#include <windows.h>

#include <vector>

namespace Talvor::Platform
{

// A path that cannot be converted and one whose attributes cannot be read, for instance for lack
// of access, both count as Missing, so Missing does not prove that the name is free.
PathKind QueryPathKind(std::wstring_view path)
{
    std::wstring systemPath;
    if (!ToSystemPath(path, systemPath) || systemPath.empty())
        return PathKind::Missing;
    const DWORD attributes = GetFileAttributesW(systemPath.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return PathKind::Missing;
    // The attributes are a link's own, not its target's: a directory link whose target is gone
    // still counts as Directory.
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? PathKind::Directory : PathKind::File;
}

bool MakeDirectory(std::wstring_view path)
{
    std::wstring systemPath;
    // Only the last folder of the path is made. The result is false when the parent is missing and
    // also when the folder already exists.
    return ToSystemPath(path, systemPath) && CreateDirectoryW(systemPath.c_str(), nullptr) != FALSE;
}

bool RemoveEmptyDirectoryAt(std::wstring_view path)
{
    std::wstring systemPath;
    return ToSystemPath(path, systemPath) && RemoveDirectoryW(systemPath.c_str()) != FALSE;
}

bool RemoveFileAt(std::wstring_view path)
{
    std::wstring systemPath;
    if (!ToSystemPath(path, systemPath))
        return false;
    // A missing file gives false, not success, and a directory is turned away before the delete is
    // tried.
    const DWORD attributes = GetFileAttributesW(systemPath.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return false;
    return DeleteFileW(systemPath.c_str()) != FALSE;
}

bool CreateOwnerOnlyFile(std::wstring_view path)
{
    std::wstring systemPath;
    if (!ToSystemPath(path, systemPath))
        return false;
    const HANDLE file = CreateNewOwnerOnlyFile(systemPath.c_str());
    if (file == INVALID_HANDLE_VALUE)
        return false;
    // The file stays behind, empty; only the handle that made it is closed.
    CloseHandle(file);
    return true;
}

std::wstring QueryCurrentDirectory()
{
    // Asked with no buffer, the call returns the size including the terminating null; the second
    // call returns the length without it. For "C:\Work" needed is 8 and length is 7.
    const DWORD needed = GetCurrentDirectoryW(0, nullptr);
    if (needed == 0)
        return {};
    std::vector<wchar_t> buffer(needed);
    const DWORD length = GetCurrentDirectoryW(needed, buffer.data());
    // A length of needed or more means another thread changed to a longer directory between the
    // two calls, so the buffer was not filled.
    if (length == 0 || length >= needed)
        return {};
    return std::wstring(buffer.data(), length);
}

// The current directory belongs to the whole process, so relative paths in other threads change
// their meaning too.
bool ChangeCurrentDirectory(std::wstring_view path)
{
    std::wstring systemPath;
    return ToSystemPath(path, systemPath) && SetCurrentDirectoryW(systemPath.c_str()) != FALSE;
}

std::wstring GetSystemTempDirectory()
{
    // GetTempPathW returns at most MAX_PATH + 1 characters without the null, hence the two extra
    // places; a larger length would be a required size, not a filled buffer.
    wchar_t buffer[MAX_PATH + 2];
    const DWORD length = GetTempPathW(MAX_PATH + 2, buffer);
    if (length == 0 || length > MAX_PATH + 1)
        return L"C:\\Windows\\Temp";
    // "C:\Temp\" becomes "C:\Temp", while "C:\" is three characters long and keeps its separator.
    std::wstring folder(buffer, length);
    // GetTempPath closes the folder with a separator; the library's form of a folder has none.
    while (folder.size() > 3 && (folder.back() == L'\\' || folder.back() == L'/'))
        folder.pop_back();
    return folder;
}

std::filesystem::path ToFileSystemPath(std::wstring_view path)
{
    return std::filesystem::path(std::wstring(path));
}

std::wstring FromFileSystemPath(const std::filesystem::path& path)
{
    return path.native();
}

} // namespace Talvor::Platform
