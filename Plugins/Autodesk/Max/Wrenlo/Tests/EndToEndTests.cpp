// The plug-in module loaded by the stand-in host as the host loads it, talking to the stand-in service on
// loopback: start-up, the panel, prompts, undo and redo, scene saves and the fix loop. One host, module and
// service serve the whole test program, so each test brings the panel to the state it needs.
#include "StandIns/MaxHost/PanelUser.h"
#include "StandIns/MaxHost/StandInHost.h"
#include "StandIns/WrenloService/WrenloService.h"
#include <MaxSdkControl.h>
#include <PathConfig.h>

#include "NativeTools/DynamicLibrary.h"
#include "NativeTools/FileTools.h"
#include "NativeTools/ProcessInfo.h"
#include "NativeTools/TextConversions.h"

#include <QtCore/QJsonObject>
#include <QtTest/QTest>
#include <QtWidgets/QDockWidget>
#include <QtWidgets/QListView>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QTextEdit>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace Talvor
{
namespace
{

// The same value goes into the plug-in's ini file and into the service's user list, so a prompt is
// accepted only when both sides hold it.
constexpr char UserKey[] = "end-to-end-key";
constexpr int TimeoutMs = 20000;
// The plug-in opens this name in TEMP, which SetUp points at the session folder; the pre-filled
// file and the start-up test both depend on it.
constexpr char LogFileName[] = "Wrenlo3dsMax2025.log";
constexpr wchar_t GermanDescription[] = L"TALVOR Wrenlo (Deutsch)";

// Everything the tests share, built once by EndToEndEnvironment. Members are destroyed in reverse
// order, so the host would go before the service even without the explicit resets in TearDown.
struct Session
{
    std::filesystem::path folder;
    std::unique_ptr<WrenloService> service;
    std::unique_ptr<StandInHost> host;
    std::string loadError;
};

// Null until EndToEndEnvironment::SetUp runs and again after its TearDown, so nothing may use it
// during static initialization.
Session* session = nullptr;

class EndToEndEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        session = new Session;
        // The process id keeps runs at the same time apart. An earlier run may have had the same
        // id, so what it left behind is removed before the folders are made.
        session->folder =
            std::filesystem::temp_directory_path() / ("maxbridge-end-to-end-" + std::to_string(GetCallingProcessId()));
        std::filesystem::remove_all(session->folder);
        std::filesystem::create_directories(session->folder / "config");
        std::filesystem::create_directories(session->folder / "host");
        std::filesystem::create_directories(session->folder / "plugins");
        // The stream is a temporary that closes at the end of the statement, so the key is on disk
        // before the module is loaded further down.
        std::ofstream(session->folder / "config" / "Wrenlo.ini") << "USER_KEY=" << UserKey << "\n";
        // A log file that has reached its limit: this start begins it afresh.
        std::ofstream(session->folder / LogFileName, std::ios::binary) << std::string(1000000, 'x');
        // The plug-in as installed in a German host, its language module beside it.
        const auto modulePath = session->folder / "plugins" / "Wrenlo.dlo";
        // The error code keeps a refused link from throwing; the module is then copied instead.
        // Either way it is reached under the name Wrenlo.dlo, from which the language module's
        // name is derived: Wrenlo.dlo with de-DE gives Wrenlo.de-DE.dll.
        std::error_code linkError;
        std::filesystem::create_symlink(TALVOR_WRENLO_MODULE_PATH, modulePath, linkError);
        if (linkError)
            std::filesystem::copy_file(TALVOR_WRENLO_MODULE_PATH, modulePath);
        // The language module is plain text here, one "id, tab, text" line for each string. Id 1
        // is the description that the first test expects back from the host.
        std::ofstream(session->folder / "plugins" / "Wrenlo.de-DE.dll")
            << "1\t" << Utf16ToUtf8(GermanDescription) << "\n";
        // Both variables must be set before LoadPlugin: the log goes to the TEMP folder, and the
        // start-up test expects the line about test mode that is written while the module starts.
        SetEnvironmentString("TEMP", session->folder.string());
        SetEnvironmentString("TALVOR_ENABLED_FEATURES", "TestTools");
        // Static because Qt needs the program's argument strings to stay valid for as long as the
        // application object lives.
        static char name[] = "MaxBridgeEndToEndTests";
        EnsureTestApplication(name);

        // The service listens before the module is loaded, because its address, known only then,
        // is handed to the plug-in straight afterwards.
        session->service = std::make_unique<WrenloService>();
        session->service->Listen();
        session->service->AddUser(QString::fromLatin1(UserKey), 100.0);

        session->host = std::make_unique<StandInHost>();
        MaxSdkControl& control = GetMaxSdkControl();
        // Folders and language have to be known before LoadPlugin: the plug-in finds its ini file
        // through the first, writes the host folder into the log's opening, and gets its
        // description in the language set here.
        control.SetDirectory(PathIds::PlugInConfiguration, (session->folder / "config").wstring());
        control.SetDirectory(PathIds::HostRoot, (session->folder / "host").wstring());
        control.SetLanguage(L"de-DE");
        session->host->MainWindow()->show();
        // A failure is kept rather than asserted, and each test's SetUp reports it. If LoadPlugin
        // fails, the second call is skipped and the text from LoadPlugin stays; the text below
        // stands only for a module that loaded but did not accept the address.
        if (session->host->LoadPlugin(modulePath.wstring(), session->loadError) &&
            !session->host->UsePluginService(session->service->BaseUrl().toStdString()))
            session->loadError = "the module refused the service address";
    }

    void TearDown() override
    {
        // The host with the plug-in goes before the service that the plug-in talks to, and both go
        // before the folder holding the module and the log. Removal takes an error code, so a file
        // still in use cannot make the teardown throw.
        session->host.reset();
        session->service.reset();
        std::error_code ignored;
        std::filesystem::remove_all(session->folder, ignored);
        delete session;
        session = nullptr;
    }
};

