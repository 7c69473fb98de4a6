// The shell's folder ids, created when missing (CSIDL_FLAG_CREATE).
#include "NativeTools/Platform/KnownFolders.h"

#include "NativeTools/TextConversions.h"

#include <windows.h>

#include <shlobj.h>

namespace Talvor::Platform
{
namespace
{

int FolderId(KnownFolder folder)
{
    switch (folder)
    {
    case KnownFolder::Profile:
        return CSIDL_PROFILE;
    case KnownFolder::Documents:
        return CSIDL_PERSONAL;
    case KnownFolder::LocalAppData:
        return CSIDL_LOCAL_APPDATA;
    case KnownFolder::CommonAppData:
        return CSIDL_COMMON_APPDATA;
    case KnownFolder::ProgramFiles:
        return CSIDL_PROGRAM_FILES;
    }
    // Reached only by a value that matches no enumerator.
    return CSIDL_PROFILE;
}

} // namespace

std::string GetKnownFolderPath(KnownFolder folder)
{
    wchar_t buffer[MAX_PATH] = {};
    // SHGFP_TYPE_CURRENT asks for where the folder is now, which can differ from its default place
    // when it was redirected. On failure the caller gets an empty string.
    if (FAILED(SHGetFolderPathW(nullptr, FolderId(folder) | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, buffer)))
        return {};
    std::wstring path(buffer);
    // A drive root keeps its separator ("C:\").
    while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/'))
        path.pop_back();
    // The path leaves as UTF-8, so one with non-ASCII characters must be converted before it goes
    // to an A function, which expects the ANSI code page.
    return Utf16ToUtf8(path);
}

} // namespace Talvor::Platform
