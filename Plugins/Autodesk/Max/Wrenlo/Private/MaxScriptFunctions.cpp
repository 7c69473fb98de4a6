/*
 * Offers the two script functions and builds the assistant window on demand. WlShowDialog creates
 * the dialog and its dock widget if there is none, then toggles visibility through queued calls.
 * The dialog reaches back into the host through the callbacks handed to it at construction, which
 * run scripts, move between checkpoints and redraw. The two global pointers tie these paths
 * together and are set only once the window is complete.
 */
#include "Plugins/Autodesk/Max/Wrenlo/Private/MaxScriptFunctions.h"

#include "Plugins/Autodesk/Max/Wrenlo/Private/BuildInfo.h"
#include "Plugins/Autodesk/Max/Wrenlo/Private/EntryPointGuard.h"
#include "Plugins/Autodesk/Max/Wrenlo/Private/HostScene.h"
#include "Plugins/Autodesk/Max/Wrenlo/Private/ScriptRunner.h"

#include "Plugins/Wrenlo/Private/HostCallbacks.h"
#include "Plugins/Wrenlo/Private/WrenloDialog.h"

#include <CoreInterface.h>
#include <PathConfig.h>

#include "NativeTools/AssertionHandler.h"
#include "NativeTools/Platform/FileSystem.h"

#include <QtCore/QMetaObject>

#include <fmt/format.h>

#include <memory>

namespace Talvor::Plugins::Autodesk::Max::Wrenlo
{

namespace Assistant = ::Talvor::Plugins::Wrenlo;

QPointer<MaxSDK::QmaxDockWidget> TheDialogWidget;
QPointer<Assistant::WrenloDialog> TheDialog;

namespace
{

// Constructing these objects makes the functions known to the script language under the given
// names.
const Primitive showDialogPrimitive(L"WlShowDialog", WlShowDialog, 0);
const Primitive commandPrimitive(L"WlCommand", WlCommand, 0);

} // namespace

Value* WlShowDialog(Value**, int count)
{
    return GuardScriptFunction("WlShowDialog",
                               [count]() -> Value*
                               {
                                   // A script error, so GuardScriptFunction lets it pass to the
                                   // host without reporting it as a failure.
                                   if (count != 0)
                                       throw ArgCountError(L"WlShowDialog", 0, count);
                                   // Also true after the host has deleted the dock widget, in
                                   // which case a new window is built.
                                   if (TheDialogWidget.isNull())
                                       InitializeWrenloDialog();
                                   if (TheDialogWidget->isVisible())
                                       QMetaObject::invokeMethod(TheDialogWidget.data(), "hide", Qt::QueuedConnection);
                                   else
                                   {
                                       // Queued calls run once control is back in the event loop,
                                       // in the order posted, so the window is initialised before
                                       // it is shown.
                                       QMetaObject::invokeMethod(TheDialog.data(), "Initialize", Qt::QueuedConnection);
                                       QMetaObject::invokeMethod(TheDialogWidget.data(), "show", Qt::QueuedConnection);
                                   }
                                   return &ok;
                               });
}

Value* WlCommand(Value**, int count)
{
    return GuardScriptFunction("WlCommand",
                               [count]() -> Value*
                               {
                                   if (count != 3)
                                       throw ArgCountError(L"WlCommand", 3, count);
                                   return &ok;
                               });
}

std::wstring GetSettingsFilePath()
{
    std::wstring path = IPathConfigMgr::GetPathConfigMgr()->GetDir(PathIds::PlugInConfiguration);
    path += Platform::PreferredPathSeparator;
    path += L"Wrenlo.ini";
    return path;
}

void InitializeWrenloDialog()
{
    if (!TheDialogWidget.isNull())
        ThrowAssertionFailure("TheDialogWidget == nullptr", {}, TALVOR_SOURCE_LOCATION());

    // The host is asked first, so that a failing query leaves nothing half built.
    const std::wstring settingsFilePath = GetSettingsFilePath();
    QWidget* mainWindow = GetCOREInterface()->GetMainWindow();
    // The members are filled by position. Undo and redo take the same argument, so swapping those
    // two entries would still compile.
    Assistant::HostCallbacks callbacks{
        ExecuteScriptWithCheckpoint,
        GetSceneFeatures,
        []
        {
            // Looks the pointer up when called, since the dock widget does not exist yet when the
            // callbacks are made.
            if (TheDialogWidget)
                TheDialogWidget->hide();
        },
        [](std::int32_t checkpointId) { UndoRedoToCheckpoint(checkpointId, true); },
        [](std::int32_t checkpointId) { UndoRedoToCheckpoint(checkpointId, false); },
        RedrawHostViews,
    };
    // The unique_ptr deletes the dialog if formatting the title or creating the dock widget
    // throws.
    auto dialog = std::make_unique<Assistant::WrenloDialog>(std::move(callbacks), settingsFilePath, nullptr,
                                                            PanelServiceAddress());

    const std::string title = fmt::format("Wrenlo v{}", ProductVersion);
    auto* dock = new MaxSDK::QmaxDockWidget(0, QString::fromUtf8("wrenlo"), QString::fromStdString(title), mainWindow,
                                            Qt::WindowFlags());
    dock->setWidget(dialog.get());
    // Released only after setWidget has made the dock widget the dialog's parent and so its owner.
    TheDialog = dialog.release();
    TheDialogWidget = dock;
    TheDialogWidget->setFloating(true);
}

std::string& PanelServiceAddress()
{
    // The address is read while the window is being built, so it has to be set before the first
    // WlShowDialog.
    static std::string address;
    return address;
}

} // namespace Talvor::Plugins::Autodesk::Max::Wrenlo
