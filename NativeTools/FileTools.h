// Whole-file reading and writing, file tests and file streams on wide paths. Narrow paths are in the ANSI
// code page. File contents are bytes in a narrow string, never converted. Other handles may read and write
// the same files at the same time. Failures show in the result; nothing throws but allocation.
#pragma once

#include "NativeTools/Span.h"

#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>

namespace Talvor
{

// True when path names an existing file-system entry that is not a directory.
bool FileExists(std::wstring_view path);

// The file's size in bytes; 0 when the path is empty or the file cannot be opened.
std::uint64_t GetFileSize(std::string_view path);
std::uint64_t GetFileSize(std::wstring_view path);

// The whole file as bytes; the empty string when it cannot be opened.
std::string ReadFileContents(std::string_view path);
std::string ReadFileContents(std::wstring_view path);

// Reads the whole file into the start of buffer, leaving the rest of it as it was; false, reading nothing,
// when the path is empty, the file is larger than the buffer or cannot be opened.
bool ReadFileInto(std::string_view path, Span<char> buffer);

// Replaces the file's contents with bytes, creating the file when missing; true on success.
bool WriteFileContents(std::string_view path, Span<const char> bytes);

// Appends text at the end of the file, creating it when missing; true on success. Line feeds are written as
// the platform's newline.
bool AppendTextToFile(std::wstring_view path, std::string_view text);

// Opens stream on path with mode plus output (input); true when the stream is usable afterwards.
bool OpenOutputFile(std::ofstream& stream, std::wstring_view path, std::ios_base::openmode mode);
bool OpenInputFile(std::ifstream& stream, std::wstring_view path, std::ios_base::openmode mode);

} // namespace Talvor
