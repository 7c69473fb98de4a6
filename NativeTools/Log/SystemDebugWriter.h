#pragma once
// Sends each message, then a line feed, to the debugger output. No lock: a message and its line feed
// may interleave with another thread's output.

#include "NativeTools/Log/IWriter.h"

namespace Talvor::Log
{

class SystemDebugWriter final : public IWriter
{
public:
    SystemDebugWriter() = default;
    ~SystemDebugWriter() = default;

    void Write(const LogRecord& record) override;
};

} // namespace Talvor::Log
