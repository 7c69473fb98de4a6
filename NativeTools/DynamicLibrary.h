// Loading dynamic libraries and finding their functions; the folder of a loaded module; the environment
// variable that lists library folders. Loaded libraries belong to the caller, who frees them.
#pragma once

#include "NativeTools/Platform/DynamicLibrary.h"

#include <string>
#include <string_view>

namespace Talvor
{

using ModuleHandle = Platform::LibraryHandle;

// Null on failure: errorText, when given, receives the reason; otherwise a Warning "Could not load {}, error: {}"
// is logged.
ModuleHandle LoadDynamicLibrary(std::wstring_view path, std::string* errorText);
// The function's address, or null; name is a terminated text.
void* GetLibraryFunction(ModuleHandle module, const char* name);
// Non-zero when the library was freed.
int FreeDynamicLibrary(ModuleHandle module);
// The folder of the module's file with its closing separator (a null module means the program); empty when the
// file name cannot be read or holds no separator.
std::wstring GetModuleDirectory(ModuleHandle module);

// The variable that lists the folders searched for libraries, and the character between those folders.
const char* GetLibrarySearchPathVariable();
char GetPathListSeparator();

// Sets an environment variable of the process (and of the processes it starts); both texts in the ANSI code
// page. False when the system refuses.
bool SetEnvironmentString(std::string_view name, std::string_view value);

} // namespace Talvor
