// Reading an opened file of the calling user to its end under a size limit, the same on every platform
// around the system's own read call. Not for use outside the platform layer.
#pragma once

#include "NativeTools/Platform/OwnFiles.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>

namespace Talvor::Platform
{

// Reads to the end through readSome(buffer, room), which returns the bytes read, 0 at the end or a negative
// count on failure, into contents (left untouched unless the result is Done). sizeWhenOpened, at most
// maxBytes, sizes the first buffer. The file may grow while it is read: never more than one byte past the
// limit is taken in, and a file that grew past it is TooLarge.
template <typename ReadSome>
OwnFileStatus ReadWithinLimit(std::size_t sizeWhenOpened, std::size_t maxBytes, std::string& contents,
                              ReadSome&& readSome)
{
    std::string read(sizeWhenOpened + 1, '\0');
    std::size_t size = 0;
    for (;;)
    {
        if (size == read.size())
        {
            if (size > maxBytes)
                return OwnFileStatus::TooLarge;
            read.resize(std::min(read.size() * 2, maxBytes + 1));
        }
        const std::ptrdiff_t got = readSome(read.data() + size, read.size() - size);
        if (got < 0)
            return OwnFileStatus::Failed;
        if (got == 0)
            break;
        size += static_cast<std::size_t>(got);
    }
    if (size > maxBytes)
        return OwnFileStatus::TooLarge;
    read.resize(size);
    contents = std::move(read);
    return OwnFileStatus::Done;
}

} // namespace Talvor::Platform
