// The process's ANSI code page (UTF-8 in the POSIX build) against wide UTF-16 text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Talvor::Platform
{

// Largest view that one conversion call accepts; longer texts are converted in chunks that end on
// character boundaries.
constexpr std::size_t MaxCodePageChunk = 0x7FFFFFFF;

// Append the conversion of text (at most MaxCodePageChunk characters, NULs included) to result.
// Invalid input becomes U+FFFD; wide units without a character of the code page become its default character.
void AppendAnsiAsWide(std::string_view text, std::wstring& result);
void AppendWideAsAnsi(std::wstring_view text, std::string& result);

} // namespace Talvor::Platform
