#include "NativeTools/Log/GlobalLogger.h"

#include "NativeTools/Log/Logger.h"
#include "NativeTools/Log/SystemDebugWriter.h"
#include "NativeTools/Log/TemplateFormatter.h"

#include <atomic>

namespace Talvor::Log
{

namespace
{
// Null stands for the default logger. Set once at start-up and then only read; the atomic keeps the
// read on other threads well defined.
std::atomic<ILogger*> globalLogger{nullptr};

// The default logger's threshold, known without building it.
constexpr LogLevel DefaultLoggerLevel = LogLevels::Info;

// Built on a temporary that is then copied, so the static logger shares its writer and formatter.
Logger* MakeDebugOutputLogger(LogLevel level, const char* lineTemplate)
{
    Logger logger(level);
    logger.AddWriter(std::make_shared<SystemDebugWriter>());
    logger.AddModifier(std::make_shared<TemplateFormatter>(lineTemplate));
    // Never deleted: log calls from static destructors must still find it.
    return new Logger(logger);
}
} // namespace

std::atomic<LogLevel> Detail::globalLoggerLevel{DefaultLoggerLevel};

void Detail::RefreshGlobalLoggerLevel(const ILogger& changed) noexcept
{
    const ILogger* global = globalLogger.load(std::memory_order_acquire);
    if (global == &changed)
        globalLoggerLevel.store(changed.GetLevel(), std::memory_order_relaxed);
}

ILogger* GetGlobalLogger() noexcept
{
    ILogger* logger = globalLogger.load(std::memory_order_acquire);
    return logger != nullptr ? logger : GetDefaultLogger();
}

void SetGlobalLogger(ILogger* logger) noexcept
{
    Detail::globalLoggerLevel.store(logger != nullptr ? logger->GetLevel() : DefaultLoggerLevel,
                                    std::memory_order_relaxed);
    globalLogger.store(logger, std::memory_order_release);
}

Logger* GetDefaultLogger()
{
    static Logger* const logger = MakeDebugOutputLogger(DefaultLoggerLevel, "[{level:{0}}] {message}");
    return logger;
}

Logger* GetDiagnosticLogger()
{
    static Logger* const logger = MakeDebugOutputLogger(LogLevels::Undefined, "[fileline]error: {message}");
    return logger;
}

} // namespace Talvor::Log
