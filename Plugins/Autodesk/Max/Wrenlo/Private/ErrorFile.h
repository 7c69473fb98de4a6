#pragma once
// The temporary file into which the host writes the errors of a quietly run script. It is created empty,
// exclusively and readable by its owner only, under a name nobody can predict, so no other process can
// plant or read its text.

#include <string>

namespace Talvor::Plugins::Autodesk::Max::Wrenlo
{

// Creates a new file "tempfile_<random number>.txt" in the TEMP folder and returns its path; empty when no
// file could be created.
std::wstring MakeTempFileName();

// The file's text, read in the code page (an invalid byte becomes U+FFFD), after which the file is deleted. A missing
// file gives the empty text and "Unable to open file: <path>" on the standard error stream; a file that cannot be
// deleted gives "Error deleting file: <path>" there, and its text all the same.
std::wstring ReadAndDeleteTextFile(const std::wstring& path);

} // namespace Talvor::Plugins::Autodesk::Max::Wrenlo
