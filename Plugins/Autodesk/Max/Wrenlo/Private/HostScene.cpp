/*
 * Moves the host scene to a checkpoint by running its undo or redo commands and watching
 * CurrentCheckpointId after each, and looks through the loaded plug-in modules for a class id to
 * tell which hair feature the scene offers.
 */
#include "Plugins/Autodesk/Max/Wrenlo/Private/HostScene.h"

#include "Plugins/Autodesk/Max/Wrenlo/Private/WrenloCheckpointRestore.h"

#include <MaxScript.h>

#include "NativeTools/AssertionHandler.h"
#include "NativeTools/Log/LogMacros.h"

namespace Talvor::Plugins::Autodesk::Max::Wrenlo
{

namespace
{
constexpr int StepLimit = 20;
constexpr Class_ID HairPluginClassId(0x65c071fc, 0x27dc3eb0);
} // namespace

void UndoRedoToCheckpoint(int checkpointId, bool undo)
{
    // Clears the id left by an earlier move, which could otherwise count as reached before any
    // command has run.
    CurrentCheckpointId = -1;
    int runs = 0;
    bool reached = false;
    for (;;)
    {
        // Tested before the step limit, so a checkpoint reached by the 20th command still counts.
        // The -1 test is needed because CurrentCheckpointId starts at -1 and would match at once.
        if (checkpointId != -1 && CurrentCheckpointId == checkpointId)
        {
            reached = true;
            break;
        }
        if (runs == StepLimit)
            break;
        const BOOL succeeded = ExecuteMAXScriptScript(undo ? L"max undo" : L"max redo",
                                                      MAXScript::ScriptSource::Dynamic, false, nullptr, true);
        // Failed commands count too, which bounds the loop for id -1, where a failure does not
        // stop it.
        ++runs;
        if (!succeeded)
        {
            ReportAssertionFailure(GetAssertionHandler(), TALVOR_SOURCE_LOCATION(),
                                   "MaxExt::ExecuteMAXScriptScript( idUndo ? L\"max undo\" : L\"max redo\" )", nullptr);
            // Going on would only move the scene away from every checkpoint the history knows.
            if (checkpointId != -1)
                break;
        }
    }

    if (reached)
    {
        TALVOR_LOG_INFO("{} to id {} ({} steps)", undo ? "Undone" : "Redone", checkpointId, runs);
        RedrawHostViews();
    }
    else if (checkpointId == -1)
        TALVOR_LOG_INFO("Could not {} to id {}!", undo ? "undo" : "redo", checkpointId);
    else
        TALVOR_LOG_WARNING("Could not {} to id {}!", undo ? "undo" : "redo", checkpointId);
}

std::unordered_map<std::string, std::string> GetSceneFeatures()
{
    // The static is initialised once, so a hair plug-in loaded after the first call does not
    // change the answer; IsHairPluginInstalled itself looks anew each time.
    static const bool hairPluginRegistered = IsHairPluginInstalled();
    return {{"hair", hairPluginRegistered ? "filoma" : "hair_and_fur"}};
}

bool IsHairPluginInstalled()
{
    return IsClassRegistered(HairPluginClassId);
}

bool IsClassRegistered(const Class_ID& classId)
{
    DllDir& directory = GetCOREInterface()->GetDllDir();
    for (int i = 0; i < directory.Count(); ++i)
    {
        DllDesc& dll = directory.GetDllDescription(i);
        for (int j = 0; j < dll.NumberOfClasses(); ++j)
        {
            ClassDesc* descriptor = dll.GetClassDesc(j);
            if (descriptor != nullptr && descriptor->ClassID() == classId)
                return true;
        }
    }
    return false;
}

void RedrawHostViews()
{
    GetCOREInterface()->RedrawViewports(true);
}

} // namespace Talvor::Plugins::Autodesk::Max::Wrenlo
