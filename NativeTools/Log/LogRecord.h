#pragma once
// What loggers, modifiers and writers receive. Built on the caller's stack by ILogger::LogMessage,
// passed by reference down the chain, and alive for one log call; modifiers rewrite the message.

#include "NativeTools/DateTime.h"
#include "NativeTools/Log/LogLevel.h"
#include "NativeTools/Log/SourceLocation.h"

#include <cstdint>
#include <string>

namespace Talvor::Log
{

struct LogRecord
{
    LogLevel level = 0;
    std::wstring message;       // UTF-16
    std::uint32_t ticks = 0;    // ms from the start of the logger that built the record
    std::uint32_t threadId = 0; // the calling thread
    std::uint32_t memoryKb = 0; // process memory in KB, low 32 bits
    SourceLocation location{nullptr, nullptr, 0};
    DateTime dateTime;            // local time at which the record was built
    std::uintptr_t thisValue = 0; // the object logged for; 1 means none

    // Level 0, everything empty or zero.
    LogRecord() = default;
    // Samples thread id, memory and local time; empty message, thisValue 0.
    LogRecord(LogLevel level, std::uint32_t ticks, const SourceLocation& location);
};

} // namespace Talvor::Log
