// Runs under an X server of its own: the native parents are real X windows and the widgets really live in
// them, so focus reaches them as the server sends it.
#include "qwinwidget/qwinwidget.h"

#include <MaxSdkControl.h>

#include <QtCore/QDir>
#include <QtCore/QPointer>
#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

namespace
{

using Talvor::GetMaxSdkControl;
using Talvor::WindowCall;
using Talvor::WindowCallKind;

// Turns Qt's event loop until condition holds and returns false when 20 seconds pass first. Window
// and focus changes arrive from the X server as events, so a plain check right after a call could
// come too early.
bool WaitFor(const std::function<bool()>& condition)
{
    return QTest::qWaitFor(condition, 20000);
}

// winId() creates the native window when the widget has none yet, so this call can change the
// widget. A test that checks that no window exists has to read internalWinId() instead.
HWND HandleOf(QWidget& widget)
{
    return reinterpret_cast<HWND>(widget.winId());
}

struct LoggedMessage
{
    QtMsgType type;
    std::string file;
    int line;
    std::string text;
};

// Qt takes a plain function as its message handler, which can carry no state, so the list to fill
// is reached through this pointer. It is null while no MessageCapture lives.
std::vector<LoggedMessage>* loggedMessages = nullptr;

// Appends to the current list and does not pass the message on to the previous handler. Qt may
// leave context.file null, and a std::string must not be built from null, hence the empty string
// in that case.
void CaptureMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (loggedMessages != nullptr)
        loggedMessages->push_back(
            LoggedMessage{type, context.file != nullptr ? context.file : "", context.line, text.toStdString()});
}

// Qt's messages while it lives.
class MessageCapture
{
public:
    MessageCapture()
    {
        // The list is set before the handler goes in, and the destructor takes the handler out
        // before it clears the pointer. Captures must not overlap: the end of an inner one would
        // leave the outer one without its list.
        loggedMessages = &messages;
        previous_ = qInstallMessageHandler(CaptureMessage);
    }
    ~MessageCapture()
    {
        qInstallMessageHandler(previous_);
        loggedMessages = nullptr;
    }
    std::vector<LoggedMessage> messages;

private:
    QtMessageHandler previous_;
};

// Focus-in events and embedding events as widgets receive them, by the application's event filter.
class EventLog : public QObject
{
public:
    // A filter on the application object sees events for every object of the GUI thread before
    // they are delivered. It therefore also catches what a widget is sent during its own
    // constructor, provided the log is created first.
    EventLog() { qApp->installEventFilter(this); }
    ~EventLog() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn)
            focusIns.emplace_back(watched, static_cast<QFocusEvent*>(event)->reason());
        if (event->type() == QEvent::EmbeddingControl)
            embedded.push_back(watched);
        // False lets the event travel on, so logging does not change the behaviour under test.
        return false;
    }
    std::vector<std::pair<QObject*, Qt::FocusReason>> focusIns;
    std::vector<QObject*> embedded;
};

// Copies the recorded calls of one kind in the order they were made. Being a copy, the result is
// not affected by later window calls or by clearing the record.
std::vector<WindowCall> CallsOf(WindowCallKind kind)
{
    std::vector<WindowCall> calls;
    for (const WindowCall& call : GetMaxSdkControl().WindowCalls())
        if (call.kind == kind)
            calls.push_back(call);
    return calls;
}

class QWinWidgetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The control object is shared by the tests, so it is reset before as well as after each
        // one. The native parent has its corner at (100, 50) and is 400 wide and 240 high; the
        // expected positions and picture size below follow from this.
        GetMaxSdkControl().Reset();
        parent_ = GetMaxSdkControl().CreateNativeWindow(100, 50, 400, 240);
        // A fatal failure here makes GoogleTest skip the test body, so no test goes on without a
        // real window.
        ASSERT_TRUE(GetMaxSdkControl().IsRealNativeWindow(parent_)) << "the tests need an X display";
    }
    void TearDown() override { GetMaxSdkControl().Reset(); }

    HWND parent_ = nullptr;
};

