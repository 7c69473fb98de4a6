// Debugger presence, breakpoints and the debugger-output channel.
#pragma once

#include <functional>
#include <string_view>

namespace Talvor::Platform
{

bool IsDebuggerAttached();
// Signals a breakpoint; callers make sure a debugger is attached.
void TriggerBreakpoint();

// Hands text to the debugger output: narrow text in the ANSI code page, wide text in UTF-16 units.
void WriteDebugOutput(std::string_view text);
void WriteDebugOutputWide(std::wstring_view text);

// Test seam: while a sink is set, debugger output goes to it (wide text converted to the ANSI code page)
// instead of the debugger; calls are serialised. An empty sink restores the debugger. Gives the previous sink.
using DebugOutputSink = std::function<void(std::string_view text)>;
DebugOutputSink SetDebugOutputSinkForTesting(DebugOutputSink sink);

} // namespace Talvor::Platform
