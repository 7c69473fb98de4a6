#include "Plugins/Autodesk/Max/ChunkOutputStreamMax.h"

#include <memory>

namespace Talvor::Plugins::Autodesk::Max
{

OutputChunkMax::OutputChunkMax(ChunkOutputStreamMax* stream, std::uint16_t id) : stream_(stream), id_(id) {}

OutputChunkMax::~OutputChunkMax()
{
    if (open_)
        stream_->save_->EndChunk();
}

IChunkOutputStream* OutputChunkMax::GetStream() const
{
    return stream_;
}

ISave* OutputChunkMax::GetSave() const
{
    return stream_->save_;
}

bool OutputChunkMax::Write(const void* data, int size)
{
    if (stream_->error_)
        return false;
    if (size <= 0)
        return true;
    ULONG written = 0;
    const auto bytes = static_cast<ULONG>(size);
    // A short write loses data as surely as a failed one.
    if (stream_->save_->Write(data, bytes, &written) != IO_OK || written != bytes)
    {
        stream_->error_ = true;
        return false;
    }
    return true;
}

ChunkOutputStreamMax::ChunkOutputStreamMax(ISave* save) : save_(save) {}

int ChunkOutputStreamMax::GetChunkDepth() const
{
    return save_->CurChunkDepth();
}

IOutputChunk* ChunkOutputStreamMax::BeginChunk(std::uint16_t id)
{
    if (error_)
        return nullptr;
    // Allocated before the host chunk begins, so that a failed allocation leaves no chunk open.
    auto chunk = std::make_unique<OutputChunkMax>(this, id);
    save_->BeginChunk(id);
    chunk->open_ = true;
    return chunk.release();
}

void ChunkOutputStreamMax::EndChunk(IOutputChunk* chunk)
{
    // The chunk's destructor ends the host chunk: one end per chunk on every path.
    if (auto* own = dynamic_cast<OutputChunkMax*>(chunk))
        delete own;
}

} // namespace Talvor::Plugins::Autodesk::Max
