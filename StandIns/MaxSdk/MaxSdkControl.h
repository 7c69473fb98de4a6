#pragma once
// The stand-in host's control panel for tests and the stand-in host program: sets up what the host would
// be (language, folders, quiet mode, installed plug-ins, the main window, the listener) and inspects what
// plug-ins did to it (scene, undo and redo stacks, file properties, scripts run, redraws, dialogs, calls
// made off the main thread). Main thread only.

#include "StandIns/MaxSdk/CoreInterface.h"
#include "StandIns/MaxSdk/GraphicsRecording.h"
#include "StandIns/MaxSdk/HostTypes.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class IParamBlock2;
class IParamMap2;
class INode;
class MNMesh;
class ModContext;
class ParamMap2UserDlgProc;
struct HINSTANCE__;
struct HWND__;
class QWidget;
class Ray;
class ViewExp;
class QImage;

namespace Talvor
{

struct SceneNode
{
    MSTR kind;
    std::map<MSTR, MSTR> properties;
    bool operator==(const SceneNode& other) const = default;
};

struct ScriptRun
{
    MSTR script;
    bool quietErrors = false;
    bool succeeded = false;
};

struct AssertDialogCall
{
    int line = 0;
    std::string file;
    std::string function;
    std::string message;
};

// Host mesh calls that keep caches in order, counted over every mesh.
struct MeshCallCounts
{
    int checkNormals = 0;
    int invalidateGeomCache = 0;
    int invalidateTopoCache = 0;
    int fillInMesh = 0;
};

// Kinds of host calls that a test can make fail.
enum class HostCall
{
    Directories,   // IPathConfigMgr::GetDir
    MainWindow,    // the core interface's main window
    Notifications, // RegisterNotification
    Scripts,       // ExecuteMAXScriptScript
};

// One CreateCPParamMap2 call, as made.
struct ParamMapCreation
{
    short mapId = 0;
    IParamBlock2* block = nullptr;
    Interface* ip = nullptr;
    HINSTANCE__* instance = nullptr;
    int dialogTemplateId = 0; // the integer resource id, 0 for a named template
    MSTR title;
    unsigned long flags = 0;
    ParamMap2UserDlgProc* dialogProc = nullptr;
    HWND__* oldRollup = nullptr;
    int category = 0;
    IParamMap2* map = nullptr;
};

// One call of the host's file dialogs.
struct FileDialogCall
{
    bool save = false;
    HWND__* parent = nullptr;
    MSTR title;
    MSTR initialDir;
    std::vector<MSTR> filters; // description, pattern, ...
};

// A custom button's settings, as set through ICustButton.
struct ButtonSettings
{
    bool tooltipOn = false;
    MSTR tooltip;
    int checkHighlight = -1; // -1: never set
};

// Calls that change a native window, as made.
enum class WindowCallKind
{
    SetWindowLong,
    SetParent,
    EnableWindow,
    SetFocus,
    SetActiveWindow,
    BringWindowToTop,
};

struct WindowCall
{
    WindowCallKind kind;
    HWND__* window = nullptr;
    HWND__* other = nullptr; // SetParent: the new parent
    long value = 0;          // SetWindowLong: the value; EnableWindow: the enable flag
    bool operator==(const WindowCall& other) const = default;
};

// One message box, as shown (the narrow form's texts converted from the ANSI code page).
struct MessageBoxCall
{
    HWND__* owner = nullptr;
    MSTR text;
    MSTR caption;
    unsigned type = 0;
    bool wide = false;
};

class MaxSdkControl
{
public:
    // Back to a fresh host: empty scene and stacks (their records are deleted), no file properties, default
    // settings, no installed plug-ins, counters and records cleared, a listener present. Registered script
    // functions, notifications and the main window stay.
    void Reset();

    // Settings.
    void SetLanguage(MSTR language);
    void SetQuietMode(bool quiet);
    void SetDirectory(int id, MSTR path);
    void SetUndoLevels(int levels);
    // Installs a plug-in module with the classes and the script commands it brings.
    void InstallPlugin(MSTR name, std::vector<Class_ID> classes, std::vector<MSTR> commands = {});
    // The host's main window; without one, a plain main window is made on first use (needs a QApplication).
    void SetMainWindow(QWidget* window);
    QWidget* MainWindow();

    // The listener: its text, and whether the host has one (the_listener is null otherwise).
    MSTR ListenerText() const;
    void ClearListener();
    void SetListenerPresent(bool present);
    // Called with each text that reaches the listener.
    void SetListenerObserver(std::function<void(const MSTR&)> observer);

    // The scene.
    const std::map<MSTR, SceneNode>& Nodes() const;
    // Empties the scene and the undo and redo stacks, as opening a new scene does.
    void ResetScene();
    std::optional<MSTR> CustomFileProperty(const MSTR& name) const;
    // Broadcasts the before-save notification, then writes the scene and its file properties; false when the
    // file cannot be written.
    bool SaveScene(const MSTR& path);
    // A custom file property as stored in a saved scene file.
    static std::optional<MSTR> ReadSavedFileProperty(const MSTR& path, const MSTR& name);

    // Undo and redo stacks, by step name, oldest first.
    std::vector<MSTR> UndoStepNames() const;
    std::vector<MSTR> RedoStepNames() const;

