#pragma once
// The process-wide logger that every subsystem logs through, and the two built-in loggers that stand
// in before start-up has configured anything. The global slot never owns what it points to; it is set
// once at start-up and then only read. Beside the slot lives a copy of the installed logger's threshold,
// so that a log site tests its level with one relaxed load and nothing called.

#include "NativeTools/Log/ILogger.h"

#include <atomic>

namespace Talvor::Log
{

class Logger;

namespace Detail
{
// The threshold of the global logger; written by SetGlobalLogger and by assignments to that logger.
extern std::atomic<LogLevel> globalLoggerLevel;
// Copies the logger's threshold into globalLoggerLevel when the logger is the global one.
void RefreshGlobalLoggerLevel(const ILogger& changed) noexcept;
} // namespace Detail

// True when a record of the level would pass the global logger's threshold.
inline bool IsGlobalLevelEnabled(LogLevel level) noexcept
{
    return level <= Detail::globalLoggerLevel.load(std::memory_order_relaxed);
}

// Never null; the default logger until SetGlobalLogger installs another.
ILogger* GetGlobalLogger() noexcept;
// A null logger stores the default logger. The logger must outlive every later log call.
void SetGlobalLogger(ILogger* logger) noexcept;

// Info threshold, "[{level:{0}}] {message}" lines to the debugger output.
Logger* GetDefaultLogger();
// Info threshold, "[fileline]error: {message}" lines to the debugger output; assertion reports go
// here while the global logger is still the default one.
Logger* GetDiagnosticLogger();

} // namespace Talvor::Log
