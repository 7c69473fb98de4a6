/*
 * Fills a record with values sampled on the calling thread, so construct it on the thread that
 * logs.
 */
#include "NativeTools/Log/LogRecord.h"

#include "NativeTools/ProcessInfo.h"

namespace Talvor::Log
{

LogRecord::LogRecord(LogLevel level, std::uint32_t ticks, const SourceLocation& location)
    : level(level), ticks(ticks), threadId(GetCallingThreadId()),
      memoryKb(static_cast<std::uint32_t>(GetProcessMemoryKb())), location(location), dateTime(DateTime::Now())
{
}

} // namespace Talvor::Log
