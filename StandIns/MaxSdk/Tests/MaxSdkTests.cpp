#include "StandIns/MaxSdk/CoreInterface.h"
#include "StandIns/MaxSdk/MaxScript.h"
#include "StandIns/MaxSdk/MaxSdkControl.h"
#include "StandIns/MaxSdk/Notifications.h"
#include "StandIns/MaxSdk/Undo.h"
#include "StandIns/MaxSdk/WindowsShims.h"

#include "NativeTools/FileTools.h"
#include "NativeTools/ProcessInfo.h"
#include "NativeTools/TextConversions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace
{

using Talvor::GetMaxSdkControl;

// Records what the host does to it, into a shared log.
class LoggingRestore : public RestoreObj
{
public:
    // The log is kept by reference and the host decides when a record dies, so the log must
    // outlive the records.
    LoggingRestore(std::vector<std::string>& log, std::string name) : log_(log), name_(std::move(name)) {}
    // Logging the end of a record lets a test see when the host drops it, which no other call
    // would show.
    ~LoggingRestore() override { log_.push_back("delete " + name_); }
    // isUndo is nonzero when an accepted step is undone and zero when Cancel takes back an open
    // hold.
    void Restore(int isUndo) override { log_.push_back((isUndo ? "undo " : "rollback ") + name_); }
    void Redo() override { log_.push_back("redo " + name_); }

private:
    std::vector<std::string>& log_;
    std::string name_;
};

class MaxSdkTest : public ::testing::Test
{
protected:
    void SetUp() override { GetMaxSdkControl().Reset(); }
    // This runs before the fixture's members are destroyed, so a record deleted by the reset can
    // still write to log_.
    void TearDown() override { GetMaxSdkControl().Reset(); }

    // Makes a path but no file. The test name and process id keep tests running side by side from
    // sharing a file.
    std::filesystem::path Scratch(const std::string& name) const
    {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        auto path =
            std::filesystem::temp_directory_path() /
            ("maxsdk-" + std::string(test->name()) + "-" + std::to_string(Talvor::GetCallingProcessId()) + "-" + name);
        // A file left by a run that stopped early would spoil the test; removing one that does not
        // exist is no error.
        std::filesystem::remove(path);
        return path;
    }

    std::vector<std::string> log_;
};

TEST_F(MaxSdkTest, HoldAcceptMakesOneStepThatUndoesNewestFirstAndRedoesOldestFirst)
{
    theHold.Begin();
    theHold.Put(new LoggingRestore(log_, "a"));
    theHold.Begin(); // nested: its records join the outer step
    theHold.Put(new LoggingRestore(log_, "b"));
    // The inner Accept only lowers the nesting from 2 to 1 and its name is dropped; the outer one
    // makes the step.
    theHold.Accept(L"inner");
    EXPECT_EQ(theHold.Holding(), 1);
    theHold.Accept(L"Step");
    EXPECT_EQ(theHold.Holding(), 0);
    EXPECT_EQ(GetMaxSdkControl().UndoStepNames(), std::vector<MSTR>{L"Step"});

    EXPECT_TRUE(theHold.Undo());
    EXPECT_TRUE(theHold.Redo());
    EXPECT_FALSE(theHold.Redo());
    // No "delete" line appears, because after the redo both records are still held by the undo
    // stack.
    EXPECT_EQ(log_, (std::vector<std::string>{"undo b", "undo a", "redo a", "redo b"}));
}

TEST_F(MaxSdkTest, CancelRollsBackAndDeletesAndANewStepDropsTheRedoStack)
{
    theHold.Begin();
    theHold.Put(new LoggingRestore(log_, "a"));
    theHold.Put(new LoggingRestore(log_, "b"));
    theHold.Cancel();
    // Every record is rolled back before the first one is deleted, so a record may still rely on
    // the others while it restores.
    EXPECT_EQ(log_, (std::vector<std::string>{"rollback b", "rollback a", "delete b", "delete a"}));
    EXPECT_TRUE(GetMaxSdkControl().UndoStepNames().empty());

    log_.clear();
    theHold.Begin();
    theHold.Put(new LoggingRestore(log_, "old"));
    theHold.Accept(L"Old");
    ASSERT_TRUE(theHold.Undo());
    theHold.Begin();
    theHold.Put(new LoggingRestore(log_, "new"));
    theHold.Accept(L"New");
    // The undone step sat on the redo stack and is deleted without being redone; "new" is still
    // held, so it logs nothing.
    EXPECT_EQ(log_, (std::vector<std::string>{"undo old", "delete old"}));
    EXPECT_TRUE(GetMaxSdkControl().RedoStepNames().empty());
}

TEST_F(MaxSdkTest, UndoLevelsAndSceneResetDeleteRecordsAndAPutOutsideAHoldIsDeleted)
{
    GetMaxSdkControl().SetUndoLevels(2);
    for (const char* name : {"1", "2", "3"})
    {
        theHold.Begin();
        theHold.Put(new LoggingRestore(log_, name));
        theHold.Accept(L"Step");
    }
    EXPECT_EQ(log_, std::vector<std::string>{"delete 1"});
    // With no hold open there is no step to keep the record, so Put deletes it at once and the
    // caller must not use it afterwards.
    theHold.Put(new LoggingRestore(log_, "loose"));
    EXPECT_EQ(log_.back(), "delete loose");
    GetMaxSdkControl().ResetScene();
    // The four lines are "1" pushed out by the limit of two steps, "loose", and then "2" and "3"
    // deleted by the scene reset.
    EXPECT_EQ(log_.size(), 4u);
    EXPECT_TRUE(GetMaxSdkControl().UndoStepNames().empty());
}

TEST_F(MaxSdkTest, ScriptsChangeTheSceneUndoablyAndStopAtTheFailingStatement)
{
    // Semicolons and line breaks both end a statement. Outside a hold each of the three statements
    // makes its own undo step, and the comment makes none.
    ASSERT_TRUE(ExecuteMAXScriptScript(L"create box Box1; set Box1 width 10\n-- a comment\ncreate sphere Ball",
                                       MAXScript::ScriptSource::Dynamic));
    const auto& nodes = GetMaxSdkControl().Nodes();
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes.at(L"Box1").properties.at(L"width"), L"10");
    EXPECT_EQ(GetMaxSdkControl().UndoStepNames().size(), 3u);

    EXPECT_FALSE(
        ExecuteMAXScriptScript(L"delete Ball\nfail on purpose\ncreate box Never", MAXScript::ScriptSource::Dynamic));
    EXPECT_EQ(nodes.count(L"Ball"), 0u);
    EXPECT_EQ(nodes.count(L"Never"), 0u);
    EXPECT_NE(GetMaxSdkControl().ListenerText().find(L"-- Error in line 2: on purpose\n"), MSTR::npos);

    // The failed script left the deletion of Ball as a step of its own, so one undo brings the
    // node back.
    ASSERT_TRUE(ExecuteMAXScriptScript(L"max undo", MAXScript::ScriptSource::Dynamic));
    EXPECT_EQ(nodes.count(L"Ball"), 1u);
    ASSERT_TRUE(ExecuteMAXScriptScript(L"max redo", MAXScript::ScriptSource::Dynamic));
    EXPECT_EQ(nodes.count(L"Ball"), 0u);
    // The redo stack is empty by now, and a redo with nothing to do fails the script.
    EXPECT_FALSE(ExecuteMAXScriptScript(L"max redo", MAXScript::ScriptSource::Dynamic));
}

