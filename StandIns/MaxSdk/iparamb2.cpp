// Parameter blocks of the stand-in host.

#include "iparamb2.h"

#include "inode.h"

#include <cfloat>
#include <climits>
#include <cwchar>

ParamDef& ParamBlockDesc2::AddParam(ParamID id, const MCHAR* internalName, ParamType2 type, std::vector<int> controls)
{
    // The deque keeps earlier elements in place when it grows at the end, so a ParamDef& returned
    // by one call stays valid across later calls.
    ParamDef& def = paramdefs.emplace_back();
    def.ID = id;
    def.int_name = internalName;
    def.type = type;
    // The list bit is masked off so that a float list gets float limits too; the other types take
    // the int limits.
    if ((type & ~TYPE_TAB) == TYPE_FLOAT)
    {
        def.range_low.f = -FLT_MAX;
        def.range_high.f = FLT_MAX;
    }
    else
    {
        def.range_low.i = INT_MIN;
        def.range_high.i = INT_MAX;
    }
    // ctrl_IDs points into this stored vector, so its container must not move elements on growth;
    // controls_ is a deque for that reason.
    std::vector<int>& stored = controls_.emplace_back(std::move(controls));
    def.ctrl_count = static_cast<short>(stored.size());
    def.ctrl_IDs = stored.empty() ? nullptr : stored.data();
    return def;
}

int ParamBlockDesc2::IDtoIndex(ParamID id) const
{
    // With duplicate ids the first definition wins.
    for (int i = 0; i < Count(); ++i)
        if (paramdefs[static_cast<std::size_t>(i)].ID == id)
            return i;
    return -1;
}

int ParamBlockDesc2::NameToIndex(const MCHAR* name) const
{
    if (name == nullptr)
        return -1;
    for (int i = 0; i < Count(); ++i)
    {
        const MCHAR* own = paramdefs[static_cast<std::size_t>(i)].int_name;
        if (own != nullptr && std::wcscmp(own, name) == 0)
            return i;
    }
    return -1;
}

ParamDef& ParamBlockDesc2::GetParamDef(ParamID id)
{
    // An unknown id gives -1, which becomes the largest size_t, so at() throws std::out_of_range.
    return paramdefs.at(static_cast<std::size_t>(IDtoIndex(id)));
}

// The parameter slots are sized once, here. Definitions added to the descriptor afterwards get no
// slot, so finish the descriptor before making blocks from it.
IParamBlock2::IParamBlock2(ParamBlockDesc2* desc) : desc_(desc), params_(static_cast<std::size_t>(desc->Count()))
{
    for (int i = 0; i < desc->Count(); ++i)
    {
        const ParamDef& def = desc->paramdefs[static_cast<std::size_t>(i)];
        Param& param = params_[static_cast<std::size_t>(i)];
        Resize(param, def.type, is_tab(def.type) ? 0 : 1);
    }
}

// Keeps values, points and strings at equal length and initialises just the added entries: going
// from 3 to 5 sets up entries 3 and 4. Points and strings live on the heap behind unique_ptr, so
// growing the vectors does not move them and the pointers in existing records stay valid.
// Shrinking frees those of the dropped entries.
void IParamBlock2::Resize(Param& param, ParamType2 type, int count)
{
    const int old = param.values.Count();
    param.values.SetCount(count);
    param.points.resize(static_cast<std::size_t>(count));
    param.strings.resize(static_cast<std::size_t>(count));
    const int base = type & ~TYPE_TAB;
    for (int i = old; i < count; ++i)
    {
        PB2Value value;
        if (base == TYPE_POINT3 || base == TYPE_RGBA)
        {
            param.points[static_cast<std::size_t>(i)] = std::make_unique<Point3>();
            value.p = param.points[static_cast<std::size_t>(i)].get();
        }
        else if (base == TYPE_STRING)
        {
            param.strings[static_cast<std::size_t>(i)] = std::make_unique<MSTR>();
            value.s = param.strings[static_cast<std::size_t>(i)]->c_str();
        }
        param.values[i] = value;
    }
}

int IParamBlock2::NumParams() const
{
    return static_cast<int>(params_.size());
}

ParamID IParamBlock2::IndextoID(int index) const
{
    return index >= 0 && index < NumParams() ? desc_->paramdefs[static_cast<std::size_t>(index)].ID : ParamID(-1);
}

int IParamBlock2::IDtoIndex(ParamID id) const
{
    return desc_->IDtoIndex(id);
}

