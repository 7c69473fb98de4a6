#pragma once
// The stand-in host's state, shared by the areas of the stand-in SDK; not part of its interface.

#include "StandIns/MaxSdk/CoreInterface.h"
#include "StandIns/MaxSdk/MaxScript.h"
#include "StandIns/MaxSdk/MaxSdkControl.h"
#include "StandIns/MaxSdk/Notifications.h"
#include "StandIns/MaxSdk/Undo.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Talvor::MaxSdkDetail
{

struct UndoStep
{
    MSTR name;
    std::vector<RestoreObj*> records; // oldest first, owned
};

struct InstalledPlugin
{
    MSTR name;
    std::vector<Class_ID> classes;
    std::vector<MSTR> commands;
};

struct Registration
{
    NOTIFYPROC proc;
    void* param;
    int code;
};

struct SdkState
{
    // Settings.
    MSTR language = L"en-US";
    bool quiet = false;
    std::map<int, MSTR> directories;
    int undoLevels = 100;
    std::vector<InstalledPlugin> plugins;
    QPointer<QWidget> mainWindow;
    bool ownsMainWindow = false;
    MSTR errorLogPath;

    // Undo.
    std::vector<std::vector<RestoreObj*>> openHolds; // records of each open hold, outermost first
    std::vector<UndoStep> undoStack;                 // oldest first
    std::vector<UndoStep> redoStack;                 // oldest first; the next redo is the last

    // Scene.
    std::map<MSTR, SceneNode> nodes;
    std::vector<std::pair<MSTR, MSTR>> customProperties;

    // Script functions and notifications.
    std::map<MSTR, const Primitive*> primitives;
    std::vector<Registration> registrations;

    // Listener.
    Listener listener;
    CharStream listenerStream;
    bool listenerPresent = true;
    std::function<void(const MSTR&)> listenerObserver;

    // Records.
    std::vector<ScriptRun> scriptRuns;
    int redrawCount = 0;
    std::vector<AssertDialogCall> assertCalls;
    int threadViolations = 0;
    int escapedExceptions = 0;
    std::map<HostCall, std::string> failingCalls;
    int initCommonControlsCount = 0;
    unsigned errorMode = 0;
};

// Never destroyed: records that die with the host's stacks call into plug-ins, which must not meet a
// half-destroyed host at process exit.
SdkState& State();

// Counts a call made off the main thread.
void CheckMainThread();
// Throws the injected failure of that kind of call, if any.
void ThrowIfFailing(HostCall call);
// Runs a call into a plug-in; an exception other than a script error is counted and not passed on. A script
// error passes when scriptErrorsPass, else it is swallowed too (a notification has nobody to tell).
void CallIntoPlugin(const std::function<void()>& call, bool scriptErrorsPass);

// Deletes the records of a step, newest first.
void DeleteRecords(std::vector<RestoreObj*>& records);
// Deletes the newest count steps with their records.
void DropSteps(std::vector<UndoStep>& steps, std::size_t count);
void ClearStacks();
// Appends text to the listener (when present) and tells the observer.
void PrintToListener(const MSTR& text);
// True when an installed plug-in brings the script command.
bool IsPluginCommand(const MSTR& name);

} // namespace Talvor::MaxSdkDetail
