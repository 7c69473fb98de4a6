/*
 * Checks what log records look like on their way to the script listener and when a failed
 * assertion opens the host's dialog. Records built by one helper go either into a writer, whose
 * output is read back from the test host, or through a formatter that rewrites the message in
 * place. The assertion tests call the hook directly with made-up failures and read the dialog
 * calls that the host recorded.
 */
#include "Plugins/Autodesk/Max/Wrenlo/Tests/BridgeTestSupport.h"

#include "Plugins/Autodesk/Max/Wrenlo/Private/HostAssertionHook.h"
#include "Plugins/Autodesk/Max/Wrenlo/Private/PluginState.h"
#include "Plugins/Autodesk/Max/Wrenlo/Private/ScriptPrefixFormatter.h"
#include "Plugins/Autodesk/Max/Wrenlo/Private/ScriptWriter.h"

#include "NativeTools/Log/LogRecord.h"

#include <thread>

namespace Talvor::Plugins::Autodesk::Max
{
namespace
{

using Testing::BridgeTest;

Log::LogRecord Record(int level, std::wstring message)
{
    Log::LogRecord record;
    record.level = level;
    record.message = std::move(message);
    return record;
}

TEST_F(BridgeTest, TheListenerGetsLinesOfTheMainThreadOnlyAndFormatCharactersVerbatim)
{
    ScriptWriter writer;
    // Used as a format string, this text would lose its percent sequences or read arguments that
    // do not exist. The line break expected below is added by the writer.
    writer.Write(Record(4, L"100% done, %s %ls %n"));
    // The join ends the worker's write before the check, so a missing line is a result and not a
    // matter of timing.
    std::thread([&writer] { writer.Write(Record(4, L"from a worker")); }).join();
    EXPECT_EQ(Host().ListenerText(), L"100% done, %s %ls %n\n");

    Host().SetListenerPresent(false);
    writer.Write(Record(4, L"nobody listens"));
    Host().SetListenerPresent(true);
    // The line written while the listener was away is dropped, not kept until it returns.
    EXPECT_EQ(Host().ListenerText(), L"100% done, %s %ls %n\n");
}

TEST(ScriptPrefixFormatterTest, PutsThePrefixAndTheLevelWordBeforeTheMessage)
{
    // Only levels 2 and 3 get a word of their own; 0, 4 and 5 get the bare prefix.
    const struct
    {
        int level;
        const wchar_t* expected;
    } cases[] = {{2, L"Wrenlo Error: text"},
                 {3, L"Wrenlo Warning: text"},
                 {4, L"Wrenlo: text"},
                 {5, L"Wrenlo: text"},
                 {0, L"Wrenlo: text"}};
    ScriptPrefixFormatter narrow("Wrenlo");
    for (const auto& c : cases)
    {
        auto record = Record(c.level, L"text");
        narrow.Modify(record);
        EXPECT_EQ(record.message, c.expected) << c.level;
    }
    // The cast settles which pointer type is passed. A null prefix counts as empty, so the message
    // starts with the space before the level word.
    ScriptPrefixFormatter none(static_cast<const wchar_t*>(nullptr));
    auto record = Record(2, L"text");
    none.Modify(record);
    EXPECT_EQ(record.message, L" Error: text");
}

class AssertionHookTest : public BridgeTest
{
protected:
    void TearDown() override
    {
        // The flag outlives the test: left set by a test that stopped early, it would silence the
        // hook in later ones.
        Wrenlo::TestModeEnabled = false;
        BridgeTest::TearDown();
    }
    static AssertionFailure Failure(int count)
    {
        AssertionFailure failure;
        failure.location = Log::SourceLocation("/work/main/Plugin.cpp", "Talvor::Run", 12);
        failure.count = count;
        return failure;
    }
};

TEST_F(AssertionHookTest, ShowsTheHostDialogOnTheFirstHitOfASiteOnly)
{
    Wrenlo::HostAssertionHook(Failure(1), "Assert failed: x");
    Wrenlo::HostAssertionHook(Failure(2), "Assert failed (2): x");
    ASSERT_EQ(Host().AssertDialogCalls().size(), 1u);
    const AssertDialogCall& call = Host().AssertDialogCalls()[0];
    EXPECT_EQ(call.line, 12);
    EXPECT_EQ(call.file, "Plugin.cpp");
    EXPECT_EQ(call.function, "Talvor::Run");
    EXPECT_EQ(call.message, "Assert failed: x");
}

TEST_F(AssertionHookTest, ShowsNothingInTestModeOrWhileTheHostIsQuiet)
{
    Wrenlo::TestModeEnabled = true;
    Wrenlo::HostAssertionHook(Failure(1), "test mode");
    // Cleared so that quiet mode alone has to hold back the next dialog; a count of 1 would
    // otherwise show it.
    Wrenlo::TestModeEnabled = false;
    Host().SetQuietMode(true);
    Wrenlo::HostAssertionHook(Failure(1), "quiet");
    EXPECT_TRUE(Host().AssertDialogCalls().empty());
}

} // namespace
} // namespace Talvor::Plugins::Autodesk::Max
