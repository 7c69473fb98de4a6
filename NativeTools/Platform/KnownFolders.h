// The user's and the machine's standard folders, behind the project's own names.
#pragma once

#include <string>

namespace Talvor::Platform
{

enum class KnownFolder
{
    Profile,       // the user's home
    Documents,     // the user's documents
    LocalAppData,  // the user's application data on this machine
    CommonAppData, // application data shared by all users
    ProgramFiles,  // installed programs
};

// The folder's path in the system's narrow form (UTF-8) without a closing separator, created (with its
// parents) when missing; empty when it cannot be found or made.
std::string GetKnownFolderPath(KnownFolder folder);

} // namespace Talvor::Platform
