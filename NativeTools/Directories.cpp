/*
 * Wraps the platform's file system calls for directories and files. Narrow overloads convert the
 * path from the ANSI code page and pass it to the wide overload, which does the work.
 */
#include "NativeTools/Directories.h"

#include "NativeTools/Environment.h"
#include "NativeTools/Platform/FileSystem.h"
#include "NativeTools/TextConversions.h"

namespace Talvor
{

wchar_t GetPathSeparator()
{
    return Platform::PreferredPathSeparator;
}

bool RemoveFile(std::wstring_view path)
{
    return Platform::RemoveFileAt(path);
}

bool DirectoryExists(const std::string& path)
{
    return DirectoryExists(AnsiToWide(path));
}

// False for a file of that name as well, so EnsureDirectory does not mistake a file for success.
bool DirectoryExists(const std::wstring& path)
{
    return Platform::QueryPathKind(path) == Platform::PathKind::Directory;
}

bool EnsureDirectory(const std::string& path)
{
    return EnsureDirectory(AnsiToWide(path));
}

bool EnsureDirectory(const std::wstring& path)
{
    // Tested first, so an existing directory succeeds without a creation attempt.
    if (DirectoryExists(path))
        return true;
    // Another process may have made it in the meantime, which fulfils the contract as well.
    return Platform::MakeDirectory(path) || DirectoryExists(path);
}

bool RemoveEmptyDirectory(const std::string& path)
{
    return RemoveEmptyDirectory(AnsiToWide(path));
}

bool RemoveEmptyDirectory(const std::wstring& path)
{
    return Platform::RemoveEmptyDirectoryAt(path);
}

std::string GetCurrentDirectoryAnsi()
{
    return WideToAnsi(GetCurrentDirectoryWide());
}

} // namespace Talvor
