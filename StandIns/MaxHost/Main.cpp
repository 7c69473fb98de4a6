// The stand-in host as a program: loads the plug-in module, docks its panel and either runs with a window
// or, with --prompt, sends one prompt, prints the listener and the scene's nodes and writes a screenshot.
//   MaxHostStandIn --module FILE --service URL [--user-key-file FILE] [--config-dir DIR] [--prompt TEXT]
//                  [--screenshot FILE] [--timeout MS]
// The user key comes in a file (its first line), never on the command line, where every user of the
// machine could read it. Without --config-dir the plug-in's configuration lives in a fresh folder of this
// run that only its user may enter, removed at the end.
#include "StandIns/MaxHost/PanelUser.h"
#include "StandIns/MaxHost/StandInHost.h"

#include "StandIns/MaxSdk/MaxSdkControl.h"
#include "StandIns/MaxSdk/PathConfig.h"

#include "NativeTools/TextConversions.h"

#include <QtCore/QCommandLineParser>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTextStream>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMainWindow>

#include <iostream>

namespace
{

// Through the code page, which pairs surrogates: characters outside the basic plane pass whole.
std::wstring ToWide(const QString& text)
{
    return Talvor::AnsiToWide(text.toStdString());
}

std::string ToNarrow(const std::wstring& text)
{
    return Talvor::WideToAnsi(text);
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

// A fresh folder per run that only its user may enter: a fixed name in the shared temporary folder could be
// taken by anyone first, and a link to a folder of theirs would receive the user key. It is removed at the
// end, unless it keeps a picture, and then only the picture stays.
class RunFolder
{
public:
    RunFolder() : folder_(QDir::temp().filePath(QStringLiteral("talvor-host-XXXXXX")))
    {
        if (!folder_.isValid())
            std::cerr << "Cannot make a folder for this run: " << folder_.errorString().toStdString() << "\n";
    }
    ~RunFolder()
    {
        if (kept_.isEmpty())
            return;
        for (const QFileInfo& entry :
             QDir(folder_.path()).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        {
            if (entry.absoluteFilePath() == QFileInfo(kept_).absoluteFilePath())
                continue;
            if (entry.isDir() && !entry.isSymLink())
                QDir(entry.absoluteFilePath()).removeRecursively();
            else
                QFile::remove(entry.absoluteFilePath());
        }
    }
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

    bool IsValid() const { return folder_.isValid(); }
    QString FilePath(const QString& name) const { return folder_.filePath(name); }
    void KeepFor(const QString& file)
    {
        kept_ = file;
        folder_.setAutoRemove(false);
    }

private:
    QTemporaryDir folder_;
    QString kept_;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption moduleOption("module", "The plug-in module.", "file");
    const QCommandLineOption serviceOption("service", "The stand-in service's loopback address.", "url");
    const QCommandLineOption keyOption("user-key-file",
                                       "A file whose first line is the user key to save in the "
                                       "plug-in's settings.",
                                       "file");
    const QCommandLineOption configOption("config-dir", "The host's plug-in configuration folder.", "dir");
    const QCommandLineOption promptOption("prompt", "Sends one prompt, prints the result and quits.", "text");
    const QCommandLineOption screenshotOption("screenshot", "Where the screenshot goes (with --prompt).", "file");
    const QCommandLineOption timeoutOption("timeout", "Milliseconds to wait for the service.", "ms", "60000");
    parser.addOptions(
        {moduleOption, serviceOption, keyOption, configOption, promptOption, screenshotOption, timeoutOption});
    parser.process(application);
    const int timeoutMs = parser.value(timeoutOption).toInt();

    // Outlives the host, so the plug-in has finished with its settings before they are removed.
    RunFolder runFolder;
    if (!runFolder.IsValid())
        return 1;
    const QString configDir =
        parser.isSet(configOption) ? parser.value(configOption) : runFolder.FilePath(QStringLiteral("config"));
    QDir().mkpath(configDir);
    if (parser.isSet(keyOption))
    {
        QFile keyFile(parser.value(keyOption));
        if (!keyFile.open(QIODevice::ReadOnly))
        {
            std::cerr << "Cannot read the user key file " << keyFile.fileName().toStdString() << "\n";
            return 1;
        }
        const QByteArray userKey = keyFile.readLine().trimmed();
        // The state after the user typed the key once: the plug-in reads it at start.
        QFile settings(QDir(configDir).filePath(QStringLiteral("Wrenlo.ini")));
        // The key is a secret: the file is its owner's alone from the start, as the plug-in keeps it.
        if (settings.open(QIODevice::WriteOnly | QIODevice::Truncate, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            settings.write("USER_KEY=" + userKey + "\n");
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

    // Without a given file the picture stays in this run's folder, which is then kept for it.
    const QString screenshot = parser.isSet(screenshotOption) ? parser.value(screenshotOption)
                                                              : runFolder.FilePath(QStringLiteral("host.png"));
    if (!parser.isSet(screenshotOption))
        runFolder.KeepFor(screenshot);
    if (!host.SaveScreenshot(screenshot))
    {
        std::cerr << "Cannot write the screenshot " << screenshot.toStdString() << "\n";
        return 1;
    }
    std::cout << "Screenshot: " << QFileInfo(screenshot).absoluteFilePath().toStdString() << "\n";
    return finished ? 0 : 2;
}
