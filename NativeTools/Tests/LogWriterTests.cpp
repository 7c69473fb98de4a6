/*
 * Drives the log writers and the record forwarder from outside: a test builds a record with
 * MakeRecord, hands it over and compares what arrives on disk, in a stream, in the captured
 * debugger output or in a callback. The file tests work in a ScratchFolder and read the result
 * back through ReadBytes, with Lines supplying the platform's line ends for the expected text. The
 * forwarder test gets its result through the global forwarded, which the callback fills during the
 * call and the test reads afterwards.
 */
#include "NativeTools/Log/FileWriter.h"
#include "NativeTools/Log/LogRecord.h"
#include "NativeTools/Log/LogRecordForwarder.h"
#include "NativeTools/Log/StreamWriter.h"
#include "NativeTools/Log/SystemDebugWriter.h"
#include "NativeTools/Platform/LineEnd.h"
#include "NativeTools/Tests/LogTestSupport.h"
#include "NativeTools/Tests/ScratchFolder.h"
#include "NativeTools/TextConversions.h"
#include "Testing/NativeTools/PlantedFiles.h"
#include "Testing/NativeTools/PlatformOnly.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <thread>

using namespace Talvor;
using namespace Talvor::Log;
using namespace Talvor::Testing;

namespace
{

// The bytes of lines as the file writer puts them on disk: each line feed is the platform's line end.
std::string Lines(std::string_view text)
{
    std::string bytes;
    // Nothing but the line feed is replaced. Where the line end is "\r\n", "a\nb\n" grows from 4
    // bytes to 6.
    for (const char c : text)
        if (c == '\n')
            bytes += Platform::LineEnd;
        else
            bytes += c;
    return bytes;
}

std::string ReadBytes(const std::string& path)
{
    // Binary mode matters: a text mode read on Windows turns "\r\n" into "\n" and would hide the
    // line ends under test.
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    // A file that cannot be opened gives an empty string here, the same as an empty file, so a
    // test that cares about the difference has to check for existence itself.
    bytes << file.rdbuf();
    return bytes.str();
}

LogRecord MakeRecord(const std::wstring& message)
{
    LogRecord record;
    record.level = LogLevels::Info;
    record.message = message;
    return record;
}

TEST(FileWriterTest, FirstLineTruncatesAndLaterRecordsAppend)
{
    ScratchFolder folder;
    const std::string path = folder.WriteFile("log.txt", "old content\n");
    FileWriter writer;
    // A first line that is not empty makes SetFile truncate and write at once, so the old content
    // is gone before any record is written.
    writer.SetFile(folder.Wide("log.txt"), false, "first");
    EXPECT_EQ(ReadBytes(path), Lines("first\n"));
    writer.Write(MakeRecord(L"second"));
    writer.Write(MakeRecord(L"third"));
    // Truncation happens once per SetFile; if each write truncated, only "third" would be left.
    EXPECT_EQ(ReadBytes(path), Lines("first\nsecond\nthird\n"));
}

TEST(FileWriterTest, TheFirstRecordTruncatesUnlessAppending)
{
    ScratchFolder folder;
    const std::string truncated = folder.WriteFile("t.txt", "old\n");
    FileWriter writer;
    // With an empty first line SetFile leaves the file alone and the truncation waits for the
    // first record, which the unchanged "old\n" shows.
    writer.SetFile(folder.Wide("t.txt"), false, "");
    EXPECT_EQ(ReadBytes(truncated), "old\n");
    writer.Write(MakeRecord(L"new"));
    EXPECT_EQ(ReadBytes(truncated), Lines("new\n"));

    const std::string appended = folder.WriteFile("a.txt", "old\n");
    FileWriter appender;
    appender.SetFile(folder.Wide("a.txt"), true, L"start");
    appender.Write(MakeRecord(L"next"));
    // "old\n" stands outside Lines because WriteFile put those bytes there as they are; the writer
    // converts just the lines it adds itself.
    EXPECT_EQ(ReadBytes(appended), "old\n" + Lines("start\nnext\n"));
}

TEST(FileWriterTest, LineBreaksAndEncoding)
{
    struct Case
    {
        std::wstring message;
        std::string bytes;
    };
    // The expected bytes pass through Lines before the comparison. A message that already ends in
    // a line feed gets no second one, an empty message still makes a line, and text is stored as
    // UTF-8: U+20AC becomes the three bytes E2 82 AC.
    const Case cases[] = {
        {L"abc", "abc\n"},
        {L"abc\n", "abc\n"},
        {L"", "\n"},
        {L"two\nlines", "two\nlines\n"},
        {L"\u20ac \u4e2d", "\xE2\x82\xAC \xE4\xB8\xAD\n"},
    };
    ScratchFolder folder;
    int index = 0;
    for (const Case& c : cases)
    {
        const std::string name = "case" + std::to_string(index++) + ".txt";
        FileWriter writer;
        writer.SetFile(folder.Wide(name), false, "");
        writer.Write(MakeRecord(c.message));
        EXPECT_EQ(ReadBytes(folder.Narrow(name)), Lines(c.bytes));
    }
}

TEST(FileWriterTest, UnopenableFileLosesLinesSilentlyAndLaterLinesAppend)
{
    ScratchFolder folder;
    // A directory under the log's name is a simple way to make opening the file fail.
    std::filesystem::create_directory(folder.Path() / "blocked");
    FileWriter writer;
    writer.SetFile(folder.Wide("blocked"), false, "");
    EXPECT_NO_THROW(writer.Write(MakeRecord(L"lost")));
    std::filesystem::remove(folder.Path() / "blocked");
    folder.WriteFile("blocked", "kept\n");
    // The failed attempt has used up the truncation: although append is false and nothing has been
    // written yet, this record goes after "kept\n". The writer also tries the path again, so one
    // failure does not silence it for good.
    writer.Write(MakeRecord(L"appended"));
    EXPECT_EQ(ReadBytes(folder.Narrow("blocked")), "kept\n" + Lines("appended\n"));
}

// The log lies in the shared temporary folder, where another user can plant a name before the host starts.
TEST(FileWriterTest, WhatIsPlantedAtThePathIsNeitherFollowedNorWaitedOnNorWritten)
{
    TALVOR_SKIP_ON_WINDOWS("POSIX links, file modes and FIFOs");
    struct Case
    {
        const char* name;
        // Puts the thing at the path and gives the file whose bytes must stay; false when it cannot be made.
        bool (*plant)(const ScratchFolder& folder, const std::filesystem::path& path, std::string& kept);
    };
    const Case cases[] = {
        {"link to a file",
         [](const ScratchFolder& folder, const std::filesystem::path& path, std::string& kept)
         {
             kept = folder.WriteFile("victim", "keep\n");
             std::filesystem::create_symlink(kept, path);
             return true;
         }},
        {"dangling link",
         [](const ScratchFolder& folder, const std::filesystem::path& path, std::string& kept)
         {
             // The link's target does not exist, so a writer that followed the link would create
             // it.
             kept = folder.Narrow("created-through-link");
             std::filesystem::create_symlink(kept, path);
             return true;
         }},
        {"FIFO", [](const ScratchFolder&, const std::filesystem::path& path, std::string&) { return MakeFifo(path); }},
        {"another user's file",
         [](const ScratchFolder& folder, const std::filesystem::path& path, std::string& kept)
         {
             // Here the planted file is the one to preserve, so kept names the log path itself.
             kept = folder.WriteFile(path.filename().string(), "theirs\n");
             return GiveToAnotherUser(path);
         }},
    };
    for (const Case& c : cases)
    {
        ScratchFolder folder;
        const std::filesystem::path path = folder.Path() / "Wrenlo.log";
        // Stays empty for the FIFO, which has no stored bytes to compare. That case is also about
        // time: opening a FIFO for writing normally blocks until a reader comes, and there is
        // none, so a waiting writer would hang the test.
        std::string kept;
        // What cannot be made under the current rights is reported and passed over; GTEST_SKIP
        // would end the remaining cases too.
        if (!c.plant(folder, path, kept))
        {
            std::cout << "[   SKIP   ] " << c.name << ": cannot be made here\n";
            continue;
        }
        // For the dangling link existed is false and before is empty, so the checks below demand
        // that no file has appeared at the target.
        const bool existed = kept.empty() || std::filesystem::exists(kept);
        const std::string before = kept.empty() ? std::string() : ReadBytes(kept);
        // symlink_status looks at the link itself. Plain status would follow it and miss a link
        // that had been replaced by a regular file.
        const auto type = std::filesystem::symlink_status(path).type();
        FileWriter writer;
        // The first line makes SetFile try the path, and the record after it tries again, so both
        // ways into the file are covered.
        writer.SetFile(path.wstring(), false, "first line");
        writer.Write(MakeRecord(L"a record"));
        EXPECT_EQ(std::filesystem::symlink_status(path).type(), type) << c.name;
        if (!kept.empty())
        {
            EXPECT_EQ(std::filesystem::exists(kept), existed) << c.name;
            EXPECT_EQ(ReadBytes(kept), before) << c.name;
        }
    }
}

TEST(FileWriterTest, ConcurrentWritesKeepEveryLineWhole)
{
    ScratchFolder folder;
    auto writer = std::make_shared<FileWriter>();
    writer->SetFile(folder.Wide("log.txt"), false, "");
    constexpr int threads = 8;
    constexpr int lines = 100;
    std::vector<std::thread> workers;
    // The loop variable t is captured by value because it changes while the threads run; writer
    // and lines outlive the threads, which are joined below.
    for (int t = 0; t < threads; ++t)
        workers.emplace_back(
            [&, t]
            {
                for (int i = 0; i < lines; ++i)
                    writer->Write(MakeRecord(L"thread " + std::to_wstring(t) + L" line " + std::to_wstring(i) +
                                             L" with some padding text"));
            });
    for (auto& worker : workers)
        worker.join();
    std::istringstream content(ReadBytes(folder.Narrow("log.txt")));
    std::set<std::string> seen;
    std::string line;
    while (std::getline(content, line))
    {
        // A line cut in two leaves a piece without the padding at its end.
        EXPECT_NE(line.find(" with some padding text"), std::string::npos) << line;
        seen.insert(line);
    }
    // Each message is distinct, so 8 threads with 100 lines must give 800 entries. This also
    // catches two messages run together, which would pass the padding check but count as one line.
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(threads * lines));
}

