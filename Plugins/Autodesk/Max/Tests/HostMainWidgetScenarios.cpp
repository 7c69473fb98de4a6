// A host process for the application and host-main-widget tests, whose state lives as long as the
// process: each run plays one host (named by the first argument), prints what it saw as "name=value" lines
// and ends as that host would. The tests check the lines and that the process ended cleanly.
#include "Plugins/Autodesk/Max/MaxQtApplication.h"

#include "qwinwidget/qwinwidget.h"

#include <CoreInterface.h>
#include <MaxSdkControl.h>

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>

#include <iostream>
#include <string>

namespace
{

using namespace Talvor::Plugins::Autodesk::Max;
using Talvor::GetMaxSdkControl;

void Print(const char* name, bool value)
{
    std::cout << name << "=" << (value ? 1 : 0) << std::endl;
}

int argumentCount = 1;
char programName[] = "host";
char* arguments[] = {programName, nullptr};

// The host has its own application and a Qt main window.
int HostQtMainWindow()
{
    QApplication application(argumentCount, arguments);
    QPointer<QWidget> mainWindow = GetMaxSdkControl().MainWindow();
    Print("same-application", EnsureQApplication() == &application);
    QWidget* widget = GetHostMainWidget();
    Print("adopted", widget == mainWindow.data() && widget != nullptr);
    Print("not-wrapped", qobject_cast<QWinWidget*>(widget) == nullptr);
    Print("same-widget", GetHostMainWidget() == widget);
    // The host replaces its main window: the library looks again instead of keeping a dangling widget.
    delete mainWindow.data();
    QWidget* replacement = GetHostMainWidget();
    Print("looked-again", replacement != nullptr && replacement == GetMaxSdkControl().MainWindow());
    Print("replacement-alive", !QPointer<QWidget>(replacement).isNull());
    return 0;
}

// No application yet and a native main window: the library makes both and keeps its application.
int NativeMainWindow()
{
    Print("no-application-before", QCoreApplication::instance() == nullptr);
    QApplication* application = EnsureQApplication();
    Print("made-application", application != nullptr && QCoreApplication::instance() == application);
    Print("one-empty-argument", QCoreApplication::arguments() == QStringList{QString()});
    Print("same-application", EnsureQApplication() == application);
    HWND mainWindow = GetMaxSdkControl().CreateNativeWindow(40, 40, 320, 200);
    GetMaxSdkControl().SetMainWindowHandle(mainWindow);
    auto* widget = qobject_cast<QWinWidget*>(GetHostMainWidget());
    Print("wrapped", widget != nullptr);
    if (widget == nullptr)
        return 1;
    Print("native-parent", widget->nativeParent() == mainWindow);
    Print("inside", GetMaxSdkControl().ParentWindow(reinterpret_cast<HWND>(widget->winId())) == mainWindow);
    Print("same-widget", GetHostMainWidget() == widget);
    return 0;
}

// The host's own application, a native main window, and the host's event loop that quits.
int HostQuits(bool runsEventLoop)
{
    QApplication application(argumentCount, arguments);
    GetMaxSdkControl().SetMainWindowHandle(GetMaxSdkControl().CreateNativeWindow(40, 40, 320, 200));
    QPointer<QWidget> widget = GetHostMainWidget();
    Print("wrapped", qobject_cast<QWinWidget*>(widget.data()) != nullptr);
    // Shown, its native window is what a widget deleted after its application would touch.
    widget->show();
    if (runsEventLoop)
    {
        // exit, not quit: Qt's quit first closes the top-level windows, and an embedded one refuses to close.
        QTimer::singleShot(0, &application, [] { QCoreApplication::exit(0); });
        application.exec();
        Print("deleted-at-quit", widget.isNull());
    }
    return 0;
}

// A host whose application has no widgets.
int CoreApplicationOnly()
{
    QCoreApplication application(argumentCount, arguments);
    Print("no-application", EnsureQApplication() == nullptr);
    Print("still-the-host-application", QCoreApplication::instance() == &application);
    Print("no-widget", GetHostMainWidget() == nullptr);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string scenario = argc > 1 ? argv[1] : "";
    if (scenario == "host-qt-main-window")
        return HostQtMainWindow();
    if (scenario == "native-main-window")
        return NativeMainWindow();
    if (scenario == "host-quits")
        return HostQuits(true);
    if (scenario == "host-ends-without-quitting")
        return HostQuits(false);
    if (scenario == "core-application")
        return CoreApplicationOnly();
    std::cerr << "Unknown scenario: " << scenario << std::endl;
    return 2;
}
