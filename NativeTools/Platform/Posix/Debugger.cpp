// Stands in for IsDebuggerPresent, DebugBreak and OutputDebugString: a tracer is seen in procfs, the
// breakpoint is SIGTRAP, and debugger output goes to standard error while a debugger is attached.
#include "NativeTools/Platform/Debugger.h"

#include "NativeTools/Platform/CodePage.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <signal.h>
#include <string>

namespace Talvor::Platform
{
namespace
{
struct SinkState
{
    std::mutex mutex;
    DebugOutputSink sink;
};

SinkState& GetSinkState()
{
    static SinkState state;
    return state;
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

void WriteDebugOutput(std::string_view text)
{
    SinkState& state = GetSinkState();
    std::lock_guard lock(state.mutex);
    if (state.sink)
    {
        state.sink(text);
        return;
    }
    if (IsDebuggerAttached())
    {
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fflush(stderr);
    }
}

void WriteDebugOutputWide(std::wstring_view text)
{
    // The POSIX conversion takes views of any length.
    std::string narrow;
    AppendWideAsAnsi(text, narrow);
    WriteDebugOutput(narrow);
}

DebugOutputSink SetDebugOutputSinkForTesting(DebugOutputSink sink)
{
    SinkState& state = GetSinkState();
    std::lock_guard lock(state.mutex);
    std::swap(state.sink, sink);
    return sink;
}

} // namespace Talvor::Platform
