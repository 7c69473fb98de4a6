#include "qwinwidget/qwinwidget.h"

#include <QtCore/QVariant>
#include <QtGui/QFocusEvent>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>

#include <cstdint>

namespace
{

// Reports name this source file, as the messages of the Win32 build always have.
constexpr const char* kSourceName = "qwinwidget";
constexpr int kNullParentLine = 122;
constexpr int kCenterWarningLine = 215;

// The native window handle of a Qt window. On Windows Qt's platform native interface answers it as the
// "handle" resource; the window id is that handle wherever a window id is a native window.
HWND NativeWindowHandle(QWindow* window)
{
    return reinterpret_cast<HWND>(window->winId());
}

// A widget that Tab can reach: hidden or disabled widgets are passed over by Qt's own Tab handling too, so
// counting them would keep the focus from ever leaving for the native side.
bool AcceptsTabFocus(const QWidget* widget)
{
    return (widget->focusPolicy() & Qt::TabFocus) != 0 && widget->isEnabled() &&
           (widget->isWindow() || widget->isVisibleTo(widget->window()));
}

// Shift+Tab from the native side lands on the last Tab stop: one step back from the first, round the end of
// the chain. Qt's own step would hand such a wrap-around of an embedded window back to the embedder (its
// XEmbed focus hand-over on X), so the step is taken here.
void FocusPreviousTabStop(QWidget* from)
{
    for (QWidget* widget = from->previousInFocusChain(); widget != from; widget = widget->previousInFocusChain())
        if (!widget->isWindow() && AcceptsTabFocus(widget))
        {
            widget->setFocus(Qt::BacktabFocusReason);
            return;
        }
}

} // namespace

QWinWidget::QWinWidget(HWND parent, QObject* qtParent, Qt::WindowFlags flags) : QWidget(nullptr, flags), parent_(parent)
{
    if (qtParent != nullptr)
        QObject::setParent(qtParent);
    embed();
}

void QWinWidget::embed()
{
    if (parent_ == nullptr)
    {
        // Reported, not fatal: a host must not end because a panel found no window to live in.
        QMessageLogger(kSourceName, kNullParentLine, Q_FUNC_INFO)
            .critical("ASSERT: \"%s\" in file %s, line %d", "hParent", kSourceName, kNullParentLine);
        return;
    }
    SetWindowLongA(reinterpret_cast<HWND>(winId()), GWL_STYLE, WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
    QWindow* window = windowHandle();
    window->setProperty("_q_embedded_native_parent_handle",
                        QVariant::fromValue(static_cast<qint64>(reinterpret_cast<std::intptr_t>(parent_))));
    SetParent(NativeWindowHandle(window), parent_);
    window->setFlags(window->flags() | Qt::FramelessWindowHint);
    QEvent embedding(QEvent::EmbeddingControl);
    QCoreApplication::sendEvent(this, &embedding);
}

void QWinWidget::rememberNativeFocus()
{
    if (previousFocus_ != nullptr)
        return;
    HWND focus = GetFocus();
    previousFocus_ = focus != nullptr ? focus : parent_;
}

void QWinWidget::restoreNativeFocus()
{
    SetFocus(previousFocus_ != nullptr ? previousFocus_ : parent_);
}

void QWinWidget::show()
{
    rememberNativeFocus();
    QWidget::show();
}

void QWinWidget::center()
{
    const QWidget* child = findChild<QWidget*>();
    if (child != nullptr && !child->isWindow())
        QMessageLogger(kSourceName, kCenterWarningLine, Q_FUNC_INFO)
            .warning("QWinWidget::center: Call this function only for QWinWidgets with toplevel children");
    RECT rect{};
    // Without a rectangle there is no centre to go to: the widget stays where it is.
    if (!GetWindowRect(parent_, &rect))
        return;
    setGeometry(rect.left + (rect.right - rect.left) / 2, rect.top + (rect.bottom - rect.top) / 2, 0, 0);
}

void QWinWidget::showAtCenter()
{
    center();
    show();
}

void QWinWidget::childEvent(QChildEvent* event)
{
    QObject* child = event->child();
    if (child->isWidgetType())
    {
        if (event->type() == QEvent::ChildAdded)
            child->installEventFilter(this);
        else if (event->type() == QEvent::ChildRemoved && child == disablingChild_)
        {
            disablingChild_ = nullptr;
            EnableWindow(parent_, TRUE);
            child->removeEventFilter(this);
        }
    }
    QWidget::childEvent(event);
}

bool QWinWidget::eventFilter(QObject* watched, QEvent* event)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr)
        return QWidget::eventFilter(watched, event);
    switch (event->type())
    {
    case QEvent::Show:
        if (widget->isWindow())
        {
            rememberNativeFocus();
            hide();
            if (widget->isModal() && disablingChild_ == nullptr)
            {
                EnableWindow(parent_, FALSE);
                disablingChild_ = widget;
            }
        }
        break;
    case QEvent::Hide:
        // Another child window hiding must not free the host while the modal one is still up.
        if (widget == disablingChild_)
        {
            EnableWindow(parent_, TRUE);
            disablingChild_ = nullptr;
        }
        // Only a top-level window hands the focus back: an inner control that hides keeps it in the panel.
        if (widget->isWindow())
        {
            restoreNativeFocus();
            if (widget->testAttribute(Qt::WA_DeleteOnClose))
                deleteLater();
        }
        break;
    case QEvent::Close:
        SetActiveWindow(parent_);
        if (widget->testAttribute(Qt::WA_DeleteOnClose))
            deleteLater();
        break;
    case QEvent::WindowDeactivate:
        if (widget->isModal() && widget->isHidden())
            BringWindowToTop(parent_);
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void QWinWidget::focusInEvent(QFocusEvent* event)
{
    const Qt::FocusReason reason = event->reason();
    if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason)
        return;
    QWidget* candidate = this;
    while (!AcceptsTabFocus(candidate))
    {
        candidate = candidate->nextInFocusChain();
        if (candidate == this)
            return;
    }
    candidate->setFocus(reason);
    candidate->setAttribute(Qt::WA_KeyboardFocusChange);
    candidate->window()->setAttribute(Qt::WA_KeyboardFocusChange);
    if (reason == Qt::BacktabFocusReason)
        FocusPreviousTabStop(candidate);
}

