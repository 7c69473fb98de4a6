#pragma once
// Readable names of host codes for logs (superclass ids, reference messages, part masks) and small queries
// of what the host tells plug-ins: direct dependents, the local data of the modifier being edited, the
// object behind a script value, and an object's validity from its parameter block. No state; host main
// thread only.

#include <MaxScript.h>
#include <interval.h>
#include <modstack.h>
#include <plugapi.h>
#include <ref.h>

#include <cstdint>
#include <string>
#include <vector>

class INode;

namespace Talvor::Plugins::Autodesk::Max
{

// The host object a script value wraps, null for any other value (and for null).
ReferenceTarget* UnwrapMaxWrapper(Value* value);

// The superclass's name, or "0x" and the id in lower-case hexadecimal for one without a name.
std::string GetSuperClassName(SClass_ID superClass);
// The host's constant name of the reference message, or "unknown".
MSTR GetRefMessageName(unsigned int message);
// The names of the part masks wholly contained in the mask, each followed by ", ", in table order.
MSTR GetPartIdNames(std::uint64_t partMask);

// The number of the target's direct dependents; when makers is given, they are appended in the host's order.
int CountDirectDependents(ReferenceTarget* target, std::vector<ReferenceMaker*>* makers = nullptr);
// Empties localData and fills it with the non-null local data of the contexts of the modifier being edited;
// nodes, when given, gets the node of each of those contexts appended. The nodes the host handed out are
// disposed of afterwards. The host's node list must be as long as its context list: reading the node of a
// context past its end (when nodes is given) raises std::out_of_range.
void CollectModContextLocalData(std::vector<LocalModData*>& localData, std::vector<INode*>* nodes = nullptr);

// FOREVER narrowed by the object's first parameter block's validity, when it has one.
Interval GetParamBlockValidity(Animatable* object, TimeValue t);
// The empty interval while the object is being edited, else GetParamBlockValidity.
Interval GetLocalValidity(Animatable* object, TimeValue t);

} // namespace Talvor::Plugins::Autodesk::Max