TEST_F(MaxSdkTest, QuietErrorsGoToTheLogFileSettingAndChangesInsideAHoldRollBack)
{
    const auto errorFile = Scratch("errors.txt");
    GetCOREInterface()->GetScriptErrorLogSetting()->SetText(errorFile.wstring().c_str());
    theHold.Begin();
    // The last argument makes errors quiet: the message goes to the file set above and the
    // listener stays empty.
    EXPECT_FALSE(
        ExecuteMAXScriptScript(L"create box Half\nfail \"quoted\" text", MAXScript::ScriptSource::Dynamic, true));
    // Inside an open hold the script's changes join that hold, so Half exists until Cancel removes
    // it.
    EXPECT_EQ(GetMaxSdkControl().Nodes().count(L"Half"), 1u);
    theHold.Cancel();
    EXPECT_TRUE(GetMaxSdkControl().Nodes().empty());
    EXPECT_TRUE(GetMaxSdkControl().ListenerText().empty());
    EXPECT_EQ(Talvor::ReadFileContents(errorFile.wstring()), "-- Error in line 2: \"quoted\" text\n");
    std::filesystem::remove(errorFile);
}

Value* CountArguments(Value**, int count)
{
    // A wrong count is reported by throwing; the host turns this into a failed script and a
    // listener message.
    if (count > 2)
        throw ArgCountError(L"CountArguments", 2, count);
    return &ok;
}

