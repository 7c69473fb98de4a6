#pragma once
// A modifier rewrites the message of a record in place before the writers see it. Modify may run on
// several threads at once. No virtual destructor: modifiers are owned through shared pointers made
// from their concrete type.

namespace Talvor::Log
{

struct LogRecord;

class IModifier
{
public:
    virtual void Modify(LogRecord& record) = 0;

protected:
    ~IModifier() = default;
};

} // namespace Talvor::Log
