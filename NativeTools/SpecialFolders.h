// The user's and the machine's standard folders, asked for by the shell's folder ids. Each is created when
// missing and given without a closing separator; the empty text when it cannot be found or made.
#pragma once

#include <string>

namespace Talvor
{

inline constexpr int SpecialFolderProfile = 0x28;
inline constexpr int SpecialFolderDocuments = 0x05;
inline constexpr int SpecialFolderLocalAppData = 0x1c;
inline constexpr int SpecialFolderCommonAppData = 0x23;
inline constexpr int SpecialFolderProgramFiles = 0x26;

// One of the ids above; any other id gives the empty text.
std::wstring GetSpecialFolder(int folderId);

std::wstring GetUserProfileDirectory();
std::wstring GetDocumentsDirectory();
std::wstring GetLocalAppDataDirectory();
std::wstring GetCommonAppDataDirectory();
std::wstring GetProgramFilesDirectory();

} // namespace Talvor
