#include "NativeTools/Log/FileWriter.h"

#include "NativeTools/FileTools.h"
#include "NativeTools/Log/LogRecord.h"
#include "NativeTools/TextConversions.h"

#include <fstream>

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
    std::ofstream stream;
    const std::ios_base::openmode mode = append_ ? std::ios_base::app : std::ios_base::trunc;
    const bool opened = OpenOutputFile(stream, path_, mode);
    // Only the first line may truncate, also when it could not be written.
    append_ = true;
    if (!opened)
        return;
    // Opened in text mode: each line feed becomes the platform's line end.
    stream << Utf16ToUtf8(text);
    if (text.empty() || text.back() != L'\n')
        stream << '\n' << std::flush;
}

} // namespace Talvor::Log
