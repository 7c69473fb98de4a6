#pragma once
// The host's core interface, for the operations plug-ins use by role: the main window, redrawing the
// viewports, the quiet-mode query, the log-file setting and the directory of loaded plug-in modules
// with their class descriptors. Main thread only.

#include "StandIns/MaxSdk/HostTypes.h"
#include "StandIns/MaxSdk/WindowsShims.h"
#include "StandIns/MaxSdk/maxtypes.h"
#include "StandIns/MaxSdk/tab.h"

class INode;
class ModContext;
class QWidget;

class ClassDesc
{
public:
    virtual ~ClassDesc();
    virtual Class_ID ClassID() = 0;
};

// One loaded plug-in module.
class DllDesc
{
public:
    virtual ~DllDesc();
    virtual int NumberOfClasses() = 0;
    // Null for an index out of range.
    virtual ClassDesc* GetClassDesc(int index) = 0;
};

class DllDir
{
public:
    virtual ~DllDir();
    virtual int Count() = 0;
    virtual DllDesc& GetDllDescription(int index) = 0;
};

// A host setting that holds a text.
class ITextSetting
{
public:
    virtual ~ITextSetting();
    virtual MSTR GetText() const = 0;
    virtual void SetText(const wchar_t* text) = 0;
};

class Interface
{
public:
    virtual ~Interface();
    // The host's main window, the parent of dock widgets.
    virtual QWidget* GetMainWindow() = 0;
    // The native handle of the host's main window.
    virtual HWND GetMAXHWnd();
    // Redraws every viewport; full redraws even those that seem up to date.
    virtual void RedrawViewports(bool full) = 0;
    // True while the host runs without user interface (asking the host's server mode too when checkServerMode).
    virtual bool GetQuietMode(bool checkServerMode) = 0;
    // The path of the file to which the host writes the errors of quietly failing scripts.
    virtual ITextSetting* GetScriptErrorLogSetting() = 0;
    virtual DllDir& GetDllDir() = 0;

    // The scene's root node; its children are the top-level nodes.
    virtual INode* GetRootNode();
    // The current scene time.
    virtual TimeValue GetTime();
    // The contexts and nodes of the modifier being edited in the command panel (both lists emptied first).
    virtual void GetModContexts(Tab<ModContext*>& contexts, Tab<INode*>& nodes);
};

Interface* GetCOREInterface();
