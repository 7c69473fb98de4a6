#pragma once
// The per-thread log context: a stack of wide texts whose top entry can appear in log lines. A stack
// is used only by its own thread; the registry lock is held only while a thread's stack is found.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace Talvor::Log
{

using LogContextStack = std::vector<std::wstring>;

class LogContextRegistry
{
public:
    static LogContextRegistry& Instance();

    // The calling thread's stack, created empty on first use; it never moves.
    LogContextStack& GetStack();

private:
    LogContextRegistry() = default;

    std::vector<std::uint32_t> threadIds_;
    std::vector<std::unique_ptr<LogContextStack>> stacks_;
    std::mutex mutex_;
};

// The calling thread's context stack.
LogContextStack& GetThreadContextStack();

// Pops the context it was returned for when it goes out of scope.
class [[nodiscard]] LogContextScope
{
public:
    LogContextScope() = default;
    LogContextScope(LogContextScope&& other) noexcept;
    LogContextScope& operator=(LogContextScope&&) = delete;
    LogContextScope(const LogContextScope&) = delete;
    LogContextScope& operator=(const LogContextScope&) = delete;
    ~LogContextScope();

private:
    friend LogContextScope PushLogContext(std::string_view text);
    explicit LogContextScope(LogContextStack* stack) noexcept : stack_(stack) {}

    LogContextStack* stack_ = nullptr;
};

// Pushes the text (ANSI code page) on the calling thread's stack until the returned scope ends.
LogContextScope PushLogContext(std::string_view text);

} // namespace Talvor::Log
