// Loading shared libraries and finding their symbols, behind the project's own handle type.
#pragma once

#include <string>

namespace Talvor::Platform
{

struct LibraryModule;
using LibraryHandle = LibraryModule*;

// The variable that lists extra folders searched for libraries, and the character between its folders.
#if defined(_WIN32)
inline constexpr char LibrarySearchPathVariable[] = "PATH";
inline constexpr char PathListSeparator = ';';
#else
inline constexpr char LibrarySearchPathVariable[] = "LD_LIBRARY_PATH";
inline constexpr char PathListSeparator = ':';
#endif

// Loads the library (UTF-8 path; a name without '/' is searched the system's way); null on failure, with the
// system's reason in errorText.
LibraryHandle OpenLibrary(const std::string& path, std::string& errorText);
// The address of the exported symbol, or null.
void* FindLibrarySymbol(LibraryHandle library, const char* name);
// True when the library was released.
bool CloseLibrary(LibraryHandle library);
// The full path of the library's file, or of the program's when library is null; empty when unknown.
std::string GetLibraryFilePath(LibraryHandle library);

} // namespace Talvor::Platform
