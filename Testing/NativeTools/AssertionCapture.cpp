/*
 * Swaps the current assertion handler for a private one while a capture object lives, and keeps
 * the reports that this handler logs. The failure count comes from the handler and the texts from
 * the recorder, so the two can differ for a site that keeps failing. Nested captures must end in
 * reverse order, because each puts back the handler it found.
 */
#include "Testing/NativeTools/AssertionCapture.h"

#include "NativeTools/Log/ILogger.h"
#include "NativeTools/Log/LogRecord.h"
#include "NativeTools/TextConversions.h"

#include <mutex>

namespace Talvor::Testing
{

class AssertionCapture::Recorder final : public Log::ILogger
{
public:
    Recorder() : ILogger(Log::LogLevels::Verbose) {}

    void Log(Log::LogRecord& record) override
    {
        std::string text = Utf16ToUtf8(record.message);
        // Cut at the trace header, so that HasFailure cannot match a fragment that occurs only in
        // a stack frame.
        if (const std::size_t trace = text.find("\nStack trace:\n"); trace != std::string::npos)
            text.resize(trace);
        const Log::SourceLocation& location = record.location;
        std::lock_guard lock(mutex_);
        failures_.push_back({std::move(text), location.displayFile != nullptr ? location.displayFile : "",
                             location.function != nullptr ? location.function : "", location.line});
    }

    std::vector<CapturedAssertion> Get() const
    {
        std::lock_guard lock(mutex_);
        return failures_;
    }

    void Clear()
    {
        std::lock_guard lock(mutex_);
        failures_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<CapturedAssertion> failures_;
};

AssertionCapture::AssertionCapture()
    : recorder_(std::make_unique<Recorder>()), handler_(std::make_unique<AssertionHandler>(recorder_.get(), nullptr)),
      previous_(GetAssertionHandler())
{
    GetAssertionHandler() = handler_.get();
}

AssertionCapture::~AssertionCapture()
{
    // Runs before the members are destroyed, so the old handler is current again before handler_
    // and then recorder_ go.
    GetAssertionHandler() = previous_;
}

int AssertionCapture::GetCount() const
{
    return handler_->GetTotalFailureCount();
}

std::vector<CapturedAssertion> AssertionCapture::GetFailures() const
{
    return recorder_->Get();
}

bool AssertionCapture::HasFailure(std::string_view fragment) const
{
    for (const CapturedAssertion& failure : recorder_->Get())
        if (failure.text.find(fragment) != std::string::npos)
            return true;
    return false;
}

void AssertionCapture::Clear()
{
    handler_->Reset();
    recorder_->Clear();
}

} // namespace Talvor::Testing
