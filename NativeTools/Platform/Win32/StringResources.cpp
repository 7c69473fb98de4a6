#include "NativeTools/Platform/StringResources.h"

#include <windows.h>

namespace Talvor::Platform
{

int LoadLibraryString(LibraryHandle library, unsigned id, wchar_t* buffer, int room)
{
    // A room of 0 would make LoadStringW hand out a pointer into the resource instead of a copy, and an id
    // beyond 16 bits would be cut to another string's.
    if (buffer == nullptr || room <= 0)
        return 0;
    buffer[0] = L'\0'; // what a missing string leaves
    if (id > 0xFFFF)
        return 0;
    const HMODULE module = library != nullptr ? reinterpret_cast<HMODULE>(library) : GetModuleHandleW(nullptr);
    return LoadStringW(module, id, buffer, room);
}

} // namespace Talvor::Platform
