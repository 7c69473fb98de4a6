/*
 * Forwards text to the platform's debugger output and triggers breakpoints, with
 * DebugBreakIfEnabled testing the flag before BreakIntoDebugger tests for a debugger.
 */
#include "NativeTools/Debugger.h"

#include "NativeTools/Platform/Debugger.h"

#include <atomic>

namespace Talvor
{
namespace
{
std::atomic<bool> debugBreakEnabled{true};
} // namespace

void OutputDebugText(std::string_view text)
{
    Platform::WriteDebugOutput(text);
}

void OutputDebugTextWide(std::wstring_view text)
{
    Platform::WriteDebugOutputWide(text);
}

void BreakIntoDebugger()
{
    // Without a debugger the breakpoint would end the process.
    if (Platform::IsDebuggerAttached())
        Platform::TriggerBreakpoint();
}

void DebugBreakIfEnabled()
{
    // Relaxed order is enough, as the flag guards no other data.
    if (debugBreakEnabled.load(std::memory_order_relaxed))
        BreakIntoDebugger();
}

} // namespace Talvor
