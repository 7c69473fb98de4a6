// The native-window calls of the Windows shims and the control object's window area. Where Qt runs on its
// xcb platform the host's windows are real X windows made on Qt's own X connection, so that requests of
// the host and of Qt reach the server in the order they were made.

#include "StandIns/MaxSdk/NativeWindowState.h"

#include "StandIns/MaxSdk/CoreInterface.h"
#include "StandIns/MaxSdk/SdkState.h"

#include "NativeTools/TextConversions.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtGui/QScreen>
#include <QtGui/qguiapplication_platform.h>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

using Talvor::MaxSdkDetail::GetNativeWindowState;
using Talvor::MaxSdkDetail::NativeWindow;
using Talvor::MaxSdkDetail::NativeWindowState;

namespace
{

// The background of the host's windows, so that pictures show where they are.
constexpr std::uint32_t kWindowBackground = 0x2E5E8C;

// The handle carries the X id itself as its value, so ToX gets the same id back and id 0 becomes a
// null handle.
HWND ToHandle(xcb_window_t window)
{
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window));
}

// Only meaningful for handles that hold an X id. Handles from NewWindow are mere counter values,
// so callers check with IsXWindow before they send a request.
xcb_window_t ToX(HWND window)
{
    return static_cast<xcb_window_t>(reinterpret_cast<std::uintptr_t>(window));
}

// Qt's X connection, null when Qt does not run on X.
xcb_connection_t* Connection()
{
    // The cast also yields null when there is no application or only a QCoreApplication, so the
    // calls work without a GUI.
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (application == nullptr)
        return nullptr;
    auto* x11 = application->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

// Takes the first screen of the connection's setup data. The connection must not be null.
xcb_screen_t* Screen(xcb_connection_t* connection)
{
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
}

// The Qt window whose native window this is; only windows that already have one are looked at.
QWindow* QtWindowOf(HWND window)
{
    if (window == nullptr || qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return nullptr;
    // handle() is tested before winId(), because winId() would create a native window for a
    // candidate that has none. Foreign windows are passed over, since they are wrappers such as
    // those ForeignWindow makes, not windows of Qt's own.
    for (QWindow* candidate : QGuiApplication::allWindows())
        if (candidate->handle() != nullptr && candidate->type() != Qt::ForeignWindow &&
            candidate->winId() == reinterpret_cast<WId>(window))
            return candidate;
    return nullptr;
}

// Adds a default entry (enabled, not created, not real) when the window is new. Pure queries use
// find instead, so that asking about a window leaves the map as it was. References stay valid
// while other entries are added, because std::map does not move its nodes.
NativeWindow& Entry(HWND window)
{
    return GetNativeWindowState().windows[window];
}

// True when the window is an X window on the server Qt uses: one the host made or one of Qt's.
bool IsXWindow(xcb_connection_t* connection, HWND window)
{
    // Guards each request that names a window: a handle from NewWindow is in neither group, so its
    // number is not sent to the server as if it were an X id.
    if (connection == nullptr || window == nullptr)
        return false;
    const auto found = GetNativeWindowState().windows.find(window);
    return (found != GetNativeWindowState().windows.end() && found->second.real) || QtWindowOf(window) != nullptr;
}

// A window is viewable when it and its ancestors are mapped. The call waits for the server's
// answer, and a failed request gives no reply and counts as not viewable. xcb allocates replies
// with malloc, hence std::free as the deleter.
bool IsViewable(xcb_connection_t* connection, HWND window)
{
    std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, ToX(window)), nullptr),
        &std::free);
    return attributes != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

