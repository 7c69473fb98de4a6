/*
 * Checks the byte layout that MemorySave writes and the way MemoryLoad walks through it, along
 * with the errors and counts both give when chunks are opened, filled or closed out of order.
 */
#include <SceneFileStreams.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace
{

using Talvor::MemoryLoad;
using Talvor::MemorySave;

TEST(SceneFileStreams, ChunksAreStoredWithIdLengthAndContainerFlag)
{
    MemorySave save;
    save.BeginChunk(0x1234);
    save.BeginChunk(0x0002);
    ULONG written = 0;
    EXPECT_EQ(save.Write("ab", 2, &written), IO_OK);
    EXPECT_EQ(written, 2u);
    EXPECT_THROW(save.Bytes(), std::logic_error) << "chunks still open";
    save.EndChunk();
    save.EndChunk();
    // Lengths are little-endian and include the 6-byte header: 6 + 2 = 8 for the inner chunk and 6
    // + 8 = 14 for the outer. The top bit of the outer length marks a chunk that holds chunks.
    const std::vector<unsigned char> expected = {0x34, 0x12, 14, 0, 0, 0x80, 0x02, 0x00, 8, 0, 0, 0, 'a', 'b'};
    EXPECT_EQ(save.Bytes(), expected);
}

TEST(SceneFileStreams, DataBesideChunksOrOutsideAnyChunkIsRefused)
{
    MemorySave save;
    ULONG written = 7;
    EXPECT_EQ(save.Write("a", 1, &written), IO_ERROR);
    // A refused write also sets the count to zero, so the old 7 does not survive.
    EXPECT_EQ(written, 0u);
    save.BeginChunk(1);
    save.BeginChunk(2);
    save.EndChunk();
    EXPECT_EQ(save.Write("a", 1, &written), IO_ERROR) << "chunk 1 holds chunks";
    EXPECT_EQ(save.StructureErrors(), 2);
    save.EndChunk();
    // Both chunks are closed already; the extra call is only counted as unbalanced.
    save.EndChunk();
    EXPECT_EQ(save.Calls().unbalanced, 1);
}

TEST(SceneFileStreams, TheLoadAnswersForTheInnermostChunkAndPeeksAtTheNext)
{
    MemoryLoad load({0x05, 0x00, 9, 0, 0, 0, 'x', 'y', 'z', 0x06, 0x00, 6, 0, 0, 0});
    EXPECT_EQ(load.PeekNextChunkID(), 5);
    EXPECT_EQ(load.CurChunkID(), 0);
    ASSERT_EQ(load.OpenChunk(), IO_OK);
    EXPECT_EQ(load.CurChunkID(), 5);
    // The stored length of 9 less the 6-byte header leaves 3 bytes of data.
    EXPECT_EQ(load.CurChunkLength(), 3u);
    EXPECT_EQ(load.PeekNextChunkID(), 0) << "a data chunk holds no chunks";
    char buffer[3];
    ULONG read = 0;
    EXPECT_EQ(load.Read(buffer, 3, &read), IO_OK);
    EXPECT_EQ(read, 3u);
    EXPECT_EQ(load.CloseChunk(), IO_OK);
    EXPECT_EQ(load.PeekNextChunkID(), 6);
    ASSERT_EQ(load.OpenChunk(), IO_OK);
    EXPECT_EQ(load.CloseChunk(), IO_OK);
    EXPECT_EQ(load.OpenChunk(), IO_END);
    EXPECT_EQ(load.CloseChunk(), IO_ERROR);
    EXPECT_EQ(load.Calls().unbalanced, 1);
}

} // namespace
