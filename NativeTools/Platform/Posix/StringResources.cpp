// Stands in for LoadStringW: a module's string table is the array it exports under StringTableSymbol, found
// with dlsym.
#include "NativeTools/Platform/StringResources.h"

#include <dlfcn.h>

#include <algorithm>
#include <string_view>

namespace Talvor::Platform
{
namespace
{

const StringTableEntry* FindTable(LibraryHandle library)
{
    // The program's symbols, with those of the libraries it was linked with; a library loaded later keeps its
    // own (they are loaded local).
    static void* const program = dlopen(nullptr, RTLD_LAZY);
    void* const scope = library != nullptr ? static_cast<void*>(library) : program;
    return scope != nullptr ? static_cast<const StringTableEntry*>(dlsym(scope, StringTableSymbol)) : nullptr;
}

} // namespace

int LoadLibraryString(LibraryHandle library, unsigned id, wchar_t* buffer, int room)
{
    if (buffer == nullptr || room <= 0)
        return 0;
    std::wstring_view text;
    for (const StringTableEntry* entry = FindTable(library); entry != nullptr && entry->text != nullptr; ++entry)
        if (entry->id == id && id <= 0xFFFF)
        {
            text = entry->text;
            break;
        }
    const std::size_t length = std::min(text.size(), static_cast<std::size_t>(room - 1));
    std::copy_n(text.data(), length, buffer);
    buffer[length] = L'\0';
    return static_cast<int>(length);
}

} // namespace Talvor::Platform