// A round trip: the server handles one connection's requests in order, so once this reply is here,
// those sent before it have been carried out. The reply's content is not needed.
void Sync(xcb_connection_t* connection)
{
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

void Record(Talvor::WindowCallKind kind, HWND window, HWND other = nullptr, long value = 0)
{
    GetNativeWindowState().calls.push_back(Talvor::WindowCall{kind, window, other, value});
}

// Qt's stand-in for the native window, through which Qt windows are put inside it.
QWindow* ForeignWindow(HWND window)
{
    // A window of Qt's own can be a parent directly and needs no wrapper.
    if (QWindow* own = QtWindowOf(window))
        return own;
    NativeWindow& entry = Entry(window);
    // One wrapper is kept per window, so that Qt windows put inside at different times share a
    // parent. The QPointer turns null if the wrapper is deleted elsewhere, and a new one is then
    // made.
    if (entry.foreign.isNull())
        entry.foreign = QWindow::fromWinId(reinterpret_cast<WId>(window));
    return entry.foreign.data();
}

QString ToQString(const std::wstring& text)
{
    return QString::fromStdString(Talvor::Utf16ToUtf8(text));
}

int ShowMessageBox(HWND owner, const std::wstring& text, const std::wstring& caption, UINT type, bool wide)
{
    NativeWindowState& state = GetNativeWindowState();
    // Recorded before anything is shown or answered, so the call is on the list even while the box
    // is still open.
    state.messageBoxes.push_back(Talvor::MessageBoxCall{owner, text, caption, type, wide});
    if (!state.messageBoxAnswers.empty())
    {
        // A queued answer is returned as it stands, without a check that the box has such a
        // button.
        const int answer = state.messageBoxAnswers.front();
        state.messageBoxAnswers.pop_front();
        return answer;
    }
    // A box needs a QApplication; without one the result is 0, which is none of the button ids.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return 0;
    QWidget* parent = nullptr;
    // Only top-level widgets that already have a native window can match the owner. If none does,
    // the box is shown without a parent.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->windowHandle() != nullptr && widget->windowHandle()->handle() != nullptr &&
            widget->effectiveWinId() == reinterpret_cast<WId>(owner))
            parent = widget;
    // The low four bits of the type select the buttons and higher bits carry icons and other
    // options: 0x24 & 0xF is 4, the yes/no set. Other sets are shown with a single OK button.
    const bool yesNo = (type & 0xF) == MB_YESNO;
    QMessageBox box(QMessageBox::NoIcon, ToQString(caption), ToQString(text),
                    yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, parent);
    const int chosen = box.exec();
    // Whatever ends a yes/no box other than Yes counts as No.
    if (yesNo)
        return chosen == QMessageBox::Yes ? IDYES : IDNO;
    return IDOK;
}

} // namespace

namespace Talvor::MaxSdkDetail
{

NativeWindowState& GetNativeWindowState()
{
    // Created on first use and never deleted, so that calls made while static objects are
    // destroyed at exit still find it.
    static auto* const state = new NativeWindowState;
    return *state;
}

void ResetNativeWindowState()
{
    // The handles are collected first because DestroyNativeWindow erases from the map this loop
    // walks.
    std::vector<HWND> created;
    for (const auto& window : GetNativeWindowState().windows)
        if (window.second.created)
            created.push_back(window.first);
    for (HWND window : created)
        GetMaxSdkControl().DestroyNativeWindow(window);
    // Assigning in place also drops the entries of windows the host did not create, the recorded
    // calls, pressed keys and unused answers. References to the state stay valid.
    GetNativeWindowState() = NativeWindowState{};
}

} // namespace Talvor::MaxSdkDetail

// A handle set through SetMainWindowHandle comes first, then the main window widget's, then a bare
// handle. winId() gives the widget a native window if it has none yet.
HWND Interface::GetMAXHWnd()
{
    Talvor::MaxSdkDetail::CheckMainThread();
    if (HWND window = GetNativeWindowState().mainWindow)
        return window;
    if (QWidget* window = Talvor::GetMaxSdkControl().MainWindow())
        return reinterpret_cast<HWND>(window->winId());
    // Without Qt there is no main window widget, yet the host has a main window.
    NativeWindowState& state = GetNativeWindowState();
    // Made once and kept, so repeated calls return the same handle until the state is reset.
    if (state.handleOnlyMainWindow == nullptr)
        state.handleOnlyMainWindow = Talvor::GetMaxSdkControl().NewWindow();
    return state.handleOnlyMainWindow;
}

