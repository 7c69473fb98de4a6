// Text for an attached debugger and programmatic breakpoints. Breakpoints are signalled only while a
// debugger is attached, so they never end or stop the process.
#pragma once

#include <string_view>

namespace Talvor
{

// Sends the text unchanged (no line break added) to the debugger output; safe from any thread.
void OutputDebugText(std::string_view text);
void OutputDebugTextWide(std::wstring_view text);

// Breaks into the attached debugger; does nothing without one.
void BreakIntoDebugger();
// BreakIntoDebugger while the process-wide debug-break flag is set (it is from the start).
void DebugBreakIfEnabled();

} // namespace Talvor
