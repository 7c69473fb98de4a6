// Minidumps through MiniDumpWriteDump of dbghelp.dll, loaded on first use so that a process without the
// library still starts; reading one back through MiniDumpReadDumpStream on a mapped view.
#include "NativeTools/Platform/SystemDump.h"

#include "NativeTools/Platform/SystemPath.h"

#include <windows.h>

#include <dbghelp.h>

#include <string>

namespace Talvor::Platform
{
namespace
{

using WriteDumpFunction = BOOL(WINAPI*)(HANDLE, DWORD, HANDLE, MINIDUMP_TYPE, PMINIDUMP_EXCEPTION_INFORMATION,
                                        PMINIDUMP_USER_STREAM_INFORMATION, PMINIDUMP_CALLBACK_INFORMATION);

// The static runs the lookup once, even when first calls coincide, and keeps a null result too: a
// failed load is not tried again. The library is not freed, so the pointer stays valid.
WriteDumpFunction LoadWriteDump()
{
    static const WriteDumpFunction function = []
    {
        const HMODULE library = LoadLibraryW(L"dbghelp.dll");
        return library ? reinterpret_cast<WriteDumpFunction>(
                             reinterpret_cast<void*>(GetProcAddress(library, "MiniDumpWriteDump")))
                       : nullptr;
    }();
    return function;
}

// Kind 1 gives the smallest dump and 3 the whole memory; every other value, 2 included, adds the
// data segments.
MINIDUMP_TYPE DumpType(std::int32_t kind)
{
    switch (kind)
    {
    case 1:
        return MiniDumpNormal;
    case 3:
        return MiniDumpWithFullMemory;
    default:
        return MiniDumpWithDataSegs;
    }
}

} // namespace

SystemDumpFile::SystemDumpFile(std::wstring_view path)
{
    SystemPath systemPath;
    if (!ToSystemPath(path, systemPath))
    {
        // A failed conversion sets the error itself, so that a caller can read the last error
        // after either kind of failure.
        SetLastError(ERROR_INVALID_NAME);
        return;
    }
    // CREATE_ALWAYS empties an existing file, and share mode 0 keeps others from opening it until
    // Close.
    const HANDLE file = CreateFileW(systemPath.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE)
        handle_ = reinterpret_cast<std::intptr_t>(file);
}

SystemDumpFile::~SystemDumpFile()
{
    Close();
}

bool SystemDumpFile::Write(std::int32_t kind, const CrashInfo* info)
{
    const WriteDumpFunction writeDump = LoadWriteDump();
    if (!IsOpen() || !writeDump)
    {
        if (!writeDump)
            SetLastError(ERROR_PROC_NOT_FOUND);
        return false;
    }
    MINIDUMP_EXCEPTION_INFORMATION exception{};
    const bool hasRecord = info != nullptr && info->systemRecord != nullptr;
    // Without a system record the dump is written with no exception in it. With one, the current
    // thread is named as its source, so Write belongs on the thread that raised the exception.
    if (hasRecord)
    {
        exception.ThreadId = GetCurrentThreadId();
        exception.ExceptionPointers = static_cast<EXCEPTION_POINTERS*>(const_cast<void*>(info->systemRecord));
        // The process dumps itself, so the pointers are in its own address space.
        exception.ClientPointers = FALSE;
    }
    return writeDump(GetCurrentProcess(), GetCurrentProcessId(), reinterpret_cast<HANDLE>(handle_), DumpType(kind),
                     hasRecord ? &exception : nullptr, nullptr, nullptr) != FALSE;
}

bool SystemDumpFile::Close()
{
    if (!IsOpen())
        return true;
    const bool closed = CloseHandle(reinterpret_cast<HANDLE>(handle_)) != FALSE;
    // Reset even when CloseHandle fails, so that the destructor does not close the same handle
    // value again.
    handle_ = InvalidHandle;
    return closed;
}

// A dump counts as readable when its thread list can be found and names at least one thread; its
// other streams are not examined.
bool IsReadableSystemDump(std::wstring_view path)
{
    SystemPath systemPath;
    if (!ToSystemPath(path, systemPath))
        return false;
    const HANDLE file = CreateFileW(systemPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    bool readable = false;
    // Null is the failure value here, unlike CreateFileW's. Mapping an empty file also fails, so
    // such a file is reported as not readable.
    if (const HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr))
    {
        if (void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0))
        {
            MINIDUMP_DIRECTORY* directory = nullptr;
            void* stream = nullptr;
            ULONG size = 0;
            // The size is tested before the thread count is read, so a stream too short to hold
            // the count is rejected first.
            readable = MiniDumpReadDumpStream(view, ThreadListStream, &directory, &stream, &size) && stream &&
                       size >= sizeof(ULONG32) && static_cast<const MINIDUMP_THREAD_LIST*>(stream)->NumberOfThreads > 0;
            UnmapViewOfFile(view);
        }
        CloseHandle(mapping);
    }
    CloseHandle(file);
    return readable;
}

} // namespace Talvor::Platform
