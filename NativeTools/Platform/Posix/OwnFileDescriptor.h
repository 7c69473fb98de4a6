// An open descriptor on a regular file of the calling user, closed with the object.
#pragma once

#include "NativeTools/Platform/OwnFiles.h"

#include <sys/stat.h>

#include <string>

namespace Talvor::Platform
{

class OwnFileDescriptor
{
public:
    OwnFileDescriptor() = default;
    ~OwnFileDescriptor();
    OwnFileDescriptor(const OwnFileDescriptor&) = delete;
    OwnFileDescriptor& operator=(const OwnFileDescriptor&) = delete;

    // Opens without blocking (O_NONBLOCK is added and, once the file is known to be regular, taken away
    // again) and fills status. Missing when nothing stands at the path; Refused when what stands there (a
    // link where flags hold O_NOFOLLOW, a directory, FIFO or device, another user's file) is no regular
    // file of the calling user; Failed when the system refuses otherwise.
    OwnFileStatus Open(const std::string& systemPath, int flags, mode_t mode, struct stat& status);
    int Get() const { return file_; }
    // Hands the descriptor over; the object then closes nothing.
    int Release();
    // Closes now; false when the close reports an error (a write that did not reach the file).
    bool Close();

private:
    int file_ = -1;
};

} // namespace Talvor::Platform
