#pragma once
// Writing objects as nested chunks tagged with 16-bit ids. A stream hands out one open chunk per
// BeginChunk; the caller writes into it and hands it back to the same stream with EndChunk, which ends
// the chunk and frees it. A stream that failed once stays in error: it opens no further chunk and refuses
// every write, while chunks already open can still be ended.

#include <cstdint>

namespace Talvor
{

class IChunkOutputStream;

class IOutputChunk
{
public:
    virtual std::uint16_t GetId() const = 0;
    virtual IChunkOutputStream* GetStream() const = 0;
    // Appends size bytes; true when all of them were written. size <= 0 writes nothing and answers true
    // unless the stream is in error.
    virtual bool Write(const void* data, int size) = 0;

protected:
    // Chunks go back to their stream, never deleted through this interface.
    ~IOutputChunk() = default;
};

class IChunkOutputStream
{
public:
    // How many chunks are open, innermost included.
    virtual int GetChunkDepth() const = 0;
    virtual bool HasError() const = 0;
    // A chunk opened inside the innermost open one; null when the stream is in error.
    virtual IOutputChunk* BeginChunk(std::uint16_t id) = 0;
    // Ends and frees a chunk of this stream; a chunk of another stream kind is left alone.
    virtual void EndChunk(IOutputChunk* chunk) = 0;

protected:
    ~IChunkOutputStream() = default;
};

} // namespace Talvor
