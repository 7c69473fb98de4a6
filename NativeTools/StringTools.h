// String utilities: case conversion, Base64, hexadecimal dumps, number parsing with fixed failure texts,
// printf-style formatting into a growing buffer, and line-oriented stream reading and writing.
// Stream readers accept "\n", "\r\n" and a lone "\r" (GetLine) or "\n" with an optional "\r" before it.
#pragma once

#include "NativeTools/StringToolsBase.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Talvor
{

// Byte-wise toupper/tolower of the current C locale.
std::string ToUpper(std::string_view text);
std::string ToLower(std::string_view text);

// True when every byte is 0; an empty view gives true.
bool IsAllZero(std::string_view bytes);

// Standard Base64 (RFC 4648) with '=' padding.
std::string ToBase64(const void* data, std::uint32_t count);
// Decodes Base64, skipping every character outside the alphabet ('=', white space, anything else);
// decodedData receives the bytes. Never fails.
void FromBase64(std::string_view text, std::string& decodedData);
// Decodes into buffer; gives the number of bytes written, or capacity + 1 when they did not all fit
// (decoding stops at the first byte that does not fit).
std::int32_t FromBase64ToBuffer(std::string_view text, void* buffer, std::int32_t capacity);

// 0 to 15 for a hexadecimal digit of either case, else -1.
int HexDigitValue(char character);
// Two upper-case digits per byte; the separator after every groupSize bytes (when both are non-zero),
// "\n" after every bytesPerLine bytes (when non-zero); no trailing separator or line feed.
std::string ToHexString(const void* data, std::uint32_t count, std::uint32_t groupSize = 0, char separator = 0,
                        std::uint32_t bytesPerLine = 0);
// Pairs of hexadecimal digits, characters other than ASCII letters and digits skipped between pairs.
// Malformed input (a letter or digit without its pair, a non-hexadecimal letter) gives the empty string.
std::string FromHexString(std::string_view text);

// strtol-style decimal reading: leading white space and a sign accepted, reading stops at the first
// character that does not belong. Throw std::invalid_argument ("invalid StringToInt argument") when nothing
// was read and std::out_of_range ("StringToInt argument out of range") when the value does not fit; the
// 64-bit and double forms name themselves in their texts.
int StringToInt(std::string_view text);
std::int64_t StringToInt64(std::string_view text);
double StringToDouble(std::string_view text);
// The same readings; false instead of throwing, and result is written only on success.
bool StringToInt(std::string_view text, int& result);
bool StringToInt64(std::string_view text, std::int64_t& result);
bool StringToDouble(std::string_view text, double& result);

// Splits trailing ASCII digits off: "Box012" gives ("Box", 12), "Box" gives ("Box", 0). Throws as
// StringToInt when the digits do not fit an int.
std::pair<std::string, int> SplitTrailingNumber(std::string_view text);

// Writes the formatted text into buffer, at most capacity characters, in the manner of _vsnprintf: a text
// that fills the buffer need not be terminated.
using TextFormatter = int (*)(char* buffer, std::size_t capacity, const char* format, va_list arguments);
using TextFormatterWide = int (*)(wchar_t* buffer, std::size_t capacity, const wchar_t* format, va_list arguments);

// Formatters with _vsnprintf's behaviour over the C library's printf family: when the text does not fit,
// exactly capacity characters are written and no terminator. Give the text's length, or -1 when it is
// longer than capacity (or on a format error).
int FormatBounded(char* buffer, std::size_t capacity, const char* format, va_list arguments);
int FormatBoundedWide(wchar_t* buffer, std::size_t capacity, const wchar_t* format, va_list arguments);

// Formats through formatter into a buffer of 256 characters that doubles up to 16,384 until the text fits;
// a longer text is cut to 16,384 characters. The result ends at the text's first NUL.
std::string FormatText(TextFormatter formatter, const char* format, ...);
std::wstring FormatTextWide(TextFormatterWide formatter, const wchar_t* format, ...);

// Reads one line ending in "\n", "\r\n" or a lone "\r" (the ending is consumed, not stored); sets the
// stream's fail state when the input ends before any character was read.
std::istream& GetLine(std::istream& stream, std::string& line);

// Appends each line of the stream (up to "\n", one "\r" directly before it dropped) to lines, which is not
// cleared. An unterminated last line is kept as it stands, a final "\r" included.
void ReadLines(std::istream& stream, std::vector<std::string>& lines);
void ReadLines(std::wistream& stream, std::vector<std::wstring>& lines);
// The stream's lines, each followed by the platform's line end (Platform::LineEnd), the last one too.
std::string ReadAllText(std::istream& stream);
std::wstring ReadAllText(std::wistream& stream);
// Writes each line and a line end with a flush; does nothing on a failed stream and stops once it fails.
void WriteLines(std::ostream& stream, const std::vector<std::string>& lines);
void WriteLines(std::wostream& stream, const std::vector<std::wstring>& lines);

// ReadAllText of the file at path (ANSI code page); the empty string when it cannot be opened.
std::string ReadTextFile(std::string_view path);

} // namespace Talvor
