// Stands in for the unhandled-exception filter with handlers of the fatal signals.
#include "NativeTools/Platform/CrashSignals.h"

#include <atomic>
#include <csignal>
#include <cstring>

namespace Talvor::Platform
{
namespace
{

constexpr int FatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int FatalSignalCount = sizeof FatalSignals / sizeof FatalSignals[0];

std::atomic<CrashFilter> currentFilter{nullptr};
// Entry i belongs to FatalSignals[i], and the entries hold the replaced actions only while
// handlersInstalled is true.
struct sigaction previousActions[FatalSignalCount];
bool handlersInstalled = false;

// Hands the filter a CrashInfo built on the stack, so the pointer is good only during the call.
// With a null filter the signal goes straight on to its default action.
void OnFatalSignal(int signal, siginfo_t* signalInfo, void*)
{
    CrashInfo info;
    info.signal = signal;
    const char* name = sigabbrev_np(signal);
    info.signalName = name ? name : "";
    info.faultAddress = signalInfo ? signalInfo->si_addr : nullptr;
    if (const CrashFilter filter = currentFilter.load())
        filter(&info);
    // The default action ends the process once this handler returns, also for a signal sent by raise.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void InstallHandlers()
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_sigaction = &OnFatalSignal;
    // SA_SIGINFO supplies the siginfo_t that the fault address comes from. SA_RESETHAND restores
    // the default action on entry, so the same signal raised again by the filter does not run this
    // handler a second time.
    action.sa_flags = SA_SIGINFO | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < FatalSignalCount; ++i)
        sigaction(FatalSignals[i], &action, &previousActions[i]);
    handlersInstalled = true;
}

void RestoreHandlers()
{
    for (int i = 0; i < FatalSignalCount; ++i)
        sigaction(FatalSignals[i], &previousActions[i], nullptr);
    handlersInstalled = false;
}

} // namespace

CrashFilter SetCrashFilter(CrashFilter filter)
{
    const CrashFilter previous = currentFilter.exchange(filter);
    // Swapping one filter for another leaves the handlers alone; installing twice would save
    // OnFatalSignal itself as the previous action.
    if (filter && !handlersInstalled)
        InstallHandlers();
    else if (!filter && handlersInstalled)
        RestoreHandlers();
    return previous;
}

CrashFilter GetCrashFilter()
{
    return currentFilter.load();
}

} // namespace Talvor::Platform
