/*
 * Copies log records into a list guarded by a mutex and hands that list out in several forms. A
 * capture gives its own logger the writer before it makes that logger global, so no record can
 * arrive without a place to go. Nested captures must end in reverse order, because each restores
 * the logger it found. The reading methods work on a snapshot from Records(), so records logged
 * meanwhile show up only in a later call.
 */
#include "Testing/NativeTools/LogCapture.h"

#include "NativeTools/Log/GlobalLogger.h"
#include "NativeTools/Log/LogRecord.h"
#include "NativeTools/TextConversions.h"

namespace Talvor::Testing
{

void CapturingWriter::Write(const Log::LogRecord& record)
{
    // Copied before the lock is taken, so that other threads wait only for the append. A null
    // function name becomes empty text, since a std::string must not be built from null.
    CapturedRecord copy{record.level, record.message,
                        record.location.function != nullptr ? record.location.function : "", record.location.line,
                        record.thisValue};
    const std::lock_guard lock(mutex_);
    records_.push_back(std::move(copy));
}

std::vector<CapturedRecord> CapturingWriter::Records() const
{
    const std::lock_guard lock(mutex_);
    return records_;
}

void CapturingWriter::Clear()
{
    const std::lock_guard lock(mutex_);
    records_.clear();
}

LogCapture::LogCapture(Log::LogLevel level)
    : writer_(std::make_shared<CapturingWriter>()), logger_(level), previous_(Log::GetGlobalLogger())
{
    logger_.AddWriter(writer_);
    Log::SetGlobalLogger(&logger_);
}

LogCapture::~LogCapture()
{
    Log::SetGlobalLogger(previous_);
}

std::vector<CapturedLine> LogCapture::Lines() const
{
    std::vector<CapturedLine> lines;
    for (const CapturedRecord& record : Records())
        lines.push_back({record.level, Utf16ToUtf8(record.message)});
    return lines;
}

std::vector<std::wstring> LogCapture::Messages() const
{
    std::vector<std::wstring> messages;
    // The records belong to this call's snapshot, so moving their messages out leaves the writer's
    // list whole.
    for (CapturedRecord& record : Records())
        messages.push_back(std::move(record.message));
    return messages;
}

std::vector<std::string> LogCapture::Utf8Messages() const
{
    std::vector<std::string> messages;
    for (const CapturedRecord& record : Records())
        messages.push_back(Utf16ToUtf8(record.message));
    return messages;
}

std::wstring LogCapture::Text() const
{
    std::wstring text;
    for (const CapturedRecord& record : Records())
        text += record.message + L"\n";
    return text;
}

bool LogCapture::Contains(std::wstring_view fragment) const
{
    for (const CapturedRecord& record : Records())
        if (record.message.find(fragment) != std::wstring::npos)
            return true;
    return false;
}

} // namespace Talvor::Testing
