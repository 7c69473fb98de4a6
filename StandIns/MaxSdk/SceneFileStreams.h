#pragma once
// In-memory scene files for tests: a save that serialises the chunks written into bytes and a load that
// reads such bytes back, as the host's file would. Each chunk is stored as a 6-byte header (the id, then
// the whole chunk's length with the top bit set when the chunk holds chunks rather than data, both
// little-endian) followed by its content; a chunk holds data or chunks, not both. Both count the host
// calls made on them, and failures can be injected. A damaged file (truncated, or a chunk length running
// past its parent) is reported by the call that meets it; no length read from the bytes is trusted for
// an allocation.

#include "ioapi.h"

#include <cstddef>
#include <vector>

namespace Talvor
{

struct ChunkCallCounts
{
    int begun = 0;
    int ended = 0;
    // EndChunk or CloseChunk with no chunk open.
    int unbalanced = 0;
};

class MemorySave : public ISave
{
public:
    void BeginChunk(USHORT id) override;
    void EndChunk() override;
    int CurChunkDepth() override;
    IOResult Write(const void* buffer, ULONG bytes, ULONG* written) override;

    // The file written so far; every chunk must have been ended (std::logic_error otherwise).
    std::vector<unsigned char> Bytes() const;
    const ChunkCallCounts& Calls() const { return calls_; }
    int WriteCalls() const { return writes_; }
    // The n-th Write call from now (1 for the next) fails with IO_ERROR and writes nothing.
    void FailWrite(int n) { failWrite_ = writes_ + n; }
    // The n-th Write call from now writes only half its bytes and still answers IO_OK.
    void ShortenWrite(int n) { shortWrite_ = writes_ + n; }
    // Writes that were refused because of the chunk structure (data beside chunks, data outside a chunk).
    int StructureErrors() const { return structureErrors_; }

private:
    struct OpenChunk
    {
        std::size_t headerOffset = 0;
        bool hasData = false;
        bool hasChunks = false;
    };
    std::vector<unsigned char> bytes_;
    std::vector<OpenChunk> open_;
    ChunkCallCounts calls_;
    int writes_ = 0;
    int failWrite_ = 0;
    int shortWrite_ = 0;
    int structureErrors_ = 0;
};

class MemoryLoad : public ILoad
{
public:
    explicit MemoryLoad(std::vector<unsigned char> bytes);

    IOResult OpenChunk() override;
    USHORT CurChunkID() override;
    ULONGLONG CurChunkLength() override;
    int CurChunkDepth() override;
    IOResult CloseChunk() override;
    USHORT PeekNextChunkID() override;
    IOResult Read(void* buffer, ULONG bytes, ULONG* read) override;

    const ChunkCallCounts& Calls() const { return calls_; }
    int ReadCalls() const { return reads_; }
    // The n-th Read call from now fails with IO_ERROR.
    void FailRead(int n) { failRead_ = reads_ + n; }

private:
    struct Chunk
    {
        USHORT id = 0;
        bool holdsChunks = false;
        std::size_t contentBegin = 0;
        std::size_t end = 0;
        // Read position in the data, or the offset of the next chunk inside.
        std::size_t cursor = 0;
    };
    // Where the next chunk of the current level starts and where the level ends.
    std::size_t& LevelCursor();
    std::size_t LevelEnd() const;
    // Parses the header at the level cursor; false when the bytes there are no valid chunk.
    bool ParseNext(Chunk& chunk) const;

    std::vector<unsigned char> bytes_;
    std::size_t topCursor_ = 0;
    std::vector<Chunk> open_;
    ChunkCallCounts calls_;
    int reads_ = 0;
    int failRead_ = 0;
};

} // namespace Talvor
