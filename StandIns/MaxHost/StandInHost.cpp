/*
 * Builds a main window with a listener pane, ties both to the shared state behind GetMaxSdkControl
 * and starts a plug-in module against it. The constructor sets the window and the listener
 * observer, LoadPlugin then calls the module's entry points, and RunScript goes through the script
 * engine, whose output comes back to the pane through the observer. That state outlives the host,
 * so the destructor undoes what the constructor has set. ProcessEventsUntil lets callers wait
 * while timers and panel code run.
 */
#include "StandIns/MaxHost/StandInHost.h"

#include "StandIns/MaxSdk/MaxScript.h"
#include "StandIns/MaxSdk/MaxSdkControl.h"
#include "StandIns/MaxSdk/PluginEntry.h"

#include "NativeTools/DynamicLibrary.h"
#include "NativeTools/TextConversions.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDockWidget>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QPlainTextEdit>

namespace Talvor
{

// The members stay null until LoadPlugin has succeeded in full, which is why the description,
// version and service calls test them first.
struct StandInHost::Module
{
    ModuleHandle handle = nullptr;
    LibDescriptionFunction description = nullptr;
    LibVersionFunction version = nullptr;
};

namespace
{

// The host's wide text in a widget: through the code page, which joins surrogate pairs, so characters outside
// the basic plane show whole, as in the plug-in's panel.
QString ToQString(const MSTR& text)
{
    return QString::fromStdString(WideToAnsi(text));
}

// The cast checks nothing: Function must match the signature of what the module exports under that
// name.
template <typename Function>
Function FindEntry(ModuleHandle module, const char* name)
{
    return reinterpret_cast<Function>(GetLibraryFunction(module, name));
}

// The host's viewports, drawn as the list of the scene's nodes, so that a look at the window shows what the
// scripts made. Repainted a few times a second: the scene changes without telling the window.
class SceneViewports final : public QWidget
{
public:
    explicit SceneViewports(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("viewports"));
        setMinimumSize(640, 480);
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
        // 250 ms makes four repaints a second. The timer is a child of the widget and ends with
        // it.
        timer->start(250);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0x44, 0x44, 0x44));
        painter.setPen(QColor(0xcc, 0xcc, 0xcc));
        QStringList lines{QStringLiteral("Viewports"), QString()};
        const auto& nodes = GetMaxSdkControl().Nodes();
        if (nodes.empty())
            lines << QStringLiteral("(empty scene)");
        for (const auto& [name, node] : nodes)
        {
            // After "create Box Box01" and "set Box01 height 10" this line reads "Box01  (Box)
            // height=10".
            QString line = ToQString(name) + QStringLiteral("  (") + ToQString(node.kind) + QStringLiteral(")");
            for (const auto& [property, value] : node.properties)
                line += QStringLiteral("  ") + ToQString(property) + QStringLiteral("=") + ToQString(value);
            lines << line;
        }
        painter.drawText(rect(), Qt::AlignCenter, lines.join(QLatin1Char('\n')));
    }
};

} // namespace

StandInHost::StandInHost() : module_(std::make_unique<Module>()), mainWindow_(std::make_unique<QMainWindow>())
{
    mainWindow_->setObjectName(QStringLiteral("hostMainWindow"));
    mainWindow_->setWindowTitle(QStringLiteral("Stand-in host"));
    // The main window owns the viewports, the dock and, through the dock, the pane, so none of
    // them is deleted by hand.
    mainWindow_->setCentralWidget(new SceneViewports(mainWindow_.get()));

    auto* listenerDock = new QDockWidget(QStringLiteral("Listener"), mainWindow_.get());
    listenerDock->setObjectName(QStringLiteral("listener"));
    listenerPane_ = new QPlainTextEdit(listenerDock);
    listenerPane_->setReadOnly(true);
    listenerDock->setWidget(listenerPane_);
    mainWindow_->addDockWidget(Qt::BottomDockWidgetArea, listenerDock);
    mainWindow_->resize(1280, 860);

    MaxSdkControl& control = GetMaxSdkControl();
    control.SetMainWindow(mainWindow_.get());
    // The observer captures the pane, not this. The pointer holds as long as the window lives, and
    // the destructor removes the observer before the window goes.
    QPlainTextEdit* pane = listenerPane_;
    control.SetListenerObserver(
        [pane](const MSTR& text)
        {
            // insertPlainText writes at the cursor, which a click in the pane may have moved, so
            // the cursor goes to the end first. Text arrives in pieces with their own line breaks,
            // which appendPlainText would split into extra paragraphs.
            pane->moveCursor(QTextCursor::End);
            pane->insertPlainText(ToQString(text));
        });
}

