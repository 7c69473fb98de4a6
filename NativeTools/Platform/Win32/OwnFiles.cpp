// Win32 files of the calling user: a reparse point (a link or junction) at the path is opened as itself, not
// followed, and what was opened is checked through the open handle (a disk file, no directory, owned by the
// calling user), so nothing can be swapped in between the check and the use.
#include "NativeTools/Platform/OwnFiles.h"

#include "NativeTools/Platform/ReadWithinLimit.h"
#include "NativeTools/Platform/SystemPath.h"
#include "NativeTools/Platform/Win32/OwnerOnlySecurity.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>

namespace Talvor::Platform
{
namespace
{

class FileHandle
{
public:
    FileHandle() = default;
    ~FileHandle() { Close(); }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    HANDLE Get() const { return handle_; }
    void Reset(HANDLE handle) { Close(), handle_ = handle; }
    bool Close()
    {
        const bool closed = handle_ == INVALID_HANDLE_VALUE || CloseHandle(handle_) != FALSE;
        handle_ = INVALID_HANDLE_VALUE;
        return closed;
    }

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// Opens the path and checks what stands there; size receives the file's size.
OwnFileStatus OpenOwnFile(const SystemPath& systemPath, DWORD access, DWORD disposition, bool followLinks,
                          FileHandle& file, std::uint64_t& size)
{
    const DWORD flags = FILE_ATTRIBUTE_NORMAL | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    // Directories open only with backup semantics, so a directory at the path fails here as refused.
    file.Reset(CreateFileW(systemPath.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           disposition, flags, nullptr));
    if (file.Get() == INVALID_HANDLE_VALUE)
    {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return OwnFileStatus::Missing;
        if (error == ERROR_ACCESS_DENIED && GetFileAttributesW(systemPath.c_str()) != INVALID_FILE_ATTRIBUTES &&
            (GetFileAttributesW(systemPath.c_str()) & FILE_ATTRIBUTE_DIRECTORY) != 0)
            return OwnFileStatus::Refused;
        return OwnFileStatus::Failed;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (GetFileType(file.Get()) != FILE_TYPE_DISK || !GetFileInformationByHandle(file.Get(), &information) ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
        (!followLinks && (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) ||
        !IsOwnedByCurrentUser(file.Get()))
        return OwnFileStatus::Refused;
    size = (static_cast<std::uint64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
    return OwnFileStatus::Done;
}

bool WriteAll(HANDLE file, std::string_view bytes)
{
    while (!bytes.empty())
    {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0)
            return false;
        bytes.remove_prefix(written);
    }
    return true;
}

} // namespace

OwnFileStatus ReadOwnFile(std::wstring_view path, const OwnFileReadOptions& options, std::string& contents)
{
    SystemPath systemPath;
    if (!ToSystemPath(path, systemPath))
        return OwnFileStatus::Missing;
    FileHandle file;
    std::uint64_t size = 0;
    const DWORD access = GENERIC_READ | (options.closeToOthers ? WRITE_DAC | READ_CONTROL : READ_CONTROL);
    const OwnFileStatus opened = OpenOwnFile(systemPath, access, OPEN_EXISTING, options.followLinks, file, size);
    if (opened != OwnFileStatus::Done)
        return opened;
    if (size > options.maxBytes)
        return OwnFileStatus::TooLarge;
    if (options.closeToOthers && !RestrictToOwner(file.Get()))
        return OwnFileStatus::Failed;
    return ReadWithinLimit(static_cast<std::size_t>(size), options.maxBytes, contents,
                           [&file](char* buffer, std::size_t room) -> std::ptrdiff_t
                           {
                               DWORD got = 0;
                               const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(room, 1u << 30));
                               if (!ReadFile(file.Get(), buffer, chunk, &got, nullptr))
                                   return -1;
                               return got;
                           });
}

OwnFileStatus AppendToOwnFile(std::wstring_view path, std::string_view bytes, bool truncate)
{
    SystemPath systemPath;
    if (!ToSystemPath(path, systemPath))
        return OwnFileStatus::Failed;
    FileHandle file;
    std::uint64_t size = 0;
    // Emptied only once the file is known to be the caller's own: truncating at the open would empty whatever
    // was planted.
    const OwnFileStatus opened =
        OpenOwnFile(systemPath, GENERIC_READ | GENERIC_WRITE | READ_CONTROL, OPEN_ALWAYS, false, file, size);
    if (opened != OwnFileStatus::Done)
        return opened;
    if (truncate &&
        (SetFilePointer(file.Get(), 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER || !SetEndOfFile(file.Get())))
        return OwnFileStatus::Failed;
    LARGE_INTEGER end{};
    if (!SetFilePointerEx(file.Get(), end, nullptr, FILE_END))
        return OwnFileStatus::Failed;
    return WriteAll(file.Get(), bytes) && file.Close() ? OwnFileStatus::Done : OwnFileStatus::Failed;
}

bool WriteNewOwnerOnlyFile(std::wstring_view path, std::string_view bytes)
{
    SystemPath systemPath;
    if (!ToSystemPath(path, systemPath))
        return false;
    const HANDLE file = CreateNewOwnerOnlyFile(systemPath.c_str());
    if (file == INVALID_HANDLE_VALUE)
        return false;
    // Durable before a rename can put it in place of a file that was whole.
    bool written = WriteAll(file, bytes) && FlushFileBuffers(file) != FALSE;
    written = CloseHandle(file) != FALSE && written;
    if (!written)
        DeleteFileW(systemPath.c_str());
    return written;
}

bool ReplaceWithFile(std::wstring_view source, std::wstring_view destination)
{
    SystemPath from;
    SystemPath to;
    if (!ToSystemPath(source, from) || !ToSystemPath(destination, to))
        return false;
    // A reader that has the destination open (sharing deletion) keeps its name until it closes it, which
    // makes the replacement fail for that moment: try again for a while.
    for (int attempt = 0;; ++attempt)
    {
        if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return true;
        const DWORD error = GetLastError();
        if ((error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) || attempt == 200)
            return false;
        Sleep(attempt < 10 ? 0 : 5);
    }
}

bool CanWriteFile(std::wstring_view path)
{
    SystemPath systemPath;
    if (!ToSystemPath(path, systemPath))
        return false;
    const HANDLE file =
        CreateFileW(systemPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const bool regular = GetFileType(file) == FILE_TYPE_DISK;
    CloseHandle(file);
    return regular;
}

} // namespace Talvor::Platform
