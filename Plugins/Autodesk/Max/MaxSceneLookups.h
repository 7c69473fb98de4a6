#pragma once
// Lookups in the host's scene: a triangle-mesh object from any object, the node behind a reference, nodes
// by object class or by name, Particle Flow groups and their actions. The scene-root forms start at the
// core interface's root node; the others walk the given node's subtree, the node first, then each child's
// subtree in order. Host main thread only; no state, and nothing returned is owned unless stated.

#include <inode.h>
#include <object.h>
#include <plugapi.h>
#include <triobj.h>

#include <string_view>
#include <vector>

class IParticleGroup;

namespace Talvor::Plugins::Autodesk::Max
{

// The object itself when it is a triangle-mesh object, else its conversion to one, else null.
// Ownership: a result that differs from the object is a new object that the caller deletes (DeleteThis);
// a conversion that made something other than a triangle-mesh object is deleted here.
TriObject* GetTriObject(Object* object, TimeValue t);

// The maker itself when it is a node; for a reference target the first node found through its dependents
// (depth first, in dependent order); null otherwise.
INode* FindNodeOfReference(ReferenceMaker* maker);
// The first node found through the target's dependents (never the target itself); null when none.
INode* FindNodeOfTarget(ReferenceTarget* target);

// The first node (pre-order) whose object reference has the superclass and the class id.
INode* FindNodeByObjectClass(SClass_ID superClass, const Class_ID& classId);
INode* FindNodeByObjectClass(INode* start, SClass_ID superClass, const Class_ID& classId);
// The first node (pre-order) whose name equals the name exactly (case-sensitive).
INode* FindNodeByName(std::wstring_view name);
INode* FindNodeByName(INode* start, std::wstring_view name);
// Appends every node (pre-order) whose object reference has the class id.
void CollectNodesByObjectClass(const Class_ID& classId, std::vector<INode*>& out);
void CollectNodesByObjectClass(INode* start, const Class_ID& classId, std::vector<INode*>& out);

// The particle group, among the descendants of the scene root, whose particle system is the node; null when
// none.
IParticleGroup* FindParticleGroup(INode* node);
IParticleGroup* FindParticleGroup(INode* start, INode* node);
// Whether the group's action list holds the action node; a group without an action list is reported
// ("actionList != nullptr") and answers false.
bool DoesParticleGroupContainAction(IParticleGroup* group, INode* action);
// Appends every particle group below the start (pre-order, the start itself excluded) whose action list
// holds the action.
void CollectParticleGroupsWithAction(INode* action, std::vector<IParticleGroup*>& out);
void CollectParticleGroupsWithAction(INode* start, INode* action, std::vector<IParticleGroup*>& out);

} // namespace Talvor::Plugins::Autodesk::Max
