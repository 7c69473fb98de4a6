/*
 * Runs DoWrite under a lock that is released even if it throws.
 */
#include "NativeTools/Log/BaseWriter.h"

namespace Talvor::Log
{

void BaseWriter::Write(const LogRecord& record)
{
    std::lock_guard lock(mutex_);
    DoWrite(record);
}

} // namespace Talvor::Log
