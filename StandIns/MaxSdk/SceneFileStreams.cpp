/*
 * Writes nested chunks into a byte vector and reads them back, each side keeping a stack of the
 * open chunks. On saving, a chunk's header is reserved when it begins and its length is filled in
 * when it ends, so begins and ends must pair up before the bytes are taken. On loading, a header
 * is checked against the end of the enclosing level before it is entered, and reads are then
 * bounded by that chunk. The call counters also drive the injected failures.
 */
#include "SceneFileStreams.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace Talvor
{

namespace
{
constexpr std::size_t HeaderSize = 6;
constexpr std::uint32_t HoldsChunksBit = 0x80000000u;

void PutU16(unsigned char* at, std::uint16_t value)
{
    at[0] = static_cast<unsigned char>(value & 0xff);
    at[1] = static_cast<unsigned char>(value >> 8);
}

void PutU32(unsigned char* at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<unsigned char>((value >> (8 * i)) & 0xff);
}

std::uint16_t GetU16(const unsigned char* at)
{
    return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

std::uint32_t GetU32(const unsigned char* at)
{
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t>(at[i]) << (8 * i);
    return value;
}
} // namespace

// Reserves the header and writes the id; the length stays zero until EndChunk knows it. A chunk
// begun beside data is counted as a structure error but still opened, so its EndChunk finds a
// partner.
void MemorySave::BeginChunk(USHORT id)
{
    ++calls_.begun;
    if (!open_.empty())
    {
        if (open_.back().hasData)
            ++structureErrors_;
        open_.back().hasChunks = true;
    }
    // Holds an offset and not a pointer, since growing bytes_ may move the buffer.
    open_.push_back({bytes_.size(), false, false});
    bytes_.resize(bytes_.size() + HeaderSize);
    PutU16(bytes_.data() + open_.back().headerOffset, id);
}

void MemorySave::EndChunk()
{
    if (open_.empty())
    {
        ++calls_.unbalanced;
        return;
    }
    ++calls_.ended;
    const OpenChunk chunk = open_.back();
    open_.pop_back();
    // Counts the header and everything nested inside. A chunk with 4 data bytes has length 10; a
    // parent holding just that chunk has 16, stored with the top bit as 0x80000010.
    auto length = static_cast<std::uint32_t>(bytes_.size() - chunk.headerOffset);
    if (chunk.hasChunks)
        length |= HoldsChunksBit;
    PutU32(bytes_.data() + chunk.headerOffset + 2, length);
}

int MemorySave::CurChunkDepth()
{
    return static_cast<int>(open_.size());
}

IOResult MemorySave::Write(const void* buffer, ULONG bytes, ULONG* written)
{
    // Counted before the checks so that FailWrite(1) matches the next call. Counting starts at 1,
    // so the initial 0 in failWrite_ and shortWrite_ matches no call.
    ++writes_;
    if (written != nullptr)
        *written = 0;
    if (writes_ == failWrite_)
        return IO_ERROR;
    if (open_.empty() || open_.back().hasChunks)
    {
        ++structureErrors_;
        return IO_ERROR;
    }
    // Halves downwards: a shortened write of 5 bytes stores 2 and reports 2, which a caller
    // notices by comparing written with what it asked for.
    ULONG count = writes_ == shortWrite_ ? bytes / 2 : bytes;
    open_.back().hasData = true;
    const auto* data = static_cast<const unsigned char*>(buffer);
    bytes_.insert(bytes_.end(), data, data + count);
    if (written != nullptr)
        *written = count;
    return IO_OK;
}

std::vector<unsigned char> MemorySave::Bytes() const
{
    if (!open_.empty())
        throw std::logic_error("MemorySave::Bytes: chunks are still open");
    return bytes_;
}

MemoryLoad::MemoryLoad(std::vector<unsigned char> bytes) : bytes_(std::move(bytes)) {}

// Refers into the back of open_, so the reference must not be kept across a push or pop.
std::size_t& MemoryLoad::LevelCursor()
{
    return open_.empty() ? topCursor_ : open_.back().cursor;
}

std::size_t MemoryLoad::LevelEnd() const
{
    return open_.empty() ? bytes_.size() : open_.back().end;
}

// Leaves the cursor where it is, which lets PeekNextChunkID and OpenChunk share it.
bool MemoryLoad::ParseNext(Chunk& chunk) const
{
    const std::size_t at = open_.empty() ? topCursor_ : open_.back().cursor;
    const std::size_t end = LevelEnd();
    if (end - at < HeaderSize)
        return false;
    const std::uint32_t word = GetU32(bytes_.data() + at + 2);
    const std::size_t length = word & ~HoldsChunksBit;
    // Compares with the bytes left in the level instead of adding to the offset, so a huge length
    // cannot wrap around. This also keeps cursors at or below their level's end, which the
    // subtractions here rely on.
    if (length < HeaderSize || length > end - at)
        return false;
    chunk.id = GetU16(bytes_.data() + at);
    chunk.holdsChunks = (word & HoldsChunksBit) != 0;
    chunk.contentBegin = at + HeaderSize;
    chunk.end = at + length;
    chunk.cursor = chunk.contentBegin;
    return true;
}

// Answers IO_END when the level is used up or the open chunk holds data, and IO_ERROR for a bad
// header, which leaves the cursor in place.
IOResult MemoryLoad::OpenChunk()
{
    if (!open_.empty() && !open_.back().holdsChunks)
        return IO_END;
    if (LevelCursor() == LevelEnd())
        return IO_END;
    Chunk chunk;
    if (!ParseNext(chunk))
        return IO_ERROR;
    // Moves the enclosing level past the whole chunk before entering it. CloseChunk then just
    // pops, and content left unread is skipped. It must come before the push, after which
    // LevelCursor means the new chunk.
    LevelCursor() = chunk.end;
    open_.push_back(chunk);
    ++calls_.begun;
    return IO_OK;
}

USHORT MemoryLoad::CurChunkID()
{
    return open_.empty() ? USHORT{0} : open_.back().id;
}

ULONGLONG MemoryLoad::CurChunkLength()
{
    return open_.empty() ? 0 : open_.back().end - open_.back().contentBegin;
}

int MemoryLoad::CurChunkDepth()
{
    return static_cast<int>(open_.size());
}

IOResult MemoryLoad::CloseChunk()
{
    if (open_.empty())
    {
        ++calls_.unbalanced;
        return IO_ERROR;
    }
    ++calls_.ended;
    open_.pop_back();
    return IO_OK;
}

// Zero stands for the end of the level, a data chunk and a damaged header alike; OpenChunk tells
// these apart.
USHORT MemoryLoad::PeekNextChunkID()
{
    if ((!open_.empty() && !open_.back().holdsChunks) || LevelCursor() == LevelEnd())
        return 0;
    Chunk chunk;
    return ParseNext(chunk) ? chunk.id : USHORT{0};
}

IOResult MemoryLoad::Read(void* buffer, ULONG bytes, ULONG* read)
{
    ++reads_;
    if (read != nullptr)
        *read = 0;
    if (reads_ == failRead_ || open_.empty() || open_.back().holdsChunks)
        return IO_ERROR;
    Chunk& chunk = open_.back();
    // Hands over what is there even when that is too little: asking for 10 bytes with 4 left
    // copies 4, sets read to 4 and returns IO_ERROR.
    const std::size_t count = std::min<std::size_t>(bytes, chunk.end - chunk.cursor);
    if (count > 0)
        std::memcpy(buffer, bytes_.data() + chunk.cursor, count);
    chunk.cursor += count;
    if (read != nullptr)
        *read = static_cast<ULONG>(count);
    // Asking for more than the chunk holds is a damaged file to the reader.
    return count == bytes ? IO_OK : IO_ERROR;
}

} // namespace Talvor
