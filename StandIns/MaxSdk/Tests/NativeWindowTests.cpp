// The host's native windows without an X display (these tests run offscreen): handles whose state the
// window calls keep, message boxes answered by the test, and how native events read as window messages.
// The real X windows are tested with the widget that lives in them.
#include "StandIns/MaxSdk/CoreInterface.h"
#include "StandIns/MaxSdk/MaxSdkControl.h"
#include "StandIns/MaxSdk/WindowsShims.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <vector>

namespace
{

using Talvor::GetMaxSdkControl;

// Windows, focus, key states and scripted answers all live in the shared control object, so a test
// that skipped the reset would see those of the test before it.
class NativeWindowTest : public ::testing::Test
{
protected:
    void SetUp() override { GetMaxSdkControl().Reset(); }
    void TearDown() override { GetMaxSdkControl().Reset(); }
};

TEST_F(NativeWindowTest, WindowsWithoutXKeepTheirRectangleAndAnswerTheCallsWithThePreviousState)
{
    HWND window = GetMaxSdkControl().CreateNativeWindow(10, 20, 30, 40);
    HWND other = GetMaxSdkControl().CreateNativeWindow(0, 0, 5, 5);
    ASSERT_NE(window, nullptr);
    // Without an X display the handle is only a record kept by the host, and the calls below
    // change that record.
    EXPECT_FALSE(GetMaxSdkControl().IsRealNativeWindow(window));

    RECT rect{};
    ASSERT_TRUE(GetWindowRect(window, &rect));
    // The window is made from position and size, but RECT holds edges: right is 10 + 30 = 40 and
    // bottom is 20 + 40 = 60.
    EXPECT_EQ((std::vector<LONG>{rect.left, rect.top, rect.right, rect.bottom}), (std::vector<LONG>{10, 20, 40, 60}));
    GetMaxSdkControl().MoveNativeWindow(window, 1, 2, 3, 4);
    ASSERT_TRUE(GetWindowRect(window, &rect));
    EXPECT_EQ((std::vector<LONG>{rect.left, rect.top, rect.right, rect.bottom}), (std::vector<LONG>{1, 2, 4, 6}));
    RECT untouched{7, 7, 7, 7};
    // An unknown handle and a null one both fail and leave the caller's rectangle as it was.
    EXPECT_FALSE(GetWindowRect(reinterpret_cast<HWND>(std::uintptr_t{0x7777}), &untouched));
    EXPECT_FALSE(GetWindowRect(nullptr, &untouched));
    EXPECT_EQ(untouched.left, 7);

    // EnableWindow answers whether the window was disabled before.
    EXPECT_FALSE(EnableWindow(window, TRUE));
    EXPECT_FALSE(EnableWindow(window, FALSE));
    // The window was disabled by the call before, so the answer turns true; it tells the old
    // state, not success.
    EXPECT_TRUE(EnableWindow(window, FALSE));
    EXPECT_FALSE(GetMaxSdkControl().IsWindowEnabled(window));
    EXPECT_TRUE(EnableWindow(window, TRUE));
    EXPECT_TRUE(GetMaxSdkControl().IsWindowEnabled(window));

    // The answer is the value replaced, so 0 here means that no style was set before, not that the
    // call failed.
    EXPECT_EQ(SetWindowLongA(window, GWL_STYLE, WS_CHILD), 0);
    EXPECT_EQ(SetWindowLongA(window, GWL_STYLE, WS_CLIPCHILDREN), WS_CHILD);
    EXPECT_EQ(GetMaxSdkControl().WindowLong(window, GWL_STYLE), WS_CLIPCHILDREN);

    EXPECT_EQ(SetParent(window, other), nullptr);
    EXPECT_EQ(SetParent(window, nullptr), other);
    // A null window has no parent to report, so the answer is null again.
    EXPECT_EQ(SetParent(nullptr, other), nullptr);

    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_EQ(SetFocus(window), nullptr);
    EXPECT_EQ(SetFocus(other), window);
    EXPECT_EQ(GetFocus(), other);
    // The active window is kept apart from the focus: the answer is null although another window
    // has the focus by now.
    EXPECT_EQ(SetActiveWindow(window), nullptr);
    EXPECT_EQ(SetActiveWindow(other), window);
    EXPECT_EQ(GetMaxSdkControl().ActiveWindow(), other);
    EXPECT_FALSE(BringWindowToTop(nullptr));
    EXPECT_TRUE(BringWindowToTop(window));

    // The reset also ends the windows themselves, so the old handle is unknown from here on and
    // GetWindowRect refuses it.
    GetMaxSdkControl().Reset();
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_TRUE(GetMaxSdkControl().WindowCalls().empty());
    EXPECT_FALSE(GetWindowRect(window, &untouched));
}

TEST_F(NativeWindowTest, KeyStateHasTheHighBitWhileAKeyIsDown)
{
    // The high bit of the 16-bit result is its sign, so a key that is down reads as negative and
    // one that is up as zero or more.
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
    GetMaxSdkControl().SetKeyDown(VK_SHIFT, true);
    EXPECT_LT(GetKeyState(VK_SHIFT), 0);
    EXPECT_GE(GetKeyState(VK_LBUTTON), 0);
    GetMaxSdkControl().SetKeyDown(VK_SHIFT, false);
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
}

TEST_F(NativeWindowTest, MessageBoxesTakeTheScriptedAnswersInOrderAndRecordTheirTexts)
{
    HWND owner = GetMaxSdkControl().CreateNativeWindow(0, 0, 10, 10);
    // Each box takes the next answer, whether it is opened by the narrow or the wide call.
    GetMaxSdkControl().AnswerMessageBoxes({IDYES, IDNO});
    // The literal is split because a hex escape takes in every hex digit that follows, and the "e"
    // would become part of \x9F.
    EXPECT_EQ(MessageBoxA(owner,
                          "Gr\xC3\xBC\xC3\x9F"
                          "e",
                          nullptr, MB_YESNO),
              IDYES);
    // The answer is not checked against the buttons: a box with only an OK button still returns
    // the scripted IDNO.
    EXPECT_EQ(MessageBoxW(nullptr, L"wide", L"Caption", MB_OK), IDNO);

    const std::vector<Talvor::MessageBoxCall>& calls = GetMaxSdkControl().MessageBoxCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].owner, owner);
    EXPECT_EQ(calls[0].text, L"Gr\u00FC\u00DFe");
    // A null caption is recorded as "Error", the title Windows gives such a box.
    EXPECT_EQ(calls[0].caption, L"Error");
    EXPECT_EQ(calls[0].type, MB_YESNO);
    EXPECT_FALSE(calls[0].wide);
    EXPECT_EQ(calls[1].caption, L"Caption");
    EXPECT_TRUE(calls[1].wide);
}

