#pragma once
// Writes each message as a UTF-8 line of a file that it opens and closes for every line, so other
// programs can read the log while the process runs. The first line written (the first line given to
// SetFile, or the first record) truncates the file unless the writer was set to append; later lines
// always append. Only a regular file of this user is written (a link at the path is not followed, and
// nothing else standing there is waited on): a file that cannot be opened loses the line silently.

#include "NativeTools/Log/BaseWriter.h"

#include <string>
#include <string_view>

namespace Talvor::Log
{

class FileWriter final : public BaseWriter
{
public:
    FileWriter() = default;
    ~FileWriter() = default;

    // Set-up, before the writer is reachable from a logger. A non-empty first line (ANSI code page)
    // is written at once.
    void SetFile(std::wstring_view path, bool append, std::string_view firstLine);
    void SetFile(std::wstring_view path, bool append, std::wstring_view firstLine);

    // Writes the text and, unless it ends with a line feed, a line break.
    void WriteLine(std::wstring_view text);

protected:
    void DoWrite(const LogRecord& record) override;

private:
    std::wstring path_;
    bool append_ = false;
};

} // namespace Talvor::Log
