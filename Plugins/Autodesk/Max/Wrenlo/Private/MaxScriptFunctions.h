#pragma once
// The plug-in's two script functions, WlShowDialog() and WlCommand(a, b, c), and the assistant window in a
// host dock widget that the first WlShowDialog() builds. The window and the dock widget live as long as the
// host's main window, their parent; the pointers here become null if the host deletes them.

#include <MaxScript.h>
#include <QmaxDockWidget.h>

#include <QtCore/QPointer>

#include <string>
#include <string_view>

namespace Talvor::Plugins::Wrenlo
{
class WrenloDialog;
}

namespace Talvor::Plugins::Autodesk::Max::Wrenlo
{

extern QPointer<MaxSDK::QmaxDockWidget> TheDialogWidget;
extern QPointer<::Talvor::Plugins::Wrenlo::WrenloDialog> TheDialog;

// No arguments (else the host's argument-count error): builds the window on first use, then hides the dock
// widget when it is visible, else initialises the window and shows it (both queued). Returns ok.
Value* WlShowDialog(Value** arguments, int count);
// Exactly three arguments (else the host's argument-count error), which it ignores. Returns ok.
Value* WlCommand(Value** arguments, int count);

// Builds the host callbacks, the window and its floating dock widget, not shown. Precondition: no dock widget
// exists yet (else a failed check, thrown as std::logic_error).
void InitializeWrenloDialog();
// The settings file: the host's plug-in configuration folder and "Wrenlo.ini".
std::wstring GetSettingsFilePath();

// The service address that the window built later talks to; empty for the window's built-in one. Only the
// module built with the test hook ever sets it.
std::string& PanelServiceAddress();

} // namespace Talvor::Plugins::Autodesk::Max::Wrenlo
