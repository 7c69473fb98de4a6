/*
 * Limits files to the user who runs the process and tells whether that user owns an open file. The
 * user's identifier, read from the process token, goes into a descriptor text from which
 * OwnerOnlySecurity builds its attributes; new files are created with these, and files already
 * open are given the access list inside them. The object owns the descriptor, so it has to outlive
 * the use of its attributes. The ownership check compares the identifiers in binary form, and a
 * failure on the way counts as not owned.
 */
#include "NativeTools/Platform/Win32/OwnerOnlySecurity.h"

#include <aclapi.h>
#include <sddl.h>

#include <string>
#include <vector>

namespace Talvor::Platform
{
namespace
{

// The user of the calling process as a security identifier's text; empty when it cannot be read.
std::wstring CurrentUserSid()
{
    std::wstring text;
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return text;
    DWORD size = 0;
    // This call is meant to fail: it only reports the size, which varies with the length of the
    // identifier.
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    wchar_t* sid = nullptr;
    // The Sid pointer leads into buffer, which therefore has to live until the conversion is done.
    if (size != 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size) &&
        ConvertSidToStringSidW(reinterpret_cast<const TOKEN_USER*>(buffer.data())->User.Sid, &sid))
    {
        text = sid;
        LocalFree(sid);
    }
    CloseHandle(token);
    return text;
}

} // namespace

OwnerOnlySecurity::OwnerOnlySecurity()
{
    // A protected access list (inheriting nothing) with one entry: full access for the calling user, who owns
    // what this creates.
    const std::wstring user = CurrentUserSid();
    // The entry reads: A allows, FA is full file access, and the last field names the account; the
    // flags and object fields stay empty.
    const std::wstring descriptor = L"D:P(A;;FA;;;" + user + L")";
    if (user.empty() || !ConvertStringSecurityDescriptorToSecurityDescriptorW(descriptor.c_str(), SDDL_REVISION_1,
                                                                              &descriptor_, nullptr))
        descriptor_ = nullptr;
    attributes_.nLength = sizeof attributes_;
    // A null descriptor would give a new file the default access list instead of failing, so
    // IsValid must be checked before the attributes are used.
    attributes_.lpSecurityDescriptor = descriptor_;
    attributes_.bInheritHandle = FALSE;
}

OwnerOnlySecurity::~OwnerOnlySecurity()
{
    // The conversion allocated the descriptor with LocalAlloc, so LocalFree has to release it.
    if (descriptor_)
        LocalFree(descriptor_);
}

HANDLE CreateNewOwnerOnlyFile(const wchar_t* systemPath)
{
    OwnerOnlySecurity security;
    if (!security.IsValid())
        return INVALID_HANDLE_VALUE;
    // CREATE_NEW also refuses a link planted at the path.
    return CreateFileW(systemPath, GENERIC_WRITE, 0, security.Attributes(), CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool IsOwnedByCurrentUser(HANDLE file)
{
    // Points into descriptor and is not freed by itself; descriptor is released only after the
    // comparison.
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                        &descriptor) != ERROR_SUCCESS)
        return false;
    bool owned = false;
    HANDLE token = nullptr;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
    {
        DWORD size = 0;
        GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        std::vector<unsigned char> buffer(size);
        if (size != 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size))
        {
            const auto* user = reinterpret_cast<const TOKEN_USER*>(buffer.data());
            owned = owner != nullptr && EqualSid(owner, user->User.Sid);
        }
        CloseHandle(token);
    }
    LocalFree(descriptor);
    return owned;
}

bool RestrictToOwner(HANDLE file)
{
    OwnerOnlySecurity security;
    if (!security.IsValid())
        return false;
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    // Points into the descriptor that security owns, so security has to live until the list has
    // been applied.
    PACL list = nullptr;
    if (!GetSecurityDescriptorDacl(security.Attributes()->lpSecurityDescriptor, &present, &list, &defaulted))
        return false;
    // The list alone does not carry the protection from the descriptor; without the PROTECTED
    // flag, entries inherited from the folder could remain. The handle needs WRITE_DAC access.
    return SetSecurityInfo(file, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                           nullptr, nullptr, list, nullptr) == ERROR_SUCCESS;
}

} // namespace Talvor::Platform
