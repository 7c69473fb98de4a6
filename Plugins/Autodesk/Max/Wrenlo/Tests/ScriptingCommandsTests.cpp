/*
 * Drives the panel through the script commands a user would call and checks its visibility, its
 * place in the main window and what happens once that window is gone. Commands only queue their
 * work, so a test has to run the event loop between a call and its effect. The panel is global and
 * can survive from one test to the next, so tests first bring it to a known state, hidden or
 * deleted.
 */
#include "Plugins/Autodesk/Max/Wrenlo/Tests/BridgeTestSupport.h"

#include "Plugins/Autodesk/Max/Wrenlo/Private/MaxScriptFunctions.h"
#include "Plugins/Autodesk/Max/Wrenlo/Private/ScriptRunner.h"

#include "Plugins/Wrenlo/Private/WrenloDialog.h"

#include <PathConfig.h>

#include "NativeTools/Platform/FileSystem.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtWidgets/QMainWindow>

namespace Talvor::Plugins::Autodesk::Max::Wrenlo
{
namespace
{

using Testing::BridgeTest;

class ScriptingCommandsTest : public BridgeTest
{
protected:
    void SetUp() override
    {
        BridgeTest::SetUp();
        // The settings file path is built from this directory, so the settings stay in the test's
        // own folder.
        Host().SetDirectory(PathIds::PlugInConfiguration, TempFolder().wstring());
        Host().MainWindow()->show();
    }
    static bool Run(const wchar_t* script) { return ExecuteMAXScriptScript(script, MAXScript::ScriptSource::Dynamic); }
    static void ProcessEvents()
    {
        // Handling one event may post another, so several rounds are run.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    // Brings the panel to the hidden state, building it when needed.
    static void HidePanel()
    {
        // The command toggles, so one call may show the panel or hide it, depending on what an
        // earlier test left. A second call is made only if the first one showed it.
        ASSERT_TRUE(Run(L"WlShowDialog()"));
        ProcessEvents();
        if (TheDialogWidget->isVisible())
        {
            ASSERT_TRUE(Run(L"WlShowDialog()"));
            ProcessEvents();
        }
        ASSERT_FALSE(TheDialogWidget->isVisible());
    }
};

TEST_F(ScriptingCommandsTest, WrongArgumentCountsFailWithTheHostsErrorAndBuildNothing)
{
    // The main window owns the panel, so deleting it takes the panel along and the guarded pointer
    // becomes null.
    if (TheDialogWidget)
        delete TheDialogWidget->parentWidget();
    ASSERT_TRUE(TheDialogWidget.isNull());
    EXPECT_FALSE(Run(L"WlShowDialog 1"));
    EXPECT_TRUE(TheDialogWidget.isNull());
    EXPECT_FALSE(Run(L"WlCommand 1 2"));
    // With the right count the call succeeds, so the failure above is due to the count alone.
    EXPECT_TRUE(Run(L"WlCommand 1 2 3"));
    const MSTR listener = Host().ListenerText();
    EXPECT_NE(listener.find(L"Argument count error: WlShowDialog wanted 0, got 1"), MSTR::npos);
    EXPECT_NE(listener.find(L"Argument count error: WlCommand wanted 3, got 2"), MSTR::npos);
}

// Counts the queued calls delivered to an object: the window receives one for each Initialize.
class QueuedCallCounter : public QObject
{
public:
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        count += event->type() == QEvent::MetaCall ? 1 : 0;
        // False passes the event on to the window; true would swallow the very call being counted.
        return false;
    }
};

TEST_F(ScriptingCommandsTest, EachCallTogglesThePanelOnceTheEventLoopHasRunAndShowingInitializesTheWindow)
{
    HidePanel();
    // Installed after HidePanel, so calls queued while the panel was being set up are not counted.
    QueuedCallCounter initializeCalls;
    TheDialog->installEventFilter(&initializeCalls);
    ASSERT_TRUE(Run(L"WlShowDialog()"));
    EXPECT_FALSE(TheDialogWidget->isVisible()); // queued
    ProcessEvents();
    EXPECT_TRUE(TheDialogWidget->isVisible());
    EXPECT_EQ(initializeCalls.count, 1);
    ASSERT_TRUE(Run(L"WlShowDialog()"));
    ProcessEvents();
    EXPECT_FALSE(TheDialogWidget->isVisible());
    // Hiding adds no call; only showing initializes the window.
    EXPECT_EQ(initializeCalls.count, 1);

    // Two calls before the event loop runs both see the panel hidden.
    ASSERT_TRUE(Run(L"WlShowDialog()\nWlShowDialog()"));
    ProcessEvents();
    EXPECT_TRUE(TheDialogWidget->isVisible());
    // The earlier 1 plus one for each of the two calls: both take the showing path, and neither
    // hides what the other showed.
    EXPECT_EQ(initializeCalls.count, 3);
    TheDialog->removeEventFilter(&initializeCalls);
}

TEST_F(ScriptingCommandsTest, ThePanelFloatsInANamedDockWidgetOfTheMainWindow)
{
    HidePanel();
    EXPECT_EQ(TheDialogWidget->objectName(), QStringLiteral("wrenlo"));
    EXPECT_EQ(TheDialogWidget->windowTitle(), QStringLiteral("Wrenlo v0.1.3.34414"));
    EXPECT_TRUE(TheDialogWidget->isFloating());
    EXPECT_EQ(TheDialogWidget->parentWidget(), Host().MainWindow());
    EXPECT_EQ(TheDialogWidget->widget(), TheDialog.data());
    // The panel exists already, and building it a second time is refused.
    EXPECT_THROW(InitializeWrenloDialog(), std::logic_error);
    EXPECT_EQ(GetSettingsFilePath(), TempFolder().wstring() + Platform::PreferredPathSeparator + L"Wrenlo.ini");
}

TEST_F(ScriptingCommandsTest, CheckpointsThatOutliveTheWindowReachNothing)
{
    HidePanel();
    ASSERT_EQ(ExecuteScriptWithCheckpoint(L"create box A", 3, false), L"");
    // The panel goes with its parent, but the undo step of checkpoint 3 stays in the host. Undoing
    // it and then destroying its record must both work with no window to notify.
    delete Host().MainWindow();
    EXPECT_TRUE(TheDialog.isNull());
    EXPECT_TRUE(Run(L"max undo"));
    Host().ResetScene();
    EXPECT_NE(LoggedText().find(L"Checkpoint 3 deleted"), std::wstring::npos);
}

} // namespace
} // namespace Talvor::Plugins::Autodesk::Max::Wrenlo