ParamType2 IParamBlock2::GetParameterType(ParamID id) const
{
    const int index = IDtoIndex(id);
    // The -1 for an unknown id matches no base type even after TYPE_TAB is masked off, so the
    // typed setters refuse it. It does have the TYPE_TAB bit set, so is_tab answers true for it
    // and callers must check the index as well.
    return index >= 0 ? desc_->paramdefs[static_cast<std::size_t>(index)].type : ParamType2(-1);
}

ParamDef& IParamBlock2::GetParamDef(ParamID id)
{
    return desc_->GetParamDef(id);
}

ParamBlockDesc2* IParamBlock2::GetDesc()
{
    ++descRequests_;
    return desc_;
}

void IParamBlock2::ReleaseDesc()
{
    ++descReleases_;
}

IParamBlock2::Param* IParamBlock2::Find(ParamID id, int tabIndex)
{
    const int index = IDtoIndex(id);
    if (index < 0)
        return nullptr;
    Param& param = params_[static_cast<std::size_t>(index)];
    // A non-null result guarantees that tabIndex is inside values, so callers index without a
    // further check.
    return tabIndex >= 0 && tabIndex < param.values.Count() ? &param : nullptr;
}

const IParamBlock2::Param* IParamBlock2::Find(ParamID id, int tabIndex) const
{
    // Casting const away is harmless because the other overload modifies nothing.
    return const_cast<IParamBlock2*>(this)->Find(id, tabIndex);
}

int IParamBlock2::Count(ParamID id) const
{
    const int index = IDtoIndex(id);
    return index >= 0 ? params_[static_cast<std::size_t>(index)].values.Count() : 0;
}

void IParamBlock2::SetCount(ParamID id, int count)
{
    const int index = IDtoIndex(id);
    // The index test comes first because is_tab is also true for the type of an unknown id.
    if (index >= 0 && is_tab(GetParameterType(id)))
        Resize(params_[static_cast<std::size_t>(index)], GetParameterType(id), count < 0 ? 0 : count);
}

// Returns the list's total length afterwards, not the number added, and 0 when nothing was
// appended. With 2 nodes held and 3 added, the accessor gets first 2 and count 3, and the result
// is 5 unless it changes the list. Entries are written directly, so the accessor's Set is not
// called for them.
int IParamBlock2::Append(ParamID id, int count, INode** nodes)
{
    const int index = IDtoIndex(id);
    if (index < 0 || GetParameterType(id) != TYPE_INODE_TAB || count <= 0)
        return 0;
    Param& param = params_[static_cast<std::size_t>(index)];
    const int first = param.values.Count();
    Resize(param, TYPE_INODE_TAB, first + count);
    for (int i = 0; i < count; ++i)
        param.values[first + i].r = nodes[i];
    if (PBAccessor* accessor = GetParamDef(id).accessor)
        accessor->TabChanged(tab_append, &param.values, this, id, first, count);
    // The accessor receives the values list itself and may change its length; this brings points
    // and strings back to the same count.
    Resize(param, TYPE_INODE_TAB, param.values.Count());
    return param.values.Count();
}

// The common end of the SetValue overloads and Assign. The accessor runs first and gets this
// function's own copy of the record by reference, so what it changes there is what gets stored.
// The time goes to the accessor alone; the block keeps one value per entry, not one per time.
BOOL IParamBlock2::Store(ParamID id, TimeValue t, int tabIndex, PB2Value value)
{
    Param* param = Find(id, tabIndex);
    if (param == nullptr)
        return FALSE;
    const ParamType2 type = GetParameterType(id);
    const int base = type & ~TYPE_TAB;
    if (PBAccessor* accessor = GetParamDef(id).accessor)
        accessor->Set(value, this, id, tabIndex, t);
    PB2Value& stored = param->values[tabIndex];
    // Copies the point's contents and keeps the record's own pointer. Storing value.p instead
    // would leave it pointing at the local copy in SetValue.
    if (base == TYPE_POINT3 || base == TYPE_RGBA)
        *stored.p = *value.p;
    else if (base == TYPE_STRING)
    {
        *param->strings[static_cast<std::size_t>(tabIndex)] = value.s != nullptr ? value.s : L"";
        // Assigning the text may move its buffer, so the record's pointer is fetched again.
        stored.s = param->strings[static_cast<std::size_t>(tabIndex)]->c_str();
    }
    else
        stored = value;
    return TRUE;
}