TEST(StreamWriterTest, AddsALineFeedUnlessTheMessageEndsWithOne)
{
    std::ostringstream stream;
    StreamWriter writer(&stream);
    writer.Write(MakeRecord(L"one"));
    writer.Write(MakeRecord(L"two\n"));
    writer.Write(MakeRecord(L""));
    writer.Write(MakeRecord(L"\u00e9"));
    // The third record is empty and accounts for the lone second line feed after "two". The
    // accented letter is compared with AnsiSmallEAcute, not with fixed UTF-8 bytes as in the file
    // test.
    EXPECT_EQ(stream.str(), std::string("one\ntwo\n\n") + AnsiSmallEAcute + "\n");

    ::testing::internal::CaptureStdout();
    // A null stream selects standard output. The capture has to be running before the write, since
    // it collects only what comes after its start.
    StreamWriter standardOutput(nullptr);
    standardOutput.Write(MakeRecord(L"to stdout"));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "to stdout\n");
}

TEST(SystemDebugWriterTest, AlwaysAddsALineFeed)
{
    DebugOutputCapture output;
    SystemDebugWriter writer;
    writer.Write(MakeRecord(L"plain"));
    writer.Write(MakeRecord(L"ends\n"));
    // Unlike StreamWriter, this writer does not look at the end of the message: "ends\n" comes out
    // with two line feeds.
    EXPECT_EQ(output.Text(), "plain\nends\n\n");
}

