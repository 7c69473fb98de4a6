// Stack capture by RtlCaptureStackBackTrace and names by the debug-help library's symbol handler, which is
// initialised once and, not being thread-safe, used under one lock.
#include "NativeTools/Platform/StackTrace.h"

#include <windows.h>

#include <dbghelp.h>

#include <algorithm>
#include <mutex>
#include <string_view>

namespace Talvor::Platform
{
namespace
{

constexpr std::size_t MaxNameLength = 255;
// RtlCaptureStackBackTrace takes fewer than 63 frames per call on some systems: capture in pieces.
constexpr int FramesPerCapture = 62;

std::mutex& SymbolLock()
{
    static std::mutex lock;
    return lock;
}

bool EnsureSymbolHandler()
{
    static const bool initialised = []
    {
        SymSetOptions(SymGetOptions() | SYMOPT_UNDNAME | SYMOPT_DEFERRED_LOADS);
        return SymInitialize(GetCurrentProcess(), nullptr, TRUE) != FALSE;
    }();
    return initialised;
}

// Cuts a parameter list that the symbol source left in the name.
std::string_view WithoutParameters(std::string_view name)
{
    const std::size_t open = name.find('(');
    return open == std::string_view::npos || open == 0 ? name : name.substr(0, open);
}

} // namespace

__attribute__((noinline)) int CaptureStackFrames(void** frames, int maxFrames, int framesToSkip)
{
    if (maxFrames <= 0)
        return 0;
    // One more frame for this function itself.
    DWORD skip = static_cast<DWORD>(std::max(framesToSkip, 0) + 1);
    int count = 0;
    while (count < maxFrames)
    {
        const DWORD wanted = static_cast<DWORD>(std::min(maxFrames - count, FramesPerCapture));
        const USHORT captured = RtlCaptureStackBackTrace(skip, wanted, frames + count, nullptr);
        count += captured;
        skip += captured;
        if (captured < wanted)
            break;
    }
    return count;
}

bool ResolveFrameName(void* address, std::string& name)
{
    std::lock_guard lock(SymbolLock());
    if (!EnsureSymbolHandler())
        return false;
    alignas(SYMBOL_INFO) char storage[sizeof(SYMBOL_INFO) + MaxNameLength + 1] = {};
    auto* symbol = reinterpret_cast<SYMBOL_INFO*>(storage);
    symbol->SizeOfStruct = sizeof(SYMBOL_INFO);
    symbol->MaxNameLen = MaxNameLength + 1;
    DWORD64 displacement = 0;
    // A return address points past the call; step back into the calling instruction.
    const auto lookup = reinterpret_cast<DWORD64>(address) - 1;
    if (!SymFromAddr(GetCurrentProcess(), lookup, &displacement, symbol) || symbol->NameLen == 0)
        return false;
    const std::string_view full(symbol->Name, std::min<std::size_t>(symbol->NameLen, MaxNameLength));
    name.assign(WithoutParameters(full));
    return !name.empty();
}

} // namespace Talvor::Platform
