/*
 * The chunk objects keep no data of their own: each forwards to the one host load, which tracks
 * the chunk that is open now. OpenChunk hands its caller an owned object and CloseChunk deletes
 * it. Because the host closes whichever chunk is current, nested chunks have to be closed
 * innermost first.
 */
#include "Plugins/Autodesk/Max/ChunkInputStreamMax.h"

#include <memory>

namespace Talvor::Plugins::Autodesk::Max
{

InputChunkMax::InputChunkMax(ChunkInputStreamMax* stream) : stream_(stream) {}

InputChunkMax::~InputChunkMax()
{
    if (open_)
        stream_->load_->CloseChunk();
}

std::uint16_t InputChunkMax::GetId() const
{
    return stream_->load_->CurChunkID();
}

IChunkInputStream* InputChunkMax::GetStream() const
{
    return stream_;
}

std::uint64_t InputChunkMax::GetLength() const
{
    return stream_->load_->CurChunkLength();
}

ILoad* InputChunkMax::GetLoad() const
{
    return stream_->load_;
}

int InputChunkMax::Read(void* buffer, int size)
{
    // Returned before the cast below, which would turn a negative size into a huge unsigned one.
    if (size <= 0)
        return size;
    ULONG read = 0;
    const IOResult result = stream_->load_->Read(buffer, static_cast<ULONG>(size), &read);
    if (result != IO_OK)
    {
        // Other failures, such as the end of the chunk, give the same -1, so only HasError tells
        // them apart.
        if (result == IO_ERROR)
            stream_->error_ = true;
        return -1;
    }
    return static_cast<int>(read);
}

ChunkInputStreamMax::ChunkInputStreamMax(ILoad* load) : load_(load) {}

int ChunkInputStreamMax::GetChunkDepth() const
{
    return load_->CurChunkDepth();
}

std::uint16_t ChunkInputStreamMax::PeekNextChunkId(int* status) const
{
    if (status != nullptr)
        *status = 0;
    return load_->PeekNextChunkID();
}

IInputChunk* ChunkInputStreamMax::OpenChunk()
{
    // Allocated before the host chunk opens, so that a failed allocation leaves no chunk open.
    auto chunk = std::make_unique<InputChunkMax>(this);
    const IOResult result = load_->OpenChunk();
    if (result != IO_OK)
    {
        if (result == IO_ERROR)
            error_ = true;
        return nullptr;
    }
    // Set only after the host has opened its chunk: on the failure path above, the destructor must
    // not close the enclosing one.
    chunk->open_ = true;
    return chunk.release();
}

void ChunkInputStreamMax::CloseChunk(IInputChunk* chunk)
{
    // The chunk's destructor closes the host chunk: one close per chunk on every path.
    if (auto* own = dynamic_cast<InputChunkMax*>(chunk))
        delete own;
}

} // namespace Talvor::Plugins::Autodesk::Max