// The strings are kept as copies because ReceiveRecord frees the originals; the text pointers
// inside flat dangle afterwards and must not be read.
struct ForwardedRecord
{
    FlatLogRecord flat{};
    std::string message, file, function;
};
// ReceiveRecord gets nothing but the record pointer, so this global carries the result to the
// test. Each call overwrites the previous one.
ForwardedRecord forwarded;

// The callback owns the three strings and has to release them with FreeTaskMemory, after copying
// them. The record itself is not freed here.
void ReceiveRecord(const FlatLogRecord* record)
{
    forwarded.flat = *record;
    forwarded.message = record->message;
    forwarded.file = record->file;
    forwarded.function = record->function;
    FreeTaskMemory(record->message);
    FreeTaskMemory(record->file);
    FreeTaskMemory(record->function);
}

TEST(LogRecordForwarderTest, HandsAFlatCopyToTheCallback)
{
    LogRecordForwarder forwarder(ReceiveRecord);
    LogRecord record = MakeRecord(L"caf\u00e9");
    record.level = LogLevels::Warning;
    record.ticks = 1234;
    record.threadId = 99;
    record.location = SourceLocation("/work/main/Dir/File.cpp", "Ns::Function", 56);
    forwarder.Forward(record);
    EXPECT_EQ(forwarded.flat.level, LogLevels::Warning);
    EXPECT_EQ(forwarded.message, std::string("caf") + AnsiSmallEAcute);
    EXPECT_EQ(forwarded.flat.ticks, 1234u);
    EXPECT_EQ(forwarded.flat.threadId, 99u);
    // The forwarded file has lost the leading "/work/main/" of the path given above.
    EXPECT_EQ(forwarded.file, "Dir/File.cpp");
    EXPECT_EQ(forwarded.function, "Ns::Function");
    EXPECT_EQ(forwarded.flat.line, 56);

    // Null names must arrive as empty strings, not as null: ReceiveRecord builds std::string
    // objects from them, which is undefined for a null pointer. This record goes through Write,
    // which reaches the same callback as Forward.
    record.location = SourceLocation(nullptr, nullptr, 0);
    forwarder.Write(record);
    EXPECT_EQ(forwarded.file, "");
    EXPECT_EQ(forwarded.function, "");
}

} // namespace
