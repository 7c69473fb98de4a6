/*
 * Translates numeric folder ids into the platform layer's enumeration and widens the narrow path
 * it gives back. The named getters hold no logic of their own: each passes its constant to
 * GetSpecialFolder, so a new folder needs a constant and a case in that switch. Nothing is cached
 * here, so every call with a known id asks the platform layer again.
 */
#include "NativeTools/SpecialFolders.h"

#include "NativeTools/Platform/KnownFolders.h"
#include "NativeTools/TextConversions.h"

namespace Talvor
{

std::wstring GetSpecialFolder(int folderId)
{
    using Platform::KnownFolder;
    KnownFolder folder;
    switch (folderId)
    {
    case SpecialFolderProfile:
        folder = KnownFolder::Profile;
        break;
    case SpecialFolderDocuments:
        folder = KnownFolder::Documents;
        break;
    case SpecialFolderLocalAppData:
        folder = KnownFolder::LocalAppData;
        break;
    case SpecialFolderCommonAppData:
        folder = KnownFolder::CommonAppData;
        break;
    case SpecialFolderProgramFiles:
        folder = KnownFolder::ProgramFiles;
        break;
    // Returning here keeps folder from being read without a value.
    default:
        return {};
    }
    return AnsiToWide(Platform::GetKnownFolderPath(folder));
}

std::wstring GetUserProfileDirectory()
{
    return GetSpecialFolder(SpecialFolderProfile);
}

std::wstring GetDocumentsDirectory()
{
    return GetSpecialFolder(SpecialFolderDocuments);
}

std::wstring GetLocalAppDataDirectory()
{
    return GetSpecialFolder(SpecialFolderLocalAppData);
}

std::wstring GetCommonAppDataDirectory()
{
    return GetSpecialFolder(SpecialFolderCommonAppData);
}

std::wstring GetProgramFilesDirectory()
{
    return GetSpecialFolder(SpecialFolderProgramFiles);
}

} // namespace Talvor