// The variable exists so that the registration runs during static initialization, before the tests
// start. GoogleTest takes ownership of the environment and deletes it.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new EndToEndEnvironment);

class EndToEndTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test works with a host
    // whose plug-in did not load.
    void SetUp() override { ASSERT_EQ(session->loadError, ""); }

    static StandInHost& Host() { return *session->host; }
    static WrenloService& Service() { return *session->service; }
    static MaxSdkControl& Control() { return GetMaxSdkControl(); }
    // Looked up by object name on each call, since the panel may not have been built yet; the
    // result is null until then.
    static QDockWidget* Panel() { return Host().MainWindow()->findChild<QDockWidget*>(QStringLiteral("wrenlo")); }
    static bool PanelShown() { return Panel() != nullptr && Panel()->isVisible(); }

    // The script function toggles, so pass the state opposite to the present one. Asking for the
    // state the panel already has would switch it away and end in a timeout. False means that the
    // script failed or the state did not come within two seconds.
    static bool ToggleAndWait(bool shown)
    {
        return Host().RunScript(L"WlShowDialog()") &&
               ProcessEventsUntil([shown] { return PanelShown() == shown; }, 2000);
    }
    // Shows the panel, docked, and waits until its keys have been validated (the panel says "Ready" once).
    static void ShowPanel()
    {
        // Shared by all tests, because the panel says "Ready" only once and a second wait would
        // run into the timeout. A failed assertion returns before the flag is set, so the next
        // test waits again.
        static bool validated = false;
        if (!PanelShown())
        {
            ASSERT_TRUE(ToggleAndWait(true));
        }
        Host().DockPanel(QStringLiteral("wrenlo"));
        if (!validated)
        {
            ASSERT_TRUE(WaitUntilPanelReady(Host().MainWindow(), TimeoutMs))
                << PanelStatusText(Host().MainWindow()).toStdString();
        }
        validated = true;
    }
    static bool ListenerHas(const std::wstring& text) { return Control().ListenerText().find(text) != MSTR::npos; }
    static QString PromptField()
    {
        return Host().MainWindow()->findChild<QTextEdit*>(QStringLiteral("promptTextEdit"))->toPlainText();
    }
    // Counts exact matches over everything the shared host has recorded, earlier tests included. A
    // test that expects a fixed number therefore needs a script text that no other test uses.
    static int RunsOf(const std::wstring& script)
    {
        int runs = 0;
        for (const ScriptRun& run : Control().ScriptRuns())
            runs += run.script == script ? 1 : 0;
        return runs;
    }
};

