/*
 * Does whole-file work through short-lived standard streams: a call that reads or writes opens its
 * own stream and lets the destructor close it, so calls share no state. Narrow paths go straight
 * to OpenFileStreamAnsi, while wide ones pass through OpenInputFile or OpenOutputFile, which add
 * the direction flag. Both ReadFileContents overloads end in ReadOpenedStream, which takes the
 * measured size as a first guess only. The writers flush before testing the stream, so a failure
 * to hand over buffered bytes reaches the result instead of being lost in the destructor.
 */
#include "NativeTools/FileTools.h"

#include "NativeTools/Platform/FileSystem.h"

#include <iterator>

namespace Talvor
{
namespace
{

constexpr std::ios_base::openmode BinaryInput = std::ios_base::in | std::ios_base::binary;

// The stream's length from its current end; 0 when the end cannot be reached.
std::uint64_t SizeOf(std::ifstream& stream)
{
    stream.seekg(0, std::ios_base::end);
    // tellg gives -1 on a failed stream, which the test below turns into 0. The position stays at
    // the end, so a caller that goes on to read must seek back.
    const std::streamoff end = stream.tellg();
    return end > 0 ? static_cast<std::uint64_t>(end) : 0;
}

std::string ReadOpenedStream(std::ifstream& stream)
{
    std::string contents;
    if (!stream.is_open())
        return contents;
    const std::uint64_t size = SizeOf(stream);
    stream.seekg(0, std::ios_base::beg);
    contents.resize(static_cast<std::size_t>(size));
    stream.read(contents.data(), static_cast<std::streamsize>(size));
    // Keeps only what arrived. A file measured at 10 bytes but since cut to 6 leaves 6 and a
    // failed stream, so the append is skipped; one grown to 14 gets its last 4 there.
    contents.resize(static_cast<std::size_t>(stream.gcount()));
    // Whatever the file gained since its size was taken is read too.
    if (!stream.fail())
        contents.append(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    return contents;
}

} // namespace

bool FileExists(std::wstring_view path)
{
    return Platform::QueryPathKind(path) == Platform::PathKind::File;
}

std::uint64_t GetFileSize(std::string_view path)
{
    if (path.empty())
        return 0;
    std::ifstream stream;
    Platform::OpenFileStreamAnsi(stream, path, BinaryInput);
    return stream.is_open() ? SizeOf(stream) : 0;
}

std::uint64_t GetFileSize(std::wstring_view path)
{
    if (path.empty())
        return 0;
    std::ifstream stream;
    if (!OpenInputFile(stream, path, std::ios_base::binary))
        return 0;
    return SizeOf(stream);
}

std::string ReadFileContents(std::string_view path)
{
    std::ifstream stream;
    Platform::OpenFileStreamAnsi(stream, path, BinaryInput);
    return ReadOpenedStream(stream);
}

std::string ReadFileContents(std::wstring_view path)
{
    std::ifstream stream;
    OpenInputFile(stream, path, std::ios_base::binary);
    return ReadOpenedStream(stream);
}

bool ReadFileInto(std::string_view path, Span<char> buffer)
{
    if (path.empty())
        return false;
    // A file that cannot be opened also gives 0 and passes the size test; the second open tells it
    // from an empty one.
    const std::uint64_t size = GetFileSize(path);
    const std::uint64_t capacity = buffer.size() > 0 ? static_cast<std::uint64_t>(buffer.size()) : 0;
    if (size > capacity)
        return false;
    std::ifstream stream;
    Platform::OpenFileStreamAnsi(stream, path, BinaryInput);
    if (!stream.is_open())
        return false;
    // Asks for the measured size only, so later growth cannot overrun buffer; a file that shrank
    // sets the fail bit and gives false.
    stream.read(buffer.data(), static_cast<std::streamsize>(size));
    return !stream.fail();
}

bool WriteFileContents(std::string_view path, Span<const char> bytes)
{
    std::ofstream stream;
    Platform::OpenFileStreamAnsi(stream, path, std::ios_base::out | std::ios_base::binary | std::ios_base::trunc);
    if (!stream.is_open())
        return false;
    if (bytes.size() > 0)
        stream.write(bytes.data(), bytes.size());
    stream.flush();
    return !stream.fail();
}

bool AppendTextToFile(std::wstring_view path, std::string_view text)
{
    std::ofstream stream;
    // No binary flag: text mode is what converts the line feeds.
    if (!OpenOutputFile(stream, path, std::ios_base::app))
        return false;
    stream.write(text.data(), static_cast<std::streamsize>(text.size()));
    stream.flush();
    return !stream.fail();
}

bool OpenOutputFile(std::ofstream& stream, std::wstring_view path, std::ios_base::openmode mode)
{
    Platform::OpenFileStream(stream, path, mode | std::ios_base::out);
    return !stream.fail();
}

bool OpenInputFile(std::ifstream& stream, std::wstring_view path, std::ios_base::openmode mode)
{
    Platform::OpenFileStream(stream, path, mode | std::ios_base::in);
    return !stream.fail();
}

} // namespace Talvor
