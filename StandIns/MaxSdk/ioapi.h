#pragma once
// Stands in for the host's scene-file save and load interfaces: while a scene is saved or loaded, plug-ins
// write and read nested chunks tagged with 16-bit ids, and every call answers with a result code. The
// host's objects are abstract here; SceneFileStreams.h has in-memory ones that serialise to bytes.

#include "HostTypes.h"

#include <cstdint>

using USHORT = std::uint16_t;
using ULONGLONG = std::uint64_t;

enum IOResult
{
    IO_OK = 0,
    // No further chunk at the current level.
    IO_END = 1,
    IO_ERROR = 2,
};

class ISave
{
public:
    virtual ~ISave() = default;
    // Opens a chunk inside the innermost open one (or at the top level).
    virtual void BeginChunk(USHORT id) = 0;
    // Ends the innermost open chunk.
    virtual void EndChunk() = 0;
    virtual int CurChunkDepth() = 0;
    // Appends bytes to the innermost open chunk; written receives the count actually written.
    virtual IOResult Write(const void* buffer, ULONG bytes, ULONG* written) = 0;
};

class ILoad
{
public:
    virtual ~ILoad() = default;
    // Opens the next chunk of the current level: IO_END when there is none, IO_ERROR when the file is
    // damaged there.
    virtual IOResult OpenChunk() = 0;
    // The id of the innermost open chunk.
    virtual USHORT CurChunkID() = 0;
    // The length of the innermost open chunk's data in bytes.
    virtual ULONGLONG CurChunkLength() = 0;
    virtual int CurChunkDepth() = 0;
    virtual IOResult CloseChunk() = 0;
    // The id of the chunk that OpenChunk would open next, 0 when there is none.
    virtual USHORT PeekNextChunkID() = 0;
    // Reads from the innermost open chunk's data; read receives the count actually read.
    virtual IOResult Read(void* buffer, ULONG bytes, ULONG* read) = 0;
};
