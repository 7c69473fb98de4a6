#pragma once
// A Qt widget that lives inside a native window of the host: it becomes a borderless child window of the
// native parent, top-level Qt windows opened from it behave as modal or modeless children of that window
// (the native parent is disabled while a modal one is shown), and Tab and Shift+Tab move the keyboard focus
// in and out of its Qt widgets as between native controls. GUI thread only.

#include <WindowsShims.h>

#include <QtWidgets/QWidget>

class QWinWidget : public QWidget
{
    Q_OBJECT

public:
    // Embeds the widget in parent at once; a null parent is reported and leaves the widget unembedded.
    // qtParent, when given, owns the widget as its Qt object parent (not as a widget parent).
    explicit QWinWidget(HWND parent, QObject* qtParent = nullptr, Qt::WindowFlags flags = {});

    // Makes the widget's native window a borderless child window of the native parent; a null parent is
    // reported ("hParent") and nothing is done.
    void embed();

    HWND nativeParent() const { return parent_; }

    // Saves the window that has the native focus (the native parent when none has), unless one is saved.
    void rememberNativeFocus();
    // Gives the native focus back to the saved window, or to the native parent when none is saved.
    void restoreNativeFocus();

    void show();
    // Places the widget, 0 x 0 in size, at the centre of the native parent's window rectangle; warns when
    // the widget has a child that is not a top-level window (it is meant to parent top-level ones).
    void center();
    void showAtCenter();

protected:
    void childEvent(QChildEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    HWND parent_;
    HWND previousFocus_ = nullptr;
    // The modal child window that disabled the native parent, null while the parent is not disabled for one.
    // Only compared, never used: it may be on its way out when it is removed.
    const QObject* disablingChild_ = nullptr;
};
