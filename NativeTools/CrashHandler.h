// A last-chance crash handler that writes a dump file when a fault would end the process, and the dump
// writer itself. Nothing installs the handler by itself: whoever wants dumps calls InstallCrashHandler.
// Install, uninstall and the path setter change process-wide state without a lock: call them at start-up and
// shut-down on one thread.
#pragma once

#include "NativeTools/Platform/CrashSignals.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Talvor
{

enum CrashDumpType : std::int32_t
{
    NoDump = 0,
    NormalDump = 1,
    DataSegmentsDump = 2, // also every value other than 0, 1 and 3
    FullMemoryDump = 3,
};

using ExceptionPointers = Platform::CrashInfo;

// Makes UnhandledExceptionFilter the process's crash filter, remembering the one it replaces, and stores the
// dump type; a non-empty dumpPath replaces the dump path. Does nothing while the handler is installed.
void InstallCrashHandler(std::int32_t dumpType, std::wstring_view dumpPath);
// Puts the remembered filter back; nothing when not installed.
void UninstallCrashHandler();
// A non-empty path replaces the dump path; an empty one changes nothing.
void SetCrashDumpPath(std::wstring_view path);
// "Crash_<load time %Y-%m-%d_%H-%M-%S>.dmp" in the TEMP folder unless replaced.
const std::wstring& GetCrashDumpPath();

// Writes a dump of the calling process to path; exceptionPointers may be null. False for NoDump or when the
// file cannot be written (a partly written file is removed); each failure logs a Warning.
bool WriteMiniDump(const ExceptionPointers* exceptionPointers, std::int32_t dumpType, std::wstring_view path);

// On the main thread writes the dump (worker threads write none), logs at Error, then hands the fault to the
// filter that was in place before and gives its result, or 0 so that the system's handling goes on.
// Never throws.
int UnhandledExceptionFilter(const ExceptionPointers* exceptionPointers);

} // namespace Talvor
