#pragma once
// The stand-in host: a main window with a dock area for plug-in panels and a listener pane, and one loaded
// plug-in module whose entry points it calls the way the host does (DllMain on process attach, then
// LibInitialize). Scripts run through the host's script engine, so the plug-in's script functions are
// reached by name. Needs a QApplication; main thread only.

#include <QtCore/QString>

#include <functional>
#include <memory>
#include <string>

class QMainWindow;
class QPlainTextEdit;

namespace Talvor
{

class StandInHost
{
public:
    StandInHost();
    ~StandInHost();
    StandInHost(const StandInHost&) = delete;
    StandInHost& operator=(const StandInHost&) = delete;

    // Loads the module and runs its start-up; false, with the reason in errorText, when the module cannot be
    // loaded, lacks an entry point or refuses to start.
    bool LoadPlugin(const std::wstring& path, std::string& errorText);
    // The loaded module's description and version stamp (empty and 0 before a module is loaded).
    std::wstring PluginDescription() const;
    unsigned PluginVersion() const;
    // Hands the module the loopback address of a stand-in service; false when it refuses or cannot be told.
    bool UsePluginService(const std::string& address);

    // Runs a script as typed into the listener (errors go to the listener); true on success.
    bool RunScript(const std::wstring& script);

    QMainWindow* MainWindow() const;
    QPlainTextEdit* ListenerPane() const;
    // Docks the dock widget of that object name into the main window's right area; false when there is none.
    bool DockPanel(const QString& objectName);
    // Writes a picture of the main window with its docked panels; false when it cannot be written.
    bool SaveScreenshot(const QString& path) const;

private:
    struct Module;
    std::unique_ptr<Module> module_;
    std::unique_ptr<QMainWindow> mainWindow_;
    QPlainTextEdit* listenerPane_ = nullptr;
};

// Makes a QApplication for a host run by a test program when none exists yet, on the offscreen platform
// unless QT_QPA_PLATFORM names another. name must be a static text.
void EnsureTestApplication(char* name);

// Runs the event loop until condition holds or timeoutMs passes; returns the last value of condition.
bool ProcessEventsUntil(const std::function<bool()>& condition, int timeoutMs);

} // namespace Talvor
