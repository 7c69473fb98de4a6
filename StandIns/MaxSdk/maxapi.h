#pragma once
// Stands in for the host's extended core interface: the host's file dialogs (the main window's handle is the
// core interface's),
// with their extension filter list. The stand-in's dialogs answer what the control object scripted
// (SetFileDialogAnswer) and record each call (FileDialogCalls).

#include "CoreInterface.h"
#include "WindowsShims.h"

#include <string>
#include <vector>

// The filters of a file dialog: description, pattern, description, pattern ...
class FilterList
{
public:
    void Append(const MCHAR* text) { entries_.emplace_back(text != nullptr ? text : L""); }
    int Count() const { return static_cast<int>(entries_.size()); }
    const std::vector<MSTR>& Entries() const { return entries_; }

private:
    std::vector<MSTR> entries_;
};

class Interface8 : public Interface
{
public:
    // Show the host's save-as or open dialog; true when the user confirmed, fileName then holding the file.
    virtual bool DoMaxSaveAsDialog(HWND parent, const MSTR& title, MSTR& fileName, MSTR& initialDir,
                                   FilterList& extensions);
    virtual bool DoMaxOpenDialog(HWND parent, const MSTR& title, MSTR& fileName, MSTR& initialDir,
                                 FilterList& extensions);
};

Interface8* GetCOREInterface8();
