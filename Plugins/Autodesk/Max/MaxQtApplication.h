#pragma once
// The Qt application of the maker's user interfaces inside the host, the widget that stands for the host's
// main window, and the library's two message boxes over that window. Host main thread only.

class QApplication;
class QWidget;

namespace Talvor::Plugins::Autodesk::Max
{

// The process's Qt application: the host's when it made one, else one made here on first use (with one
// empty program name) and never deleted. Null when the process has a Qt application without widgets:
// a second one cannot be made.
QApplication* EnsureQApplication();

// The widget that stands for the host's main window, found or made on first use and kept: the host's own
// top-level Qt widget of that window when there is one (never deleted here), else a QWinWidget inside the
// native main window, deleted while its application still exists (when it quits) and otherwise left to the
// end of the process. Looked up again once the widget is gone. Null without a widget application.
QWidget* GetHostMainWidget();

// Shows text over the host's main window with an OK button, under the caption or "Filoma"; returns the
// box's answer, or without showing anything the host's quiet-mode answer when the host runs quietly.
int ShowMessageBox(const char* text, const char* caption = nullptr);

// Asks text as a yes-or-no question over the host's main window; true for yes. In quiet mode nothing is
// shown and the answer is defaultAnswer.
bool AskYesNo(const wchar_t* text, bool defaultAnswer);

} // namespace Talvor::Plugins::Autodesk::Max