TEST_F(NativeWindowTest, MainWindowHandleIsTheOneSetOrElseTheMainWindowsOwn)
{
    HWND window = GetMaxSdkControl().CreateNativeWindow(0, 0, 10, 10);
    GetMaxSdkControl().SetMainWindowHandle(window);
    EXPECT_EQ(GetCOREInterface()->GetMAXHWnd(), window);
    GetMaxSdkControl().Reset();
    // The reset drops the handle that was set, so the main window answers with its own again.
    EXPECT_NE(GetCOREInterface()->GetMAXHWnd(), window);
}

TEST_F(NativeWindowTest, OnlyAFocusInOfTheWindowItselfReadsAsItsFocusMessage)
{
    struct Case
    {
        std::uint8_t detail;
        std::uint8_t mode;
        bool focusMessage;
    };
    // The virtual details mean that the focus went to a window further down, and the pointer
    // detail that it only follows the mouse, so none of these is a focus message. A focus change
    // made by a grab is refused even with a fitting detail, while one that happens during a grab
    // counts.
    const Case cases[] = {
        {XCB_NOTIFY_DETAIL_NONLINEAR, XCB_NOTIFY_MODE_NORMAL, true},
        {XCB_NOTIFY_DETAIL_ANCESTOR, XCB_NOTIFY_MODE_NORMAL, true},
        {XCB_NOTIFY_DETAIL_INFERIOR, XCB_NOTIFY_MODE_WHILE_GRABBED, true},
        {XCB_NOTIFY_DETAIL_VIRTUAL, XCB_NOTIFY_MODE_NORMAL, false},
        {XCB_NOTIFY_DETAIL_NONLINEAR_VIRTUAL, XCB_NOTIFY_MODE_NORMAL, false},
        {XCB_NOTIFY_DETAIL_POINTER, XCB_NOTIFY_MODE_NORMAL, false},
        {XCB_NOTIFY_DETAIL_NONLINEAR, XCB_NOTIFY_MODE_GRAB, false},
    };
    for (const Case& c : cases)
    {
        // Modes are below ten, so detail and mode can be read off the number: 31 is detail 3 with
        // mode 1, the grab case.
        SCOPED_TRACE(static_cast<int>(c.detail) * 10 + c.mode);
        xcb_focus_in_event_t event{};
        event.response_type = XCB_FOCUS_IN;
        event.detail = c.detail;
        event.mode = c.mode;
        event.event = 0x400005;
        MSG message{};
        EXPECT_EQ(TranslateNativeEvent("xcb_generic_event_t", &event, &message), c.focusMessage);
        if (c.focusMessage)
        {
            EXPECT_EQ(message.message, WM_SETFOCUS);
            // The X window id becomes the handle value unchanged.
            EXPECT_EQ(message.hwnd, reinterpret_cast<HWND>(std::uintptr_t{0x400005}));
        }
    }
    xcb_focus_out_event_t focusOut{};
    focusOut.response_type = XCB_FOCUS_OUT;
    focusOut.detail = XCB_NOTIFY_DETAIL_NONLINEAR;
    MSG message{};
    // A focus out gives no message, even with a detail that is accepted for a focus in.
    EXPECT_FALSE(TranslateNativeEvent("xcb_generic_event_t", &focusOut, &message));
    EXPECT_FALSE(TranslateNativeEvent("some_other_event", &focusOut, &message));
    // An event that is a Windows message already is copied with its fields, so wParam arrives as
    // 3.
    const MSG windowsMessage{reinterpret_cast<HWND>(std::uintptr_t{16}), WM_SETFOCUS, 3, 4};
    ASSERT_TRUE(TranslateNativeEvent("windows_generic_MSG", &windowsMessage, &message));
    EXPECT_EQ(message.wParam, WPARAM{3});
}

} // namespace
