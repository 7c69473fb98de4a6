// The file system behind the project's own names: path kinds, directory and file creation and removal, the
// current directory, file streams that other handles may share, and the platform's path conventions. Paths
// are wide text (UTF-16) or narrow text in the ANSI code page; each call converts them to the system's form.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace Talvor::Platform
{

#if defined(_WIN32)
inline constexpr wchar_t PreferredPathSeparator = L'\\';
#else
inline constexpr wchar_t PreferredPathSeparator = L'/';
#endif

// Whether a path may begin with a drive prefix (any character and ':'); elsewhere ':' is part of a name.
#if defined(_WIN32)
inline constexpr bool HasDrivePrefixes = true;
#else
inline constexpr bool HasDrivePrefixes = false;
#endif

enum class PathKind
{
    Missing, // the path names nothing, or its attributes cannot be read
    File,    // anything that is not a directory
    Directory,
};

// What the path names, following symbolic links.
PathKind QueryPathKind(std::wstring_view path);

// Creates one directory (the parent must exist); false when the system refuses or it exists already.
bool MakeDirectory(std::wstring_view path);
// Removes a directory only when it is empty; true on success.
bool RemoveEmptyDirectoryAt(std::wstring_view path);
// Deletes a file (never a directory); true on success.
bool RemoveFileAt(std::wstring_view path);
// Creates a new, empty file that only its owner may read and write, from the first moment; false when
// anything (a file, a link, a directory) stands at the path already or the system refuses.
bool CreateOwnerOnlyFile(std::wstring_view path);

// The process's current directory; empty when the system cannot tell it.
std::wstring QueryCurrentDirectory();
// Makes path the process's current directory; true on success.
bool ChangeCurrentDirectory(std::wstring_view path);

// The platform's temporary folder, as the standard library finds it, else the system default.
std::wstring GetSystemTempDirectory();

// Conversions between wide paths and the standard library's paths.
std::filesystem::path ToFileSystemPath(std::wstring_view path);
std::wstring FromFileSystemPath(const std::filesystem::path& path);

// Opens a file stream that does not deny other handles; the mode is used as given (add in or out yourself).
// A directory, or a path holding a NUL character, leaves the stream failed.
void OpenFileStream(std::ifstream& stream, std::wstring_view path, std::ios_base::openmode mode);
void OpenFileStream(std::ofstream& stream, std::wstring_view path, std::ios_base::openmode mode);
void OpenFileStreamAnsi(std::ifstream& stream, std::string_view path, std::ios_base::openmode mode);
void OpenFileStreamAnsi(std::ofstream& stream, std::string_view path, std::ios_base::openmode mode);

} // namespace Talvor::Platform
