// Directories: the preferred path separator, directory tests, creation and removal, file removal and the
// current directory in the ANSI code page. Narrow paths are in the ANSI code page. Failures are reported by
// the result, never thrown.
#pragma once

#include <string>
#include <string_view>

namespace Talvor
{

// The platform's preferred path separator.
wchar_t GetPathSeparator();

// True when the file was deleted (directories are never deleted here).
bool RemoveFile(std::wstring_view path);

// True when path names an existing directory.
bool DirectoryExists(const std::string& path);
bool DirectoryExists(const std::wstring& path);

// True when the directory exists afterwards. Only the last component is created: a missing parent fails.
bool EnsureDirectory(const std::string& path);
bool EnsureDirectory(const std::wstring& path);

// True when the directory was removed; only empty directories are removed.
bool RemoveEmptyDirectory(const std::string& path);
bool RemoveEmptyDirectory(const std::wstring& path);

// The current directory in the ANSI code page; characters the code page lacks become its default character.
std::string GetCurrentDirectoryAnsi();

} // namespace Talvor
