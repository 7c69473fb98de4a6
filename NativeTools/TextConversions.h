// Conversions between the three forms of text: wide strings of UTF-16 units (one unit per wchar_t),
// narrow text in the ANSI code page (UTF-8 in this build), and narrow UTF-8. Also terminated copies of
// string views and copies into task memory for receivers that free them with FreeTaskMemory.
// No conversion fails on its content; allocation failures raise std::bad_alloc.
#pragma once

#include "NativeTools/SmartPointers.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace Talvor
{

// Each unit on its own: below 0x80 one byte, below 0x800 two, else three. Surrogates are not paired, so
// every string of 16-bit units survives Utf16ToUtf8 followed by Utf8ToUtf16.
std::string Utf16ToUtf8(std::wstring_view text);

// Lenient decoder, the reverse of Utf16ToUtf8: bytes up to 0xC0 give themselves, 0xC1-0xDF lead two
// bytes, 0xE0 and above lead three (kept to 16 bits); continuation bytes are not checked. A sequence cut
// short by the end of the input reads nothing past it and gives its lead byte as a unit.
std::wstring Utf8ToUtf16(std::string_view text);

// ANSI code page to wide text, all of the view's characters (embedded NULs included), no terminator.
// Invalid sequences become U+FFFD.
std::wstring AnsiToWide(std::string_view text);

// Wide text to the ANSI code page; units the code page cannot hold (unpaired surrogates) become the
// default character.
std::string WideToAnsi(std::wstring_view text);

// Narrows unit by unit: units below 256 give that byte, all others 0xFF. The result has the input's length.
std::string WideToNarrowLatin1(std::wstring_view text);

// Terminated text with the view's characters. A bare view is copied (the length of what follows it is
// unknown), except that an empty view borrows a static empty text. Strings and C strings are terminated
// already and are borrowed: the result is valid while the string lives unchanged.
UniquePtr<char const> MakeNullTerminated(std::string_view text);
UniquePtr<char const> MakeNullTerminated(const std::string& text);
UniquePtr<char const> MakeNullTerminated(std::string&& text);
UniquePtr<char const> MakeNullTerminated(const char* text);
UniquePtr<wchar_t const> MakeNullTerminatedWide(std::wstring_view text);
UniquePtr<wchar_t const> MakeNullTerminatedWide(const std::wstring& text);
UniquePtr<wchar_t const> MakeNullTerminatedWide(std::wstring&& text);
UniquePtr<wchar_t const> MakeNullTerminatedWide(const wchar_t* text);

// Terminated copy in task memory, up to the first embedded NUL; the receiver frees it with FreeTaskMemory.
// Gives null, writing nothing, when the task allocator has no memory.
char* CopyToTaskMemory(std::string_view text);
wchar_t* CopyToTaskMemoryWide(std::wstring_view text);
// Frees memory from CopyToTaskMemory or CopyToTaskMemoryWide; null is ignored.
void FreeTaskMemory(void* memory);

namespace Detail
{
// AnsiToWide and WideToAnsi convert in chunks of at most maxChunk characters that end on character
// boundaries, since the system conversions take a 32-bit length.
std::wstring AnsiToWideInChunks(std::string_view text, std::size_t maxChunk);
std::string WideToAnsiInChunks(std::wstring_view text, std::size_t maxChunk);
} // namespace Detail

} // namespace Talvor
