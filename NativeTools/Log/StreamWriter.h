#pragma once
// Writes each message (ANSI code page) to a narrow output stream it does not own, adding a line feed
// unless the message ends with one. A stream in a failed state loses the text silently.

#include "NativeTools/Log/BaseWriter.h"

#include <iosfwd>

namespace Talvor::Log
{

class StreamWriter final : public BaseWriter
{
public:
    // A null stream means standard output.
    explicit StreamWriter(std::ostream* stream = nullptr);
    ~StreamWriter() = default;

protected:
    void DoWrite(const LogRecord& record) override;

private:
    std::ostream* stream_;
};

} // namespace Talvor::Log
