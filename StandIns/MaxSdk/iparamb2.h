#pragma once
// Stands in for the host's parameter blocks: a descriptor lists typed parameter definitions (id, internal
// name, range, dialog controls, validator and accessor); a block holds a value, or a list of values, per
// parameter, and a controller where a parameter is animated. Values are read and written at a time and a
// list index. Setting a node value, or appending nodes to a node list, goes through the definition's
// accessor as in the host. A definition without a set range has an unbounded one.

#include "color.h"
#include "control.h"
#include "point3.h"
#include "ref.h"
#include "tab.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

class INode;
class IParamMap2;
class ClassDesc2;

using ParamID = short;
using BlockID = short;
using MapID = short;

enum ParamType2 : int
{
    TYPE_FLOAT = 0,
    TYPE_INT = 1,
    TYPE_RGBA = 2,
    TYPE_POINT3 = 3,
    TYPE_BOOL = 4,
    TYPE_STRING = 8,
    TYPE_INODE = 17,
    TYPE_REFTARG = 18,
    TYPE_TAB = 0x800,
    TYPE_FLOAT_TAB = TYPE_FLOAT | TYPE_TAB,
    TYPE_INT_TAB = TYPE_INT | TYPE_TAB,
    TYPE_INODE_TAB = TYPE_INODE | TYPE_TAB,
};

constexpr bool is_tab(int type)
{
    return (type & TYPE_TAB) != 0;
}

// One value of a parameter, as the host passes it to validators and accessors: a number, a pointer to a
// point or colour the block stores, a string or a reference target (nodes included).
struct PB2Value
{
    PB2Value() : r(nullptr) {}
    union
    {
        int i;
        float f;
        Point3* p;
        const MCHAR* s;
        ReferenceTarget* r;
    };
    unsigned char flags = 0;
};

class PBValidator : public InterfaceServer
{
public:
    virtual BOOL Validate(PB2Value& value) = 0;
    virtual BOOL Validate(PB2Value& value, ReferenceMaker*, ParamID, int) { return Validate(value); }
    virtual void DeleteThis() {}
};

enum tab_changes
{
    tab_insert = 0,
    tab_append = 1,
    tab_delete = 2,
    tab_ref_deleted = 3,
    tab_setcount = 4,
    tab_sort = 5,
};

class PBAccessor : public InterfaceServer
{
public:
    virtual void Get(PB2Value&, ReferenceMaker*, ParamID, int, TimeValue, Interval&) {}
    // Called before a value is stored; it may change the value.
    virtual void Set(PB2Value&, ReferenceMaker*, ParamID, int, TimeValue) {}
    // Called after a list parameter changed: count entries from tabIndex on were inserted, appended or deleted.
    virtual void TabChanged(tab_changes, Tab<PB2Value>*, ReferenceMaker*, ParamID, int, int) {}
    virtual void DeleteThis() {}
};

struct ParamDef
{
    ParamID ID = 0;
    const MCHAR* int_name = nullptr;
    ParamType2 type = TYPE_FLOAT;
    PB2Value def;
    PB2Value range_low;
    PB2Value range_high;
    short ctrl_count = 0;
    int* ctrl_IDs = nullptr;
    PBValidator* validator = nullptr;
    PBAccessor* accessor = nullptr;
};

class ParamBlockDesc2
{
public:
    explicit ParamBlockDesc2(BlockID id = 0, ClassDesc2* owner = nullptr) : ID(id), cd(owner) {}

    // Stand-in: appends a definition with an unbounded range and the dialog control ids; returns it.
    ParamDef& AddParam(ParamID id, const MCHAR* internalName, ParamType2 type, std::vector<int> controls = {});

    int Count() const { return static_cast<int>(paramdefs.size()); }
    // The index of the definition, -1 when there is none.
    int IDtoIndex(ParamID id) const;
    // The index of the definition with this internal name (exact), -1 when there is none or name is null.
    int NameToIndex(const MCHAR* name) const;
    // The definition of the id; the id must exist.
    ParamDef& GetParamDef(ParamID id);

    BlockID ID;
    ClassDesc2* cd;
    std::deque<ParamDef> paramdefs;

private:
    std::deque<std::vector<int>> controls_;
};

