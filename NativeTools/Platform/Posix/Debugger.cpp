// Stands in for IsDebuggerPresent, DebugBreak and OutputDebugString: a tracer is seen in procfs, the
// breakpoint is SIGTRAP, and debugger output goes to standard error while a debugger is attached.
#include "NativeTools/Platform/Debugger.h"

#include "NativeTools/Platform/CodePage.h"
#include "NativeTools/Platform/SystemCalls.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <signal.h>
#include <string>
#include <time.h>

namespace Talvor::Platform
{
namespace
{
// Debugger presence for the output path, which runs for every log line: procfs is asked at most once
// a second.
bool IsDebuggerAttachedRecently()
{
    static std::atomic<std::int64_t> nextCheck{0};
    static std::atomic<bool> attached{false};
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const std::int64_t nowMs = static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
    if (nowMs >= nextCheck.load(std::memory_order_relaxed))
    {
        attached.store(IsDebuggerAttached(), std::memory_order_relaxed);
        nextCheck.store(nowMs + 1000, std::memory_order_relaxed);
    }
    return attached.load(std::memory_order_relaxed);
}
} // namespace

bool IsDebuggerAttached()
{
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr)
        return false;
    char line[256];
    bool attached = false;
    while (std::fgets(line, sizeof line, status) != nullptr)
    {
        if (std::strncmp(line, "TracerPid:", 10) == 0)
        {
            attached = std::strtol(line + 10, nullptr, 10) != 0;
            break;
        }
    }
    std::fclose(status);
    return attached;
}

void TriggerBreakpoint()
{
    raise(SIGTRAP);
}

void System::WriteDebugOutput(std::string_view text)
{
    if (IsDebuggerAttachedRecently())
    {
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fflush(stderr);
    }
}

void System::WriteDebugOutputWide(std::wstring_view text)
{
    // The POSIX conversion takes views of any length.
    std::string narrow;
    AppendWideAsAnsi(text, narrow);
    WriteDebugOutput(narrow);
}

} // namespace Talvor::Platform
