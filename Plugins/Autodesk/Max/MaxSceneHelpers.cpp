/*
 * Follows the host's links from a node to its base object or ancestors, converts objects and
 * intersects channel validity. ConvertObjectToType is the one function here that can hand over
 * ownership, and the deleter in the pointer it returns decides whether the object is freed.
 */
#include "Plugins/Autodesk/Max/MaxSceneHelpers.h"

#include "Plugins/Autodesk/Max/MaxSceneLookups.h"

#include "NativeTools/SmartPointers.h"

#include <modstack.h>

namespace Talvor::Plugins::Autodesk::Max
{

Object* GetBaseObject(INode* node)
{
    if (node == nullptr)
        return nullptr;
    Object* object = node->GetObjectRef();
    // Derived objects can be stacked, so the walk repeats: derived, derived, box ends at the box.
    // A failed cast gives null and ends it too.
    while (object != nullptr && object->SuperClassID() == GEN_DERIVOB_CLASS_ID)
    {
        auto* derived = dynamic_cast<IDerivedObject*>(object);
        object = derived != nullptr ? derived->GetObjRef() : nullptr;
    }
    return object;
}

Object* GetBaseObjectWithClassID(INode* node, Class_ID id)
{
    Object* base = GetBaseObject(node);
    return base != nullptr && base->ClassID() == id ? base : nullptr;
}

INode* FindDependentNode(ReferenceTarget* target)
{
    return FindNodeOfTarget(target);
}

INode* GetTopmostAncestor(INode* node)
{
    if (node == nullptr)
        return nullptr;
    // The step up is taken only while the parent is not the root: for root, A, B, C the walk from
    // C ends at A.
    for (INode* parent = node->GetParentNode(); parent != nullptr && !parent->IsRootNode();
         parent = parent->GetParentNode())
        node = parent;
    return node;
}

std::shared_ptr<Object> ConvertObjectToType(Object* object, Class_ID type, TimeValue t)
{
    if (object == nullptr)
        return {};
    Object* source = nullptr;
    switch (object->SuperClassID())
    {
    case GEN_DERIVOB_CLASS_ID:
        // The stack's evaluated result at this time, not the derived object itself, is what gets
        // converted.
        if (auto* derived = dynamic_cast<IDerivedObject*>(object))
            source = derived->Eval(t, 0).obj;
        break;
    case GEOMOBJECT_CLASS_ID:
    case SHAPE_CLASS_ID:
        source = object;
        break;
    default:
        break;
    }
    if (source == nullptr || source->CanConvertToType(type) == 0)
        return std::shared_ptr<Object>(static_cast<Object*>(nullptr), NullDeleter());
    Object* converted = source->ConvertToType(t, type);
    // The object asked to convert answers itself when it already is of the type; it belongs to the
    // scene or to the stack's pipeline then, never to us.
    if (converted == nullptr || converted == source)
        return std::shared_ptr<Object>(converted, NullDeleter());
    // Host objects are freed through DeleteThis, which lets the object's own class decide how its
    // memory is released.
    return std::shared_ptr<Object>(converted, [](Object* made) { made->DeleteThis(); });
}

Interval GetChannelsValidity(Object* object, TimeValue t, DWORD channels)
{
    // Starting from FOREVER, each intersection can only narrow the result: topology valid for 0 to
    // 100 and geometry for 20 to 40 give 20 to 40.
    Interval validity = FOREVER;
    if (object == nullptr)
        return validity;
    for (const int channel : {TOPO_CHAN_NUM, GEOM_CHAN_NUM, TEXMAP_CHAN_NUM, SELECT_CHAN_NUM})
        if ((channels & (1u << channel)) != 0)
            validity &= object->ChannelValidity(t, channel);
    return validity;
}

} // namespace Talvor::Plugins::Autodesk::Max