TEST_F(EndToEndTest, TheHostFindsEveryEntryPointByNameAndTheDescriptionInItsLanguage)
{
    const ModuleHandle module = LoadDynamicLibrary((session->folder / "plugins" / "Wrenlo.dlo").wstring(), nullptr);
    ASSERT_NE(module, nullptr);
    for (const char* name : {"DllMain", "LibInitialize", "LibShutdown", "LibDescription", "LibNumberClasses",
                             "LibClassDesc", "LibVersion", "CanAutoDefer"})
        EXPECT_NE(GetLibraryFunction(module, name), nullptr) << name;
    // The cast has to repeat the exported signature exactly, as a lookup by name gives an untyped
    // address that neither compiler nor linker can check.
    const auto numberClasses = reinterpret_cast<int (*)()>(GetLibraryFunction(module, "LibNumberClasses"));
    const auto canAutoDefer = reinterpret_cast<unsigned (*)()>(GetLibraryFunction(module, "CanAutoDefer"));
    ASSERT_TRUE(numberClasses != nullptr && canAutoDefer != nullptr);
    EXPECT_EQ(numberClasses(), 0);
    EXPECT_EQ(canAutoDefer(), 0u);
    FreeDynamicLibrary(module);

    EXPECT_EQ(Host().PluginVersion(), 0x69784200u);
    // Read from the language module, which is only read, never run.
    EXPECT_EQ(Host().PluginDescription(), GermanDescription);
}

TEST_F(EndToEndTest, StartUpWritesTheLogFileAndTheListenerAndAnnouncesTestMode)
{
    const std::string log = ReadFileContents((session->folder / LogFileName).wstring());
    // Searching backwards from position 0 can match only at the very start, so this means "begins
    // with". Had the plug-in appended to the full file, the text would begin with the filler
    // written in SetUp, and the size check below would fail too.
    EXPECT_EQ(log.rfind("\nLog starts on ", 0), 0u) << log.substr(0, 80);
    EXPECT_LT(log.size(), 1000000u);
    EXPECT_NE(log.find(", Wrenlo 0.1.3.34414 Release, " + (session->folder / "host").string() + "\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Enabled test mode"), std::string::npos);
    EXPECT_TRUE(ListenerHas(L"Wrenlo: Enabled test mode\n"));
}

TEST_F(EndToEndTest, ShowDialogTogglesThePanel)
{
    // Starting from the present state makes the test independent of the tests before it. A hidden
    // panel goes shown, hidden, shown; a visible one goes hidden, shown, hidden. It has been shown
    // at least once by the end, so the title can be read.
    const bool shown = PanelShown();
    ASSERT_TRUE(ToggleAndWait(!shown));
    ASSERT_TRUE(ToggleAndWait(shown));
    ASSERT_TRUE(ToggleAndWait(!shown));
    EXPECT_EQ(Panel()->windowTitle(), QStringLiteral("Wrenlo v0.1.3.34414"));
    // The number of arguments matters: WlCommand takes three, while WlShowDialog, which takes
    // none, turns one down as a script error.
    EXPECT_TRUE(Host().RunScript(L"WlCommand 1 2 3"));
    EXPECT_FALSE(Host().RunScript(L"WlShowDialog 1"));
}

TEST_F(EndToEndTest, APromptRunsUnderOneUndoStepThatTheHistoryFollowsThroughHostUndoAndRedo)
{
    ShowPanel();
    Service().SetAnswer(QStringLiteral("make a teapot"), QStringLiteral("create teapot Teapot001"));
    // The undo stack may still hold steps of earlier tests, so only the growth by one is checked,
    // not the total.
    const std::size_t stepsBefore = Control().UndoStepNames().size();
    ASSERT_TRUE(SendPanelPrompt(Host().MainWindow(), QStringLiteral("make a teapot"), TimeoutMs));

    // No hair plug-in is installed in this host: the features say so, and its command is never run.
    const QJsonObject features =
        Service().RequestsTo(QStringLiteral("/run")).back().Json().value("features").toObject();
    EXPECT_EQ(features, (QJsonObject{{"hair", "hair_and_fur"}}));
    EXPECT_EQ(RunsOf(L"FmSetEditGuidesUiDisabled true"), 0);
    EXPECT_FALSE(ListenerHas(L"Unknown function"));
    EXPECT_EQ(Control().Nodes().count(L"Teapot001"), 1u);
    const std::vector<MSTR> steps = Control().UndoStepNames();
    ASSERT_EQ(steps.size(), stepsBefore + 1);
    EXPECT_EQ(steps.back(), L"Wrenlo command");
    EXPECT_EQ(PanelStatusText(Host().MainWindow()), QStringLiteral("Success (if result is OK, please press \"like\")"));

    // The undo comes from the host and not from the panel, so the history has to notice it by
    // itself. It then puts the undone prompt back into the field for editing, and the redo below
    // empties the field again.
    ASSERT_TRUE(Host().RunScript(L"max undo"));
    EXPECT_EQ(Control().Nodes().count(L"Teapot001"), 0u);
    EXPECT_TRUE(ListenerHas(L"Wrenlo: Undone to checkpoint "));
    EXPECT_EQ(PromptField(), QStringLiteral("make a teapot"));

    ASSERT_TRUE(Host().RunScript(L"max redo"));
    EXPECT_EQ(Control().Nodes().count(L"Teapot001"), 1u);
    EXPECT_TRUE(ListenerHas(L"Wrenlo: Redone to checkpoint "));
    EXPECT_EQ(PromptField(), QString());
}

