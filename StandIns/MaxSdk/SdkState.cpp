#include "StandIns/MaxSdk/SdkState.h"

#include "NativeTools/Environment.h"
#include "NativeTools/ProcessInfo.h"

#include <stdexcept>

// Initialised with a constant, so a pointer set by an earlier State() call from another file's
// static initialiser is not overwritten.
Listener* the_listener = nullptr;

namespace Talvor::MaxSdkDetail
{

SdkState& State()
{
    // The initialiser works on created and must not call State(), which would re-enter this
    // unfinished initialisation.
    static SdkState* const state = []
    {
        auto* created = new SdkState;
        created->listener.edit_stream = &created->listenerStream;
        the_listener = &created->listener;
        return created;
    }();
    return *state;
}

namespace
{
// The listener exists before any plug-in is loaded.
const bool stateCreated = (State(), true);
} // namespace

void CheckMainThread()
{
    if (GetCallingThreadId() != GetMainThreadId())
        ++State().threadViolations;
}

void ThrowIfFailing(HostCall call)
{
    const auto found = State().failingCalls.find(call);
    if (found != State().failingCalls.end())
        throw std::runtime_error(found->second);
}

void CallIntoPlugin(const std::function<void()>& call, bool scriptErrorsPass)
{
    try
    {
        call();
    }
    catch (const MAXScriptException&)
    {
        // A script error is not added to escapedExceptions, whether it passes or not.
        if (scriptErrorsPass)
            throw;
    }
    catch (...)
    {
        ++State().escapedExceptions;
    }
}

void DeleteRecords(std::vector<RestoreObj*>& records)
{
    // Taken out first: a record's destructor may call back into the host.
    std::vector<RestoreObj*> dying;
    dying.swap(records);
    for (auto record = dying.rbegin(); record != dying.rend(); ++record)
        delete *record;
}

void DropSteps(std::vector<UndoStep>& steps, std::size_t count)
{
    for (std::size_t i = 0; i < count && !steps.empty(); ++i)
    {
        // Moved off the stack before its records die, so that a callback no longer finds this
        // step. The loop tests for an empty stack each time, so a count that is too large is
        // harmless.
        UndoStep step = std::move(steps.back());
        steps.pop_back();
        DeleteRecords(step.records);
    }
}

// Works from newest to oldest: open holds from the innermost outwards, then the undone steps, then
// the undo stack.
void ClearStacks()
{
    SdkState& state = State();
    while (!state.openHolds.empty())
    {
        std::vector<RestoreObj*> records = std::move(state.openHolds.back());
        state.openHolds.pop_back();
        DeleteRecords(records);
    }
    DropSteps(state.redoStack, state.redoStack.size());
    DropSteps(state.undoStack, state.undoStack.size());
}

void PrintToListener(const MSTR& text)
{
    // The text goes in as an argument and not as the format, so percent signs in it are printed as
    // they are.
    if (the_listener != nullptr && the_listener->edit_stream != nullptr)
        the_listener->edit_stream->printf(L"%ls", text.c_str());
}

bool IsPluginCommand(const MSTR& name)
{
    for (const InstalledPlugin& plugin : State().plugins)
        for (const MSTR& command : plugin.commands)
            if (command == name)
                return true;
    return false;
}

} // namespace Talvor::MaxSdkDetail
