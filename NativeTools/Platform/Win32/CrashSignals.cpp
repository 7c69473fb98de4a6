// The process's unhandled-exception filter. The filter is told the fault under the names of the fatal signals
// that the other platforms use, so that crash reports read alike.
#include "NativeTools/Platform/CrashSignals.h"

#include <windows.h>

#include <atomic>
#include <csignal>

namespace Talvor::Platform
{
namespace
{

// Atomic because a crashing thread reads it while another may be in SetCrashFilter; null means
// that no filter is set.
std::atomic<CrashFilter> currentFilter{nullptr};
// Meaningful only while filterInstalled is true. Both are plain variables, so calls of
// SetCrashFilter must not overlap.
LPTOP_LEVEL_EXCEPTION_FILTER previousSystemFilter = nullptr;
bool filterInstalled = false;

// Sets only the signal and its name. Unlisted codes, and the 0 passed when there is no exception
// record, count as ABRT.
void Describe(DWORD code, CrashInfo& info)
{
    switch (code)
    {
    case EXCEPTION_ACCESS_VIOLATION:
    case EXCEPTION_IN_PAGE_ERROR:
    case EXCEPTION_STACK_OVERFLOW:
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
        info.signal = SIGSEGV, info.signalName = "SEGV";
        break;
    case EXCEPTION_ILLEGAL_INSTRUCTION:
    case EXCEPTION_PRIV_INSTRUCTION:
        info.signal = SIGILL, info.signalName = "ILL";
        break;
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_INT_OVERFLOW:
    case EXCEPTION_FLT_DIVIDE_BY_ZERO:
    case EXCEPTION_FLT_INVALID_OPERATION:
    case EXCEPTION_FLT_OVERFLOW:
    case EXCEPTION_FLT_UNDERFLOW:
    case EXCEPTION_FLT_INEXACT_RESULT:
    case EXCEPTION_FLT_DENORMAL_OPERAND:
    case EXCEPTION_FLT_STACK_CHECK:
        info.signal = SIGFPE, info.signalName = "FPE";
        break;
    default:
        info.signal = SIGABRT, info.signalName = "ABRT";
        break;
    }
}

LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* pointers)
{
    CrashInfo info;
    info.systemRecord = pointers;
    const EXCEPTION_RECORD* record = pointers ? pointers->ExceptionRecord : nullptr;
    Describe(record ? record->ExceptionCode : 0, info);
    // For an access violation the second parameter is the data address that was touched;
    // ExceptionAddress is the instruction's.
    if (record && record->ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record->NumberParameters >= 2)
        info.faultAddress = reinterpret_cast<const void*>(record->ExceptionInformation[1]);
    else if (record)
        info.faultAddress = record->ExceptionAddress;
    // A nonzero result ends the handling here; 0 passes the exception on to the filter that was
    // installed before.
    if (const CrashFilter filter = currentFilter.load())
        if (filter(&info) != 0)
            return EXCEPTION_EXECUTE_HANDLER;
    return previousSystemFilter ? previousSystemFilter(pointers) : EXCEPTION_CONTINUE_SEARCH;
}

// abort() raises SIGABRT without any structured exception: it is told to the filter as well.
void OnAbortSignal(int)
{
    CrashInfo info;
    info.signal = SIGABRT;
    info.signalName = "ABRT";
    if (const CrashFilter filter = currentFilter.load())
        filter(&info);
    // With the default action restored, raising the signal again ends the process, whatever the
    // filter returned.
    std::signal(SIGABRT, SIG_DFL);
    std::raise(SIGABRT);
}

} // namespace

CrashFilter SetCrashFilter(CrashFilter filter)
{
    // Exchanged before the hooks change, so a handler finds the new filter as soon as it is
    // installed.
    const CrashFilter previous = currentFilter.exchange(filter);
    // Replacing one filter by another only swaps the pointer. Installing twice would store
    // OnUnhandledException as its own predecessor, and it would then call itself without end.
    if (filter && !filterInstalled)
    {
        previousSystemFilter = SetUnhandledExceptionFilter(&OnUnhandledException);
        std::signal(SIGABRT, &OnAbortSignal);
        filterInstalled = true;
    }
    else if (!filter && filterInstalled)
    {
        SetUnhandledExceptionFilter(previousSystemFilter);
        std::signal(SIGABRT, SIG_DFL);
        filterInstalled = false;
    }
    return previous;
}

CrashFilter GetCrashFilter()
{
    return currentFilter.load();
}

} // namespace Talvor::Platform