// Double-clicks the history row (0 is the base state) and waits until the panel has finished the move and the
// scene has the node or not. A move through checkpoints finishes after the host has moved, and the panel ignores
// double clicks until then.
void ChooseHistoryRow(int row, const wchar_t* node, bool present)
{
    auto* panel = session->host->MainWindow()->findChild<QDockWidget*>(QStringLiteral("wrenlo"))->widget();
    ASSERT_NE(panel, nullptr);
    // A property that does not exist reads as false through toBool, and the wait at the end would
    // then never see a move in progress. This check makes a renamed property fail here instead.
    ASSERT_TRUE(panel->property("historyMoveInFlight").isValid());
    auto* view = session->host->MainWindow()->findChild<QListView*>(QStringLiteral("messagesListView"));
    ASSERT_NE(view, nullptr);
    // The view lays out its rows late after a model reset; the row must be where the click goes.
    const QModelIndex index = view->model()->index(row, 0);
    view->doItemsLayout();
    view->scrollTo(index);
    const QRect rect = view->visualRect(index);
    ASSERT_TRUE(rect.isValid());
    // A view sees a double click as press, release, double click, release.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    EXPECT_TRUE(ProcessEventsUntil(
        [&]
        {
            return !panel->property("historyMoveInFlight").toBool() &&
                   GetMaxSdkControl().Nodes().count(node) == (present ? 1u : 0u);
        },
        TimeoutMs))
        << "row " << row;
}

// Rows are counted from the end because earlier tests may have left entries. With just these two
// prompts there are three rows: base 0, crate 1, ball 2. Row 1 undoes the ball, row 2 redoes it,
// and row 0 undoes both.
TEST_F(EndToEndTest, ChoosingAHistoryEntryMovesTheHostThroughItsCheckpoints)
{
    ShowPanel();
    Service().SetAnswer(QStringLiteral("make a crate"), QStringLiteral("create box Crate"));
    Service().SetAnswer(QStringLiteral("make a ball"), QStringLiteral("create sphere Ball"));
    ASSERT_TRUE(SendPanelPrompt(Host().MainWindow(), QStringLiteral("make a crate"), TimeoutMs));
    ASSERT_TRUE(SendPanelPrompt(Host().MainWindow(), QStringLiteral("make a ball"), TimeoutMs));
    auto* view = Host().MainWindow()->findChild<QListView*>(QStringLiteral("messagesListView"));
    const int rows = view->model()->rowCount();
    ASSERT_GE(rows, 3);

    ChooseHistoryRow(rows - 2, L"Ball", false);
    EXPECT_EQ(Control().Nodes().count(L"Crate"), 1u);
    ChooseHistoryRow(rows - 1, L"Ball", true);
    ChooseHistoryRow(rows - 3, L"Crate", false);
    EXPECT_EQ(Control().ThreadViolations(), 0);
}

TEST_F(EndToEndTest, ChoosingAnEntryWhoseCheckpointsAreGoneRunsItsScriptsAgainUnderNewCheckpoints)
{
    ShowPanel();
    Service().SetAnswer(QStringLiteral("make a barrel"), QStringLiteral("create cylinder Barrel"));
    Service().SetAnswer(QStringLiteral("make a cone"), QStringLiteral("create cone Cone"));
    ASSERT_TRUE(SendPanelPrompt(Host().MainWindow(), QStringLiteral("make a barrel"), TimeoutMs));
    ASSERT_TRUE(SendPanelPrompt(Host().MainWindow(), QStringLiteral("make a cone"), TimeoutMs));
    // A new scene drops every checkpoint: the history can only be reached by running its scripts again.
    Control().ResetScene();
    auto* view = Host().MainWindow()->findChild<QListView*>(QStringLiteral("messagesListView"));
    const int rows = view->model()->rowCount();

    // The reset already removed the barrel, so this waits only for the panel to finish the move.
    // Going to the base state first means that the next choice has to build everything up from
    // nothing.
    ChooseHistoryRow(0, L"Barrel", false);
    // Only the last row is chosen, yet the barrel must come back as well, since the scripts of the
    // entries before it run too.
    ChooseHistoryRow(rows - 1, L"Cone", true);
    EXPECT_EQ(Control().Nodes().count(L"Barrel"), 1u);
    const std::vector<MSTR> steps = Control().UndoStepNames();
    // At least two and not exactly two, because entries of earlier tests may be replayed as well.
    // It also keeps the index size() - 2 below from wrapping around.
    ASSERT_GE(steps.size(), 2u);
    EXPECT_EQ(steps.back(), L"Wrenlo command");
    EXPECT_EQ(steps[steps.size() - 2], L"Wrenlo command");
    // One undo takes away the cone and leaves the barrel, which shows that each replayed script
    // got an undo step of its own.
    ASSERT_TRUE(Host().RunScript(L"max undo"));
    EXPECT_EQ(Control().Nodes().count(L"Cone"), 0u);
    EXPECT_EQ(Control().Nodes().count(L"Barrel"), 1u);
}

