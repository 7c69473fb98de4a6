#include "NativeTools/Log/FileWriter.h"

#include "NativeTools/Log/LogRecord.h"
#include "NativeTools/Platform/LineEnd.h"
#include "NativeTools/Platform/OwnFiles.h"
#include "NativeTools/TextConversions.h"

namespace Talvor::Log
{

void FileWriter::SetFile(std::wstring_view path, bool append, std::string_view firstLine)
{
    SetFile(path, append, std::wstring_view(AnsiToWide(firstLine)));
}

void FileWriter::SetFile(std::wstring_view path, bool append, std::wstring_view firstLine)
{
    path_.assign(path);
    append_ = append;
    if (!firstLine.empty())
        WriteLine(firstLine);
}

void FileWriter::DoWrite(const LogRecord& record)
{
    WriteLine(record.message);
}

void FileWriter::WriteLine(std::wstring_view text)
{
    std::string bytes;
    bytes.reserve(text.size() + 2);
    // Written as a text-mode stream would: each line feed becomes the platform's line end.
    for (const char c : Utf16ToUtf8(text))
    {
        if (c == '\n')
            bytes += Platform::LineEnd;
        else
            bytes += c;
    }
    if (text.empty() || text.back() != L'\n')
        bytes += Platform::LineEnd;
    // The log lies in the shared temporary folder: only a regular file of this user is written, so a link
    // or a FIFO planted at its name is neither followed nor waited on. Only the first line may truncate,
    // also when it could not be written.
    const bool truncate = !append_;
    append_ = true;
    Platform::AppendToOwnFile(path_, bytes, truncate);
}

} // namespace Talvor::Log
