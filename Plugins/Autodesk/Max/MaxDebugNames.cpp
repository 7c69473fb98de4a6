/*
 * Turns host codes into text by scanning constant tables, and answers a few questions by asking
 * the host directly. The class and message lookups stop at the first equal entry and have a
 * substitute text, while the part-mask lookup goes through its whole table and joins the entries
 * that fit. Dependents are counted by a callback object that lives for one call. The editing check
 * of the validity queries comes first and otherwise hands over to the parameter-block query.
 */
#include "Plugins/Autodesk/Max/MaxDebugNames.h"

#include <CoreInterface.h>
#include <inode.h>
#include <iparamb2.h>

#include <fmt/format.h>

#include <iterator>

namespace Talvor::Plugins::Autodesk::Max
{

namespace
{

struct SuperClassName
{
    SClass_ID id;
    const char* name;
};

// Searched from the top for an exact match, so if an id were entered twice, the first entry would
// win.
constexpr SuperClassName superClassNames[] = {
    {GEOMOBJECT_CLASS_ID, "Object"},
    {SHAPE_CLASS_ID, "Shape"},
    {HELPER_CLASS_ID, "Helper"},
    {OSM_CLASS_ID, "Modifier"},
    {WSM_CLASS_ID, "Space Warp"},
    {TEXMAP_CLASS_ID, "Texture Map"},
    {CTRL_FLOAT_CLASS_ID, "Float Controller"},
    {CTRL_POINT2_CLASS_ID, "Point2 Controller"},
    {CTRL_POINT3_CLASS_ID, "Point3 Controller"},
    {CTRL_MATRIX3_CLASS_ID, "Matrix3 Controller"},
    {CTRL_COLOR_CLASS_ID, "Color Controller"},
    {CTRL_POSITION_CLASS_ID, "Position Controller"},
    {CTRL_SCALE_CLASS_ID, "Scale Controller"},
};

struct MessageName
{
    unsigned int code;
    const wchar_t* name;
};

// Codes are compared whole, not as ranges: 0x10000 gives REFMSG_USER, but 0x10001 has no entry and
// comes out as unknown.
constexpr MessageName refMessageNames[] = {
    {0x10, L"REFMSG_LOOPTEST"},
    {0x20, L"REFMSG_TARGET_DELETED"},
    {0x21, L"REFMSG_MODAPP_DELETING"},
    {0x30, L"REFMSG_EVAL"},
    {0x40, L"REFMSG_RESET_ORIGIN"},
    {0x50, L"REFMSG_CHANGE"},
    {0x70, L"REFMSG_FLAGDEPENDENTS"},
    {0x80, L"REFMSG_TARGET_SELECTIONCHANGE"},
    {0x90, L"REFMSG_BEGIN_EDIT"},
    {0xA0, L"REFMSG_END_EDIT"},
    {0xB0, L"REFMSG_DISABLE"},
    {0xC0, L"REFMSG_ENABLE"},
    {0xD0, L"REFMSG_TURNON"},
    {0xE0, L"REFMSG_TURNOFF"},
    {0xF0, L"REFMSG_LOOKAT_TARGET_DELETED"},
    {0xF1, L"REFMSG_INVALIDATE_IF_BG"},
    {0xF2, L"REFMSG_MOD_DISPLAY_ON"},
    {0xF3, L"REFMSG_MOD_DISPLAY_OFF"},
    {0xF4, L"REFMSG_MOD_EVAL"},
    {0xF5, L"REFMSG_IS_OK_TO_CHANGE_TOPOLOGY"},
    {0xF6, L"REFMSG_NODE_LINK"},
    {0xF7, L"REFMSG_NODE_NAMECHANGE"},
    {0xF8, L"REFMSG_OBREF_CHANGE"},
    {0xF9, L"REFMSG_MODIFIER_ADDED"},
    {0xFA, L"REFMSG_CONTROLREF_CHANGE"},
    {0xFC, L"REFMSG_GET_PARAM_DIM"},
    {0xFD, L"REFMSG_GET_CONTROL_DIM"},
    {0xFE, L"REFMSG_TM_CHANGE"},
    {0xFF, L"REFMSG_RANGE_CHANGE"},
    {0x100, L"REFMSG_LINEHEIGHT_CHANGE"},
    {0x101, L"REFMSG_BECOMING_ANIMATED"},
    {0x102, L"REFMSG_SUBANIM_STRUCTURE_CHANGED"},
    {0x103, L"REFMSG_REF_DELETED"},
    {0x104, L"REFMSG_REF_ADDED"},
    {0x105, L"REFMSG_BRANCHED_HISTORY_CHANGED"},
    {0x106, L"REFMSG_NODEINSELSET_CHANGED"},
    {0x107, L"REFMSG_TEST_DEPENDENCY"},
    {0x108, L"REFMSG_WANT_SHOWPARAMLEVEL"},
    {0x109, L"REFMSG_BEFORE_PASTE"},
    {0x10A, L"REFMSG_NOTIFY_PASTE"},
    {0x10B, L"REFMSG_UV_SYM_CHANGE"},
    {0x10C, L"REFMSG_GET_NODE_NAME"},
    {0x10D, L"REFMSG_SEL_NODES_DELETED"},
    {0x10E, L"REFMSG_PRENOTIFY_PASTE"},
    {0x10F, L"REFMSG_SHAPE_START_CHANGE"},
    {0x110, L"REFMSG_SHAPE_END_CHANGE"},
    {0x111, L"REFMSG_TEXMAP_REMOVED"},
    {0x112, L"REFMSG_FLAG_NODES_WITH_SEL_DEPENDENTS"},
    {0x120, L"REFMSG_CONTAINED_SHAPE_POS_CHANGE"},
    {0x121, L"REFMSG_CONTAINED_SHAPE_SEL_CHANGE"},
    {0x122, L"REFMSG_CONTAINED_SHAPE_GENERAL_CHANGE"},
    {0x130, L"REFMSG_SELECT_BRANCH"},
    {0x140, L"REFMSG_MOUSE_CYCLE_STARTED"},
    {0x150, L"REFMSG_MOUSE_CYCLE_COMPLETED"},
    {0x161, L"REFMSG_CHECK_FOR_INVALID_BIND"},
    {0x162, L"REFMSG_OBJECT_CACHE_DUMPED"},
    {0x170, L"REFMSG_SFX_CHANGE"},
    {0x180, L"REFMSG_OBJXREF_UPDATEMAT"},
    {0x181, L"REFMSG_OBJXREF_UPDATECTRL"},
    {0x190, L"REFMSG_OBJXREF_GETNODES"},
    {0x191, L"REFMSG_CTRLXREF_GETNODES"},
    {0x192, L"REFMSG_MTLXREF_GETNODES"},
    {0x200, L"REFMSG_OBJECT_REPLACED"},
    {0x210, L"REFMSG_NODE_WIRECOLOR_CHANGED"},
    {0x211, L"REFMSG_NUM_SUBOBJECTTYPES_CHANGED"},
    {0x220, L"REFMSG_GET_NODE_HANDLE"},
    {0x230, L"REFMSG_END_MODIFY_PARAMS"},
    {0x231, L"REFMSG_BEGIN_MODIFY_PARAMS"},
    {0x233, L"REFMSG_NODE_HANDLE_CHANGED"},
    {0x234, L"REFMSG_NODE_WSCACHE_UPDATED"},
    {0x235, L"REFMSG_NODE_MATERIAL_CHANGED"},
    {0x236, L"REFMSG_SUBANIM_NUMBER_CHANGED"},
    {0x237, L"REFMSG_NODE_FLAGOMB_RENDER"},
    {0x238, L"REFMSG_NODE_GI_PROP_CHANGED"},
    {0x239, L"REFMSG_KEY_SELECTION_CHANGED"},
    {0x240, L"REFMSG_NODE_RENDERING_PROP_CHANGED"},
    {0x241, L"REFMSG_NODE_DISPLAY_PROP_CHANGED"},
    {0x250, L"REFMSG_MXS_CUSTATTRIB_CHANGE"},
    {0x255, L"REFMSG_NODE_PRE_DELETE"},
    {0x260, L"REFMSG_LOCKED"},
    {0x261, L"REFMSG_UNLOCKED"},
    {0x270, L"REFMSG_OBJECT_DEFINITION_CHANGE_BEGIN"},
    {0x271, L"REFMSG_OBJECT_DEFINITION_CHANGE_END"},
    {0x275, L"REFMSG_DISPLAY_MATERIAL_CHANGE"},
    {0x10000, L"REFMSG_USER"},
};

struct PartName
{
    std::uint64_t mask;
    const wchar_t* name;
};

// Not sorted by value; this order is the order of the names in the result. Combined masks stand
// beside single bits: PART_OBJ is 0x3, PART_TOPO and PART_GEOM together. PART_ALL lacks some
// listed bits, such as 0x800 and 0x10000, so those names can appear beside it.
constexpr PartName partNames[] = {
    {0x1, L"PART_TOPO"},
    {0x2, L"PART_GEOM"},
    {0x4, L"PART_TEXMAP"},
    {0x8, L"PART_MTL"},
    {0x10, L"PART_SELECT"},
    {0x20, L"PART_SUBSEL_TYPE"},
    {0x40, L"PART_DISPLAY"},
    {0x80, L"PART_VERTCOLOR"},
    {0x100, L"PART_GFX_DATA"},
    {0x200, L"PART_DISP_APPROX"},
    {0x2000, L"PART_EXTENSION"},
    {0x400, L"PART_TM_CHAN"},
    {0x80000000, L"PART_MTL_CHAN"},
    {0x800, L"PART_OBJECT_TYPE"},
    {0x1000, L"PART_TM"},
    {0x3, L"PART_OBJ"},
    {0x20000000, L"PART_EXCLUDE_RADIOSITY"},
    {0x40000000, L"PART_HIDESTATE"},
    {0x10000, L"PART_MXS_PROPCHANGE"},
    {0x800037FF, L"PART_ALL"},
};

// Counts the enumeration's calls: the first is the target itself, every later one a direct dependent,
// whose own dependents are skipped.
class DirectDependentCounter : public DependentEnumProc
{
public:
    explicit DirectDependentCounter(std::vector<ReferenceMaker*>* makers) : makers_(makers) {}
    int proc(ReferenceMaker* maker) override
    {
        // The post-increment lets only the first call in here. Going on from the target is what
        // makes the enumeration reach its dependents; skipping at this point would leave nothing
        // to count.
        if (calls_++ == 0)
            return DEP_ENUM_CONTINUE;
        if (makers_ != nullptr)
            makers_->push_back(maker);
        // Skip leaves out this maker's own dependents but lets the enumeration go on with the next
        // one, so the count stays at one level.
        return DEP_ENUM_SKIP;
    }
    int Calls() const { return calls_; }

private:
    std::vector<ReferenceMaker*>* makers_;
    int calls_ = 0;
};

} // namespace

ReferenceTarget* UnwrapMaxWrapper(Value* value)
{
    auto* wrapper = dynamic_cast<MAXWrapper*>(value);
    return wrapper != nullptr ? wrapper->Get() : nullptr;
}

std::string GetSuperClassName(SClass_ID superClass)
{
    for (const SuperClassName& entry : superClassNames)
        if (entry.id == superClass)
            return entry.name;
    // An unnamed id 0xABC becomes "0xabc", so the log still identifies the class.
    return fmt::format("0x{:x}", superClass);
}

MSTR GetRefMessageName(unsigned int message)
{
    for (const MessageName& entry : refMessageNames)
        if (entry.code == message)
            return entry.name;
    return L"unknown";
}

MSTR GetPartIdNames(std::uint64_t partMask)
{
    MSTR names;
    // Comparing with the whole mask matters: 0x1 gives only PART_TOPO, while 0x3 gives "PART_TOPO,
    // PART_GEOM, PART_OBJ, ". A test for a common bit would name PART_OBJ for 0x1 too. A value of
    // 0 gives an empty string.
    for (const PartName& entry : partNames)
        if ((partMask & entry.mask) == entry.mask)
            names.append(entry.name).append(L", ");
    return names;
}

int CountDirectDependents(ReferenceTarget* target, std::vector<ReferenceMaker*>* makers)
{
    if (target == nullptr)
        return 0;
    DirectDependentCounter counter(makers);
    target->DoEnumDependents(&counter);
    // The target's own call is taken off: four calls mean three dependents.
    return counter.Calls() - 1;
}

void CollectModContextLocalData(std::vector<LocalModData*>& localData, std::vector<INode*>* nodes)
{
    ModContextList contexts;
    INodeTab hostNodes;
    // The node at an index belongs to the context at the same index, which the loop below relies
    // on.
    GetCOREInterface()->GetModContexts(contexts, hostNodes);
    // The host's nodes are temporary handles, given back also when a lookup below fails.
    struct DisposeNodes
    {
        INodeTab& nodes;
        ~DisposeNodes()
        {
            for (int i = 0; i < nodes.Count(); ++i)
                if (nodes[i] != nullptr)
                    nodes[i]->DisposeTemporary();
        }
    } dispose{hostNodes};
    // Only localData is emptied; nodes keeps what it held, so the two results line up by index
    // only when the caller passes an empty nodes.
    localData.clear();
    for (int i = 0; i < contexts.Count(); ++i)
    {
        ModContext* context = contexts[i];
        // A context without local data is left out of both results, which is why the node is taken
        // by i and not by the size of localData.
        if (context == nullptr || context->localData == nullptr)
            continue;
        localData.push_back(context->localData);
        if (nodes != nullptr)
            nodes->push_back(hostNodes[i]);
    }
}

Interval GetParamBlockValidity(Animatable* object, TimeValue t)
{
    Interval validity = FOREVER;
    // Only block 0 is asked, so further blocks do not narrow the result. A null object, one
    // without blocks or a null first block leaves FOREVER.
    if (object != nullptr && object->NumParamBlocks() > 0)
        if (IParamBlock2* block = object->GetParamBlock(0))
            validity &= block->GetValidity(t);
    return validity;
}

Interval GetLocalValidity(Animatable* object, TimeValue t)
{
    // Tested before the parameter block, whose validity could still be long during an edit; the
    // empty interval makes the object count as valid at no time.
    if (object != nullptr && object->TestAFlag(A_OBJECT_BEING_EDITED))
        return NEVER;
    return GetParamBlockValidity(object, t);
}

} // namespace Talvor::Plugins::Autodesk::Max