bool QWinWidget::focusNextPrevChild(bool next)
{
    QWidget* current = focusWidget() != nullptr ? focusWidget() : this;
    if (next)
    {
        // Onwards to the next Tab stop inside, unless the chain reaches a window first: then the native side.
        for (QWidget* widget = current->nextInFocusChain(); !widget->isWindow(); widget = widget->nextInFocusChain())
            if (AcceptsTabFocus(widget))
                return QWidget::focusNextPrevChild(true);
        SetFocus(parent_);
        return true;
    }
    if (current->isWindow())
    {
        SetFocus(parent_);
        return true;
    }
    // Backwards, the native side comes next when no Tab stop lies between the window and the current widget:
    // going round the chain, a window seen after the last Tab stop is that case.
    QWidget* windowBefore = nullptr;
    for (QWidget* widget = current->nextInFocusChain(); widget != current; widget = widget->nextInFocusChain())
    {
        if (widget->isWindow())
            windowBefore = widget;
        else if (AcceptsTabFocus(widget))
            windowBefore = nullptr;
    }
    if (windowBefore == nullptr)
        return QWidget::focusNextPrevChild(false);
    SetFocus(parent_);
    return true;
}

bool QWinWidget::nativeEvent(const QByteArray& eventType, void* message, qintptr*)
{
    MSG windowMessage{};
    if (TranslateNativeEvent(eventType.constData(), message, &windowMessage) && windowMessage.message == WM_SETFOCUS)
    {
        Qt::FocusReason reason = Qt::TabFocusReason;
        if (GetKeyState(VK_LBUTTON) < 0 || GetKeyState(VK_RBUTTON) < 0)
            reason = Qt::MouseFocusReason;
        else if (GetKeyState(VK_SHIFT) < 0)
            reason = Qt::BacktabFocusReason;
        QFocusEvent focusIn(QEvent::FocusIn, reason);
        QCoreApplication::sendEvent(this, &focusIn);
    }
    return false;
}
