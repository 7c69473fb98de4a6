/*
 * Records failed assertions per site, logs them, passes them to a hook, and offers helpers that
 * report a failure and then throw. ReportAssertionFailure packs the texts and location into an
 * AssertionFailure, and Report merges it with an equal recorded one or adds it, under the
 * handler's mutex. Logging and the hook run with that mutex still held. A per-thread chain of
 * running reports therefore tells calls made from inside a report not to lock again.
 */
#include "NativeTools/AssertionHandler.h"

#include "NativeTools/Debugger.h"
#include "NativeTools/Environment.h"
#include "NativeTools/Log/GlobalLogger.h"
#include "NativeTools/Log/Logger.h"
#include "NativeTools/ProcessInfo.h"
#include "NativeTools/StackTrace.h"

#include <cstring>
#include <iostream>
#include <limits>
#include <stdexcept>
#include <string>

namespace Talvor
{

namespace
{
// The handlers whose report runs on this thread, innermost first. A failure raised inside a report
// (by a writer, a modifier or the hook) must not lock that handler's mutex again.
struct ActiveReport
{
    const AssertionHandler* handler;
    // The report that was already running on this thread when this one began, for another handler;
    // null for the outermost.
    const ActiveReport* outer;
};
// Points at nodes inside ActiveReportScope objects on this thread's stack, so it needs no lock.
thread_local const ActiveReport* activeReports = nullptr;

// Searches the whole chain, not just its head: if A's report triggers B's and that one fails back
// into A, A's mutex is still held further out.
bool IsReportingOnThisThread(const AssertionHandler* handler) noexcept
{
    for (const ActiveReport* report = activeReports; report != nullptr; report = report->outer)
        if (report->handler == handler)
            return true;
    return false;
}

// Links a report into the chain for its lifetime and unlinks it even when a writer or hook throws.
// Copying is disabled because activeReports points into the object itself.
class ActiveReportScope
{
public:
    explicit ActiveReportScope(const AssertionHandler* handler) noexcept : report_{handler, activeReports}
    {
        activeReports = &report_;
    }
    ~ActiveReportScope() { activeReports = report_.outer; }
    ActiveReportScope(const ActiveReportScope&) = delete;
    ActiveReportScope& operator=(const ActiveReportScope&) = delete;

private:
    ActiveReport report_;
};

// Holds the handler's mutex unless this thread already holds it inside a report.
class HandlerLock
{
public:
    HandlerLock(std::mutex& mutex, bool alreadyHeld) : lock_(mutex, std::defer_lock)
    {
        // When skipped, the unique_lock owns nothing and its destructor leaves the mutex to the
        // outer report.
        if (!alreadyHeld)
            lock_.lock();
    }

private:
    std::unique_lock<std::mutex> lock_;
};

// A check that fails in a hot loop can fail more often than 32 bits count; the counts stop at their
// largest value, since a wrapped site count would have the site reported again.
void CountOne(std::int32_t& count) noexcept
{
    if (count < std::numeric_limits<std::int32_t>::max())
        ++count;
}

SharedText CopyIfNotEmpty(const char* text)
{
    return IsEmptyText(text) ? SharedText() : MakeSharedText(text);
}

// With count 3, expression "x > 0" and message "bad x" this gives "Assert failed (3): x > 0, bad
// x". Empty parts drop out together with their separators.
std::string BuildReportText(const AssertionFailure& failure)
{
    std::string text = "Assert failed";
    if (failure.count > 1)
    {
        text += " (";
        text += std::to_string(failure.count);
        text += ")";
    }
    const char* expression = failure.expression.get();
    const char* message = failure.message.get();
    if (!IsEmptyText(expression))
    {
        text += ": ";
        text += expression;
        if (!IsEmptyText(message))
        {
            text += ", ";
            text += message;
        }
    }
    else if (!IsEmptyText(message))
    {
        text += ": ";
        text += message;
    }
    return text;
}
} // namespace

// The view need not be null-terminated, so the terminator is added here. The buffer starts
// uninitialised, but all size + 1 characters are written.
SharedText MakeSharedText(std::string_view text)
{
    auto copy = std::make_shared_for_overwrite<char[]>(text.size() + 1);
    if (!text.empty())
        std::memcpy(copy.get(), text.data(), text.size());
    copy[text.size()] = '\0';
    return copy;
}

bool IsEmptyText(const char* text) noexcept
{
    return text == nullptr || *text == '\0';
}

// Null and "" count as equal and sort before any other text, which also keeps null away from
// strcmp. The result is exactly -1, 0 or 1.
int CompareTexts(const char* a, const char* b) noexcept
{
    const bool aEmpty = IsEmptyText(a);
    const bool bEmpty = IsEmptyText(b);
    if (aEmpty || bEmpty)
        return aEmpty == bEmpty ? 0 : (aEmpty ? -1 : 1);
    const int order = std::strcmp(a, b);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

// The count is left out, so a repeat matches its recorded entry. The message takes part: one line
// failing with two different messages fills two entries.
bool AssertionFailure::operator==(const AssertionFailure& other) const noexcept
{
    return location.displayFile == other.location.displayFile && location.line == other.location.line &&
           CompareTexts(expression.get(), other.expression.get()) == 0 &&
           CompareTexts(message.get(), other.message.get()) == 0;
}

AssertionHandler::AssertionHandler(Log::ILogger* logger, AssertionHook hook) noexcept : logger_(logger), hook_(hook) {}

// A logger given at construction wins. Otherwise the global one is looked up for each report, so a
// later change takes effect, and the diagnostic logger stands in while the global one is still the
// default.
Log::ILogger* AssertionHandler::ResolveLogger() const noexcept
{
    if (logger_ != nullptr)
        return logger_;
    Log::ILogger* global = Log::GetGlobalLogger();
    if (global == Log::GetDefaultLogger())
        return Log::GetDiagnosticLogger();
    return global;
}

void AssertionHandler::Report(const AssertionFailure& failure)
{
    // Must come before the lock, since std::mutex is not recursive. Returning here also keeps the
    // entries from shifting while the outer report still uses one.
    if (IsReportingOnThisThread(this))
    {
        // Raised by this handler's own report: this thread holds the mutex already. Counted, not shown.
        CountOne(totalFailureCount_);
        return;
    }
    std::lock_guard lock(mutex_);
    // Declared after the lock, so it is destroyed first: the chain entry is gone before the mutex
    // is released.
    ActiveReportScope active(this);

    CountOne(totalFailureCount_);
    AssertionFailure* entry = nullptr;
    for (std::uint32_t i = 0; i < failureCount_ && entry == nullptr; ++i)
        if (failures_[i] == failure)
            entry = &failures_[i];
    if (entry != nullptr)
    {
        CountOne(entry->count);
    }
    else
    {
        if (failureCount_ < MaxSites)
        {
            ++failureCount_;
        }
        else
        {
            // The oldest site is forgotten.
            for (std::uint32_t i = 1; i < MaxSites; ++i)
                failures_[i - 1] = std::move(failures_[i]);
        }
        // Both branches leave the last slot free for the new site. If MaxSites were 3, a, b, c
        // followed by d would become b, c, d.
        entry = &failures_[failureCount_ - 1];
        *entry = failure;
        // A site that was pushed out and fails again starts from 1 and is reported afresh.
        entry->count = 1;
    }
    // Further repeats are still counted above, but produce no output.
    if (entry->count > MaxReportsPerSite)
        return;

    const bool firstHit = entry->count == 1;
    Log::ILogger* logger = ResolveLogger();
    // The hook runs on the main thread only; failures on other threads are still logged.
    const bool callHook = hook_ != nullptr && GetCallingThreadId() == GetMainThreadId();
    if (logger != nullptr || callHook)
    {
        const std::string text = BuildReportText(*entry);
        if (logger != nullptr && logger->GetLevel() >= Log::LogLevels::Error)
        {
            std::string trace;
            // The trace is gathered once per recorded site, and a depth of 0 turns it off.
            if (firstHit && stackTraceDepth_ != 0)
                trace = GetStackTrace(stackTraceDepth_);
            if (trace.empty())
                logger->LogMessage(Log::LogLevels::Error, text, entry->location, 1);
            else
                logger->LogMessage(Log::LogLevels::Error, text + "\nStack trace:\n" + trace, entry->location, 1);
        }
        if (callHook)
            hook_(*entry, text.c_str());
    }
    // Comes last, so the log and hook output is already out when the debugger stops.
    if (firstHit)
        DebugBreakIfEnabled();
}

std::int32_t AssertionHandler::GetTotalFailureCount() const
{
    HandlerLock lock(mutex_, IsReportingOnThisThread(this));
    return totalFailureCount_;
}

// Only the counts are cleared; old entries stay in storage until overwritten. Known sites are then
// reported as new.
void AssertionHandler::Reset()
{
    HandlerLock lock(mutex_, IsReportingOnThisThread(this));
    totalFailureCount_ = 0;
    failureCount_ = 0;
}

// Gives the site recorded last: after A, B and A again it is still B. The pointer leads into the
// handler's own table, where a later Report can change or shift the entry.
const AssertionFailure* AssertionHandler::GetLastFailure() const
{
    HandlerLock lock(mutex_, IsReportingOnThisThread(this));
    return failureCount_ == 0 ? nullptr : &failures_[failureCount_ - 1];
}

AssertionHook AssertionHandler::SetHook(AssertionHook hook)
{
    HandlerLock lock(mutex_, IsReportingOnThisThread(this));
    const AssertionHook previous = hook_;
    hook_ = hook;
    return previous;
}

AssertionHook AssertionHandler::GetHook() const
{
    HandlerLock lock(mutex_, IsReportingOnThisThread(this));
    return hook_;
}

AssertionHandler& GetDefaultAssertionHandler()
{
    // Never deleted: assertions may fail during static destruction.
    static AssertionHandler* const handler = new AssertionHandler(nullptr, PrintAssertionFailure);
    return *handler;
}

// Returns a reference, so assigning to it replaces the handler for the whole process. Null turns
// reporting off, but the Throw functions still throw.
AssertionHandler*& GetAssertionHandler()
{
    static AssertionHandler* handler = &GetDefaultAssertionHandler();
    return handler;
}

void ReportAssertionFailure(AssertionHandler* handler, const Log::SourceLocation& location, const char* expression,
                            const char* message)
{
    if (handler == nullptr)
        return;
    AssertionFailure failure;
    failure.location = location;
    // Set on the failure's copy; the caller's location stays as it was.
    failure.location.isAssertion = true;
    failure.count = 1;
    failure.expression = CopyIfNotEmpty(expression);
    failure.message = CopyIfNotEmpty(message);
    handler->Report(failure);
}

void ThrowAssertionFailure(const char* expression, std::string_view message, const Log::SourceLocation& location)
{
    const std::string text(message);
    ReportAssertionFailure(GetAssertionHandler(), location, expression, text.c_str());
    ThrowLogicError(expression, text.c_str());
}

void ThrowLogicError(const char* expression, const char* message)
{
    // The message is preferred over the expression. The final "" is needed because
    // std::logic_error must not be built from a null pointer.
    throw std::logic_error(!IsEmptyText(message) ? message : (expression != nullptr ? expression : ""));
}

// Reports like ThrowAssertionFailure; std::invalid_argument derives from std::logic_error, so
// handlers for the latter catch both.
void ThrowInvalidArgument(const char* expression, std::string_view message, const Log::SourceLocation& location)
{
    const std::string text(message);
    ReportAssertionFailure(GetAssertionHandler(), location, expression, text.c_str());
    ThrowInvalidArgumentError(expression, text.c_str());
}

void ThrowInvalidArgumentError(const char* expression, const char* message)
{
    throw std::invalid_argument(!IsEmptyText(message) ? message : (expression != nullptr ? expression : ""));
}

void PrintAssertionFailure(const AssertionFailure& failure, const char* text)
{
    std::cout << failure.location.FormatPrefix(nullptr) << (text != nullptr ? text : "") << '\n' << std::flush;
}

} // namespace Talvor
