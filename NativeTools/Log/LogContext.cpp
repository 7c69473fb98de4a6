/*
 * Finds each thread's context stack through two parallel vectors, thread ids in ascending order
 * and stacks at the same indexes. The lock covers the lookup; pushes and pops then run without it
 * on the thread's own stack. Scopes must end in reverse order of their pushes, because a scope
 * pops whatever entry is on top.
 */
#include "NativeTools/Log/LogContext.h"

#include "NativeTools/ProcessInfo.h"
#include "NativeTools/TextConversions.h"

#include <algorithm>

namespace Talvor::Log
{

LogContextRegistry& LogContextRegistry::Instance()
{
    // Never deleted: threads may log during static destruction.
    static LogContextRegistry* const registry = new LogContextRegistry();
    return *registry;
}

LogContextStack& LogContextRegistry::GetStack()
{
    const std::uint32_t threadId = GetCallingThreadId();
    std::lock_guard lock(mutex_);
    const auto found = std::lower_bound(threadIds_.begin(), threadIds_.end(), threadId);
    // Taken before the insertions, since inserting into threadIds_ invalidates the iterator; both
    // vectors must grow at the same index.
    const auto index = static_cast<std::size_t>(found - threadIds_.begin());
    if (found == threadIds_.end() || *found != threadId)
    {
        threadIds_.insert(found, threadId);
        stacks_.insert(stacks_.begin() + static_cast<std::ptrdiff_t>(index), std::make_unique<LogContextStack>());
    }
    return *stacks_[index];
}

LogContextStack& GetThreadContextStack()
{
    // A stack never moves, so each thread looks it up once.
    thread_local LogContextStack* const stack = &LogContextRegistry::Instance().GetStack();
    return *stack;
}

LogContextScope::LogContextScope(LogContextScope&& other) noexcept : stack_(other.stack_)
{
    // The moved-from scope must not pop too, or one push would be undone twice.
    other.stack_ = nullptr;
}

LogContextScope::~LogContextScope()
{
    if (stack_ != nullptr && !stack_->empty())
        stack_->pop_back();
}

LogContextScope PushLogContext(std::string_view text)
{
    LogContextStack& stack = GetThreadContextStack();
    stack.push_back(AnsiToWide(text));
    return LogContextScope(&stack);
}

} // namespace Talvor::Log
