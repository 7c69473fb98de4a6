#include "NativeTools/Platform/Debugger.h"
#include "NativeTools/Platform/SystemCalls.h"

#include <windows.h>

#include <string>

namespace Talvor::Platform
{

bool IsDebuggerAttached()
{
    return IsDebuggerPresent() != FALSE;
}

void TriggerBreakpoint()
{
    DebugBreak();
}

void System::WriteDebugOutput(std::string_view text)
{
    // The call takes a terminated string: a text holding NULs is handed over piece by piece.
    std::string terminated(text);
    for (std::size_t start = 0; start < terminated.size();)
    {
        OutputDebugStringA(terminated.c_str() + start);
        start += std::char_traits<char>::length(terminated.c_str() + start) + 1;
    }
}

void System::WriteDebugOutputWide(std::wstring_view text)
{
    std::wstring terminated(text);
    for (std::size_t start = 0; start < terminated.size();)
    {
        OutputDebugStringW(terminated.c_str() + start);
        start += std::char_traits<wchar_t>::length(terminated.c_str() + start) + 1;
    }
}

} // namespace Talvor::Platform