// The value is only stored, per window and index, and returned by WindowLong. An index not set
// before reads as 0: setting 5 and then 7 returns 0 and then 5.
LONG SetWindowLongA(HWND window, int index, LONG value)
{
    if (window == nullptr)
        return 0;
    Record(Talvor::WindowCallKind::SetWindowLong, window, nullptr, value);
    LONG& stored = Entry(window).longs[index];
    const LONG previous = stored;
    stored = value;
    return previous;
}

HWND SetParent(HWND child, HWND parent)
{
    if (child == nullptr)
        return nullptr;
    // Asked before anything changes, since both the entry and the server's window tree are about
    // to hold the new parent.
    HWND previous = Talvor::GetMaxSdkControl().ParentWindow(child);
    Record(Talvor::WindowCallKind::SetParent, child, parent);
    Entry(child).parent = parent;
    xcb_connection_t* connection = Connection();
    // Qt's own windows are moved through QWindow, so that Qt's idea of the parent agrees with the
    // server's. A plain X window is moved by a direct request instead.
    if (QWindow* qtChild = QtWindowOf(child))
    {
        if (parent == nullptr)
            qtChild->setParent(nullptr);
        else if (IsXWindow(connection, parent) || QtWindowOf(parent) != nullptr)
            qtChild->setParent(ForeignWindow(parent));
    }
    else if (IsXWindow(connection, child))
    {
        // A null parent, or one that is not an X window, puts the child under the root window,
        // which makes it top-level again.
        const xcb_window_t to =
            parent != nullptr && IsXWindow(connection, parent) ? ToX(parent) : Screen(connection)->root;
        xcb_reparent_window(connection, ToX(child), to, 0, 0);
        Sync(connection);
    }
    return previous;
}

// Returns whether the window was disabled before, not whether the call succeeded: disabling a new
// window gives FALSE, enabling it afterwards gives TRUE. Only the entry changes, and no request
// goes to the server.
BOOL EnableWindow(HWND window, BOOL enable)
{
    if (window == nullptr)
        return FALSE;
    Record(Talvor::WindowCallKind::EnableWindow, window, nullptr, enable);
    NativeWindow& entry = Entry(window);
    const bool wasDisabled = !entry.enabled;
    entry.enabled = enable != FALSE;
    return wasDisabled ? TRUE : FALSE;
}

// Answers from what SetFocus stored, not from the server, so focus that moved by other means does
// not show here.
HWND GetFocus()
{
    return GetNativeWindowState().focus;
}

HWND SetFocus(HWND window)
{
    NativeWindowState& state = GetNativeWindowState();
    Record(Talvor::WindowCallKind::SetFocus, window);
    HWND previous = state.focus;
    // Must be stored before the request goes out: the focus-in event that follows has
    // TranslateNativeEvent read it as the message's wParam.
    state.lostFocus = previous;
    state.focus = window;
    xcb_connection_t* connection = Connection();
    if (window == nullptr && connection != nullptr)
    {
        // Focus on no window at all: the server then discards key presses until a focus window is
        // set.
        xcb_set_input_focus(connection, XCB_INPUT_FOCUS_NONE, XCB_NONE, XCB_CURRENT_TIME);
        xcb_flush(connection);
    }
    else if (IsXWindow(connection, window) && IsViewable(connection, window))
    {
        // The server tells the window with a focus-in event: its WM_SETFOCUS.
        xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, ToX(window), XCB_CURRENT_TIME);
        // xcb buffers requests; without the flush this one could wait until something else is
        // sent.
        xcb_flush(connection);
    }
    return previous;
}

