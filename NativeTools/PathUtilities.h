// Paths as plain text, without touching the file system. Separators are the platform's preferred one and,
// where it differs, '/'. Where the platform has drive prefixes, a path whose second character is ':' starts
// with a two-character drive prefix; elsewhere, and anywhere but at the start of a path, ':' is part of a name.
// Narrow and wide forms behave alike character for character. No state; callable from any thread.
#pragma once

#include <string>
#include <string_view>

namespace Talvor
{

// The separator set, zero-terminated: the preferred separator, then '/' unless that is the preferred one.
const char* GetPathSeparators();
const wchar_t* GetPathSeparatorsWide();

// The set that the joins trim from both parts: blank, tab, carriage return and line feed.
const char* GetWhitespaceCharacters();

// The text before the last separator, keeping a drive prefix; a separator at the start of the rest gives
// the preferred separator. With drive prefixes, C:\a\b.txt gives C:\a, C:\b.txt gives C:\, C:b.txt gives
// C:; b.txt gives "".
std::string GetDirectory(std::string_view path);
std::wstring GetDirectoryWide(std::wstring_view path);

// The text after the last separator (after a drive prefix); "" when the path ends with a separator.
std::string GetFileName(std::string_view path);
std::wstring GetFileNameWide(std::wstring_view path);

// The file name up to its first (fromFirstDot) or last '.', or the whole name when it has none.
std::string GetFileNameWithoutExtension(std::string_view path, bool fromFirstDot);
std::wstring GetFileNameWithoutExtensionWide(std::wstring_view path, bool fromFirstDot);

// The path with the file name's extension removed; directory names are left alone.
std::string RemoveExtension(std::string_view path, bool fromFirstDot);
std::wstring RemoveExtensionWide(std::wstring_view path, bool fromFirstDot);

// The file name's extension from its first or last '.' (the dot included); "" when the name has no dot.
std::string GetExtension(std::string_view path, bool fromFirstDot);
std::wstring GetExtensionWide(std::wstring_view path, bool fromFirstDot);

// The path with its extension replaced by extension (a leading '.' is added when missing); an empty
// extension only removes the old one, and an empty path stays empty.
std::string ChangeExtension(std::string_view path, std::string_view extension, bool fromFirstDot);
std::wstring ChangeExtensionWide(std::wstring_view path, std::wstring_view extension, bool fromFirstDot);

// Both parts trimmed of blanks, tabs and line breaks, joined by the preferred separator unless the first
// already ends with a separator; an empty part gives the other. The second part is appended as it is.
std::string JoinPath(std::string_view first, std::string_view second);
std::wstring JoinPathWide(std::wstring_view first, std::wstring_view second);

// True for a path that starts with a separator, or whose second character is ':' and third a separator
// (the form of a drive root, tested on every platform).
bool IsAbsolutePath(std::wstring_view path);

} // namespace Talvor
