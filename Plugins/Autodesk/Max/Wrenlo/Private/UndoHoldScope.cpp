/*
 * Ties the host's undo hold to a scope. Whether a hold was open is read once, at construction; a
 * nested scope leaves accepting and cancelling to the outer hold's owner.
 */
#include "Plugins/Autodesk/Max/Wrenlo/Private/UndoHoldScope.h"

#include <Undo.h>

namespace Talvor::Plugins::Autodesk::Max::Wrenlo
{

UndoHoldScope::UndoHoldScope() : nested(theHold.Holding() == 1)
{
    if (!nested)
        theHold.Begin();
}

UndoHoldScope::~UndoHoldScope()
{
    if (!nested && !accepted)
        theHold.Cancel();
}

void UndoHoldScope::Accept(const wchar_t* name)
{
    if (nested)
        return;
    theHold.Accept(name);
    accepted = true;
}

} // namespace Talvor::Plugins::Autodesk::Max::Wrenlo
