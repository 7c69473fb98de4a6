// The stand-in host as a program: loads the plug-in module, docks its panel and either runs with a window
// or, with --prompt, sends one prompt, prints the listener and the scene's nodes and writes a screenshot.
//   MaxHostStandIn --module FILE --service URL [--user-key KEY] [--config-dir DIR] [--prompt TEXT]
//                  [--screenshot FILE] [--timeout MS]
#include "StandIns/MaxHost/PanelUser.h"
#include "StandIns/MaxHost/StandInHost.h"

#include "StandIns/MaxSdk/MaxSdkControl.h"
#include "StandIns/MaxSdk/PathConfig.h"

#include "NativeTools/TextConversions.h"

#include <QtCore/QCommandLineParser>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTextStream>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMainWindow>

#include <iostream>

namespace
{

std::wstring ToWide(const QString& text)
{
    return Talvor::Utf8ToUtf16(text.toStdString());
}

std::string ToNarrow(const std::wstring& text)
{
    return Talvor::Utf16ToUtf8(text);
}

void PrintScene()
{
    std::cout << "== Scene nodes\n";
    const auto& nodes = Talvor::GetMaxSdkControl().Nodes();
    if (nodes.empty())
        std::cout << "(none)\n";
    for (const auto& [name, node] : nodes)
    {
        std::cout << ToNarrow(name) << " (" << ToNarrow(node.kind) << ")";
        for (const auto& [property, value] : node.properties)
            std::cout << " " << ToNarrow(property) << "=" << ToNarrow(value);
        std::cout << "\n";
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption moduleOption("module", "The plug-in module.", "file");
    const QCommandLineOption serviceOption("service", "The stand-in service's loopback address.", "url");
    const QCommandLineOption keyOption("user-key", "The user key saved in the plug-in's settings.", "key");
    const QCommandLineOption configOption("config-dir", "The host's plug-in configuration folder.", "dir");
    const QCommandLineOption promptOption("prompt", "Sends one prompt, prints the result and quits.", "text");
    const QCommandLineOption screenshotOption("screenshot", "Where the screenshot goes (with --prompt).", "file");
    const QCommandLineOption timeoutOption("timeout", "Milliseconds to wait for the service.", "ms", "60000");
    parser.addOptions(
        {moduleOption, serviceOption, keyOption, configOption, promptOption, screenshotOption, timeoutOption});
    parser.process(application);
    const int timeoutMs = parser.value(timeoutOption).toInt();

    const QString configDir = parser.isSet(configOption) ? parser.value(configOption)
                                                         : QDir::temp().filePath(QStringLiteral("talvor-host-config"));
    QDir().mkpath(configDir);
    if (parser.isSet(keyOption))
    {
        // The state after the user typed the key once: the plug-in reads it at start.
        QFile settings(QDir(configDir).filePath(QStringLiteral("Wrenlo.ini")));
        // The key is a secret: the file is its owner's alone from the start, as the plug-in keeps it.
        if (settings.open(QIODevice::WriteOnly | QIODevice::Truncate, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            settings.write("USER_KEY=" + parser.value(keyOption).toUtf8() + "\n");
    }

    Talvor::StandInHost host;
    Talvor::MaxSdkControl& control = Talvor::GetMaxSdkControl();
    control.SetDirectory(PathIds::PlugInConfiguration, ToWide(configDir));
    control.SetDirectory(PathIds::HostRoot, ToWide(QCoreApplication::applicationDirPath()));
    host.MainWindow()->show();

    std::string error;
    if (!host.LoadPlugin(ToWide(parser.value(moduleOption)), error))
    {
        std::cerr << "Cannot load the plug-in: " << error << "\n";
        return 1;
    }
    std::cout << "Loaded " << ToNarrow(host.PluginDescription()) << "\n";
    if (parser.isSet(serviceOption) && !host.UsePluginService(parser.value(serviceOption).toStdString()))
        std::cerr << "The plug-in refused the service address " << parser.value(serviceOption).toStdString() << "\n";

    if (!host.RunScript(L"WlShowDialog()"))
    {
        std::cerr << "WlShowDialog() failed\n";
        return 1;
    }
    Talvor::ProcessEventsUntil([&] { return host.DockPanel(QStringLiteral("wrenlo")); }, 5000);

    if (!parser.isSet(promptOption))
        return application.exec();

    if (!Talvor::WaitUntilPanelReady(host.MainWindow(), timeoutMs))
        std::cerr << "The panel is not ready: " << Talvor::PanelStatusText(host.MainWindow()).toStdString() << "\n";
    const bool finished = Talvor::SendPanelPrompt(host.MainWindow(), parser.value(promptOption), timeoutMs);
    // Lets the panel repaint its lists before the picture is taken.
    Talvor::ProcessEventsUntil([] { return false; }, 300);

    std::cout << "== Listener\n" << ToNarrow(control.ListenerText()) << "\n";
    PrintScene();
    std::cout << "== Status\n" << Talvor::PanelStatusText(host.MainWindow()).toStdString() << "\n";

    const QString screenshot =
        parser.isSet(screenshotOption)
            ? parser.value(screenshotOption)
            : QDir::temp().filePath(QStringLiteral("talvor-host-%1.png")
                                        .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"))));
    if (!host.SaveScreenshot(screenshot))
    {
        std::cerr << "Cannot write the screenshot " << screenshot.toStdString() << "\n";
        return 1;
    }
    std::cout << "Screenshot: " << QFileInfo(screenshot).absoluteFilePath().toStdString() << "\n";
    return finished ? 0 : 2;
}