// A panel of Qt controls inside the native parent: two line edits with a label between them.
struct Panel
{
    // Adding the controls to the layout makes them children of widget, which then owns them; first
    // and last stay valid as long as the panel does. The focus chain runs window, first, label,
    // last and back to the window. The label takes no Tab focus, so the Tab handling has to step
    // over it.
    explicit Panel(HWND parent) : widget(parent)
    {
        auto* layout = new QVBoxLayout(&widget);
        first = new QLineEdit(QStringLiteral("first"));
        auto* label = new QLabel(QStringLiteral("Qt inside a native window"));
        last = new QLineEdit(QStringLiteral("last"));
        layout->addWidget(first);
        layout->addWidget(label);
        layout->addWidget(last);
        widget.setGeometry(20, 20, 240, 120);
        widget.show();
    }
    QWinWidget widget;
    QLineEdit* first;
    QLineEdit* last;
};

TEST_F(QWinWidgetTest, EmbedsItselfAsBorderlessChildWindowOfTheNativeParent)
{
    // Must exist before the widget: the constructor embeds at once and sends the EmbeddingControl
    // event from there.
    EventLog log;
    QWinWidget widget(parent_);
    const HWND own = HandleOf(widget);

    EXPECT_EQ(widget.nativeParent(), parent_);
    EXPECT_EQ(GetMaxSdkControl().WindowLong(own, GWL_STYLE), WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
    // Really inside it: for the X server and for Qt, whose window now has the native one as its parent.
    EXPECT_EQ(GetMaxSdkControl().ParentWindow(own), parent_);
    ASSERT_NE(widget.windowHandle()->parent(), nullptr);
    EXPECT_EQ(widget.windowHandle()->parent()->winId(), reinterpret_cast<WId>(parent_));
    EXPECT_TRUE(widget.windowHandle()->flags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(widget.windowHandle()->property("_q_embedded_native_parent_handle").toLongLong(),
              static_cast<qint64>(reinterpret_cast<std::intptr_t>(parent_)));
    EXPECT_EQ(log.embedded, std::vector<QObject*>{&widget});
    EXPECT_EQ(std::string(widget.metaObject()->className()), "QWinWidget");
}

TEST_F(QWinWidgetTest, NullNativeParentIsReportedAndLeavesTheWidgetAsItWas)
{
    MessageCapture capture;
    QWinWidget widget(nullptr);

    ASSERT_EQ(capture.messages.size(), 1u);
    EXPECT_EQ(capture.messages[0].type, QtCriticalMsg);
    EXPECT_EQ(capture.messages[0].file, "qwinwidget");
    // The number is a constant that embed() hands to the message logger, not the place of the
    // statement, so edits to qwinwidget.cpp do not move it.
    EXPECT_EQ(capture.messages[0].line, 122);
    EXPECT_NE(capture.messages[0].text.find("\"hParent\""), std::string::npos) << capture.messages[0].text;
    EXPECT_TRUE(GetMaxSdkControl().WindowCalls().empty());
    // embed() returns before it asks for winId(), so no native window was made. internalWinId()
    // only reads the id, where winId() would create the window and spoil the check.
    EXPECT_EQ(widget.internalWinId(), WId{0});
}

TEST_F(QWinWidgetTest, DrawsTheQtWidgetInsideTheNativeParent)
{
    Panel panel(parent_);
    QPalette palette = panel.widget.palette();
    palette.setColor(QPalette::Window, QColor(0x3C, 0xB0, 0x4A));
    panel.widget.setPalette(palette);
    panel.widget.setAutoFillBackground(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel.widget));

    QImage picture;
    // The panel's corner shows the panel's colour once Qt has drawn it; the parent's own area around it keeps
    // the native window's background.
    ASSERT_TRUE(WaitFor(
        [&]
        {
            // Grabbed anew on each round, because drawing reaches the X server some time after
            // show(). The panel starts at (20, 20), so (23, 23) lies three pixels inside its
            // corner, in the layout's margin and clear of the controls.
            picture = GetMaxSdkControl().GrabWindow(parent_);
            return !picture.isNull() && picture.pixelColor(23, 23) == QColor(0x3C, 0xB0, 0x4A);
        }));
    EXPECT_EQ(picture.size(), QSize(400, 240));
    EXPECT_EQ(picture.pixelColor(5, 5), QColor(0x2E, 0x5E, 0x8C));
    EXPECT_EQ(picture.pixelColor(300, 200), QColor(0x2E, 0x5E, 0x8C));
    // The panel covers x 20 to 259 and y 20 to 139, so (256, 136) is just inside its far corner,
    // while (5, 5) and (300, 200) above lie outside it.
    EXPECT_EQ(picture.pixelColor(20 + 236, 20 + 116), QColor(0x3C, 0xB0, 0x4A));

    const QString folder = QStringLiteral(TALVOR_TEST_OUTPUT_DIR);
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/QWinWidgetInNativeWindow.png");
    EXPECT_TRUE(picture.save(path)) << path.toStdString();
    std::cout << "Screenshot: " << path.toStdString() << "\n";
}

TEST_F(QWinWidgetTest, ModalChildDisablesTheNativeParentOnceUntilItHides)
{
    const HWND nativeControl = GetMaxSdkControl().CreateNativeWindow(600, 50, 80, 20);
    SetFocus(nativeControl);
    QWinWidget host(parent_);
    QDialog dialog(&host);
    // Has to come before show(): the host's event filter reads isModal() when the Show event
    // passes, and only then disables the native parent.
    dialog.setModal(true);
    GetMaxSdkControl().ClearWindowCalls();

    dialog.show();
    EXPECT_FALSE(GetMaxSdkControl().IsWindowEnabled(parent_));
    EXPECT_TRUE(host.isHidden());
    dialog.hide();
    EXPECT_TRUE(GetMaxSdkControl().IsWindowEnabled(parent_));
    const std::vector<WindowCall> expected = {{WindowCallKind::EnableWindow, parent_, nullptr, FALSE},
                                              {WindowCallKind::EnableWindow, parent_, nullptr, TRUE}};
    EXPECT_EQ(CallsOf(WindowCallKind::EnableWindow), expected);
    // The focus goes back to the native window that had it when the dialog came up.
    EXPECT_EQ(GetFocus(), nativeControl);
}

TEST_F(QWinWidgetTest, TheFirstRememberedNativeFocusIsTheOneGivenBack)
{
    const HWND firstControl = GetMaxSdkControl().CreateNativeWindow(600, 50, 80, 20);
    const HWND laterControl = GetMaxSdkControl().CreateNativeWindow(600, 80, 80, 20);
    SetFocus(firstControl);
    GetMaxSdkControl().MoveNativeWindow(parent_, 100, 50, 201, 101);
    QWinWidget host(parent_);
    host.showAtCenter();
    // The parent is at (100, 50) and 201 x 101 in size. Half of that in whole numbers is 100 and
    // 50, which gives (200, 100).
    EXPECT_EQ(host.geometry().topLeft(), QPoint(200, 100));
    // showAtCenter() has already saved firstControl. When the dialog shows, rememberNativeFocus()
    // finds a saved window and returns, so this later focus is not taken up.
    SetFocus(laterControl);
    QDialog dialog(&host);
    dialog.show();
    dialog.hide();
    EXPECT_EQ(GetFocus(), firstControl);
}

TEST_F(QWinWidgetTest, ModelessChildNeverDisablesTheNativeParent)
{
    QWinWidget host(parent_);
    QDialog dialog(&host);
    GetMaxSdkControl().ClearWindowCalls();
    // Two rounds, so that a state left behind by the first show and hide would come to light in
    // the second.
    for (int show = 0; show < 2; ++show)
    {
        dialog.show();
        dialog.hide();
    }
    EXPECT_TRUE(CallsOf(WindowCallKind::EnableWindow).empty());
    EXPECT_TRUE(GetMaxSdkControl().IsWindowEnabled(parent_));
    // Without a window that had the focus, it goes to the native parent.
    EXPECT_EQ(GetFocus(), parent_);
}

TEST_F(QWinWidgetTest, RemovingAShownModalChildEnablesTheNativeParentAgain)
{
    QWinWidget host(parent_);
    auto* dialog = new QDialog(&host);
    dialog->setModal(true);
    dialog->show();
    ASSERT_FALSE(GetMaxSdkControl().IsWindowEnabled(parent_));
    // Both the Hide event and the ChildRemoved event can enable the parent. Whichever comes first
    // clears disablingChild_, so the other does nothing; that leaves two calls in all, one to
    // disable and one to enable.
    delete dialog;
    EXPECT_TRUE(GetMaxSdkControl().IsWindowEnabled(parent_));
    EXPECT_EQ(CallsOf(WindowCallKind::EnableWindow).size(), 2u);
}

// Only the modal window that disabled the native parent enables it again: another child window hiding or
// going away while it is up leaves the host disabled.
TEST_F(QWinWidgetTest, OtherChildrenLeaveTheNativeParentDisabledWhileTheModalChildIsUp)
{
    QWinWidget host(parent_);
    QDialog modal(&host);
    modal.setModal(true);
    QDialog toolWindow(&host);
    auto* passingWindow = new QDialog(&host);
    modal.show();
    toolWindow.show();
    toolWindow.hide();
    EXPECT_FALSE(GetMaxSdkControl().IsWindowEnabled(parent_));
    delete passingWindow;
    EXPECT_FALSE(GetMaxSdkControl().IsWindowEnabled(parent_));
    modal.hide();
    EXPECT_TRUE(GetMaxSdkControl().IsWindowEnabled(parent_));
    EXPECT_EQ(CallsOf(WindowCallKind::EnableWindow).size(), 2u);
}

TEST_F(QWinWidgetTest, ClosingADeleteOnCloseChildActivatesTheParentAndDeletesTheWidget)
{
    // On the heap because the event filter calls deleteLater() on the host when a delete-on-close
    // child closes; a host on the stack would be destroyed twice. The deletion waits for the event
    // loop, so the QPointer turns null only during the wait below.
    QPointer<QWinWidget> host = new QWinWidget(parent_);
    auto* dialog = new QDialog(host);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    dialog->close();
    EXPECT_EQ(GetMaxSdkControl().ActiveWindow(), parent_);
    ASSERT_TRUE(WaitFor([&] { return host.isNull(); }));
}

TEST_F(QWinWidgetTest, DeactivatingAHiddenModalChildBringsTheNativeParentToTheTop)
{
    QWinWidget host(parent_);
    QDialog dialog(&host);
    dialog.setModal(true);
    // The dialog was not shown, so it counts as hidden, which the filter requires besides its
    // being modal. The event is sent by hand and handled before sendEvent() returns, so the call
    // can be checked at once.
    QEvent deactivate(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(&dialog, &deactivate);
    ASSERT_EQ(CallsOf(WindowCallKind::BringWindowToTop).size(), 1u);
    EXPECT_EQ(CallsOf(WindowCallKind::BringWindowToTop)[0].window, parent_);
}

TEST_F(QWinWidgetTest, TabAndShiftTabLeaveForTheNativeParentOnlyAtTheEnds)
{
    struct Case
    {
        const char* name;
        bool fromLast;
        bool backwards;
        bool leaves;
    };
    // From last, the next in the chain is the window, so Tab leaves; from first, last is still
    // ahead. For Shift+Tab the host walks forward all the way round: from first it passes last and
    // then the window, so nothing lies before first and the focus leaves. From last it passes the
    // window and then first, so Qt steps back to first.
    const Case cases[] = {
        {"Tab from the last", true, false, true},
        {"Tab from the first", false, false, false},
        {"Shift+Tab from the first", false, true, true},
        {"Shift+Tab from the last", true, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Panel panel(parent_);
        QLineEdit* start = c.fromLast ? panel.last : panel.first;
        QLineEdit* other = c.fromLast ? panel.first : panel.last;
        start->setFocus();
        SetFocus(HandleOf(panel.widget));
        QTest::keyClick(start, Qt::Key_Tab, c.backwards ? Qt::ShiftModifier : Qt::NoModifier);
        if (c.leaves)
        {
            EXPECT_EQ(GetFocus(), parent_);
            // Leaving moves only the native focus. Within Qt the panel still names the same
            // control as its focus widget.
            EXPECT_EQ(panel.widget.focusWidget(), start);
        }
        else
        {
            EXPECT_EQ(GetFocus(), HandleOf(panel.widget));
            EXPECT_EQ(panel.widget.focusWidget(), other);
        }
    }
}

TEST_F(QWinWidgetTest, ShiftTabFromTheNativeSideFocusesTheFirstWidgetThenStepsBackOnce)
{
    Panel panel(parent_);
    panel.last->setFocus();
    panel.widget.activateWindow();
    ASSERT_TRUE(WaitFor([&] { return panel.widget.isActiveWindow() && QApplication::focusWidget() == panel.last; }));
    // Created only after the panel is active with last focused, so the focus events of this
    // preparation are not logged.
    EventLog log;
    SetFocus(parent_);
    GetMaxSdkControl().SetKeyDown(VK_SHIFT, true);

    SetFocus(HandleOf(panel.widget));
    // last had the focus before, so checking it alone could succeed too early. The three events
    // are the one sent to the host itself, then first, then last: focusInEvent() goes to the first
    // Tab stop, and one step back from there wraps round past the window to last.
    ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == panel.last && log.focusIns.size() >= 3; }));

    std::vector<std::pair<QObject*, Qt::FocusReason>> lineEditFocus;
    for (const auto& focusIn : log.focusIns)
        if (focusIn.first == panel.first || focusIn.first == panel.last)
            lineEditFocus.push_back(focusIn);
    const std::vector<std::pair<QObject*, Qt::FocusReason>> expected = {{panel.first, Qt::BacktabFocusReason},
                                                                        {panel.last, Qt::BacktabFocusReason}};
    EXPECT_EQ(lineEditFocus, expected);
}

