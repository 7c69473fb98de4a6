#pragma once
// The abstract logger. LogMessage and LogMessageWide stamp a record (ticks since the logger started,
// thread, memory, local time) and hand it to Log; they never test the level themselves, the call
// site does before it formats. Any number of threads may log at once.

#include "NativeTools/Log/LogLevel.h"
#include "NativeTools/Log/SourceLocation.h"

#include <cstdint>
#include <string_view>

namespace Talvor::Log
{

struct LogRecord;

class ILogger
{
public:
    // A level of 0 or less gives the threshold Info.
    explicit ILogger(LogLevel level);
    ILogger(const ILogger&) = default;
    // Also keeps the global logger's level test in step when this is the global logger.
    ILogger& operator=(const ILogger& other);

    // Passes the record on when its level is at most this logger's threshold.
    virtual void Log(LogRecord& record) = 0;
    virtual ~ILogger();

    LogLevel GetLevel() const noexcept { return level_; }

    // Milliseconds since construction, in 32 bits.
    std::int32_t GetElapsedMilliseconds() const noexcept;

    // Narrow text in the ANSI code page. Never throws: a failing modifier or writer loses the record.
    void LogMessage(LogLevel level, std::string_view text, const SourceLocation& location,
                    std::uintptr_t thisValue = 1) noexcept;
    // The same with wide text.
    void LogMessageWide(LogLevel level, std::wstring_view text, const SourceLocation& location,
                        std::uintptr_t thisValue = 1) noexcept;

protected:
    LogLevel level_;
    std::int32_t startTicks_;
};

} // namespace Talvor::Log
