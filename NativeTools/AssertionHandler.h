#pragma once
// Failed assertions. One process-wide AssertionHandler remembers up to 10 failing sites, logs each
// failure at Error (with a stack trace on a site's first hit), hands it to the hook when it happens on
// the main thread, and stops reporting a site after 9 hits. One mutex serialises whole reports; a
// failure raised on the same thread while a report runs is counted and otherwise dropped.
//
//   TALVOR_ASSERT(i < n);                          report and carry on
//   TALVOR_ASSERT_MESSAGE(i < n, "bad index");
//   TALVOR_REQUIRE(mesh != nullptr, "no mesh");    report, then throw std::logic_error
//   TALVOR_REQUIRE_ARGUMENT(!from.empty(), "");    report, then throw std::invalid_argument

#include "NativeTools/Log/SourceLocation.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>

namespace Talvor
{

namespace Log
{
class ILogger;
}

using SharedText = std::shared_ptr<const char[]>;

// A shared NUL-terminated copy of the view.
SharedText MakeSharedText(std::string_view text);
// True for a null or empty text.
bool IsEmptyText(const char* text) noexcept;
// Three-way byte comparison in which null and empty are equal and sort first.
int CompareTexts(const char* a, const char* b) noexcept;

// One failed site.
struct AssertionFailure
{
    Log::SourceLocation location{nullptr, nullptr, 0};
    std::int32_t count = 0;
    SharedText expression; // null when absent or empty
    SharedText message;    // null when absent or empty

    // The same site: the same display-file pointer and line, equal expression and message texts.
    bool operator==(const AssertionFailure& other) const noexcept;
};

// Shows a failure; called on the main thread only, under the handler's lock.
using AssertionHook = void (*)(const AssertionFailure& failure, const char* text);

class AssertionHandler
{
public:
    static constexpr std::uint32_t MaxSites = 10;
    static constexpr std::int32_t MaxReportsPerSite = 9;

    // A null logger means: the diagnostic logger while the global logger is still the default one,
    // else the global logger, decided at each report.
    AssertionHandler(Log::ILogger* logger, AssertionHook hook) noexcept;
    AssertionHandler(const AssertionHandler&) = delete;
    AssertionHandler& operator=(const AssertionHandler&) = delete;

    // Counts the failure and, unless its site has been reported 9 times, logs it and calls the hook.
    // Exceptions of the logger or the hook pass through after the lock is released.
    void Report(const AssertionFailure& failure);

    std::int32_t GetTotalFailureCount() const;
    // Forgets the remembered sites and zeroes both counts.
    void Reset();
    // The site added most recently, or null. The pointer is valid until the next report or reset.
    const AssertionFailure* GetLastFailure() const;

    // Replaces the hook; null shows nothing. Returns the previous hook.
    AssertionHook SetHook(AssertionHook hook);
    AssertionHook GetHook() const;

private:
    Log::ILogger* ResolveLogger() const noexcept;

    Log::ILogger* logger_;
    AssertionHook hook_;
    std::int32_t stackTraceDepth_ = 40;
    std::array<AssertionFailure, MaxSites> failures_;
    std::int32_t totalFailureCount_ = 0;
    std::uint32_t failureCount_ = 0;
    mutable std::mutex mutex_;
};

// The function-static handler with a null logger and PrintAssertionFailure as hook.
AssertionHandler& GetDefaultAssertionHandler();
// The process-wide handler slot, pointing at the default handler unless set otherwise.
AssertionHandler*& GetAssertionHandler();

// Reports to the handler; does nothing when it is null. Null or empty texts are kept as null.
void ReportAssertionFailure(AssertionHandler* handler, const Log::SourceLocation& location, const char* expression,
                            const char* message);

// Reports to the current handler, then throws std::logic_error (the message, or the expression when
// the message is empty).
[[noreturn]] void ThrowAssertionFailure(const char* expression, std::string_view message,
                                        const Log::SourceLocation& location);
// Throws std::logic_error with the message, else the expression, else an empty text.
[[noreturn]] void ThrowLogicError(const char* expression, const char* message);
// The same two with std::invalid_argument.
[[noreturn]] void ThrowInvalidArgument(const char* expression, std::string_view message,
                                       const Log::SourceLocation& location);
[[noreturn]] void ThrowInvalidArgumentError(const char* expression, const char* message);

// The default hook: the location's prefix, the text and a line feed on standard output.
void PrintAssertionFailure(const AssertionFailure& failure, const char* text);

} // namespace Talvor

#define TALVOR_ASSERT_MESSAGE(condition, message)                                                                      \
    do                                                                                                                 \
    {                                                                                                                  \
        if (!(condition)) [[unlikely]]                                                                                 \
            ::Talvor::ReportAssertionFailure(::Talvor::GetAssertionHandler(), TALVOR_SOURCE_LOCATION(), #condition,    \
                                             message);                                                                 \
    } while (false)

#define TALVOR_ASSERT(condition) TALVOR_ASSERT_MESSAGE(condition, nullptr)

#define TALVOR_REQUIRE(condition, message)                                                                             \
    do                                                                                                                 \
    {                                                                                                                  \
        if (!(condition)) [[unlikely]]                                                                                 \
            ::Talvor::ThrowAssertionFailure(#condition, message, TALVOR_SOURCE_LOCATION());                            \
    } while (false)

#define TALVOR_REQUIRE_ARGUMENT(condition, message)                                                                    \
    do                                                                                                                 \
    {                                                                                                                  \
        if (!(condition)) [[unlikely]]                                                                                 \
            ::Talvor::ThrowInvalidArgument(#condition, message, TALVOR_SOURCE_LOCATION());                             \
    } while (false)
