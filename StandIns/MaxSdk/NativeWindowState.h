#pragma once
// The stand-in host's native windows, shared by its window sources; not part of its interface.

#include "MaxSdkControl.h"
#include "WindowsShims.h"

#include <QtCore/QPointer>
#include <QtGui/QWindow>

#include <deque>
#include <map>
#include <set>
#include <vector>

namespace Talvor::MaxSdkDetail
{

struct NativeWindow
{
    bool created = false; // made by CreateNativeWindow
    bool real = false;    // an X window made by the host
    bool enabled = true;
    std::map<int, LONG> longs;
    HWND parent = nullptr;     // as SetParent set it; the X server's holds for real windows
    RECT rect{};               // of a created window without X
    QPointer<QWindow> foreign; // Qt's wrapper while Qt windows live inside it
};

struct NativeWindowState
{
    std::map<HWND, NativeWindow> windows; // every window the calls met
    HWND focus = nullptr;
    HWND lostFocus = nullptr; // the window the last SetFocus took the focus from
    HWND active = nullptr;
    HWND mainWindow = nullptr;           // set by the control object
    HWND handleOnlyMainWindow = nullptr; // the main window's handle while there is no main window widget
    std::set<int> keysDown;
    std::vector<WindowCall> calls;
    std::deque<int> messageBoxAnswers;
    std::vector<MessageBoxCall> messageBoxes;
};

NativeWindowState& GetNativeWindowState();
// Back to the state of a fresh host: the windows the host made are destroyed.
void ResetNativeWindowState();

} // namespace Talvor::MaxSdkDetail
