#pragma once
// Log sites: TALVOR_LOG_INFO("Loaded {} items", count) stops when the level does not pass the global
// logger's threshold, and only then reads the global logger, formats the message with fmt and logs it
// with this site's SourceLocation. Narrow format strings are in the ANSI code page; wide ones (L"...") log wide
// text. A log call never throws into its caller.

#include "NativeTools/Log/GlobalLogger.h"
#include "NativeTools/Log/ILogger.h"
#include "NativeTools/Log/LogLevel.h"
#include "NativeTools/Log/SourceLocation.h"

#include <fmt/format.h>
#include <fmt/xchar.h>

#include <utility>

namespace Talvor::Log::Detail
{

template <typename... Args>
void FormatAndLog(ILogger& logger, LogLevel level, const SourceLocation& location, fmt::format_string<Args...> format,
                  Args&&... args) noexcept
{
    try
    {
        fmt::memory_buffer text;
        fmt::vformat_to(fmt::appender(text), format, fmt::make_format_args(args...));
        logger.LogMessage(level, std::string_view(text.data(), text.size()), location, 1);
    }
    catch (...)
    {
        // Formatting can only fail for lack of memory; the line is dropped.
    }
}

template <typename... Args>
void FormatAndLog(ILogger& logger, LogLevel level, const SourceLocation& location, fmt::wformat_string<Args...> format,
                  Args&&... args) noexcept
{
    try
    {
        fmt::wmemory_buffer text;
        // The context's iterator appends straight into the buffer, as fmt::appender does for narrow text.
        fmt::vformat_to(fmt::wformat_context::iterator(text), fmt::wstring_view(format),
                        fmt::make_wformat_args(args...));
        logger.LogMessageWide(level, std::wstring_view(text.data(), text.size()), location, 1);
    }
    catch (...)
    {
    }
}

} // namespace Talvor::Log::Detail

// True when a record of the level would pass the global logger's threshold.
#define TALVOR_LOG_ENABLED(level) (::Talvor::Log::IsGlobalLevelEnabled(level))

// The level test is inline and calls nothing; the logger is read only for a record that passes it.
#define TALVOR_LOG(level, ...)                                                                                         \
    do                                                                                                                 \
    {                                                                                                                  \
        const ::Talvor::Log::LogLevel talvorLevel_ = (level);                                                          \
        if (::Talvor::Log::IsGlobalLevelEnabled(talvorLevel_))                                                         \
            ::Talvor::Log::Detail::FormatAndLog(*::Talvor::Log::GetGlobalLogger(), talvorLevel_,                       \
                                                TALVOR_SOURCE_LOCATION(), __VA_ARGS__);                                \
    } while (false)

#define TALVOR_LOG_ERROR(...) TALVOR_LOG(::Talvor::Log::LogLevels::Error, __VA_ARGS__)
#define TALVOR_LOG_WARNING(...) TALVOR_LOG(::Talvor::Log::LogLevels::Warning, __VA_ARGS__)
#define TALVOR_LOG_INFO(...) TALVOR_LOG(::Talvor::Log::LogLevels::Info, __VA_ARGS__)
#define TALVOR_LOG_VERBOSE(...) TALVOR_LOG(::Talvor::Log::LogLevels::Verbose, __VA_ARGS__)
#define TALVOR_LOG_DEBUG(...) TALVOR_LOG(::Talvor::Log::LogLevels::Debug, __VA_ARGS__)
