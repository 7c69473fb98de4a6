/*
 * Runs scripts against the test host and checks the promises of the checkpointed runner: success
 * leaves one undo step, failure leaves the scene as it was and returns the error text. That text
 * travels through a temporary file: during a run the host's error-log setting names the file,
 * which is afterwards read and deleted, and the setting gets its old value back. The tests
 * therefore look at the returned text, the scene, the setting and the leftover files together. The
 * restore record and the temporary file functions are also tested on their own.
 */
#include "Plugins/Autodesk/Max/Wrenlo/Tests/BridgeTestSupport.h"

#include "Plugins/Autodesk/Max/Wrenlo/Private/ErrorFile.h"
#include "Plugins/Autodesk/Max/Wrenlo/Private/ScriptRunner.h"
#include "Plugins/Autodesk/Max/Wrenlo/Private/WrenloCheckpointRestore.h"

#include <CoreInterface.h>
#include <MaxScript.h>

#include "NativeTools/DynamicLibrary.h"
#include "NativeTools/FileTools.h"
#include "NativeTools/TextConversions.h"

#include <filesystem>
#include <regex>

namespace Talvor::Plugins::Autodesk::Max::Wrenlo
{
namespace
{

using Testing::BridgeTest;

class ScriptRunnerTest : public BridgeTest
{
protected:
    void SetUp() override
    {
        BridgeTest::SetUp();
        // A known value, so that a test can tell whether a run has put the setting back.
        ErrorLog()->SetText(L"host.log");
    }
    static ITextSetting* ErrorLog() { return GetCOREInterface()->GetScriptErrorLogSetting(); }
    // Goes straight to the host without the checkpoint runner, so undo, redo and setup commands
    // make no checkpoint of their own.
    static bool Run(const wchar_t* script) { return ExecuteMAXScriptScript(script, MAXScript::ScriptSource::Dynamic); }
};

TEST_F(ScriptRunnerTest, ASucceedingScriptLeavesOneCheckpointStepThatUndoesAndRedoesAsOne)
{
    EXPECT_EQ(ExecuteScriptWithCheckpoint(L"create box A\ncreate box B\nset A size 3", 7, false), L"");
    EXPECT_EQ(Host().UndoStepNames(), std::vector<MSTR>{L"Wrenlo command"});
    EXPECT_EQ(Host().Nodes().size(), 2u);
    EXPECT_NE(LoggedText().find(L"Checkpoint 7 created"), std::wstring::npos);
    EXPECT_EQ(ErrorLog()->GetText(), L"host.log");
    EXPECT_TRUE(TempFiles("tempfile_").empty());

    // One undo has to remove both boxes, which shows that the three script lines share a single
    // step. The record in that step sets the current id to 7.
    ASSERT_TRUE(Run(L"max undo"));
    EXPECT_TRUE(Host().Nodes().empty());
    EXPECT_EQ(CurrentCheckpointId, 7);
    EXPECT_NE(LoggedText().find(L"Undone to checkpoint 7"), std::wstring::npos);
    // Cleared so that the 7 expected after the redo cannot be left over from the undo.
    CurrentCheckpointId = -1;
    ASSERT_TRUE(Run(L"max redo"));
    EXPECT_EQ(Host().Nodes().size(), 2u);
    EXPECT_EQ(CurrentCheckpointId, 7);
    EXPECT_NE(LoggedText().find(L"Redone to checkpoint 7"), std::wstring::npos);

    // Resetting the scene drops the undo steps, and destroying the record is what logs the
    // deletion.
    Host().ResetScene();
    EXPECT_NE(LoggedText().find(L"Checkpoint 7 deleted"), std::wstring::npos);
}

TEST_F(ScriptRunnerTest, TheHairPluginsCommandRunsBeforeEachScriptOnlyWhenThePluginIsInstalled)
{
    EXPECT_EQ(ExecuteScriptWithCheckpoint(L"create box A", 1, false), L"");
    // Without the plug-in the command must not even be tried: the listener stays empty, with no
    // error about an unknown name.
    EXPECT_EQ(RunsOf(L"FmSetEditGuidesUiDisabled true"), 0);
    EXPECT_EQ(Host().ListenerText(), L"");

    Host().InstallPlugin(L"hair.dlo", {Class_ID(0x65c071fc, 0x27dc3eb0)}, {L"FmSetEditGuidesUiDisabled"});
    EXPECT_EQ(ExecuteScriptWithCheckpoint(L"create box B", 2, false), L"");
    // The count is 1 and not 2, since the first script ran before the plug-in was installed.
    EXPECT_EQ(RunsOf(L"FmSetEditGuidesUiDisabled true"), 1);
    EXPECT_EQ(Host().ListenerText(), L"");
}

TEST_F(ScriptRunnerTest, AFailingScriptLeavesTheSceneAsItWasAndReturnsTheHostsErrorText)
{
    ASSERT_TRUE(Run(L"create box Kept"));
    // Taken after Kept is created, so the comparison covers the rollback alone and not this setup.
    const auto stepsBefore = Host().UndoStepNames();
    const int redrawsBefore = Host().RedrawCount();

    EXPECT_EQ(ExecuteScriptWithCheckpoint(L"delete Kept\ncreate box Half\nfail the box is too big", 8, true),
              L"-- Error in line 3: the box is too big\n");
    EXPECT_EQ(Host().Nodes().size(), 1u);
    EXPECT_EQ(Host().Nodes().count(L"Kept"), 1u);
    EXPECT_EQ(Host().UndoStepNames(), stepsBefore);
    EXPECT_EQ(Host().RedrawCount(), redrawsBefore + 1);
    EXPECT_EQ(ErrorLog()->GetText(), L"host.log");
    EXPECT_TRUE(TempFiles("tempfile_").empty());
    // Neither a creation nor an undo of checkpoint 8 may be logged, as a failed run leaves no
    // checkpoint behind.
    EXPECT_EQ(LoggedText().find(L"Checkpoint 8"), std::wstring::npos);
}

TEST_F(ScriptRunnerTest, TheErrorTextComesBackWholeFromATempFolderOutsideLatin1)
{
    // A user folder in Cyrillic and Chinese: a path narrowed unit by unit would name another file.
    const std::filesystem::path temp = TempFolder() / "\xd0\x9f\xd0\xbe\xd0\xbb\xd1\x8c \xe7\x94\xa8\xe6\x88\xb7";
    std::filesystem::create_directories(temp);
    SetEnvironmentString("TEMP", temp.string());

    // The message mixes characters inside Latin-1 with one outside it, so the file's content is
    // tested as well as its path.
    EXPECT_EQ(ExecuteScriptWithCheckpoint(L"fail gr\u00f6\u00dfer als \u7528", 4, false),
              L"-- Error in line 1: gr\u00f6\u00dfer als \u7528\n");
    EXPECT_TRUE(std::filesystem::is_empty(temp));
}

// Writes an error line in another code page (Latin-1), as a host or a plug-in of it might.
Value* WriteLatin1Error(Value**, int)
{
    // During a run the setting names the temporary error file, so this line lands ahead of the
    // host's own error. The byte E9 followed by a space is not valid UTF-8.
    AppendTextToFile(GetCOREInterface()->GetScriptErrorLogSetting()->GetText(), std::string_view("caf\xE9 is bad\n"));
    return &ok;
}

TEST_F(ScriptRunnerTest, TheErrorFileIsReadAsTheCodePageReadsItWithNothingLostAfterAForeignByte)
{
    const Primitive writeLatin1(L"WriteLatin1Error", WriteLatin1Error);
    // The foreign byte becomes one U+FFFD while the rest of its line and the next line survive.
    // The emoji comes back as its two surrogate units.
    EXPECT_EQ(ExecuteScriptWithCheckpoint(L"WriteLatin1Error()\nfail grin \xD83D\xDE00", 4, false),
              L"caf\xFFFD is bad\n-- Error in line 2: grin \xD83D\xDE00\n");
}

Value* ForgetErrorLog(Value**, int)
{
    // Clears the setting in the middle of a run, so a later failure in the same script has no file
    // to write to.
    GetCOREInterface()->GetScriptErrorLogSetting()->SetText(L"");
    return &ok;
}

TEST_F(ScriptRunnerTest, AFailureWithoutErrorTextIsNeverReportedAsSuccess)
{
    // The host writes nothing when the log-file setting is empty at the time of the failure.
    const Primitive forget(L"ForgetErrorLog", ForgetErrorLog);
    // An empty result means success, so a failure without text needs a message of its own.
    EXPECT_EQ(ExecuteScriptWithCheckpoint(L"ForgetErrorLog()\nfail silently", 9, false), ScriptFailedWithoutMessage);
    // The old value returns even though the script itself changed the setting during the run.
    EXPECT_EQ(ErrorLog()->GetText(), L"host.log");
    EXPECT_TRUE(TempFiles("tempfile_").empty());
}

TEST_F(ScriptRunnerTest, ARollbackIsNoUndoForTheCheckpoint)
{
    std::vector<std::pair<bool, int>> moves;
    std::vector<std::pair<int, bool>> alive;
    {
        WrenloCheckpointRestore record(
            5, [&](bool undone, int id) { moves.emplace_back(undone, id); },
            [&](int id, bool isAlive) { alive.emplace_back(id, isAlive); });
        CurrentCheckpointId = -1;
        // FALSE tells a restore object that it is being rolled back rather than undone by the
        // user, so neither the current id nor the move callback may be touched.
        record.Restore(FALSE);
        EXPECT_EQ(CurrentCheckpointId, -1);
        EXPECT_TRUE(moves.empty());
        EXPECT_EQ(record.Size(), 4);
        EXPECT_EQ(record.Description(), L"Wrenlo restore checkpoint");
    }
    // The inner block has ended the record's life by now: its construction reported true and its
    // destruction false.
    EXPECT_EQ(alive, (std::vector<std::pair<int, bool>>{{5, true}, {5, false}}));
}

TEST_F(ScriptRunnerTest, ErrorFilesAreNewOwnerOnlyFilesInTempWithOrWithoutAClosingSeparator)
{
    const std::regex pattern("tempfile_[0-9]+\\.txt");
    // The second form already ends in a separator, so the code joining folder and name has to cope
    // with both.
    for (const std::string& temp : {TempFolder().string(), TempFolder().string() + "/"})
    {
        SetEnvironmentString("TEMP", temp);
        const std::filesystem::path first(MakeTempFileName());
        const std::filesystem::path second(MakeTempFileName());
        // Both files exist at this point, because making a name also creates its file.
        EXPECT_NE(first, second);
        for (const auto& path : {first, second})
        {
            EXPECT_EQ(path.parent_path(), TempFolder()) << path;
            EXPECT_TRUE(std::regex_match(path.filename().string(), pattern)) << path;
            ASSERT_TRUE(std::filesystem::exists(path));
            using std::filesystem::perms;
            // The mask leaves only the read, write and execute bits, so special mode bits cannot
            // upset the comparison.
            EXPECT_EQ(std::filesystem::status(path).permissions() & perms::all, perms::owner_read | perms::owner_write);
            EXPECT_EQ(ReadAndDeleteTextFile(path.wstring()), L"");
            EXPECT_FALSE(std::filesystem::exists(path));
        }
    }
    // A missing file reads as empty text, just as an empty one does, and raises nothing.
    EXPECT_EQ(ReadAndDeleteTextFile((TempFolder() / "missing.txt").wstring()), L"");
}

} // namespace
} // namespace Talvor::Plugins::Autodesk::Max::Wrenlo
