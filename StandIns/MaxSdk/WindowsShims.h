#pragma once
// The system calls plug-ins make, for a host that runs where those system services do not exist: module
// file names, string resources, resource modules, the error mode, the common controls, and native windows
// with their focus, enabling, parents and message boxes.
// A code module's string table is the array of StringResource it exports as "TalvorStringResources",
// ended by an entry whose text is null (the foundation's string resources read it). A module loaded as data is a UTF-8
// text file of "id<TAB>text" lines: it is read, never run.

#include "StandIns/MaxSdk/HostTypes.h"

#include "NativeTools/Platform/StringResources.h"

#include <cstdint>

struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;
using HMODULE = HINSTANCE;
struct HWND__;
using HWND = HWND__*;
using LONG = std::int32_t;
using SHORT = std::int16_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;

inline constexpr DWORD DLL_PROCESS_DETACH = 0;
inline constexpr DWORD DLL_PROCESS_ATTACH = 1;
inline constexpr UINT SEM_NOOPENFILEERRORBOX = 0x8000;
inline constexpr DWORD LOAD_LIBRARY_AS_DATAFILE = 0x2;
inline constexpr DWORD LOAD_LIBRARY_AS_IMAGE_RESOURCE = 0x20;

using StringResource = Talvor::Platform::StringTableEntry;

// The module handle of a library loaded through the foundation's dynamic-library functions.
HMODULE ModuleFromLibraryHandle(void* libraryHandle);

// Copies the module's full path (at most size - 1 characters and a NUL); returns the length copied, size when
// the path was cut, 0 on failure.
DWORD GetModuleFileNameW(HMODULE module, wchar_t* buffer, DWORD size);
// Copies string id of the module's table (at most bufferMax - 1 characters and a NUL); returns the length
// copied, 0 when the module has no such string.
int LoadStringW(HINSTANCE module, UINT id, wchar_t* buffer, int bufferMax);
// With LOAD_LIBRARY_AS_DATAFILE or LOAD_LIBRARY_AS_IMAGE_RESOURCE the file is read as a string table;
// otherwise it is loaded as code. Null when the file is missing or unreadable. file must be null.
HMODULE LoadLibraryExW(const wchar_t* path, void* file, DWORD flags);
// Sets the process error mode and returns the previous one.
UINT SetErrorMode(UINT mode);
BOOL DisableThreadLibraryCalls(HMODULE module);
void InitCommonControls();
// The control of a dialog window by its id; null when the dialog has none (the stand-in's dialogs have the
// items the control object gave them).
HWND GetDlgItem(HWND dialog, int id);

// Native windows. Where an X display is in use (Qt's xcb platform), the windows the host makes are real X
// windows and a window handle is the X window's id, as a Qt window's winId() is; SetParent of a Qt window
// really moves it into the native parent. Elsewhere the windows exist only as handles. Enabling, styles,
// focus and activation are kept per handle by the host (see MaxSdkControl). Main thread only.

struct RECT
{
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

struct MSG
{
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

inline constexpr int GWL_STYLE = -16;
inline constexpr LONG WS_CHILD = 0x40000000;
inline constexpr LONG WS_CLIPSIBLINGS = 0x04000000;
inline constexpr LONG WS_CLIPCHILDREN = 0x02000000;
inline constexpr UINT WM_SETFOCUS = 0x0007;
inline constexpr int VK_LBUTTON = 0x01;
inline constexpr int VK_RBUTTON = 0x02;
inline constexpr int VK_SHIFT = 0x10;
inline constexpr UINT MB_OK = 0x0;
inline constexpr UINT MB_YESNO = 0x4;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Sets a window value (GWL_STYLE: the style) and returns its previous one, 0 for a null window.
LONG SetWindowLongA(HWND window, int index, LONG value);
// Makes child a child window of parent (null: a top-level window); returns the previous parent, null on
// failure (a null child).
HWND SetParent(HWND child, HWND parent);
// Enables or disables input to the window; nonzero when it was disabled before.
BOOL EnableWindow(HWND window, BOOL enable);
// The window with the keyboard focus, null when none of this program's windows has it.
HWND GetFocus();
// Gives the window the keyboard focus (null: no window) and returns the window that had it. The window gets
// WM_SETFOCUS (see TranslateNativeEvent).
HWND SetFocus(HWND window);
// Makes the window the active one; returns the previously active window.
HWND SetActiveWindow(HWND window);
// Raises the window above its siblings; FALSE for a null window.
BOOL BringWindowToTop(HWND window);
// The window's rectangle in screen coordinates; FALSE (rect untouched) for a window the host does not know.
BOOL GetWindowRect(HWND window, RECT* rect);
// The key's state: the high bit (a negative value) while the key or mouse button is down.
SHORT GetKeyState(int virtualKey);
// Shows a modal message box over the owner (MB_OK or MB_YESNO) and returns the button chosen (IDOK, IDYES,
// IDNO), 0 when no box can be shown. A null caption is "Error", as on Windows. Texts are in the ANSI code page.
int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type);
int MessageBoxW(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type);

// The window message that a native event carries, as a GUI toolkit hands it to a window (Qt's nativeEvent
// with its event type name): false when it carries none. On Windows the event is the MSG itself; here window
// messages arrive as X events, and a window's gaining the X input focus is its WM_SETFOCUS (wParam: the
// window that lost the focus, 0 when unknown).
bool TranslateNativeEvent(const char* eventType, const void* event, MSG* message);