BOOL IParamBlock2::SetValue(ParamID id, TimeValue t, float value, int tabIndex)
{
    const int base = GetParameterType(id) & ~TYPE_TAB;
    PB2Value record;
    // The cast truncates toward zero: 2.9 is stored as 2, and 0.5 given to a TYPE_BOOL parameter
    // becomes 0.
    if (base == TYPE_INT || base == TYPE_BOOL)
        record.i = static_cast<int>(value);
    else if (base == TYPE_FLOAT)
        record.f = value;
    else
        return FALSE;
    return Store(id, t, tabIndex, record);
}

BOOL IParamBlock2::SetValue(ParamID id, TimeValue t, int value, int tabIndex)
{
    const int base = GetParameterType(id) & ~TYPE_TAB;
    PB2Value record;
    if (base == TYPE_INT || base == TYPE_BOOL)
        record.i = value;
    else if (base == TYPE_FLOAT)
        record.f = static_cast<float>(value);
    else
        return FALSE;
    return Store(id, t, tabIndex, record);
}

BOOL IParamBlock2::SetValue(ParamID id, TimeValue t, const Point3& value, int tabIndex)
{
    const int base = GetParameterType(id) & ~TYPE_TAB;
    if (base != TYPE_POINT3 && base != TYPE_RGBA)
        return FALSE;
    // Gives the accessor a point it can modify without touching the caller's const value; it need
    // only live until Store has copied it.
    Point3 copy = value;
    PB2Value record;
    record.p = &copy;
    return Store(id, t, tabIndex, record);
}

BOOL IParamBlock2::SetValue(ParamID id, TimeValue t, const Color& value, int tabIndex)
{
    return SetValue(id, t, Point3(value.r, value.g, value.b), tabIndex);
}

BOOL IParamBlock2::SetValue(ParamID id, TimeValue t, INode* value, int tabIndex)
{
    // An argument of type INode* selects this overload, which refuses TYPE_REFTARG parameters; for
    // those, pass the node as a ReferenceTarget*.
    if ((GetParameterType(id) & ~TYPE_TAB) != TYPE_INODE)
        return FALSE;
    PB2Value record;
    record.r = value;
    return Store(id, t, tabIndex, record);
}

BOOL IParamBlock2::SetValue(ParamID id, TimeValue t, ReferenceTarget* value, int tabIndex)
{
    const int base = GetParameterType(id) & ~TYPE_TAB;
    if (base != TYPE_REFTARG && base != TYPE_INODE)
        return FALSE;
    PB2Value record;
    record.r = value;
    return Store(id, t, tabIndex, record);
}

BOOL IParamBlock2::SetValue(ParamID id, TimeValue t, const MCHAR* value, int tabIndex)
{
    if ((GetParameterType(id) & ~TYPE_TAB) != TYPE_STRING)
        return FALSE;
    PB2Value record;
    record.s = value;
    return Store(id, t, tabIndex, record);
}

float IParamBlock2::GetFloat(ParamID id, TimeValue, int tabIndex) const
{
    const Param* param = Find(id, tabIndex);
    if (param == nullptr)
        return 0.0f;
    const int base = GetParameterType(id) & ~TYPE_TAB;
    // Reads the union member that the setters fill for this type, then converts; reading the other
    // member would reinterpret its bits.
    return base == TYPE_FLOAT                      ? param->values[tabIndex].f
           : base == TYPE_INT || base == TYPE_BOOL ? static_cast<float>(param->values[tabIndex].i)
                                                   : 0.0f;
}

int IParamBlock2::GetInt(ParamID id, TimeValue, int tabIndex) const
{
    const Param* param = Find(id, tabIndex);
    if (param == nullptr)
        return 0;
    const int base = GetParameterType(id) & ~TYPE_TAB;
    // A float value is truncated, so 3.7 reads as 3.
    return base == TYPE_INT || base == TYPE_BOOL ? param->values[tabIndex].i
           : base == TYPE_FLOAT                  ? static_cast<int>(param->values[tabIndex].f)
                                                 : 0;
}

Point3 IParamBlock2::GetPoint3(ParamID id, TimeValue, int tabIndex) const
{
    const Param* param = Find(id, tabIndex);
    const int base = GetParameterType(id) & ~TYPE_TAB;
    if (param == nullptr || (base != TYPE_POINT3 && base != TYPE_RGBA))
        return Point3::Origin;
    return *param->values[tabIndex].p;
}