class IParamBlock2 : public ReferenceTarget
{
public:
    // A block of the descriptor's parameters at their defaults; the descriptor must outlive it.
    explicit IParamBlock2(ParamBlockDesc2* desc);
    SClass_ID SuperClassID() override { return PARAMETER_BLOCK2_CLASS_ID; }

    int NumParams() const;
    // -1 for an index out of range.
    ParamID IndextoID(int index) const;
    int IDtoIndex(ParamID id) const;
    ParamType2 GetParameterType(ParamID id) const;
    ParamDef& GetParamDef(ParamID id);
    // The descriptor, to be given back with ReleaseDesc.
    ParamBlockDesc2* GetDesc();
    void ReleaseDesc();

    // Entries of a list parameter (1 for a single one); SetCount adds default entries or drops the last.
    int Count(ParamID id) const;
    void SetCount(ParamID id, int count);
    // Appends nodes to a node list and tells the accessor.
    int Append(ParamID id, int count, INode** nodes);

    // Setters answer FALSE for an unknown id or list index.
    BOOL SetValue(ParamID id, TimeValue t, float value, int tabIndex = 0);
    BOOL SetValue(ParamID id, TimeValue t, int value, int tabIndex = 0);
    BOOL SetValue(ParamID id, TimeValue t, const Point3& value, int tabIndex = 0);
    BOOL SetValue(ParamID id, TimeValue t, const Color& value, int tabIndex = 0);
    BOOL SetValue(ParamID id, TimeValue t, INode* value, int tabIndex = 0);
    BOOL SetValue(ParamID id, TimeValue t, ReferenceTarget* value, int tabIndex = 0);
    BOOL SetValue(ParamID id, TimeValue t, const MCHAR* value, int tabIndex = 0);

    // Getters answer zero, null or the origin for an unknown id or list index.
    float GetFloat(ParamID id, TimeValue t = 0, int tabIndex = 0) const;
    int GetInt(ParamID id, TimeValue t = 0, int tabIndex = 0) const;
    Point3 GetPoint3(ParamID id, TimeValue t = 0, int tabIndex = 0) const;
    Color GetColor(ParamID id, TimeValue t = 0, int tabIndex = 0) const;
    INode* GetINode(ParamID id, TimeValue t = 0, int tabIndex = 0) const;
    ReferenceTarget* GetReferenceTarget(ParamID id, TimeValue t = 0, int tabIndex = 0) const;
    const MCHAR* GetStr(ParamID id, TimeValue t = 0, int tabIndex = 0) const;
    // The stored value record; a point or colour record points to the block's stored point.
    PB2Value& GetPB2Value(ParamID id, int tabIndex = 0);

    Control* GetController(ParamID id, int tabIndex = 0);
    Control* GetControllerByIndex(int index, int tabIndex = 0);
    // The block then holds (and references) the controller of a single parameter.
    void SetController(ParamID id, int tabIndex, Control* control, BOOL preserveValue = TRUE);

    // Copies the source parameter's value (all entries of a list) when the types are equal.
    BOOL Assign(ParamID id, IParamBlock2* source, ParamID sourceId);

    Interval GetValidity(TimeValue t);
    // Stand-in: the validity GetValidity answers (FOREVER unless set).
    void SetValidity(const Interval& validity) { validity_ = validity; }

    // The parameter map of the id shown for this block, null when none.
    IParamMap2* GetMap(MapID id = 0);
    void SetMap(IParamMap2* map, MapID id = 0);

    // Stand-in: how often the descriptor was asked for and given back.
    int DescRequests() const { return descRequests_; }
    int DescReleases() const { return descReleases_; }

private:
    struct Param
    {
        Tab<PB2Value> values;
        std::vector<std::unique_ptr<Point3>> points;
        std::vector<std::unique_ptr<MSTR>> strings;
    };
    Param* Find(ParamID id, int tabIndex);
    const Param* Find(ParamID id, int tabIndex) const;
    void Resize(Param& param, ParamType2 type, int count);
    BOOL Store(ParamID id, TimeValue t, int tabIndex, PB2Value value);

    ParamBlockDesc2* desc_;
    std::vector<Param> params_;
    std::vector<std::pair<MapID, IParamMap2*>> maps_;
    Interval validity_ = FOREVER;
    int descRequests_ = 0;
    int descReleases_ = 0;
};