// Activation is only remembered and recorded. No X request is made, so neither stacking nor focus
// changes.
HWND SetActiveWindow(HWND window)
{
    NativeWindowState& state = GetNativeWindowState();
    Record(Talvor::WindowCallKind::SetActiveWindow, window);
    HWND previous = state.active;
    state.active = window;
    return previous;
}

BOOL BringWindowToTop(HWND window)
{
    if (window == nullptr)
        return FALSE;
    Record(Talvor::WindowCallKind::BringWindowToTop, window);
    xcb_connection_t* connection = Connection();
    if (IsXWindow(connection, window))
    {
        // Without a sibling in the request, the mode puts the window above all its siblings, not
        // above windows elsewhere in the tree.
        const std::uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(connection, ToX(window), XCB_CONFIG_WINDOW_STACK_MODE, &above);
        xcb_flush(connection);
    }
    return TRUE;
}

BOOL GetWindowRect(HWND window, RECT* rect)
{
    if (window == nullptr || rect == nullptr)
        return FALSE;
    xcb_connection_t* connection = Connection();
    if (IsXWindow(connection, window))
    {
        // Geometry supplies the size, but its position is relative to the parent. The origin is
        // therefore translated to root coordinates: a 300 by 200 window at (10, 20) inside a
        // parent at (100, 50) gives 110, 70, 410, 270, borders aside.
        std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
            xcb_get_geometry_reply(connection, xcb_get_geometry(connection, ToX(window)), nullptr), &std::free);
        std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> origin(
            xcb_translate_coordinates_reply(
                connection, xcb_translate_coordinates(connection, ToX(window), Screen(connection)->root, 0, 0),
                nullptr),
            &std::free);
        // Either reply is null when its request failed, for instance because the window is gone;
        // the caller's rectangle is then left untouched.
        if (geometry == nullptr || origin == nullptr)
            return FALSE;
        *rect = RECT{origin->dst_x, origin->dst_y, origin->dst_x + geometry->width, origin->dst_y + geometry->height};
        return TRUE;
    }
    // Without X only windows from CreateNativeWindow have a rectangle. Entries that other calls
    // added hold an empty one, which must not pass for a position.
    const auto found = GetNativeWindowState().windows.find(window);
    if (found == GetNativeWindowState().windows.end() || !found->second.created)
        return FALSE;
    *rect = found->second.rect;
    return TRUE;
}

SHORT GetKeyState(int virtualKey)
{
    // A pressed key sets the high bit, which makes the SHORT negative. The low bit, the toggle
    // state on Windows, stays 0.
    return GetNativeWindowState().keysDown.count(virtualKey) != 0 ? static_cast<SHORT>(-0x8000) : SHORT{0};
}

int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type)
{
    // A missing caption becomes "Error", as on Windows, while a missing text becomes empty. The
    // last argument records which of the two variants was called.
    return ShowMessageBox(owner, Talvor::AnsiToWide(text != nullptr ? text : ""),
                          caption != nullptr ? Talvor::AnsiToWide(caption) : L"Error", type, false);
}

int MessageBoxW(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type)
{
    return ShowMessageBox(owner, text != nullptr ? text : L"", caption != nullptr ? caption : L"Error", type, true);
}

