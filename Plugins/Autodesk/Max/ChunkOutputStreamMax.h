#pragma once
// Chunk output over the host's scene save: each chunk is one host scene-file chunk, begun by BeginChunk
// and ended exactly once, by EndChunk or by destroying the chunk object, whichever comes first. The stream
// adds no header, length or padding of its own. Lives for one host save call; main thread only.

#include "Plugins/Autodesk/Max/IChunkOutputStream.h"

#include <ioapi.h>

namespace Talvor::Plugins::Autodesk::Max
{

class ChunkOutputStreamMax;

class OutputChunkMax final : public IOutputChunk
{
public:
    OutputChunkMax(ChunkOutputStreamMax* stream, std::uint16_t id);
    // Ends the host chunk when it is still open.
    ~OutputChunkMax();
    OutputChunkMax(const OutputChunkMax&) = delete;
    OutputChunkMax& operator=(const OutputChunkMax&) = delete;

    std::uint16_t GetId() const override { return id_; }
    IChunkOutputStream* GetStream() const override;
    // False at once when the stream is in error; a failed or short host write puts the stream in error.
    bool Write(const void* data, int size) override;

    ISave* GetSave() const;

private:
    friend class ChunkOutputStreamMax;
    ChunkOutputStreamMax* stream_;
    std::uint16_t id_;
    bool open_ = false;
};

class ChunkOutputStreamMax : public IChunkOutputStream
{
public:
    // save is borrowed and must outlive the stream and its chunks.
    explicit ChunkOutputStreamMax(ISave* save);

    int GetChunkDepth() const override;
    bool HasError() const override { return error_; }
    // Null, with no host call, when the stream is in error.
    IOutputChunk* BeginChunk(std::uint16_t id) override;
    void EndChunk(IOutputChunk* chunk) override;

    ISave* GetSave() const { return save_; }

private:
    friend class OutputChunkMax;
    ISave* save_;
    bool error_ = false;
};

} // namespace Talvor::Plugins::Autodesk::Max
