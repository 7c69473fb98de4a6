#include "StandIns/MaxSdk/Undo.h"

#include "StandIns/MaxSdk/SdkState.h"

#include <new>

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
    if (holds.empty())
    {
        delete record;
        return;
    }
    holds.back().push_back(record);
}

void Hold::Accept(const wchar_t* name)
{
    CheckMainThread();
    auto& state = State();
    if (state.openHolds.empty())
        return;
    std::vector<RestoreObj*> records = std::move(state.openHolds.back());
    state.openHolds.pop_back();
    for (RestoreObj* record : records)
        record->EndHold();
    if (!state.openHolds.empty())
    {
        auto& outer = state.openHolds.back();
        outer.insert(outer.end(), records.begin(), records.end());
        return;
    }
    if (records.empty())
        return;

    while (!state.redoStack.empty())
    {
        UndoStep dropped = std::move(state.redoStack.back());
        state.redoStack.pop_back();
        DeleteRecords(dropped.records);
    }
    state.undoStack.push_back(UndoStep{name != nullptr ? name : L"", std::move(records)});
    while (static_cast<int>(state.undoStack.size()) > state.undoLevels && !state.undoStack.empty())
    {
        UndoStep dropped = std::move(state.undoStack.front());
        state.undoStack.erase(state.undoStack.begin());
        DeleteRecords(dropped.records);
    }
}

void Hold::Cancel()
{
    CheckMainThread();
    auto& state = State();
    if (state.openHolds.empty())
        return;
    std::vector<RestoreObj*> records = std::move(state.openHolds.back());
    state.openHolds.pop_back();
    for (auto record = records.rbegin(); record != records.rend(); ++record)
        (*record)->Restore(FALSE);
    DeleteRecords(records);
}

bool Hold::Undo()
{
    CheckMainThread();
    auto& state = State();
    if (!state.openHolds.empty() || state.undoStack.empty())
        return false;
    UndoStep step = std::move(state.undoStack.back());
    state.undoStack.pop_back();
    for (auto record = step.records.rbegin(); record != step.records.rend(); ++record)
        (*record)->Restore(TRUE);
    state.redoStack.push_back(std::move(step));
    return true;
}

bool Hold::Redo()
{
    CheckMainThread();
    auto& state = State();
    if (!state.openHolds.empty() || state.redoStack.empty())
        return false;
    UndoStep step = std::move(state.redoStack.back());
    state.redoStack.pop_back();
    for (RestoreObj* record : step.records)
        record->Redo();
    state.undoStack.push_back(std::move(step));
    return true;
}