TEST_F(QWinWidgetTest, FocusMessageTellsTheReasonFromMouseButtonsAndShift)
{
    struct Case
    {
        std::vector<int> keysDown;
        Qt::FocusReason reason;
    };
    // Mouse buttons are tested before Shift, so the right button together with Shift still counts
    // as a mouse focus.
    const Case cases[] = {
        {{}, Qt::TabFocusReason},
        {{VK_SHIFT}, Qt::BacktabFocusReason},
        {{VK_LBUTTON}, Qt::MouseFocusReason},
        {{VK_RBUTTON, VK_SHIFT}, Qt::MouseFocusReason},
    };
    Panel panel(parent_);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel.widget));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.reason));
        // Takes the focus off the panel, so that each case brings it in afresh.
        SetFocus(parent_);
        EventLog log;
        for (int key : c.keysDown)
            GetMaxSdkControl().SetKeyDown(key, true);
        SetFocus(HandleOf(panel.widget));
        const auto reached = [&]
        {
            for (const auto& focusIn : log.focusIns)
                if (focusIn.first == &panel.widget)
                    return true;
            return false;
        };
        ASSERT_TRUE(WaitFor(reached));
        for (const auto& focusIn : log.focusIns)
        {
            if (focusIn.first == &panel.widget)
            {
                EXPECT_EQ(focusIn.second, c.reason);
            }
        }
        // The host reads the key state when it handles the focus message, which may be during the
        // wait, so the keys stay down until then. They are released here so that Shift from one
        // case does not reach the next.
        for (int key : c.keysDown)
            GetMaxSdkControl().SetKeyDown(key, false);
    }
}

TEST_F(QWinWidgetTest, CenterPlacesTheWidgetAtTheMiddleOfTheNativeParent)
{
    GetMaxSdkControl().MoveNativeWindow(parent_, 100, 50, 201, 101);
    {
        MessageCapture capture;
        QWinWidget host(parent_);
        QDialog dialog(&host);
        host.center();
        EXPECT_EQ(host.geometry().topLeft(), QPoint(200, 100));
        EXPECT_TRUE(capture.messages.empty());
    }
    MessageCapture capture;
    QWinWidget panel(parent_);
    // An ordinary child inside the panel draws the warning, yet center() still moves the panel, as
    // the position check shows.
    new QLabel(QStringLiteral("inside"), &panel);
    panel.center();
    EXPECT_EQ(panel.geometry().topLeft(), QPoint(200, 100));
    ASSERT_EQ(capture.messages.size(), 1u);
    EXPECT_EQ(capture.messages[0].type, QtWarningMsg);
    EXPECT_EQ(capture.messages[0].line, 215);
    EXPECT_EQ(capture.messages[0].text,
              "QWinWidget::center: Call this function only for QWinWidgets with toplevel children");
}

} // namespace