Color IParamBlock2::GetColor(ParamID id, TimeValue t, int tabIndex) const
{
    const Point3 p = GetPoint3(id, t, tabIndex);
    return Color(p.x, p.y, p.z);
}

INode* IParamBlock2::GetINode(ParamID id, TimeValue, int tabIndex) const
{
    const Param* param = Find(id, tabIndex);
    if (param == nullptr || (GetParameterType(id) & ~TYPE_TAB) != TYPE_INODE)
        return nullptr;
    // A node parameter can also be set through the ReferenceTarget overload, so the stored target
    // need not be a node; the cast then gives null.
    return dynamic_cast<INode*>(param->values[tabIndex].r);
}

ReferenceTarget* IParamBlock2::GetReferenceTarget(ParamID id, TimeValue, int tabIndex) const
{
    const Param* param = Find(id, tabIndex);
    const int base = GetParameterType(id) & ~TYPE_TAB;
    if (param == nullptr || (base != TYPE_REFTARG && base != TYPE_INODE))
        return nullptr;
    return param->values[tabIndex].r;
}

const MCHAR* IParamBlock2::GetStr(ParamID id, TimeValue, int tabIndex) const
{
    const Param* param = Find(id, tabIndex);
    if (param == nullptr || (GetParameterType(id) & ~TYPE_TAB) != TYPE_STRING)
        return nullptr;
    // The pointer refers to the block's own text and lasts until the entry is next set or dropped.
    return param->strings[static_cast<std::size_t>(tabIndex)]->c_str();
}

PB2Value& IParamBlock2::GetPB2Value(ParamID id, int tabIndex)
{
    Param* param = Find(id, tabIndex);
    // A reference cannot signal a missing entry, so an unknown id or list index throws, unlike in
    // the getters. Writing through the returned record bypasses the accessor.
    if (param == nullptr)
        throw std::out_of_range("Invalid index passed into a Max SDK Tab::operator[]");
    return param->values[tabIndex];
}

Control* IParamBlock2::GetController(ParamID id, int tabIndex)
{
    return GetControllerByIndex(IDtoIndex(id), tabIndex);
}

Control* IParamBlock2::GetControllerByIndex(int index, int tabIndex)
{
    // Controllers exist for list index 0 alone. An unknown id arrives from GetController as -1 and
    // is rejected here.
    if (index < 0 || index >= NumParams() || tabIndex != 0)
        return nullptr;
    // A controller's reference index equals its parameter index, the same numbering SetController
    // uses; the unchecked cast relies on these slots holding nothing but controllers.
    return static_cast<Control*>(GetReference(index));
}

void IParamBlock2::SetController(ParamID id, int tabIndex, Control* control, BOOL)
{
    const int index = IDtoIndex(id);
    if (index >= 0 && tabIndex == 0 && !is_tab(GetParameterType(id)))
        ReplaceReference(index, control);
}

BOOL IParamBlock2::Assign(ParamID id, IParamBlock2* source, ParamID sourceId)
{
    // Types must match exactly, so an int is not converted to a float here. Two unknown ids would
    // compare equal, both being -1, hence the separate index test.
    if (source == nullptr || GetParameterType(id) != source->GetParameterType(sourceId) || IDtoIndex(id) < 0)
        return FALSE;
    const ParamType2 type = GetParameterType(id);
    const int count = source->Count(sourceId);
    if (is_tab(type))
        SetCount(id, count);
    // The target's count is read again on each pass because Store calls the accessor, which may
    // shorten the list. Entries are stored at time 0 and reach the accessor through Set, without a
    // TabChanged call.
    for (int i = 0; i < count && i < Count(id); ++i)
    {
        PB2Value value = source->GetPB2Value(sourceId, i);
        Store(id, 0, i, value);
    }
    return TRUE;
}

Interval IParamBlock2::GetValidity(TimeValue)
{
    return validity_;
}

IParamMap2* IParamBlock2::GetMap(MapID id)
{
    for (const auto& entry : maps_)
        if (entry.first == id)
            return entry.second;
    return nullptr;
}

void IParamBlock2::SetMap(IParamMap2* map, MapID id)
{
    // Replacing an existing entry keeps at most one per id. A null map leaves the entry in place,
    // and GetMap then answers null as if none had been set.
    for (auto& entry : maps_)
        if (entry.first == id)
        {
            entry.second = map;
            return;
        }
    maps_.emplace_back(id, map);
}
