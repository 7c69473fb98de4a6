#pragma once
// The host's undo system. Changes made while a hold is open are recorded as RestoreObj records; Accept
// turns them into one named step on the undo stack (and drops the redo stack), Cancel rolls them back
// (Restore(FALSE), newest first) and deletes them. Undoing a step calls Restore(TRUE) on its records,
// newest first, and moves it to the redo stack; redoing calls Redo, oldest first. The host owns every
// record from Put on and deletes it when its step leaves the stacks. Main thread only.

#include "StandIns/MaxSdk/HostTypes.h"
#include "StandIns/MaxSdk/baseinterface.h"

#include <cstddef>

class RestoreObj : public InterfaceServer
{
public:
    ~RestoreObj() override;
    // isUndo is TRUE for the user's undo, FALSE when a cancelled hold rolls back.
    virtual void Restore(int isUndo) = 0;
    virtual void Redo() = 0;
    virtual int Size();
    virtual void EndHold();
    virtual MSTR Description();
};

class Hold
{
public:
    // 1 while a hold is open, else 0.
    int Holding();
    // Opens a hold; holds nest, and only the outermost Accept makes a step.
    void Begin();
    // Records a change of the open hold; without an open hold the record is deleted at once.
    void Put(RestoreObj* record);
    // Closes the innermost hold, keeping its records; the outermost makes them one step named name.
    void Accept(const wchar_t* name);
    // Closes the innermost hold and rolls back and deletes the records put since its Begin.
    void Cancel();
    // The host's own undo and redo of one step; false when the stack is empty or a hold is open.
    bool Undo();
    bool Redo();
};

extern Hold theHold;
