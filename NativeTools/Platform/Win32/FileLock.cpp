// Win32 lock file: LockFileEx on the whole file, which two handles of one process exclude each other with as
// well as two processes do.
#include "NativeTools/Platform/FileLock.h"

#include "NativeTools/Platform/SystemPath.h"
#include "NativeTools/Platform/Win32/OwnerOnlySecurity.h"

#include <windows.h>

#include <string>

namespace Talvor::Platform
{

ExclusiveFileLock::ExclusiveFileLock(std::wstring_view lockFilePath)
{
    OwnerOnlySecurity security;
    SystemPath systemPath;
    if (!ToSystemPath(lockFilePath, systemPath) || !security.IsValid())
        return;
    const HANDLE file =
        CreateFileW(systemPath.c_str(), GENERIC_READ | GENERIC_WRITE | READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    security.Attributes(), OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    BY_HANDLE_FILE_INFORMATION information{};
    OVERLAPPED whole{};
    if (GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &information) &&
        (information.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0 &&
        IsOwnedByCurrentUser(file) && LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole))
    {
        handle_ = reinterpret_cast<std::intptr_t>(file);
        return;
    }
    CloseHandle(file);
}

ExclusiveFileLock::~ExclusiveFileLock()
{
    // Closing the handle releases the lock.
    if (IsHeld())
        CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

} // namespace Talvor::Platform
