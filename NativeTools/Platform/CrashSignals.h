// The process's last-chance handler of fatal faults. A filter installed here runs on the faulting thread when
// a fault (invalid memory access, bad instruction, arithmetic trap, abort) would end the process; after it
// returns, the system's default handling goes on and ends the process.
#pragma once

#include <cstdint>

namespace Talvor::Platform
{

struct CrashInfo
{
    int signal = 0;
    const char* signalName = ""; // "SEGV", "ABRT", ...
    const void* faultAddress = nullptr;
    const void* systemRecord = nullptr; // the system's own record of the fault, where it has one
};

// The filter's result tells whether the fault was handled; 0 lets the system's handling go on.
using CrashFilter = int (*)(const CrashInfo* info);

// Makes filter the handler (null restores the system's handling) and gives the filter it replaces.
// Meant for start-up and shut-down: takes no lock.
CrashFilter SetCrashFilter(CrashFilter filter);
CrashFilter GetCrashFilter();

} // namespace Talvor::Platform
