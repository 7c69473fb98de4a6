#pragma once
// A writer that serialises its own writes: Write locks the writer's mutex around DoWrite. Two
// writers never wait for each other.

#include "NativeTools/Log/IWriter.h"

#include <mutex>

namespace Talvor::Log
{

class BaseWriter : public IWriter
{
public:
    void Write(const LogRecord& record) override;

protected:
    BaseWriter() = default;
    ~BaseWriter() = default;

    virtual void DoWrite(const LogRecord& record) = 0;

private:
    std::mutex mutex_;
};

} // namespace Talvor::Log