TEST_F(MaxSdkTest, FunctionsAreCalledByNameAndPluginCommandsExistOnlyWhileInstalled)
{
    // Constructing the Primitive makes the function callable from scripts under this name.
    const Primitive primitive(L"CountArguments", CountArguments);
    EXPECT_TRUE(ExecuteMAXScriptScript(L"CountArguments()", MAXScript::ScriptSource::Dynamic));
    EXPECT_TRUE(ExecuteMAXScriptScript(L"CountArguments 1 \"two\"", MAXScript::ScriptSource::Dynamic));
    EXPECT_FALSE(ExecuteMAXScriptScript(L"CountArguments(1, 2, 3)", MAXScript::ScriptSource::Dynamic));
    EXPECT_NE(GetMaxSdkControl().ListenerText().find(L"Argument count error: CountArguments wanted 2, got 3"),
              MSTR::npos);

    EXPECT_FALSE(ExecuteMAXScriptScript(L"HairCommand true", MAXScript::ScriptSource::Dynamic));
    GetMaxSdkControl().InstallPlugin(L"hair.dlo", {Class_ID(1, 2)}, {L"HairCommand"});
    EXPECT_TRUE(ExecuteMAXScriptScript(L"HairCommand true", MAXScript::ScriptSource::Dynamic));
    DllDir& directory = GetCOREInterface()->GetDllDir();
    ASSERT_EQ(directory.Count(), 1);
    EXPECT_EQ(directory.GetDllDescription(0).GetClassDesc(0)->ClassID(), Class_ID(1, 2));
    // The plug-in has one class, so index 1 is past the end and answers null.
    EXPECT_EQ(directory.GetDllDescription(0).GetClassDesc(1), nullptr);
}

// Runs while the save is under way and before the file is written, so the property it adds ends up
// in that file.
void StampVersion(void* parameter, NotifyInfo* info)
{
    ++*static_cast<int*>(parameter);
    EXPECT_EQ(info->intcode, NotificationCodes::FilePreSave);
    ExecuteMAXScriptScript(L"fileProperties.addProperty #custom \"Version\" \"1.2\"", MAXScript::ScriptSource::Dynamic);
}

TEST_F(MaxSdkTest, SavingBroadcastsBeforeSaveAndTheFilePropertyCanBeReadBack)
{
    int calls = 0;
    RegisterNotification(StampVersion, &calls, NotificationCodes::FilePreSave);
    // Registering the same function, parameter and code again adds nothing, so the save calls it
    // once.
    RegisterNotification(StampVersion, &calls, NotificationCodes::FilePreSave);
    const auto scene = Scratch("scene.txt");
    ASSERT_TRUE(GetMaxSdkControl().SaveScene(scene.wstring()));
    UnRegisterNotification(StampVersion, &calls, NotificationCodes::FilePreSave);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(GetMaxSdkControl().CustomFileProperty(L"Version"), MSTR(L"1.2"));
    // This reads the written file, while the check before it asks the host's memory.
    EXPECT_EQ(Talvor::MaxSdkControl::ReadSavedFileProperty(scene.wstring(), L"Version"), MSTR(L"1.2"));
    EXPECT_FALSE(Talvor::MaxSdkControl::ReadSavedFileProperty(scene.wstring(), L"Other"));
    std::filesystem::remove(scene);
}

TEST_F(MaxSdkTest, ResourceModulesReadAsDataAndCopiesFollowTheWindowsCutRule)
{
    const auto file = Scratch("strings.de-DE.dll");
    // Each entry is an id, a tab and UTF-8 text. The carriage return is not part of the text, so
    // entry 7 has 5 characters, and the line without a tab does no harm.
    std::ofstream(file) << "1\tBeschreibung\n7\t\xc3\xa4rger\r\nnot a line\n";
    HMODULE module = LoadLibraryExW(file.wstring().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);
    wchar_t buffer[8];
    EXPECT_EQ(LoadStringW(module, 7, buffer, 8), 5);
    EXPECT_EQ(std::wstring(buffer), Talvor::Utf8ToUtf16("\xc3\xa4rger"));
    EXPECT_EQ(LoadStringW(module, 1, buffer, 5), 4); // cut to room - 1
    EXPECT_EQ(std::wstring(buffer), L"Besc");
    EXPECT_EQ(LoadStringW(module, 2, buffer, 8), 0);
    // A result equal to the buffer size is the sign of a cut path, so a caller has to compare with
    // the size and not with zero.
    const DWORD length = GetModuleFileNameW(module, buffer, 8);
    EXPECT_EQ(length, 8u); // the path did not fit
    EXPECT_EQ(LoadLibraryExW((file.wstring() + L".missing").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE), nullptr);
    std::filesystem::remove(file);
}

TEST_F(MaxSdkTest, CallsOffTheMainThreadAreCounted)
{
    // Joining first makes sure the call has been counted before the count is read.
    std::thread([] { theHold.Holding(); }).join();
    EXPECT_EQ(GetMaxSdkControl().ThreadViolations(), 1);
    theHold.Holding();
    EXPECT_EQ(GetMaxSdkControl().ThreadViolations(), 1);
}

} // namespace
