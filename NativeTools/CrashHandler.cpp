/*
 * Chains a crash filter into the process and, on a main-thread fault, turns it into a dump file.
 * Installing swaps the filter in and keeps the replaced one, and the filter later reads the stored
 * dump type and path, writes the dump and passes the fault on. The dump writer takes everything as
 * arguments and so also works without an installed handler. Its output is either the system's own
 * dump format or a text description, fixed at compile time.
 */
#include "NativeTools/CrashHandler.h"

#include "NativeTools/DateTime.h"
#include "NativeTools/Directories.h"
#include "NativeTools/Environment.h"
#include "NativeTools/FileTools.h"
#include "NativeTools/Log/LogMacros.h"
#include "NativeTools/PathUtilities.h"
#include "NativeTools/Platform/SystemDump.h"
#include "NativeTools/ProcessInfo.h"
#include "NativeTools/StackTrace.h"
#include "NativeTools/SystemInfo.h"
#include "NativeTools/TextConversions.h"

#include <fmt/format.h>

#include <fstream>

namespace Talvor
{
namespace
{

struct CrashHandlerState
{
    bool installed = false;
    Platform::CrashFilter previousFilter = nullptr;
    // With NoDump the filter still logs and chains, but the writer returns false at once, so a
    // main-thread fault is logged as a dump that could not be written.
    std::int32_t dumpType = NoDump;
};

CrashHandlerState crashHandler;

// A function-local static is built on first use, so an initializer in another source file may ask
// for the path before this file's own globals are ready.
std::wstring& DumpPath()
{
    static std::wstring path =
        JoinPathWide(GetTempDirectory(), L"Crash_" + DateTime::Now().Format(L"%Y-%m-%d_%H-%M-%S") + L".dmp");
    return path;
}

// The path carries the time at which the library was loaded.
const bool dumpPathMadeAtLoad = !DumpPath().empty();

// NoDump never arrives here because WriteMiniDump returns first; a value such as 7 takes the
// default branch.
const char* DumpKindName(std::int32_t dumpType)
{
    switch (dumpType)
    {
    case NormalDump:
        return "NormalDump";
    case FullMemoryDump:
        return "FullMemoryDump";
    default:
        return "DataSegmentsDump";
    }
}

// Where the platform has no dump format of its own, the dump is a text file with what the process can tell about itself
// at the fault (the kind asked for, process and thread, signal and address, the stack); it holds no memory contents.
std::string DescribeCrash(const ExceptionPointers* info, std::int32_t dumpType)
{
    std::string text = fmt::format("Crash dump\nKind: {}\nProcess: {}\nThread: {}\n", DumpKindName(dumpType),
                                   GetCallingProcessId(), GetCallingThreadId());
    if (info)
        text += fmt::format("Signal: {} (SIG{})\nAddress: {}\n", info->signal, info->signalName, info->faultAddress);
    else
        text += "Signal: none\n";
    text += "Stack trace:\n" + GetStackTrace(40);
    return text;
}

} // namespace

void InstallCrashHandler(std::int32_t dumpType, std::wstring_view dumpPath)
{
    // A second install is ignored whole: after type 1 with path A, a call with type 3 and path B
    // keeps 1 and A.
    if (crashHandler.installed)
        return;
    const Platform::CrashFilter replaced = Platform::SetCrashFilter(&UnhandledExceptionFilter);
    // Remembering our own filter as the previous one would make it call itself without end.
    if (replaced != &UnhandledExceptionFilter)
        crashHandler.previousFilter = replaced;
    crashHandler.dumpType = dumpType;
    crashHandler.installed = true;
    SetCrashDumpPath(dumpPath);
}

void UninstallCrashHandler()
{
    if (!crashHandler.installed)
        return;
    Platform::SetCrashFilter(crashHandler.previousFilter);
    crashHandler.installed = false;
}

void SetCrashDumpPath(std::wstring_view path)
{
    if (!path.empty())
        DumpPath() = path;
}

const std::wstring& GetCrashDumpPath()
{
    // The reference is to the live string, so a later SetCrashDumpPath changes what its holder
    // sees.
    return DumpPath();
}

bool WriteMiniDump(const ExceptionPointers* exceptionPointers, std::int32_t dumpType, std::wstring_view path)
{
    if (dumpType == NoDump)
        return false;
    if constexpr (Platform::HasSystemDumpFormat)
    {
        Platform::SystemDumpFile file(path);
        if (!file.IsOpen())
        {
            TALVOR_LOG_WARNING(L"Could not create dump file {}, error: {}", path, AnsiToWide(GetLastErrorText()));
            return false;
        }
        TALVOR_LOG_INFO(L"Unhandled exception detected, writing dump file {}", path);
        // A failed Write skips this Close, so the failure branch closes the file before removing
        // it.
        if (!file.Write(dumpType, exceptionPointers) || !file.Close())
        {
            TALVOR_LOG_WARNING(L"Could not write dump file {}, error: {}", path, AnsiToWide(GetLastErrorText()));
            file.Close();
            RemoveFile(path);
            return false;
        }
        return true;
    }
    std::ofstream file;
    if (!OpenOutputFile(file, path, std::ios::binary | std::ios::trunc))
    {
        TALVOR_LOG_WARNING(L"Could not create dump file {}, error: {}", path, AnsiToWide(GetLastErrorText()));
        return false;
    }
    TALVOR_LOG_INFO(L"Unhandled exception detected, writing dump file {}", path);
    file << DescribeCrash(exceptionPointers, dumpType);
    // Closing flushes buffered text, so a full disk may only show in the stream state afterwards;
    // the check must follow it.
    file.close();
    if (!file)
    {
        TALVOR_LOG_WARNING(L"Could not write dump file {}, error: {}", path, AnsiToWide(GetLastErrorText()));
        RemoveFile(path);
        return false;
    }
    return true;
}

int UnhandledExceptionFilter(const ExceptionPointers* exceptionPointers)
{
    try
    {
        if (GetCallingThreadId() == GetMainThreadId())
        {
            if (WriteMiniDump(exceptionPointers, crashHandler.dumpType, DumpPath()))
                TALVOR_LOG_ERROR(L"Unhandled exception, wrote dump file to {}", DumpPath());
            else
                TALVOR_LOG_ERROR("Unhandled exception, could not write dump");
        }
        else
        {
            TALVOR_LOG_ERROR("Unhandled exception in worker thread");
        }
    }
    catch (...)
    {
        // The fault is passed on whatever happened here.
    }
    // This stands after the catch so that the earlier filter gets the fault even when logging or
    // dumping threw.
    if (crashHandler.previousFilter)
        return crashHandler.previousFilter(exceptionPointers);
    return 0;
}

} // namespace Talvor
