/*
 * Runs one MAXScript text as a single undoable step and passes undo events back to the window.
 * ExecuteScriptWithCheckpoint opens a hold, points the host's script error log at a temporary file
 * and runs the script. Success puts a checkpoint record into the hold and accepts it; failure
 * closes the hold unaccepted and returns the file's text. Later the record calls the two functions
 * at the end, which forward to TheDialog if it exists.
 */
#include "Plugins/Autodesk/Max/Wrenlo/Private/ScriptRunner.h"

#include "Plugins/Autodesk/Max/Wrenlo/Private/ErrorFile.h"
#include "Plugins/Autodesk/Max/Wrenlo/Private/HostScene.h"
#include "Plugins/Autodesk/Max/Wrenlo/Private/MaxScriptFunctions.h"
#include "Plugins/Autodesk/Max/Wrenlo/Private/ScopedInterfaceValue.h"
#include "Plugins/Autodesk/Max/Wrenlo/Private/WrenloCheckpointRestore.h"

#include "Plugins/Wrenlo/Private/WrenloDialog.h"

#include <CoreInterface.h>
#include <MaxScript.h>
#include <Undo.h>

#include "NativeTools/FileTools.h"
#include "NativeTools/Log/LogMacros.h"
#include "NativeTools/Platform/FileSystem.h"
#include "NativeTools/TextConversions.h"

#include <utility>

namespace Talvor::Plugins::Autodesk::Max::Wrenlo
{

std::unique_ptr<UndoHoldScope> ActiveUndoHoldScope;

namespace
{

// Callers read an empty result as success, so a failure without text gets a fixed message.
std::wstring NonEmptyError(std::wstring text)
{
    return text.empty() ? std::wstring(ScriptFailedWithoutMessage) : text;
}

void DeleteErrorFile(const std::wstring& path)
{
    if (!path.empty() && FileExists(path))
        Platform::RemoveFileAt(path);
}

} // namespace

std::wstring ExecuteScriptWithCheckpoint(const wchar_t* script, std::int32_t messageId, bool)
{
    // Declared outside the try so that the handlers can delete the file. It is still empty when
    // the failure came before the name was made, and DeleteErrorFile skips that case.
    std::wstring errorFilePath;
    try
    {
        // The new scope opens before an old one left in the slot closes.
        std::unique_ptr<UndoHoldScope> previous = std::exchange(ActiveUndoHoldScope, std::make_unique<UndoHoldScope>());
        previous.reset();

        // A command of the maker's hair plug-in, unknown to a host without it; its result does not matter.
        if (IsHairPluginInstalled())
            ExecuteMAXScriptScript(L"FmSetEditGuidesUiDisabled true", MAXScript::ScriptSource::Dynamic, false, nullptr,
                                   true);

        errorFilePath = MakeTempFileName();
        const ScopedInterfaceValue errorLog(GetCOREInterface()->GetScriptErrorLogSetting(), errorFilePath.c_str());
        if (ExecuteMAXScriptScript(script != nullptr ? script : L"", MAXScript::ScriptSource::Dynamic, true, nullptr,
                                   true))
        {
            // The record goes in while the hold is still open, which makes it part of the named
            // step; after Accept the reset cancels nothing.
            theHold.Put(new WrenloCheckpointRestore(messageId, OnCheckpointUndoneOrRedone, OnCheckpointAliveChanged));
            ActiveUndoHoldScope->Accept(L"Wrenlo command");
            ActiveUndoHoldScope.reset();
            DeleteErrorFile(errorFilePath);
            return {};
        }
        // Closing the unaccepted scope rolls the scene back first, so the redraw shows the
        // restored state.
        ActiveUndoHoldScope.reset();
        RedrawHostViews();
        return NonEmptyError(ReadAndDeleteTextFile(errorFilePath));
    }
    catch (const std::exception& failure)
    {
        // Leaving the try block has already destroyed errorLog, so the host's own log setting is
        // back before the file is deleted.
        ActiveUndoHoldScope.reset();
        DeleteErrorFile(errorFilePath);
        return NonEmptyError(AnsiToWide(failure.what()));
    }
    catch (...)
    {
        ActiveUndoHoldScope.reset();
        DeleteErrorFile(errorFilePath);
        return ScriptFailedWithoutMessage;
    }
}

void OnCheckpointUndoneOrRedone(bool undone, int checkpointId)
{
    if (undone)
    {
        if (TheDialog)
            TheDialog->OnHostUndo(checkpointId);
        TALVOR_LOG_INFO("Undone to checkpoint {}", checkpointId);
    }
    else
    {
        if (TheDialog)
            TheDialog->OnHostRedo(checkpointId);
        TALVOR_LOG_INFO("Redone to checkpoint {}", checkpointId);
    }
}

void OnCheckpointAliveChanged(int checkpointId, bool alive)
{
    if (TheDialog)
        TheDialog->OnCheckpointChanged(checkpointId, alive);
}

} // namespace Talvor::Plugins::Autodesk::Max::Wrenlo
