#pragma once
// The host's undo hold for the length of a scope: opening begins a hold unless one is open already (then
// the scope is nested and does nothing), Accept makes the hold one named step, and closing a scope that was
// neither accepted nor nested cancels the hold, rolling back what was done in it.

namespace Talvor::Plugins::Autodesk::Max::Wrenlo
{

struct UndoHoldScope
{
    UndoHoldScope();
    ~UndoHoldScope();
    UndoHoldScope(const UndoHoldScope&) = delete;
    UndoHoldScope& operator=(const UndoHoldScope&) = delete;

    void Accept(const wchar_t* name);

    bool accepted = false;
    bool nested = false;
};

} // namespace Talvor::Plugins::Autodesk::Max::Wrenlo
