#pragma once
// Chunk input over the host's scene load: each chunk is one host scene-file chunk, opened by OpenChunk and
// closed exactly once, by CloseChunk or by destroying the chunk object, whichever comes first. A failed
// read or a damaged chunk puts the stream in error; the end of a level does not. Lives for one host load
// call; main thread only.

#include "Plugins/Autodesk/Max/IChunkInputStream.h"

#include <ioapi.h>

namespace Talvor::Plugins::Autodesk::Max
{

class ChunkInputStreamMax;

class InputChunkMax final : public IInputChunk
{
public:
    explicit InputChunkMax(ChunkInputStreamMax* stream);
    // Closes the host chunk when it is still open.
    ~InputChunkMax();
    InputChunkMax(const InputChunkMax&) = delete;
    InputChunkMax& operator=(const InputChunkMax&) = delete;

    // The host's id and length of the chunk it has open now: meaningful for the innermost chunk only.
    std::uint16_t GetId() const override;
    IChunkInputStream* GetStream() const override;
    std::uint64_t GetLength() const override;
    int Read(void* buffer, int size) override;

    ILoad* GetLoad() const;

private:
    friend class ChunkInputStreamMax;
    ChunkInputStreamMax* stream_;
    bool open_ = false;
};

class ChunkInputStreamMax : public IChunkInputStream
{
public:
    // load is borrowed and must outlive the stream and its chunks.
    explicit ChunkInputStreamMax(ILoad* load);

    int GetChunkDepth() const override;
    std::uint16_t PeekNextChunkId(int* status) const override;
    bool HasError() const override { return error_; }
    // Null at the end of the level or where the file is damaged (the latter puts the stream in error).
    IInputChunk* OpenChunk() override;
    void CloseChunk(IInputChunk* chunk) override;

    ILoad* GetLoad() const { return load_; }

private:
    friend class InputChunkMax;
    ILoad* load_;
    bool error_ = false;
};

} // namespace Talvor::Plugins::Autodesk::Max
