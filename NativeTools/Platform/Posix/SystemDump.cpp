// POSIX has no crash-dump format of its own: the crash handler writes its text dump instead.
#include "NativeTools/Platform/SystemDump.h"

#include <cerrno>

namespace Talvor::Platform
{

SystemDumpFile::SystemDumpFile(std::wstring_view)
{
    errno = ENOSYS;
}

SystemDumpFile::~SystemDumpFile() = default;

bool SystemDumpFile::Write(std::int32_t, const CrashInfo*)
{
    errno = ENOSYS;
    return false;
}

bool SystemDumpFile::Close()
{
    return true;
}

bool IsReadableSystemDump(std::wstring_view)
{
    return false;
}

} // namespace Talvor::Platform
