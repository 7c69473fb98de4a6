// Files that belong to the calling user and lie where others may plant something in their place (a link,
// a FIFO, a device, a file of another user): reading, appending and replacing them never blocks on what
// stands at the path and never takes such a thing for the file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Talvor::Platform
{

enum class OwnFileStatus
{
    Done,
    Missing,  // nothing stands at the path
    Refused,  // something other than a regular file of the calling user stands there
    TooLarge, // a regular file of the calling user, larger than the limit
    Failed,   // the system refused the open, a read or a write
};

struct OwnFileReadOptions
{
    // A symbolic link at the path is refused unless links are followed.
    bool followLinks = false;
    std::size_t maxBytes = 1u << 20;
    // A file that others may read or write is closed to them first (through the opened file).
    bool closeToOthers = false;
};

// Reads the whole file into contents (which is left untouched unless the result is Done).
OwnFileStatus ReadOwnFile(std::wstring_view path, const OwnFileReadOptions& options, std::string& contents);

// Appends the bytes to a regular file of the calling user, first emptying it when truncate is set; a missing
// file is created (readable as the process's file mode mask allows). A link at the path is refused.
OwnFileStatus AppendToOwnFile(std::wstring_view path, std::string_view bytes, bool truncate);

// Creates a file that must not exist yet, readable and writable by its owner alone from the first moment,
// writes the bytes and makes them durable before it returns. False when anything stands at the path or any
// step fails; a file this call created is then removed again.
bool WriteNewOwnerOnlyFile(std::wstring_view path, std::string_view bytes);

// Renames source over destination in one step: whatever stands at the destination (a link included, which
// is replaced and not followed) is replaced, and a reader sees either the old file or the new one.
bool ReplaceWithFile(std::wstring_view source, std::wstring_view destination);

// True when the path names a regular file (links followed) that this process may open for writing. Never
// blocks on a FIFO or a device.
bool CanWriteFile(std::wstring_view path);

} // namespace Talvor::Platform
