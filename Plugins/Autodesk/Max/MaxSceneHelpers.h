#pragma once
// Helpers over the host's scene objects: the base object below a node's modifier stacks, the node that
// depends on a target, a node's top-most ancestor, object conversion with explicit ownership and the
// validity of object channels. Host main thread only; no state.

#include <inode.h>
#include <interval.h>
#include <object.h>

#include <memory>

namespace Talvor::Plugins::Autodesk::Max
{

// The object below every modifier stack of the node's object; null for a null node, a node without an
// object or a stack without a base.
Object* GetBaseObject(INode* node);
// The base object when its class id is id, else null.
Object* GetBaseObjectWithClassID(INode* node, Class_ID id);

// The first scene node among the target's dependents, searched depth first through dependents that are
// targets themselves; never the target itself. Null when there is none.
INode* FindDependentNode(ReferenceTarget* target);

// The node's ancestor just below the scene root (the node itself when its parent is the root or it has none).
INode* GetTopmostAncestor(INode* node);

// The object converted to the class at time t: a modifier stack is evaluated first, a geometric object or a
// shape converts itself; other objects, a null object and refused conversions give an owner of null.
// Ownership: when the conversion answers the very object it was asked of (the input, or the stack's
// evaluated object, which the host's pipeline owns), the owner only borrows it; a new object is owned and
// deleted once, with the last owner.
std::shared_ptr<Object> ConvertObjectToType(Object* object, Class_ID type, TimeValue t);

// FOREVER narrowed by the object's validity of each channel named in the bits (topology, geometry, texture
// coordinates, selection); other bits are ignored.
Interval GetChannelsValidity(Object* object, TimeValue t, DWORD channels);

} // namespace Talvor::Plugins::Autodesk::Max