    // Records.
    const std::vector<ScriptRun>& ScriptRuns() const;
    int RedrawCount() const;
    const std::vector<AssertDialogCall>& AssertDialogCalls() const;
    MSTR ScriptErrorLogPath() const;
    // Host calls made from a thread other than the main thread.
    int ThreadViolations() const;
    // Exceptions other than script errors that escaped from a plug-in into the host (a script function, a
    // notification, start-up): each would end the real host.
    int EscapedExceptions() const;
    // Calls into a plug-in as the host does: an exception that escapes is counted and goes no further.
    void CallPlugin(const std::function<void()>& call);
    // Fault injection: from now on until Reset, every call of that kind throws std::runtime_error with the text.
    void FailHostCall(HostCall call, std::string what);
    int InitCommonControlsCount() const;
    unsigned ErrorMode() const;

    // Meshes and units.
    const MeshCallCounts& MeshCalls() const;
    void ClearMeshCalls();
    // The length of one system unit in centimetres (2.54, an inch, unless set).
    void SetSystemUnitCentimeters(double centimeters);
    // Leaves the mesh's map slot without a map, as the host leaves a channel it never allocated.
    void RemoveMap(MNMesh& mesh, int channel);

    // Scene and objects.
    void SetTime(TimeValue t);
    // Host objects (nodes, objects, modifiers, blocks ...) deleted since the last reset.
    int DeletedObjects() const;
    // Of those, the ones deleted while something still referenced them: what only a fault does.
    int ReferencedDeletions() const;
    bool IsAlive(const void* object) const;
    // DisposeTemporary calls on nodes.
    int DisposedTemporaries() const;
    // What Interface::GetModContexts answers (the stand-in does not own them).
    void SetModContexts(std::vector<ModContext*> contexts, std::vector<INode*> nodes);

    // Parameter maps, dialogs and custom controls.
    const std::vector<ParamMapCreation>& ParamMapCreations() const;
    int LiveParamMaps() const;
    // A new window handle for a stand-in dialog or panel (never null, never reused).
    HWND__* NewWindow();
    // Gives the dialog an item window with the control id and returns it.
    HWND__* AddDialogItem(HWND__* dialog, int id);
    ButtonSettings ButtonSettingsOf(HWND__* item) const;
    // Custom buttons handed out and not released.
    int LiveCustomButtons() const;
    // What the file dialogs answer: the chosen file, or cancel (the default).
    void SetFileDialogAnswer(std::optional<MSTR> fileName);
    const std::vector<FileDialogCall>& FileDialogCalls() const;

    // The viewport: the one view, its settings (Reset brings back the defaults) and what was drawn in it.
    ViewExp& Viewport();
    void SetViewport(const ViewportSettings& settings);
    const ViewportSettings& GetViewportSettings() const;
    // The window point (x, y in pixels from the top left) and view depth of a world point.
    Point3 WorldToWindow(const Point3& world) const;
    const std::vector<GraphicsCall>& GraphicsCalls() const;
    void ClearGraphicsCalls();
    // Makes the coloured triStrip throw std::runtime_error after recording.
    void SetTriStripThrows(bool throws);
    // The ray MapScreenToWorldRay answers for every point, instead of the view's own.
    void SetCursorRay(const Ray& ray);
    // The hits face picking reports (distance, face), instead of those under the cursor ray.
    void SetFaceHits(std::vector<std::pair<DWORD, int>> hits);
    const std::vector<FaceHitTestCall>& FaceHitTests() const;

    // Native windows: real X windows where an X display is in use (Qt's xcb platform), else handles only.
    // A new native top-level window at (x, y) with that size, shown.
    HWND__* CreateNativeWindow(int x, int y, int width, int height);
    // Destroys a window CreateNativeWindow made; Qt windows inside it become top-level windows again.
    void DestroyNativeWindow(HWND__* window);
    bool IsRealNativeWindow(HWND__* window) const;
    // Moves and resizes a window CreateNativeWindow made.
    void MoveNativeWindow(HWND__* window, int x, int y, int width, int height);
    // What the window calls did: whether input is enabled (true for a window never disabled), the value
    // SetWindowLongA set (0 when never set), the parent (the X server's, for real windows).
    bool IsWindowEnabled(HWND__* window) const;
    long WindowLong(HWND__* window, int index) const;
    HWND__* ParentWindow(HWND__* window) const;
    HWND__* ActiveWindow() const;
    const std::vector<WindowCall>& WindowCalls() const;
    void ClearWindowCalls();
    // Holds a key or mouse button (VK_*) down for GetKeyState, or lets it go.
    void SetKeyDown(int virtualKey, bool down);
    // The window's picture as the X server shows it, its child windows included; null without X.
    QImage GrabWindow(HWND__* window) const;
    // The host's main window handle (GetMAXHWnd); without one, the main window's own (MainWindow()), or a
    // handle only when there is no Qt application.
    void SetMainWindowHandle(HWND__* window);
    // Message boxes: the answers the next boxes get, in order, without showing anything; a box without a
    // scripted answer is shown for a person (or a test) to answer.
    void AnswerMessageBoxes(std::vector<int> answers);
    const std::vector<MessageBoxCall>& MessageBoxCalls() const;
};

MaxSdkControl& GetMaxSdkControl();

} // namespace Talvor
