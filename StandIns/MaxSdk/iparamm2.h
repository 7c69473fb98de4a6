#pragma once
// Stands in for the host's parameter maps and rollouts: a parameter map shows a block's parameters in a
// rollout panel of the command panel; a rollup window holds panels that can be shown or hidden; a class
// descriptor lists the parameter maps of its class. The stand-in records the maps made and keeps panels as
// data (dialog window, title, shown or hidden).

#include "CoreInterface.h"
#include "WindowsShims.h"
#include "iparamb2.h"

#include <cstdint>
#include <string>
#include <vector>

// A resource name made from an integer resource id.
inline const MCHAR* MAKEINTRESOURCE(int id)
{
    return reinterpret_cast<const MCHAR*>(static_cast<std::uintptr_t>(static_cast<unsigned short>(id)));
}

constexpr int ROLLUP_CAT_STANDARD = 4000;
// CreateCPParamMap2 flag: the rollout starts closed.
constexpr DWORD APPENDROLL_CLOSED = 1;

class ParamMap2UserDlgProc
{
public:
    virtual ~ParamMap2UserDlgProc() = default;
    virtual void DeleteThis() {}
};

class IRollupWindow
{
public:
    int GetNumPanels() const { return static_cast<int>(panels_.size()); }
    // Null or an empty title for an index out of range.
    HWND GetPanelDlg(int index) const;
    MSTR GetPanelTitle(int index) const;
    void Show(int index);
    void Hide(int index);

    // Stand-in: appends a shown panel.
    void AddPanel(HWND dialog, MSTR title);
    bool IsPanelShown(int index) const;
    // Show and Hide calls so far.
    int VisibilityCalls() const { return visibilityCalls_; }

private:
    struct Panel
    {
        HWND dialog;
        MSTR title;
        bool shown;
    };
    std::vector<Panel> panels_;
    int visibilityCalls_ = 0;
};

class IParamMap2
{
public:
    IParamMap2(MapID id, IParamBlock2* block, HWND window) : id_(id), block_(block), window_(window) {}
    MapID GetMapID() const { return id_; }
    IParamBlock2* GetParamBlock() const { return block_; }
    // The rollout panel's dialog window.
    HWND GetHWnd() const { return window_; }
    // The rollup window that holds the panel; null when none.
    IRollupWindow* GetIRollup() const { return rollup_; }
    // Stand-in: the rollup window the map reports (not owned).
    void SetIRollup(IRollupWindow* rollup) { rollup_ = rollup; }

private:
    MapID id_;
    IParamBlock2* block_;
    HWND window_;
    IRollupWindow* rollup_ = nullptr;
};

class ClassDesc2 : public ClassDesc
{
public:
    explicit ClassDesc2(Class_ID id = Class_ID()) : id_(id) {}
    Class_ID ClassID() override { return id_; }
    int NumParamMaps() const { return static_cast<int>(maps_.size()); }
    // Null for an index out of range, or where the list holds null.
    IParamMap2* GetParamMap(int index) const;
    // Stand-in: appends to the class's parameter maps (not owned; null allowed).
    void AddParamMap(IParamMap2* map) { maps_.push_back(map); }

private:
    Class_ID id_;
    std::vector<IParamMap2*> maps_;
};

// Makes the rollout of the block's map in the command panel (the block then reports it by map id) and
// returns it; DestroyCPParamMap2 ends it.
IParamMap2* CreateCPParamMap2(MapID mapId, IParamBlock2* block, Interface* ip, HINSTANCE instance,
                              const MCHAR* dialogTemplate, const MCHAR* title, DWORD flags,
                              ParamMap2UserDlgProc* dialogProc = nullptr, HWND oldRollup = nullptr,
                              int category = ROLLUP_CAT_STANDARD);
void DestroyCPParamMap2(IParamMap2* map);
