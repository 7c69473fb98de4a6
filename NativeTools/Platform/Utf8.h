// Strict UTF-8 against wide UTF-16 text, the same on every platform: the form of text that the system's
// services take as UTF-8 (the POSIX build's ANSI code page, web requests), unlike the library's lenient
// Utf8ToUtf16 and Utf16ToUtf8, which convert unit by unit.
#pragma once

#include <string>
#include <string_view>

namespace Talvor::Platform
{

// Append the conversion of text to result. Invalid input becomes U+FFFD: in UTF-8 each maximal invalid
// subsequence, in UTF-16 each unpaired surrogate.
void AppendUtf8AsWide(std::string_view text, std::wstring& result);
void AppendWideAsUtf8(std::wstring_view text, std::string& result);

// The same, into a new string.
std::wstring Utf8AsWide(std::string_view text);
std::string WideAsUtf8(std::wstring_view text);

} // namespace Talvor::Platform
