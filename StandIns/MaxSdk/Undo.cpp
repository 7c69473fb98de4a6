/*
 * Keeps the undo history as lists of RestoreObj pointers in the shared state: a stack of open
 * holds, and the undo and redo stacks of finished steps. Begin opens a list, Put fills the
 * innermost one, and Accept or Cancel closes it. Undo and Redo then carry whole steps between the
 * two stacks. A record sits in one list at a time, which is what allows it to be deleted exactly
 * once.
 */
#include "StandIns/MaxSdk/Undo.h"

#include "StandIns/MaxSdk/SdkState.h"

#include <algorithm>
#include <new>
#include <optional>
#include <vector>

using Talvor::MaxSdkDetail::CheckMainThread;
using Talvor::MaxSdkDetail::DeleteRecords;
using Talvor::MaxSdkDetail::State;
using Talvor::MaxSdkDetail::UndoStep;

Hold theHold;

void* MaxHeapOperators::operator new(std::size_t size)
{
    return ::operator new(size);
}

void MaxHeapOperators::operator delete(void* pointer) noexcept
{
    ::operator delete(pointer);
}

InterfaceServer::~InterfaceServer() = default;

void* InterfaceServer::GetInterface(ULONG)
{
    return nullptr;
}

RestoreObj::~RestoreObj() = default;

int RestoreObj::Size()
{
    return 1;
}

void RestoreObj::EndHold() {}

MSTR RestoreObj::Description()
{
    return L"---";
}

int Hold::Holding()
{
    CheckMainThread();
    return State().openHolds.empty() ? 0 : 1;
}

void Hold::Begin()
{
    CheckMainThread();
    State().openHolds.emplace_back();
}

void Hold::Put(RestoreObj* record)
{
    CheckMainThread();
    if (record == nullptr)
        return;
    auto& holds = State().openHolds;
    // Ownership passes with the call even when nothing is recorded, so a caller must not use the
    // record after Put.
    if (holds.empty())
    {
        delete record;
        return;
    }
    holds.back().push_back(record);
}

namespace
{

// Closes the innermost hold and gives its records; nothing when no hold is open.
std::optional<std::vector<RestoreObj*>> CloseInnermostHold()
{
    CheckMainThread();
    auto& holds = State().openHolds;
    if (holds.empty())
        return std::nullopt;
    // The list leaves the stack before any record runs. If a record's EndHold or Restore calls
    // Put, the new record goes to the next outer hold, or is deleted when there is none.
    std::vector<RestoreObj*> records = std::move(holds.back());
    holds.pop_back();
    return records;
}

} // namespace

void Hold::Accept(const wchar_t* name)
{
    std::optional<std::vector<RestoreObj*>> closed = CloseInnermostHold();
    if (!closed)
        return;
    std::vector<RestoreObj*>& records = *closed;
    auto& state = State();
    // Runs at every level: a record put inside two nested holds gets EndHold twice, once for each
    // Accept.
    for (RestoreObj* record : records)
        record->EndHold();
    if (!state.openHolds.empty())
    {
        // Appending keeps the records in the order they were put, on which the newest-first
        // rollback of the outer hold depends.
        auto& outer = state.openHolds.back();
        outer.insert(outer.end(), records.begin(), records.end());
        return;
    }
    // An outermost hold without records makes no step and leaves the redo stack as it was.
    if (records.empty())
        return;

    Talvor::MaxSdkDetail::DropSteps(state.redoStack, state.redoStack.size());
    state.undoStack.push_back(UndoStep{name != nullptr ? name : L"", std::move(records)});
    // Drops the oldest steps first: with a limit of 2, a third step pushes out the first. A limit
    // of 0 drops even the new step, and the check for an empty stack ends the loop if the limit is
    // negative.
    while (static_cast<int>(state.undoStack.size()) > state.undoLevels && !state.undoStack.empty())
    {
        UndoStep dropped = std::move(state.undoStack.front());
        state.undoStack.erase(state.undoStack.begin());
        DeleteRecords(dropped.records);
    }
}

void Hold::Cancel()
{
    std::optional<std::vector<RestoreObj*>> closed = CloseInnermostHold();
    if (!closed)
        return;
    std::vector<RestoreObj*>& records = *closed;
    // Each change is undone in the state it left behind, so the latest goes first. Deleting waits
    // until all have been restored.
    for (auto record = records.rbegin(); record != records.rend(); ++record)
        (*record)->Restore(FALSE);
    DeleteRecords(records);
}

namespace
{

// Moves the newest step of from onto to, passing each of its records to apply in the given order; false
// while a hold is open or when from is empty.
template <typename Apply>
bool MoveNewestStep(std::vector<UndoStep>& from, std::vector<UndoStep>& to, bool newestFirst, Apply apply)
{
    CheckMainThread();
    if (!State().openHolds.empty() || from.empty())
        return false;
    // While its records run, the step is on neither stack; it joins the other one afterwards.
    UndoStep step = std::move(from.back());
    from.pop_back();
    if (newestFirst)
        std::for_each(step.records.rbegin(), step.records.rend(), apply);
    else
        std::for_each(step.records.begin(), step.records.end(), apply);
    to.push_back(std::move(step));
    return true;
}

} // namespace

bool Hold::Undo()
{
    return MoveNewestStep(State().undoStack, State().redoStack, true,
                          [](RestoreObj* record) { record->Restore(TRUE); });
}

bool Hold::Redo()
{
    return MoveNewestStep(State().redoStack, State().undoStack, false, [](RestoreObj* record) { record->Redo(); });
}
