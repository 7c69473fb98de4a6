/*
 * Answers questions about the host's scene by walking it anew on each call; nothing is cached. The
 * downward searches test nodes and recurse through children, and each has a short form that passes
 * the scene's root node. The search for the node behind a reference goes the other way, up through
 * dependents, with two functions calling each other. The particle searches reach a group or an
 * action list through a node's object and its Particle Flow object, and collecting groups by
 * action relies on the same membership test that callers can use directly.
 */
#include "Plugins/Autodesk/Max/MaxSceneLookups.h"

#include "NativeTools/AssertionHandler.h"
#include "NativeTools/StlExtensions.h"

#include <CoreInterface.h>
#include <IParticleGroup.h>

namespace Talvor::Plugins::Autodesk::Max
{

namespace
{

INode* SceneRoot()
{
    return GetCOREInterface()->GetRootNode();
}

bool HasObjectClass(INode* node, const Class_ID& classId)
{
    // Reads the object reference as it stands, without evaluating the node. On a node with
    // modifiers that is the derived object, so its class id is compared and not that of the base
    // object beneath.
    Object* object = node->GetObjectRef();
    return object != nullptr && object->ClassID() == classId;
}

// The node's particle-group interface, reached through its object's Particle Flow object.
IParticleGroup* GetParticleGroupOfNode(INode* node)
{
    Object* object = node != nullptr ? node->GetObjectRef() : nullptr;
    Object* particles = object != nullptr ? GetPFObject(object) : nullptr;
    // The interface id is what justifies the static cast; there is no run-time type check here.
    return particles != nullptr ? static_cast<IParticleGroup*>(particles->GetInterface(PARTICLEGROUP_INTERFACE))
                                : nullptr;
}

} // namespace

TriObject* GetTriObject(Object* object, TimeValue t)
{
    if (object == nullptr)
        return nullptr;
    // Tested before any conversion, so an object that already is a triangle mesh comes back as the
    // same pointer and the caller has nothing to delete.
    if (object->IsSubClassOf(triObjectClassID))
        return dynamic_cast<TriObject*>(object);
    if (object->CanConvertToType(triObjectClassID) == 0)
        return nullptr;
    Object* converted = object->ConvertToType(t, triObjectClassID);
    auto* tri = dynamic_cast<TriObject*>(converted);
    // A new object that is not a triangle-mesh object would otherwise be lost.
    if (tri == nullptr && converted != nullptr && converted != object)
        converted->DeleteThis();
    return tri;
}

INode* FindNodeOfReference(ReferenceMaker* maker)
{
    if (maker == nullptr)
        return nullptr;
    // A node ends the climb. This test comes first because a node is a reference target too and
    // would otherwise be searched for its own dependents.
    if (maker->SuperClassID() == BASENODE_CLASS_ID)
        return dynamic_cast<INode*>(maker);
    if (!maker->IsRefTarget())
        return nullptr;
    return FindNodeOfTarget(CheckedDynamicCast<ReferenceTarget>(maker));
}

INode* FindNodeOfTarget(ReferenceTarget* target)
{
    if (target == nullptr)
        return nullptr;
    DependentIterator dependents(target);
    // Calls back into FindNodeOfReference, so the two functions climb together: from a base object
    // under a modifier the path runs through the derived object to the node. Visited makers are
    // not remembered, so the end of the recursion relies on references forming no loop.
    while (ReferenceMaker* dependent = dependents.Next())
        if (INode* node = FindNodeOfReference(dependent))
            return node;
    return nullptr;
}

INode* FindNodeByObjectClass(SClass_ID superClass, const Class_ID& classId)
{
    return FindNodeByObjectClass(SceneRoot(), superClass, classId);
}

INode* FindNodeByObjectClass(INode* start, SClass_ID superClass, const Class_ID& classId)
{
    if (start == nullptr)
        return nullptr;
    Object* object = start->GetObjectRef();
    // The host identifies a class by superclass and class id together, so both must match.
    if (object != nullptr && object->SuperClassID() == superClass && object->ClassID() == classId)
        return start;
    for (int i = 0; i < start->NumberOfChildren(); ++i)
        if (INode* found = FindNodeByObjectClass(start->GetChildNode(i), superClass, classId))
            return found;
    return nullptr;
}

INode* FindNodeByName(std::wstring_view name)
{
    return FindNodeByName(SceneRoot(), name);
}

INode* FindNodeByName(INode* start, std::wstring_view name)
{
    if (start == nullptr)
        return nullptr;
    const MCHAR* own = start->GetName();
    // A string view must not be built from a null pointer, so a null name is replaced before the
    // comparison.
    if (std::wstring_view(own != nullptr ? own : L"") == name)
        return start;
    for (int i = 0; i < start->NumberOfChildren(); ++i)
        if (INode* found = FindNodeByName(start->GetChildNode(i), name))
            return found;
    return nullptr;
}

void CollectNodesByObjectClass(const Class_ID& classId, std::vector<INode*>& out)
{
    CollectNodesByObjectClass(SceneRoot(), classId, out);
}

void CollectNodesByObjectClass(INode* start, const Class_ID& classId, std::vector<INode*>& out)
{
    if (start == nullptr)
        return;
    // A match does not stop the descent, so matching nodes below this one are appended too. The
    // vector is not cleared; results follow what it already holds.
    if (HasObjectClass(start, classId))
        out.push_back(start);
    for (int i = 0; i < start->NumberOfChildren(); ++i)
        CollectNodesByObjectClass(start->GetChildNode(i), classId, out);
}

IParticleGroup* FindParticleGroup(INode* node)
{
    return FindParticleGroup(SceneRoot(), node);
}

IParticleGroup* FindParticleGroup(INode* start, INode* node)
{
    if (start == nullptr)
        return nullptr;
    // The start is not tested, only its children; each child is tested and then becomes the start
    // of the next level. A group sitting on the start node itself is therefore not found.
    for (int i = 0; i < start->NumberOfChildren(); ++i)
    {
        INode* child = start->GetChildNode(i);
        if (child == nullptr)
            continue;
        IParticleGroup* group = GetParticleGroupOfNode(child);
        if (group != nullptr && group->GetParticleSystem() == node)
            return group;
        if (IParticleGroup* found = FindParticleGroup(child, node))
            return found;
    }
    return nullptr;
}

bool DoesParticleGroupContainAction(IParticleGroup* group, INode* action)
{
    INode* listNode = group != nullptr ? group->GetActionList() : nullptr;
    Object* listObject = listNode != nullptr ? listNode->GetObjectRef() : nullptr;
    Object* particles = listObject != nullptr ? GetPFObject(listObject) : nullptr;
    auto* actionList =
        particles != nullptr ? static_cast<IPFActionList*>(particles->GetInterface(ACTIONLIST_INTERFACE)) : nullptr;
    // Each step above passes null on, so a null group, a missing list node and an object without
    // the interface all end here. The asserted condition is already known to be false, so the
    // assertion serves only to report, and the return keeps the null list from being used.
    if (actionList == nullptr)
    {
        TALVOR_ASSERT(actionList != nullptr);
        return false;
    }
    for (int i = 0; i < actionList->NumActions(); ++i)
        if (actionList->GetAction(i) == action)
            return true;
    return false;
}

void CollectParticleGroupsWithAction(INode* action, std::vector<IParticleGroup*>& out)
{
    CollectParticleGroupsWithAction(SceneRoot(), action, out);
}

void CollectParticleGroupsWithAction(INode* start, INode* action, std::vector<IParticleGroup*>& out)
{
    if (start == nullptr)
        return;
    for (int i = 0; i < start->NumberOfChildren(); ++i)
    {
        INode* child = start->GetChildNode(i);
        if (child == nullptr)
            continue;
        IParticleGroup* group = GetParticleGroupOfNode(child);
        // A group without an action list is reported by this test and skipped, and the walk goes
        // on.
        if (group != nullptr && DoesParticleGroupContainAction(group, action))
            out.push_back(group);
        CollectParticleGroupsWithAction(child, action, out);
    }
}

} // namespace Talvor::Plugins::Autodesk::Max
