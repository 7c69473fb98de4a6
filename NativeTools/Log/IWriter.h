#pragma once
// A writer is the end of a logger's chain: it puts the finished message somewhere. Write may run on
// several threads at once. No virtual destructor: writers are owned through shared pointers made from
// their concrete type.

namespace Talvor::Log
{

struct LogRecord;

class IWriter
{
public:
    virtual void Write(const LogRecord& record) = 0;

protected:
    ~IWriter() = default;
};

} // namespace Talvor::Log
