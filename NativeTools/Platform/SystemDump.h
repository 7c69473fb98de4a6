// The system's crash-dump format, where the platform has one (the minidump of Windows, written by the debug-help
// library loaded at run time). Elsewhere the file opens but nothing can be written into it.
#pragma once

#include "NativeTools/Platform/CrashSignals.h"

#include <cstdint>
#include <string_view>

namespace Talvor::Platform
{

#if defined(_WIN32)
inline constexpr bool HasSystemDumpFormat = true;
#else
inline constexpr bool HasSystemDumpFormat = false;
#endif

class SystemDumpFile
{
public:
    // Creates the file, replacing what is there; IsOpen tells whether that worked (the system error is then the
    // calling thread's last error).
    explicit SystemDumpFile(std::wstring_view path);
    ~SystemDumpFile();
    SystemDumpFile(const SystemDumpFile&) = delete;
    SystemDumpFile& operator=(const SystemDumpFile&) = delete;

    bool IsOpen() const { return handle_ != InvalidHandle; }
    // Writes a dump of the calling process: kind 1 normal, 3 with the full memory, any other with the data
    // segments; the fault's record when info carries the system's. False (last error set) when it fails.
    bool Write(std::int32_t kind, const CrashInfo* info);
    // Closes the file; false when the system reports an error.
    bool Close();

private:
    static constexpr std::intptr_t InvalidHandle = -1;
    std::intptr_t handle_ = InvalidHandle;
};

// True when the file is a dump in the system's format in which the system's reader finds the thread list.
bool IsReadableSystemDump(std::wstring_view path);

} // namespace Talvor::Platform
