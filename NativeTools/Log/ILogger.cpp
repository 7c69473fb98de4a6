#include "NativeTools/Log/ILogger.h"

#include "NativeTools/Log/AnsiWidening.h"
#include "NativeTools/Log/GlobalLogger.h"
#include "NativeTools/Log/LogRecord.h"
#include "NativeTools/Platform/CalendarTime.h"
#include "NativeTools/ProcessInfo.h"
#include "NativeTools/TextConversions.h"
#include "NativeTools/Timing.h"

#include <utility>

namespace Talvor::Log
{

namespace
{
constexpr std::size_t LineRoom = 128;

// The local time of DateTime::Now, converted once per second and thread: the conversion costs far
// more than the rest of a record's stamp, and within one second it gives the same fields.
DateTime LocalTimeNow()
{
    thread_local std::int64_t convertedSecond = -1;
    thread_local DateTime converted;
    const std::int64_t now = Platform::CurrentSecondsSinceEpoch();
    if (now != convertedSecond)
    {
        converted = DateTime(now, 0);
        convertedSecond = now;
    }
    return converted;
}

std::uint32_t TicksSince(std::int32_t startTicks)
{
    return static_cast<std::uint32_t>(GetTickMilliseconds()) - static_cast<std::uint32_t>(startTicks);
}

void Stamp(LogRecord& record, LogLevel level, std::int32_t startTicks, const SourceLocation& location,
           std::uintptr_t thisValue)
{
    record.level = level;
    record.ticks = TicksSince(startTicks);
    record.threadId = GetCallingThreadId();
    record.memoryKb = static_cast<std::uint32_t>(GetProcessMemoryKb());
    record.location = location;
    record.dateTime = LocalTimeNow();
    record.thisValue = thisValue;
}
} // namespace

ILogger::ILogger(LogLevel level)
    : level_(level > 0 ? level : LogLevels::Info), startTicks_(static_cast<std::int32_t>(GetTickMilliseconds()))
{
}

ILogger& ILogger::operator=(const ILogger& other)
{
    level_ = other.level_;
    startTicks_ = other.startTicks_;
    Detail::RefreshGlobalLoggerLevel(*this);
    return *this;
}

ILogger::~ILogger() = default;

std::int32_t ILogger::GetElapsedMilliseconds() const noexcept
{
    return static_cast<std::int32_t>(TicksSince(startTicks_));
}

void ILogger::LogMessage(LogLevel level, std::string_view text, const SourceLocation& location,
                         std::uintptr_t thisValue) noexcept
{
    try
    {
        LogRecord record;
        // Room for the line that the formatters usually make of the message.
        record.message.reserve(text.size() + LineRoom);
        Detail::AppendAnsiText(record.message, text);
        Stamp(record, level, startTicks_, location, thisValue);
        Log(record);
    }
    catch (...)
    {
        // A log call must never break its caller; the record is lost.
    }
}

void ILogger::LogMessageWide(LogLevel level, std::wstring_view text, const SourceLocation& location,
                             std::uintptr_t thisValue) noexcept
{
    try
    {
        LogRecord record;
        record.message.reserve(text.size() + LineRoom);
        record.message.assign(text);
        Stamp(record, level, startTicks_, location, thisValue);
        Log(record);
    }
    catch (...)
    {
    }
}

} // namespace Talvor::Log