bool TranslateNativeEvent(const char* eventType, const void* event, MSG* message)
{
    if (eventType == nullptr || event == nullptr || message == nullptr)
        return false;
    // On Windows the event is already a MSG and is passed on whole, whatever its message.
    if (std::strcmp(eventType, "windows_generic_MSG") == 0)
    {
        *message = *static_cast<const MSG*>(event);
        return true;
    }
    if (std::strcmp(eventType, "xcb_generic_event_t") != 0)
        return false;
    // The top bit of the response type marks events another client sent, so it is masked off: 0x89
    // & 0x7F is 9, a focus-in.
    const auto* generic = static_cast<const xcb_generic_event_t*>(event);
    if ((generic->response_type & 0x7F) != XCB_FOCUS_IN)
        return false;
    const auto* focusIn = static_cast<const xcb_focus_in_event_t*>(event);
    // Only the window that now has the focus itself gets the message, not those it lies inside, and not for
    // the pointer's focus or a grab's.
    const bool itself = focusIn->detail == XCB_NOTIFY_DETAIL_ANCESTOR ||
                        focusIn->detail == XCB_NOTIFY_DETAIL_INFERIOR || focusIn->detail == XCB_NOTIFY_DETAIL_NONLINEAR;
    // Starting or ending a keyboard grab also produces focus events, with modes of their own. A
    // change made while a grab lasts is a real one and is let through.
    const bool normal = focusIn->mode == XCB_NOTIFY_MODE_NORMAL || focusIn->mode == XCB_NOTIFY_MODE_WHILE_GRABBED;
    if (!itself || !normal)
        return false;
    // The X event does not name the window that lost the focus, so it comes from the last
    // SetFocus.
    HWND lost = GetNativeWindowState().lostFocus;
    *message = MSG{ToHandle(focusIn->event), WM_SETFOCUS, reinterpret_cast<WPARAM>(lost), 0};
    return true;
}

