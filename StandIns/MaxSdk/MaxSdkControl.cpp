#include "StandIns/MaxSdk/MaxSdkControl.h"

#include "StandIns/MaxSdk/MeshState.h"
#include "StandIns/MaxSdk/NativeWindowState.h"
#include "StandIns/MaxSdk/SceneState.h"
#include "StandIns/MaxSdk/ViewportState.h"

#include "StandIns/MaxSdk/Notifications.h"
#include "StandIns/MaxSdk/SdkState.h"

#include "NativeTools/FileTools.h"
#include "NativeTools/TextConversions.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMainWindow>

#include <string>

using Talvor::MaxSdkDetail::State;

namespace Talvor
{

namespace
{

// Scene files are UTF-8 lines: "property<TAB>name<TAB>value" and "node<TAB>name<TAB>kind"; tabs and line
// breaks inside the texts are stored as blanks.
std::string SceneFileField(const MSTR& text)
{
    // Working byte by byte is enough: every byte of a multi-byte UTF-8 character is 0x80 or above,
    // so none can be mistaken for a tab or line break.
    std::string field = Utf16ToUtf8(text);
    for (char& c : field)
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
    return field;
}

} // namespace

// The state object is refilled in place instead of being replaced, so what is not listed here,
// such as the main window, carries over. The stacks go before the nodes, so that no undo record
// outlives the scene it was made for.
void MaxSdkControl::Reset()
{
    MaxSdkDetail::SdkState& state = State();
    MaxSdkDetail::ClearStacks();
    state.nodes.clear();
    state.customProperties.clear();
    state.language = L"en-US";
    state.quiet = false;
    state.directories.clear();
    state.undoLevels = 100;
    state.plugins.clear();
    state.errorLogPath.clear();
    state.listenerStream.Clear();
    SetListenerPresent(true);
    state.scriptRuns.clear();
    state.redrawCount = 0;
    state.assertCalls.clear();
    state.threadViolations = 0;
    state.escapedExceptions = 0;
    state.failingCalls.clear();
    state.initCommonControlsCount = 0;
    state.errorMode = 0;
    MaxSdkDetail::ResetMeshState();
    MaxSdkDetail::ResetSceneState();
    MaxSdkDetail::ResetViewportState();
    MaxSdkDetail::ResetNativeWindowState();
}

void MaxSdkControl::SetLanguage(MSTR language)
{
    State().language = std::move(language);
}

void MaxSdkControl::SetQuietMode(bool quiet)
{
    State().quiet = quiet;
}

void MaxSdkControl::SetDirectory(int id, MSTR path)
{
    State().directories[id] = std::move(path);
}

void MaxSdkControl::SetUndoLevels(int levels)
{
    // Zero and negative counts become 1, so at least one step can be kept; -5 gives 1, 20 stays
    // 20.
    State().undoLevels = levels < 1 ? 1 : levels;
}

void MaxSdkControl::InstallPlugin(MSTR name, std::vector<Class_ID> classes, std::vector<MSTR> commands)
{
    // Entries are appended without a check for duplicates, so installing the same name twice
    // leaves two of them.
    State().plugins.push_back(MaxSdkDetail::InstalledPlugin{std::move(name), std::move(classes), std::move(commands)});
}

void MaxSdkControl::SetMainWindow(QWidget* window)
{
    State().mainWindow = window;
    State().ownsMainWindow = false;
}

QWidget* MaxSdkControl::MainWindow()
{
    MaxSdkDetail::SdkState& state = State();
    // Widgets need a QApplication. With no application, or only a QCoreApplication, the cast gives
    // null, no window is made and the caller gets null.
    if (state.mainWindow.isNull() && qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr)
    {
        auto* window = new QMainWindow;
        window->setObjectName(QStringLiteral("hostMainWindow"));
        window->setWindowTitle(QStringLiteral("Stand-in host"));
        window->setCentralWidget(new QLabel(QStringLiteral("Viewports"), window));
        window->resize(1280, 800);
        state.mainWindow = window;
        state.ownsMainWindow = true;
    }
    return state.mainWindow.data();
}

MSTR MaxSdkControl::ListenerText() const
{
    return State().listenerStream.Text();
}

void MaxSdkControl::ClearListener()
{
    State().listenerStream.Clear();
}

void MaxSdkControl::SetListenerPresent(bool present)
{
    State().listenerPresent = present;
    // Only the global pointer changes. The listener's text stays in the state, so it can still be
    // read while the listener is absent.
    the_listener = present ? &State().listener : nullptr;
}

void MaxSdkControl::SetListenerObserver(std::function<void(const MSTR&)> observer)
{
    State().listenerObserver = std::move(observer);
}

const std::map<MSTR, SceneNode>& MaxSdkControl::Nodes() const
{
    return State().nodes;
}

void MaxSdkControl::ResetScene()
{
    MaxSdkDetail::ClearStacks();
    State().nodes.clear();
    State().customProperties.clear();
}

// Gives a copy of the first match, or nullopt for an unknown name; a property with an empty value
// still counts as found.
std::optional<MSTR> MaxSdkControl::CustomFileProperty(const MSTR& name) const
{
    for (const auto& property : State().customProperties)
        if (property.first == name)
            return property.second;
    return std::nullopt;
}

bool MaxSdkControl::SaveScene(const MSTR& path)
{
    // The broadcast comes before anything is read from the state, so properties that a handler
    // adds or changes are still written to this file.
    BroadcastNotification(NotificationCodes::FilePreSave);
    std::string contents;
    for (const auto& property : State().customProperties)
        contents += "property\t" + SceneFileField(property.first) + "\t" + SceneFileField(property.second) + "\n";
    // Only a node's name and kind go into the file; its property values do not.
    for (const auto& node : State().nodes)
        contents += "node\t" + SceneFileField(node.first) + "\t" + SceneFileField(node.second.kind) + "\n";
    const std::string narrowPath = WideToAnsi(path);
    return WriteFileContents(narrowPath, Span<const char>(contents.data(), static_cast<std::int32_t>(contents.size())));
}

std::optional<MSTR> MaxSdkControl::ReadSavedFileProperty(const MSTR& path, const MSTR& name)
{
    const std::string contents = ReadFileContents(std::wstring_view(path));
    // The name gets the same blank replacement as when saving, or a name with a tab would not
    // match. The closing tab makes the match exact: "Cost" does not find "Costs".
    const std::string prefix = "property\t" + SceneFileField(name) + "\t";
    std::size_t start = 0;
    while (start < contents.size())
    {
        std::size_t end = contents.find('\n', start);
        // A last line without a line break runs to the end of the contents.
        if (end == std::string::npos)
            end = contents.size();
        const std::string line = contents.substr(start, end - start);
        // Searching backwards from position 0 tests only the start of the line. For the name
        // "Cost" the prefix has 14 characters, so what follows the second tab is the value.
        if (line.rfind(prefix, 0) == 0)
            return Utf8ToUtf16(line.substr(prefix.size()));
        start = end + 1;
    }
    return std::nullopt;
}

std::vector<MSTR> MaxSdkControl::UndoStepNames() const
{
    std::vector<MSTR> names;
    for (const auto& step : State().undoStack)
        names.push_back(step.name);
    return names;
}

std::vector<MSTR> MaxSdkControl::RedoStepNames() const
{
    std::vector<MSTR> names;
    for (const auto& step : State().redoStack)
        names.push_back(step.name);
    return names;
}

const std::vector<ScriptRun>& MaxSdkControl::ScriptRuns() const
{
    return State().scriptRuns;
}

int MaxSdkControl::RedrawCount() const
{
    return State().redrawCount;
}

const std::vector<AssertDialogCall>& MaxSdkControl::AssertDialogCalls() const
{
    return State().assertCalls;
}

MSTR MaxSdkControl::ScriptErrorLogPath() const
{
    return State().errorLogPath;
}

int MaxSdkControl::ThreadViolations() const
{
    return State().threadViolations;
}

int MaxSdkControl::EscapedExceptions() const
{
    return State().escapedExceptions;
}

void MaxSdkControl::CallPlugin(const std::function<void()>& call)
{
    MaxSdkDetail::CallIntoPlugin(call, false);
}

void MaxSdkControl::FailHostCall(HostCall call, std::string what)
{
    // One text is kept for each kind of call, so a second request for the same kind replaces the
    // first.
    State().failingCalls[call] = std::move(what);
}

int MaxSdkControl::InitCommonControlsCount() const
{
    return State().initCommonControlsCount;
}

unsigned MaxSdkControl::ErrorMode() const
{
    return State().errorMode;
}

// The class has no data members, so this object is only a handle to the shared state.
MaxSdkControl& GetMaxSdkControl()
{
    static MaxSdkControl control;
    return control;
}

} // namespace Talvor
