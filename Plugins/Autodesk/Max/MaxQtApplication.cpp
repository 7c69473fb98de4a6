#include "Plugins/Autodesk/Max/MaxQtApplication.h"

#include "qwinwidget/qwinwidget.h"

#include <CoreInterface.h>
#include <WindowsShims.h>

#include <QtCore/QPointer>
#include <QtWidgets/QApplication>

namespace Talvor::Plugins::Autodesk::Max
{

namespace
{

constexpr const char* kCaption = "Filoma";
constexpr const wchar_t* kWideCaption = L"Filoma";

// The arguments of an application made here, which keeps them for its whole life.
int applicationArgumentCount = 1;
char applicationProgramName[] = "";
char* applicationArguments[] = {applicationProgramName, nullptr};

// The host main widget. A widget made here is deleted while its application still exists: at quit, or at
// the end of the process when the application outlives it; a widget deleted after its application would
// meet a torn-down Qt, so when the application is already gone it is left alone. Adopted widgets belong
// to the host. The pointer follows the widget, which may delete itself (a QWinWidget does when a
// delete-on-close window it parents closes).
class HostWidgetHolder
{
public:
    HostWidgetHolder() = default;
    HostWidgetHolder(const HostWidgetHolder&) = delete;
    HostWidgetHolder& operator=(const HostWidgetHolder&) = delete;
    ~HostWidgetHolder() { Release(); }

    QWidget* Get() const { return widget_.data(); }

    void Adopt(QWidget* widget)
    {
        Release();
        widget_ = widget;
        owned_ = false;
    }

    void Own(QWidget* widget)
    {
        Release();
        widget_ = widget;
        owned_ = true;
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, widget, [this] { Release(); });
    }

    void Release()
    {
        QWidget* widget = widget_.data();
        const bool owned = owned_;
        widget_ = nullptr;
        owned_ = false;
        if (owned && widget != nullptr && QCoreApplication::instance() != nullptr && !QCoreApplication::closingDown())
            delete widget;
    }

private:
    QPointer<QWidget> widget_;
    bool owned_ = false;
};

HostWidgetHolder& HostWidget()
{
    static HostWidgetHolder holder;
    return holder;
}

} // namespace

QApplication* EnsureQApplication()
{
    static QPointer<QApplication> application = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!application.isNull())
        return application.data();
    // An application without widgets cannot be replaced: Qt allows one per process.
    if (QCoreApplication::instance() != nullptr)
        return nullptr;
    application = new QApplication(applicationArgumentCount, applicationArguments);
    return application.data();
}

QWidget* GetHostMainWidget()
{
    HostWidgetHolder& holder = HostWidget();
    if (QWidget* cached = holder.Get())
        return cached;
    HWND mainWindow = GetCOREInterface()->GetMAXHWnd();
    // No widget can exist without a widget application.
    if (EnsureQApplication() == nullptr)
        return nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->effectiveWinId() == reinterpret_cast<WId>(mainWindow))
        {
            holder.Adopt(widget);
            return widget;
        }
    auto* widget = new QWinWidget(mainWindow, nullptr, {});
    holder.Own(widget);
    return widget;
}

int ShowMessageBox(const char* text, const char* caption)
{
    Interface* core = GetCOREInterface();
    if (const int quiet = core->GetQuietMode(true) ? 1 : 0)
        return quiet;
    return MessageBoxA(core->GetMAXHWnd(), text, caption != nullptr ? caption : kCaption, MB_OK);
}

bool AskYesNo(const wchar_t* text, bool defaultAnswer)
{
    Interface* core = GetCOREInterface();
    if (core->GetQuietMode(true))
        return defaultAnswer;
    return MessageBoxW(core->GetMAXHWnd(), text, kWideCaption, MB_YESNO) == IDYES;
}

} // namespace Talvor::Plugins::Autodesk::Max