StandInHost::~StandInHost()
{
    MaxSdkControl& control = GetMaxSdkControl();
    // Cleared first, so that text printed during the scene reset no longer goes to the pane.
    control.SetListenerObserver({});
    // The host's stacks die before its window, as at the end of a session: records still tell their plug-in.
    control.ResetScene();
    // mainWindow_ is destroyed after this body has run, so the shared state must let go of the
    // pointer here.
    control.SetMainWindow(nullptr);
}

bool StandInHost::LoadPlugin(const std::wstring& path, std::string& errorText)
{
    ModuleHandle handle = LoadDynamicLibrary(path, &errorText);
    if (handle == nullptr)
        return false;
    // All four entries are looked up before the start-up is called, so a module that lacks one of
    // them is never half started.
    const auto dllMain = FindEntry<DllMainFunction>(handle, "DllMain");
    const auto initialize = FindEntry<LibInitializeFunction>(handle, "LibInitialize");
    const auto description = FindEntry<LibDescriptionFunction>(handle, "LibDescription");
    const auto version = FindEntry<LibVersionFunction>(handle, "LibVersion");
    if (dllMain == nullptr || initialize == nullptr || description == nullptr || version == nullptr)
    {
        errorText = "The module lacks an entry point";
        return false;
    }
    // Stays false unless both calls succeed; the && keeps LibInitialize from running after DllMain
    // has refused.
    bool started = false;
    GetMaxSdkControl().CallPlugin(
        [&] { started = dllMain(ModuleFromLibraryHandle(handle), DLL_PROCESS_ATTACH, nullptr) && initialize(); });
    if (!started)
    {
        errorText = "The module refused to start";
        return false;
    }
    // Stored only after a successful start, so a failed load leaves the members as they were.
    module_->handle = handle;
    module_->description = description;
    module_->version = version;
    return true;
}

std::wstring StandInHost::PluginDescription() const
{
    // No module and a null text from the module both end as an empty string; a std::wstring must
    // not be built from null.
    const wchar_t* text = module_->description != nullptr ? module_->description() : nullptr;
    return text != nullptr ? text : L"";
}

unsigned StandInHost::PluginVersion() const
{
    return module_->version != nullptr ? module_->version() : 0;
}

bool StandInHost::UsePluginService(const std::string& address)
{
    using UseServiceFunction = int (*)(const char*);
    // This entry is optional: LoadPlugin does not ask for it, so a module without it loads and
    // only this call answers false.
    const auto useService = module_->handle != nullptr
                                ? FindEntry<UseServiceFunction>(module_->handle, "WrenloUseLoopbackService")
                                : nullptr;
    return useService != nullptr && useService(address.c_str()) != 0;
}

bool StandInHost::RunScript(const std::wstring& script)
{
    // With quietErrors false, ReportError prints to the listener and returns before it looks at
    // the log path, so the last argument has no effect here.
    return ExecuteMAXScriptScript(script.c_str(), MAXScript::ScriptSource::Dynamic, false, nullptr, true) != FALSE;
}

QMainWindow* StandInHost::MainWindow() const
{
    return mainWindow_.get();
}

QPlainTextEdit* StandInHost::ListenerPane() const
{
    return listenerPane_;
}

bool StandInHost::DockPanel(const QString& objectName)
{
    // The search covers only descendants of the main window, so the plug-in must have given its
    // dock a parent there.
    auto* dock = mainWindow_->findChild<QDockWidget*>(objectName);
    if (dock == nullptr)
        return false;
    dock->setFloating(false);
    mainWindow_->addDockWidget(Qt::RightDockWidgetArea, dock);
    mainWindow_->resizeDocks({dock}, {460}, Qt::Horizontal);
    return true;
}

bool StandInHost::SaveScreenshot(const QString& path) const
{
    // grab() renders the widgets into a pixmap by itself, so the window need not be visible on a
    // screen.
    return mainWindow_->grab().save(path, "PNG");
}

void EnsureTestApplication(char* name)
{
    if (QCoreApplication::instance() != nullptr)
        return;
    // Must come before the QApplication is made, which reads the variable to choose its platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps referring to argc and argv for as long as it lives, hence the static
    // storage.
    static int argc = 1;
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

bool ProcessEventsUntil(const std::function<bool()>& condition, int timeoutMs)
{
    // A timeout of 0 expires at once: the condition is tested but no events are run.
    QDeadlineTimer deadline(timeoutMs);
    while (!condition())
    {
        if (deadline.hasExpired())
            return condition();
        // Handles pending events for up to 20 ms and returns early when there are none; the short
        // sleep then keeps the loop from using a whole core while idle.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

} // namespace Talvor
