/*
 * Passes one record to each child in turn, undoing the message changes a child's modifiers make
 * before the next child runs. Only the message is restored; changes to other fields would carry
 * over.
 */
#include "NativeTools/Log/LoggerAggregator.h"

#include "NativeTools/Log/LogRecord.h"
#include "NativeTools/SmartPointers.h"

#include <string>
#include <utility>

namespace Talvor::Log
{

namespace
{
// Gives each child the message as it came in, and puts it back when a child throws.
class MessageRestore
{
public:
    explicit MessageRestore(LogRecord& record) : record_(record), message_(record.message) {}
    ~MessageRestore()
    {
        // Reached with the flag set only when a child, or the copy in AfterChild, threw; the saved
        // text is no longer needed and can be moved.
        if (childRunning_)
            record_.message = std::move(message_);
    }
    MessageRestore(const MessageRestore&) = delete;
    MessageRestore& operator=(const MessageRestore&) = delete;

    void BeforeChild() noexcept { childRunning_ = true; }
    void AfterChild()
    {
        // Copied, not moved, because later children need the saved text again.
        record_.message.assign(message_);
        childRunning_ = false;
    }

private:
    LogRecord& record_;
    std::wstring message_;
    bool childRunning_ = false;
};
} // namespace

LoggerAggregator::LoggerAggregator(ILogger* a, ILogger* b, ILogger* c, ILogger* d, ILogger* e)
    : ILogger(LogLevels::Verbose)
{
    for (ILogger* logger : {a, b, c, d, e})
        AddLogger(logger);
}

LoggerAggregator::~LoggerAggregator() = default;

void LoggerAggregator::AddLogger(ILogger* logger)
{
    // The deleter keeps the shared pointer from destroying a child that belongs to the caller.
    if (logger != nullptr)
        loggers_.emplace_back(logger, NullDeleter());
}

void LoggerAggregator::Log(LogRecord& record)
{
    if (record.level > level_)
        return;
    MessageRestore restore(record);
    for (const auto& logger : loggers_)
    {
        restore.BeforeChild();
        logger->Log(record);
        restore.AfterChild();
    }
}

} // namespace Talvor::Log
