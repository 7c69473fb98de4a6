// Security attributes whose access list grants the file's owner alone, and checks of who owns a file.
#pragma once

#include <windows.h>

namespace Talvor::Platform
{

class OwnerOnlySecurity
{
public:
    OwnerOnlySecurity();
    ~OwnerOnlySecurity();
    OwnerOnlySecurity(const OwnerOnlySecurity&) = delete;
    OwnerOnlySecurity& operator=(const OwnerOnlySecurity&) = delete;

    bool IsValid() const { return descriptor_ != nullptr; }
    SECURITY_ATTRIBUTES* Attributes() { return &attributes_; }

private:
    PSECURITY_DESCRIPTOR descriptor_ = nullptr;
    SECURITY_ATTRIBUTES attributes_{};
};

// Creates a file at the system path that grants its owner alone, open for writing and shared with nobody;
// an existing file or a link planted at the path is refused. INVALID_HANDLE_VALUE when it cannot be made.
HANDLE CreateNewOwnerOnlyFile(const wchar_t* systemPath);
// True when the open file's owner is the user of the calling process.
bool IsOwnedByCurrentUser(HANDLE file);
// Replaces the open file's access list with one that grants its owner alone.
bool RestrictToOwner(HANDLE file);

} // namespace Talvor::Platform
