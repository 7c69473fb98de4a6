#pragma once
// Reading objects back from nested chunks tagged with 16-bit ids. OpenChunk opens the next chunk of the
// current level (null at its end or where the data is damaged); the caller reads from it and hands it back
// to the same stream with CloseChunk. Id, length and depth always describe the innermost open chunk.
// Lengths come from the file, which is outside input: never allocate by one without a bound.

#include <cstdint>

namespace Talvor
{

class IChunkInputStream;

class IInputChunk
{
public:
    virtual std::uint16_t GetId() const = 0;
    virtual IChunkInputStream* GetStream() const = 0;
    // The length of the chunk's data in bytes.
    virtual std::uint64_t GetLength() const = 0;
    // Bytes read, or -1 on a failed read; size <= 0 reads nothing and answers size.
    virtual int Read(void* buffer, int size) = 0;

protected:
    ~IInputChunk() = default;
};

class IChunkInputStream
{
public:
    virtual int GetChunkDepth() const = 0;
    // The id of the next chunk at the current level, 0 when there is none; status (may be null) gets 0.
    virtual std::uint16_t PeekNextChunkId(int* status) const = 0;
    // Whether a read or an open failed on damaged data (reaching the end of a level is no error).
    virtual bool HasError() const = 0;
    virtual IInputChunk* OpenChunk() = 0;
    // Closes and frees a chunk of this stream; a chunk of another stream kind is left alone.
    virtual void CloseChunk(IInputChunk* chunk) = 0;

protected:
    ~IChunkInputStream() = default;
};

} // namespace Talvor
