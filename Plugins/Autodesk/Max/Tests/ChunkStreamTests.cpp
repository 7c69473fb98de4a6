/*
 * Exercises the chunk writer and reader against in-memory host save and load objects that count
 * the chunk calls they receive. Bytes written through the output stream are handed to a load
 * object and read back through the input stream. Errors come from injected read and write faults,
 * from edited or shortened file bytes, and from reading too much. Two rules run through the tests:
 * a chunk begun at the host is ended there once, even after an error, and an error makes the
 * stream refuse further work while its open chunks can still be closed.
 */
#include "Plugins/Autodesk/Max/ChunkInputStreamMax.h"
#include "Plugins/Autodesk/Max/ChunkOutputStreamMax.h"

#include <SceneFileStreams.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

namespace
{

using namespace Talvor::Plugins::Autodesk::Max;
using Talvor::IInputChunk;
using Talvor::IOutputChunk;
using Talvor::MemoryLoad;
using Talvor::MemorySave;

using Bytes = std::vector<unsigned char>;

// Writes the object's raw bytes, so T must be trivially copyable and must be read back with a type
// of the same size; otherwise every later value in the chunk is shifted.
template <typename T>
bool WriteValue(IOutputChunk& chunk, const T& value)
{
    return chunk.Write(&value, static_cast<int>(sizeof value));
}

// Uses EXPECT because gtest's ASSERT macros need a function returning void. The value starts at
// zero, so a failed read still gives the caller something defined to compare.
template <typename T>
T ReadValue(IInputChunk& chunk)
{
    T value{};
    EXPECT_EQ(chunk.Read(&value, static_cast<int>(sizeof value)), static_cast<int>(sizeof value));
    return value;
}

// 3 MiB plus 7 bytes, so the size is no multiple of an even block size. Neighbouring bytes differ
// by 16 or 17 (0, 16, 32, 49, ...), so a dropped or repeated byte shows up in the comparison.
Bytes LargeData()
{
    Bytes data(3 * 1024 * 1024 + 7);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<unsigned char>((i * 131) >> 3);
    return data;
}

// Ten bytes, several of them above 0x7f, written without a terminator. A stream that converted
// text or counted characters instead of bytes would fail the length check.
const std::string Text = "caf\xc3\xa9 \xf0\x9f\x98\x80";

// Scene: 0x100 { 1 { int, float, double, text }, 2 {}, 3 { 4 { large } } }, 0x200 { byte }.
Bytes WriteScene(MemorySave& save)
{
    ChunkOutputStreamMax stream(&save);
    EXPECT_EQ(stream.GetChunkDepth(), 0);
    IOutputChunk* top = stream.BeginChunk(0x100);
    EXPECT_EQ(top->GetId(), 0x100);
    EXPECT_EQ(top->GetStream(), &stream);
    {
        IOutputChunk* values = stream.BeginChunk(1);
        EXPECT_EQ(stream.GetChunkDepth(), 2);
        EXPECT_TRUE(WriteValue(*values, std::int32_t{-123456}));
        EXPECT_TRUE(WriteValue(*values, 2.5f));
        EXPECT_TRUE(WriteValue(*values, -1.0e300));
        EXPECT_TRUE(values->Write(Text.data(), static_cast<int>(Text.size())));
        stream.EndChunk(values);
        // Ended as soon as it is begun: the reader must report an empty chunk of length 0 and not
        // mistake it for the end of the level.
        stream.EndChunk(stream.BeginChunk(2));
        IOutputChunk* outer = stream.BeginChunk(3);
        IOutputChunk* inner = stream.BeginChunk(4);
        const Bytes large = LargeData();
        EXPECT_TRUE(inner->Write(large.data(), static_cast<int>(large.size())));
        stream.EndChunk(inner);
        stream.EndChunk(outer);
    }
    stream.EndChunk(top);
    IOutputChunk* last = stream.BeginChunk(0x200);
    EXPECT_TRUE(WriteValue(*last, std::uint8_t{0xab}));
    stream.EndChunk(last);
    EXPECT_EQ(stream.GetChunkDepth(), 0);
    EXPECT_FALSE(stream.HasError());
    return save.Bytes();
}

TEST(ChunkStreams, NestedChunksComeBackAsWrittenWithOneHostEndPerChunk)
{
    MemorySave save;
    const Bytes file = WriteScene(save);
    // The six are 0x100, 1, 2, 3, 4 and 0x200.
    EXPECT_EQ(save.Calls().begun, 6);
    EXPECT_EQ(save.Calls().ended, 6);
    EXPECT_EQ(save.Calls().unbalanced, 0);

    MemoryLoad load(file);
    {
        ChunkInputStreamMax stream(&load);
        // Starts at a value other than 0, so the check below proves that the peek wrote it.
        int status = 7;
        // Peeking does not consume the chunk: the OpenChunk that follows returns the same 0x100,
        // and the host still counts only six begun chunks at the end.
        EXPECT_EQ(stream.PeekNextChunkId(&status), 0x100);
        EXPECT_EQ(status, 0);
        IInputChunk* top = stream.OpenChunk();
        ASSERT_NE(top, nullptr);
        EXPECT_EQ(top->GetId(), 0x100);
        EXPECT_EQ(top->GetStream(), &stream);
        EXPECT_EQ(stream.GetChunkDepth(), 1);
        {
            IInputChunk* values = stream.OpenChunk();
            ASSERT_NE(values, nullptr);
            EXPECT_EQ(values->GetId(), 1);
            // 4 + 4 + 8 + 10 = 26 bytes: the length covers the contents without the chunk's
            // header.
            EXPECT_EQ(values->GetLength(), 4 + 4 + 8 + Text.size());
            EXPECT_EQ(ReadValue<std::int32_t>(*values), -123456);
            EXPECT_EQ(ReadValue<float>(*values), 2.5f);
            EXPECT_EQ(ReadValue<double>(*values), -1.0e300);
            std::string text(Text.size(), '\0');
            EXPECT_EQ(values->Read(text.data(), static_cast<int>(text.size())), static_cast<int>(text.size()));
            EXPECT_EQ(text, Text);
            EXPECT_EQ(stream.OpenChunk(), nullptr) << "a data chunk holds no chunks";
            stream.CloseChunk(values);

            EXPECT_EQ(stream.PeekNextChunkId(nullptr), 2);
            IInputChunk* empty = stream.OpenChunk();
            ASSERT_NE(empty, nullptr);
            EXPECT_EQ(empty->GetLength(), 0u);
            stream.CloseChunk(empty);

            IInputChunk* outer = stream.OpenChunk();
            ASSERT_NE(outer, nullptr);
            IInputChunk* inner = stream.OpenChunk();
            ASSERT_NE(inner, nullptr);
            EXPECT_EQ(inner->GetId(), 4);
            EXPECT_EQ(stream.GetChunkDepth(), 3);
            const Bytes large = LargeData();
            ASSERT_EQ(inner->GetLength(), large.size());
            Bytes back(large.size());
            EXPECT_EQ(inner->Read(back.data(), static_cast<int>(back.size())), static_cast<int>(back.size()));
            EXPECT_EQ(back, large);
            stream.CloseChunk(inner);
            EXPECT_EQ(stream.OpenChunk(), nullptr) << "end of chunk 3";
            stream.CloseChunk(outer);
            // At the end of a level the peek answers 0 and OpenChunk answers null. Neither sets
            // the error flag, as the last check in this scope confirms.
            EXPECT_EQ(stream.PeekNextChunkId(nullptr), 0);
            EXPECT_EQ(stream.OpenChunk(), nullptr) << "end of chunk 0x100";
        }
        stream.CloseChunk(top);
        IInputChunk* last = stream.OpenChunk();
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(last->GetId(), 0x200);
        EXPECT_EQ(ReadValue<std::uint8_t>(*last), 0xab);
        stream.CloseChunk(last);
        EXPECT_EQ(stream.OpenChunk(), nullptr) << "end of the file";
        EXPECT_FALSE(stream.HasError()) << "the end of a level is no error";
    }
    EXPECT_EQ(load.Calls().begun, 6);
    EXPECT_EQ(load.Calls().ended, 6);
    EXPECT_EQ(load.Calls().unbalanced, 0);
}

// Deleting the chunk object takes the place of EndChunk or CloseChunk. The counts are checked
// after the inner scope, when the stream has been destroyed too, so a second end from the stream's
// destructor would be caught.
TEST(ChunkStreams, AChunkObjectDestroyedDirectlyEndsItsHostChunkOnce)
{
    MemorySave save;
    {
        ChunkOutputStreamMax stream(&save);
        auto* chunk = dynamic_cast<OutputChunkMax*>(stream.BeginChunk(5));
        ASSERT_NE(chunk, nullptr);
        EXPECT_EQ(chunk->GetSave(), &save);
        delete chunk;
    }
    EXPECT_EQ(save.Calls().ended, 1);
    MemoryLoad load(save.Bytes());
    {
        ChunkInputStreamMax stream(&load);
        auto* chunk = dynamic_cast<InputChunkMax*>(stream.OpenChunk());
        ASSERT_NE(chunk, nullptr);
        EXPECT_EQ(chunk->GetLoad(), &load);
        delete chunk;
    }
    EXPECT_EQ(load.Calls().ended, 1);
    EXPECT_EQ(load.Calls().unbalanced, 0);
}

enum class WriteFault
{
    Fails,
    Short
};

TEST(ChunkStreams, AFailedOrShortWritePutsTheStreamInErrorAndOpenChunksStillEnd)
{
    for (WriteFault fault : {WriteFault::Fails, WriteFault::Short})
    {
        SCOPED_TRACE(fault == WriteFault::Fails ? "failed write" : "short write");
        MemorySave save;
        ChunkOutputStreamMax stream(&save);
        IOutputChunk* outer = stream.BeginChunk(1);
        IOutputChunk* inner = stream.BeginChunk(2);
        EXPECT_TRUE(WriteValue(*inner, 1.0));
        // The fault is armed after one write has succeeded, so the error strikes in the middle of
        // a chunk with two chunks open.
        if (fault == WriteFault::Fails)
            save.FailWrite(1);
        else
            save.ShortenWrite(1);
        EXPECT_FALSE(WriteValue(*inner, 2.0));
        EXPECT_TRUE(stream.HasError());
        // The count is taken after the failing write; its staying the same shows that later writes
        // are refused before they reach the host.
        const int writes = save.WriteCalls();
        EXPECT_FALSE(WriteValue(*inner, 3.0));
        EXPECT_FALSE(inner->Write("x", 0)) << "a stream in error refuses even an empty write";
        EXPECT_EQ(save.WriteCalls(), writes);
        EXPECT_EQ(stream.BeginChunk(3), nullptr);
        EXPECT_EQ(save.Calls().begun, 2) << "no host call in error";
        // Ending is the one operation still passed on in error, because the host's own chunk
        // nesting has to be unwound.
        stream.EndChunk(inner);
        stream.EndChunk(outer);
        EXPECT_EQ(save.Calls().ended, 2);
        EXPECT_EQ(stream.GetChunkDepth(), 0);
        EXPECT_TRUE(stream.HasError()) << "a stream never leaves the error";
    }
}

// The two directions answer differently: Write returns true for a size of zero or less, while Read
// returns the size it was given, so -4 comes back as -4.
TEST(ChunkStreams, EmptyAndNegativeSizesMakeNoHostCall)
{
    MemorySave save;
    ChunkOutputStreamMax out(&save);
    IOutputChunk* chunk = out.BeginChunk(1);
    EXPECT_TRUE(chunk->Write("abc", 0));
    EXPECT_TRUE(chunk->Write("abc", -3));
    EXPECT_EQ(save.WriteCalls(), 0);
    // Gives the chunk four bytes, so the empty reads below are answered without the host although
    // data is waiting.
    EXPECT_TRUE(WriteValue(*chunk, 42));
    out.EndChunk(chunk);

    MemoryLoad load(save.Bytes());
    ChunkInputStreamMax in(&load);
    IInputChunk* read = in.OpenChunk();
    char buffer[4] = {};
    EXPECT_EQ(read->Read(buffer, 0), 0);
    EXPECT_EQ(read->Read(buffer, -4), -4);
    EXPECT_EQ(load.ReadCalls(), 0);
    in.CloseChunk(read);
}

// Chunks of another stream implementation.
class ForeignOutputChunk : public IOutputChunk
{
public:
    std::uint16_t GetId() const override { return 9; }
    Talvor::IChunkOutputStream* GetStream() const override { return nullptr; }
    bool Write(const void*, int) override { return true; }
};

class ForeignInputChunk : public IInputChunk
{
public:
    std::uint16_t GetId() const override { return 9; }
    Talvor::IChunkInputStream* GetStream() const override { return nullptr; }
    std::uint64_t GetLength() const override { return 0; }
    int Read(void*, int) override { return 0; }
};

// The foreign chunks live on the stack, so a stream that deleted whatever it was handed would
// destroy an object it does not own. Null must not be taken to mean the innermost chunk either:
// chunk 1 stays open until it is passed itself.
TEST(ChunkStreams, ChunksOfAnotherImplementationAreLeftAlone)
{
    MemorySave save;
    ChunkOutputStreamMax out(&save);
    IOutputChunk* open = out.BeginChunk(1);
    ForeignOutputChunk foreignOut;
    out.EndChunk(&foreignOut);
    out.EndChunk(nullptr);
    EXPECT_EQ(save.Calls().ended, 0);
    EXPECT_EQ(out.GetChunkDepth(), 1);
    out.EndChunk(open);

    MemoryLoad load(save.Bytes());
    ChunkInputStreamMax in(&load);
    IInputChunk* read = in.OpenChunk();
    ForeignInputChunk foreignIn;
    in.CloseChunk(&foreignIn);
    in.CloseChunk(nullptr);
    EXPECT_EQ(load.Calls().ended, 0);
    EXPECT_EQ(in.GetChunkDepth(), 1);
    in.CloseChunk(read);
    EXPECT_EQ(load.Calls().ended, 1);
}

// A file with chunk 1 { chunk 2 { 8 bytes } }.
Bytes TwoLevelFile()
{
    MemorySave save;
    ChunkOutputStreamMax stream(&save);
    IOutputChunk* outer = stream.BeginChunk(1);
    IOutputChunk* inner = stream.BeginChunk(2);
    WriteValue(*inner, std::uint64_t{0x0102030405060708});
    stream.EndChunk(inner);
    stream.EndChunk(outer);
    return save.Bytes();
}

// Opens chunks as deep as it can, reads what the innermost holds, closes everything it opened; answers
// whether every call succeeded.
bool ReadEverything(MemoryLoad& load, ChunkInputStreamMax& stream)
{
    std::vector<IInputChunk*> open;
    // Stays true when not even one chunk opens, as with a one-byte file; such damage is then
    // reported only by HasError in the result.
    bool ok = true;
    // Null ends the loop both at a normal end of level and on an error, so the loop alone cannot
    // tell them apart.
    while (IInputChunk* chunk = stream.OpenChunk())
        open.push_back(chunk);
    if (!open.empty())
    {
        std::uint64_t value = 0;
        ok = open.back()->Read(&value, sizeof value) == static_cast<int>(sizeof value);
    }
    while (!open.empty())
    {
        stream.CloseChunk(open.back());
        open.pop_back();
    }
    return ok && open.empty() && load.CurChunkDepth() == 0 && !stream.HasError();
}

TEST(ChunkStreams, DamagedFilesAreReportedAndLeaveNoChunkOpen)
{
    const Bytes good = TwoLevelFile();
    // Each header takes 6 bytes: a two-byte id, then a four-byte length, low byte first, that
    // includes the header. The outer chunk starts at 0 with length 20, the inner one at 6 with
    // length 14, and the 8 data bytes start at 12. The edits below depend on these offsets.
    ASSERT_EQ(good.size(), 6u + 6u + 8u);
    struct Case
    {
        const char* name;
        Bytes file;
        bool readFails = false;
    };
    std::vector<Case> cases;
    cases.push_back({"intact", good});
    // 1 and 5 cut into the outer header, 6 leaves that header alone, 11 cuts into the inner
    // header, and 13 and 19 leave one and seven of the eight data bytes.
    for (std::size_t size : {1u, 5u, 6u, 11u, 13u, 19u})
        cases.push_back({"truncated", Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size))});
    Bytes pastParent = good;
    pastParent[6 + 2] = 30; // the inner chunk claims 30 bytes inside a 20-byte parent
    cases.push_back({"inner length past its parent", pastParent});
    Bytes tooShort = good;
    tooShort[2] = 3; // a chunk shorter than its own header
    cases.push_back({"length below the header", tooShort});
    Bytes huge = good;
    // Together with the 0x7f below, the length becomes 0x7fffffff, the largest signed 32-bit
    // value.
    huge[2] = huge[3] = huge[4] = 0xff;
    huge[5] = 0x7f;
    cases.push_back({"length of 2 GiB", huge});
    cases.push_back({"failing read", good, true});

    for (Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MemoryLoad load(c.file);
        if (c.readFails)
            load.FailRead(1);
        ChunkInputStreamMax stream(&load);
        const bool intact = std::string(c.name) == "intact";
        EXPECT_EQ(ReadEverything(load, stream), intact);
        EXPECT_EQ(stream.HasError(), !intact);
        // Compared with each other and not with a fixed number, because the cases stop at
        // different depths.
        EXPECT_EQ(load.Calls().begun, load.Calls().ended);
        EXPECT_EQ(load.Calls().unbalanced, 0);
    }
}

TEST(ChunkStreams, ReadingPastTheChunkFails)
{
    const Bytes file = TwoLevelFile();
    MemoryLoad load(file);
    ChunkInputStreamMax stream(&load);
    IInputChunk* outer = stream.OpenChunk();
    IInputChunk* inner = stream.OpenChunk();
    char buffer[16];
    // The chunk holds 8 bytes and 16 are asked for: the answer is -1, not a partial count of 8,
    // and the stream is in error. Both chunks can still be closed.
    EXPECT_EQ(inner->Read(buffer, 16), -1);
    EXPECT_TRUE(stream.HasError());
    stream.CloseChunk(inner);
    stream.CloseChunk(outer);
    EXPECT_EQ(load.CurChunkDepth(), 0);
}

} // namespace
