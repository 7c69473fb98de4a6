// String resources: the string table that a library or the program carries, read by id. On Windows the table
// is the module's STRINGTABLE resource; a POSIX module exports it as an array (see StringTableEntry).
#pragma once

#include "NativeTools/Platform/DynamicLibrary.h"

namespace Talvor::Platform
{

// One string of a POSIX module's table, which the module exports under StringTableSymbol; the table ends
// with an entry whose text is null.
struct StringTableEntry
{
    unsigned id;
    const wchar_t* text;
};
inline constexpr char StringTableSymbol[] = "TalvorStringResources";

// Copies string id of the library's table (null: the program's) into buffer, cut to room - 1 UTF-16 units, with
// a NUL; gives the units copied. No such string (also any id beyond the 16 bits of a resource id) gives 0 and an
// empty text; nothing is written when room is 0 or less.
int LoadLibraryString(LibraryHandle library, unsigned id, wchar_t* buffer, int room);

} // namespace Talvor::Platform