TEST_F(EndToEndTest, SavingTheSceneStampsThePluginVersion)
{
    const auto scene = session->folder / "scene.max";
    ASSERT_TRUE(Control().SaveScene(scene.wstring()));
    // Read from the saved file and not from the open scene, so the stamp must be in place before
    // the host writes.
    EXPECT_EQ(MaxSdkControl::ReadSavedFileProperty(scene.wstring(), L"WrenloVersion"), MSTR(L"0.1.3.34414"));
}

TEST_F(EndToEndTest, AScriptThatAlwaysFailsRunsTheFixLoopToItsEndAndLeavesTheSceneAsItWas)
{
    ShowPanel();
    // The box is created before the script fails, so each attempt leaves something to take back; a
    // fix loop that did not undo its attempts would show up in the node comparison.
    const QString failing = QStringLiteral("create box Broken\nfail the model is broken");
    // The first six requests are answered with the failing script and later ones with the box
    // named Fixed. That second answer goes to the final report and must not run.
    Service().SetAnswer(QStringLiteral("break the scene"), QStringLiteral("create box Fixed"), 6, failing);
    const auto nodesBefore = Control().Nodes();
    const auto stepsBefore = Control().UndoStepNames();
    const std::size_t requestsBefore = Service().RequestsTo(QStringLiteral("/run")).size();

    ASSERT_TRUE(SendPanelPrompt(Host().MainWindow(), QStringLiteral("break the scene"), TimeoutMs));

    // Six runs are the first attempt and five fixes, which is why the last listener message says
    // attempt 5.
    EXPECT_EQ(RunsOf(Utf8ToUtf16(failing.toStdString())), 6);
    EXPECT_EQ(Control().Nodes(), nodesBefore);
    EXPECT_EQ(Control().UndoStepNames(), stepsBefore);
    EXPECT_EQ(PanelStatusText(Host().MainWindow()), QStringLiteral("Command failed, adjust your prompt"));
    const auto requests = Service().RequestsTo(QStringLiteral("/run"));
    // Seven requests: six that brought a script to run and a last one, marked no_op and is_error,
    // that only reports the failure.
    ASSERT_EQ(requests.size(), requestsBefore + 7);
    EXPECT_TRUE(requests.back().Json().value("no_op").toBool());
    EXPECT_TRUE(requests.back().Json().value("is_error").toBool());
    EXPECT_EQ(RunsOf(L"create box Fixed"), 0);
    EXPECT_TRUE(ListenerHas(L"AI script had errors, fixing... (attempt 5)"));
    std::error_code ignored;
    // TEMP is the session folder, so any temporary file that the six attempts left behind would be
    // found here.
    for (const auto& entry : std::filesystem::directory_iterator(session->folder, ignored))
        EXPECT_NE(entry.path().filename().string().rfind("tempfile_", 0), 0u) << entry.path();

    // Choosing the entry replays it: the answer to the final report is no script and never runs.
    auto* view = Host().MainWindow()->findChild<QListView*>(QStringLiteral("messagesListView"));
    ChooseHistoryRow(view->model()->rowCount() - 1, L"Fixed", false);
    EXPECT_EQ(RunsOf(L"create box Fixed"), 0);
    // Still six: replaying a failed entry does not run its failing script again either.
    EXPECT_EQ(RunsOf(Utf8ToUtf16(failing.toStdString())), 6);
    EXPECT_EQ(Control().Nodes(), nodesBefore);
}

} // namespace
} // namespace Talvor