namespace Talvor
{

HWND__* MaxSdkControl::CreateNativeWindow(int x, int y, int width, int height)
{
    xcb_connection_t* connection = Connection();
    // Without X the window is a bare handle, and its rectangle in the entry is all there is of it.
    if (connection == nullptr)
    {
        HWND window = NewWindow();
        NativeWindow& entry = Entry(window);
        entry.created = true;
        entry.rect = RECT{x, y, x + width, y + height};
        return window;
    }
    xcb_screen_t* screen = Screen(connection);
    const xcb_window_t id = xcb_generate_id(connection);
    // The server reads the values in the order of the mask's bits, so the background pixel must
    // come before the event mask. The focus-change bit asks for the events that
    // TranslateNativeEvent turns into messages.
    const std::uint32_t values[] = {kWindowBackground, XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_FOCUS_CHANGE};
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, id, screen->root, static_cast<std::int16_t>(x),
                      static_cast<std::int16_t>(y), static_cast<std::uint16_t>(width),
                      static_cast<std::uint16_t>(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    xcb_map_window(connection, id);
    // Waits until the window exists on the server before its handle is given out.
    Sync(connection);
    // The rectangle is not stored for a real window, because GetWindowRect asks the server.
    NativeWindow& entry = Entry(ToHandle(id));
    entry.created = true;
    entry.real = true;
    return ToHandle(id);
}

void MaxSdkControl::DestroyNativeWindow(HWND__* window)
{
    NativeWindowState& state = GetNativeWindowState();
    const auto found = state.windows.find(window);
    // Only windows from CreateNativeWindow are destroyed. Windows of Qt's, unknown handles and a
    // second call for the same window are ignored.
    if (found == state.windows.end() || !found->second.created)
        return;
    // Qt windows inside are moved out first. Deleting the wrapper would delete them as its
    // children, and destroying the X window would destroy their native windows along with it.
    if (QWindow* foreign = found->second.foreign.data())
    {
        for (QWindow* inside : QGuiApplication::allWindows())
            if (inside->parent() == foreign)
                inside->setParent(nullptr);
        delete foreign;
    }
    // Copied out because erasing the entry invalidates the iterator.
    const bool real = found->second.real;
    state.windows.erase(found);
    if (state.mainWindow == window)
        state.mainWindow = nullptr;
    if (state.focus == window)
        state.focus = nullptr;
    if (state.active == window)
        state.active = nullptr;
    if (xcb_connection_t* connection = Connection(); real && connection != nullptr)
    {
        xcb_destroy_window(connection, ToX(window));
        Sync(connection);
    }
}

bool MaxSdkControl::IsRealNativeWindow(HWND__* window) const
{
    const auto found = GetNativeWindowState().windows.find(window);
    return found != GetNativeWindowState().windows.end() && found->second.real;
}

void MaxSdkControl::MoveNativeWindow(HWND__* window, int x, int y, int width, int height)
{
    const auto found = GetNativeWindowState().windows.find(window);
    if (found == GetNativeWindowState().windows.end() || !found->second.created)
        return;
    found->second.rect = RECT{x, y, x + width, y + height};
    if (xcb_connection_t* connection = Connection(); found->second.real && connection != nullptr)
    {
        // In the order of the mask's bits: x, y, width, height. A negative position survives the
        // cast, since the server reads the low 16 bits as signed: -5 becomes 0xFFFFFFFB and is
        // read as -5.
        const std::uint32_t values[] = {static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y),
                                        static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
        xcb_configure_window(
            connection, ToX(window),
            XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
        Sync(connection);
    }
}

// A window no call has met counts as enabled, like a new entry.
bool MaxSdkControl::IsWindowEnabled(HWND__* window) const
{
    const auto found = GetNativeWindowState().windows.find(window);
    return found == GetNativeWindowState().windows.end() || found->second.enabled;
}

long MaxSdkControl::WindowLong(HWND__* window, int index) const
{
    const auto found = GetNativeWindowState().windows.find(window);
    if (found == GetNativeWindowState().windows.end())
        return 0;
    const auto value = found->second.longs.find(index);
    return value == found->second.longs.end() ? 0 : value->second;
}

HWND__* MaxSdkControl::ParentWindow(HWND__* window) const
{
    xcb_connection_t* connection = Connection();
    if (IsXWindow(connection, window))
    {
        std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
            xcb_query_tree_reply(connection, xcb_query_tree(connection, ToX(window)), nullptr), &std::free);
        // A child of the root is top-level and reported as having no parent, which matches the
        // null that SetParent takes to make it so.
        if (tree == nullptr || tree->parent == tree->root)
            return nullptr;
        return ToHandle(tree->parent);
    }
    // Other windows have no tree to ask, so the parent last given to SetParent counts.
    const auto found = GetNativeWindowState().windows.find(window);
    return found == GetNativeWindowState().windows.end() ? nullptr : found->second.parent;
}

HWND__* MaxSdkControl::ActiveWindow() const
{
    return GetNativeWindowState().active;
}

const std::vector<WindowCall>& MaxSdkControl::WindowCalls() const
{
    return GetNativeWindowState().calls;
}

void MaxSdkControl::ClearWindowCalls()
{
    GetNativeWindowState().calls.clear();
}

void MaxSdkControl::SetKeyDown(int virtualKey, bool down)
{
    if (down)
        GetNativeWindowState().keysDown.insert(virtualKey);
    else
        GetNativeWindowState().keysDown.erase(virtualKey);
}

// The image is null when Qt does not run on X or has no screen, so callers must be ready for an
// empty picture.
QImage MaxSdkControl::GrabWindow(HWND__* window) const
{
    if (Connection() == nullptr || QGuiApplication::primaryScreen() == nullptr)
        return QImage();
    return QGuiApplication::primaryScreen()->grabWindow(reinterpret_cast<WId>(window)).toImage();
}

// The handle is only noted, not owned. Null makes GetMAXHWnd fall back to the main window widget.
void MaxSdkControl::SetMainWindowHandle(HWND__* window)
{
    GetNativeWindowState().mainWindow = window;
}

// Replaces answers still waiting from an earlier call. Each box takes one from the front, and once
// they run out boxes are really shown.
void MaxSdkControl::AnswerMessageBoxes(std::vector<int> answers)
{
    GetNativeWindowState().messageBoxAnswers.assign(answers.begin(), answers.end());
}

const std::vector<MessageBoxCall>& MaxSdkControl::MessageBoxCalls() const
{
    return GetNativeWindowState().messageBoxes;
}

} // namespace Talvor
