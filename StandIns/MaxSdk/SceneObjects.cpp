// Animatables, references, pipeline objects, modifier stacks and scene nodes of the stand-in host.

#include "SceneState.h"
#include "StandInObjects.h"
#include "iparamb2.h"
#include "polyobj.h"
#include "triobj.h"

#include <algorithm>

using Talvor::MaxSdkDetail::GetSceneState;

BaseInterface::~BaseInterface() = default;

BaseInterface* InterfaceServer::GetInterface(Interface_ID)
{
    return nullptr;
}

// Records the address of the Animatable part, which is what IsAlive looks up.
Animatable::Animatable()
{
    GetSceneState().alive.insert(this);
}

Animatable::~Animatable()
{
    auto& state = GetSceneState();
    state.alive.erase(this);
    ++state.deletions;
}

void Animatable::DeleteThis()
{
    delete this;
}

// Releases the targets through DeleteAllRefs, so those that nothing else references end together
// with this maker.
ReferenceMaker::~ReferenceMaker()
{
    DeleteAllRefs();
}

RefTargetHandle ReferenceMaker::GetReference(int which) const
{
    return which >= 0 && which < NumRefs() ? references_[static_cast<std::size_t>(which)] : nullptr;
}

// Puts target, which may be null, into the slot and grows the table when needed. The maker appears
// at most once in a target's dependents, however many of its slots hold that target. Setting the
// same target again changes nothing.
RefResult ReferenceMaker::ReplaceReference(int which, RefTargetHandle target)
{
    if (which < 0)
        return REF_FAIL;
    if (which >= NumRefs())
        references_.resize(static_cast<std::size_t>(which) + 1, nullptr);
    ReferenceTarget* const old = references_[static_cast<std::size_t>(which)];
    if (old == target)
        return REF_SUCCEED;
    // The new target is linked before the old one is released. If the old target held the last
    // other reference to the new one, releasing it first would end the new target as well.
    references_[static_cast<std::size_t>(which)] = target;
    if (target != nullptr &&
        std::find(target->dependents_.begin(), target->dependents_.end(), this) == target->dependents_.end())
        target->dependents_.push_back(this);
    // The old target loses this maker when its last slot is gone. With the same target in slots 0
    // and 2, clearing slot 2 keeps the link and clearing slot 0 then removes it.
    if (old != nullptr && std::find(references_.begin(), references_.end(), old) == references_.end())
    {
        std::erase(old->dependents_, this);
        // As in the host, a target nothing references any more ends itself.
        if (old->dependents_.empty())
            old->DeleteThis();
    }
    return REF_SUCCEED;
}

// Goes through ReplaceReference for each slot so that dependents are updated and unreferenced
// targets end; the table is emptied afterwards.
void ReferenceMaker::DeleteAllRefs()
{
    for (int i = NumRefs() - 1; i >= 0; --i)
        ReplaceReference(i, nullptr);
    references_.clear();
}

// Dependents remain here only if the target is deleted while still referenced. That is counted,
// and the makers' slots are set to null so that they do not dangle. A target ended by
// ReplaceReference has an empty list and is not counted.
ReferenceTarget::~ReferenceTarget()
{
    if (dependents_.empty())
        return;
    ++GetSceneState().referencedDeletions;
    const std::vector<ReferenceMaker*> dependents = std::move(dependents_);
    // Writes the slots directly: ReplaceReference would find the emptied dependents list and call
    // DeleteThis on an object already being destroyed.
    for (ReferenceMaker* dependent : dependents)
        std::replace(dependent->references_.begin(), dependent->references_.end(), static_cast<ReferenceTarget*>(this),
                     static_cast<ReferenceTarget*>(nullptr));
}

namespace
{

// Walks depth first from the maker up through its dependents, calling the procedure before going
// further. The visited list keeps shared dependents from being reported twice and stops the walk
// on cycles.
int EnumDependents(ReferenceMaker* maker, DependentEnumProc* procedure, std::vector<ReferenceMaker*>& visited)
{
    if (std::find(visited.begin(), visited.end(), maker) != visited.end())
        return DEP_ENUM_CONTINUE;
    visited.push_back(maker);
    const int answer = procedure->proc(maker);
    if (answer == DEP_ENUM_HALT)
        return DEP_ENUM_HALT;
    // A skip leaves out what depends on this maker, while its siblings are still visited. A maker
    // that is no reference target has no dependents, and the cast below needs this test.
    if (answer == DEP_ENUM_SKIP || !maker->IsRefTarget())
        return DEP_ENUM_CONTINUE;
    // Iterates over a copy, as the procedure may change the list.
    const std::vector<ReferenceMaker*> dependents = static_cast<ReferenceTarget*>(maker)->Dependents();
    for (ReferenceMaker* dependent : dependents)
        if (EnumDependents(dependent, procedure, visited) == DEP_ENUM_HALT)
            return DEP_ENUM_HALT;
    return DEP_ENUM_CONTINUE;
}

} // namespace

// The procedure sees this target itself first, then its dependents. Returns 1 if the procedure
// halted the walk, else 0.
int ReferenceTarget::DoEnumDependents(DependentEnumProc* procedure)
{
    if (procedure == nullptr)
        return 0;
    std::vector<ReferenceMaker*> visited;
    return EnumDependents(this, procedure, visited) == DEP_ENUM_HALT ? 1 : 0;
}

ReferenceMaker* DependentIterator::Next()
{
    if (target_ == nullptr || next_ >= target_->Dependents().size())
        return nullptr;
    return target_->Dependents()[next_++];
}

ObjectState Object::Eval(TimeValue)
{
    return ObjectState(this);
}

int Object::CanConvertToType(Class_ID type)
{
    return ClassID() == type ? 1 : 0;
}

Object* Object::ConvertToType(TimeValue, Class_ID type)
{
    return ClassID() == type ? this : nullptr;
}

BOOL Object::IsSubClassOf(Class_ID type)
{
    return ClassID() == type ? TRUE : FALSE;
}

Interval Object::ChannelValidity(TimeValue, int)
{
    return FOREVER;
}

int TriObject::CanConvertToType(Class_ID type)
{
    return type == triObjectClassID || type == polyObjectClassID ? 1 : 0;
}

// Returns this object for its own type and a new, default-constructed one for the other, with no
// geometry carried over. A caller must compare the result with the original before deleting it.
Object* TriObject::ConvertToType(TimeValue, Class_ID type)
{
    if (type == triObjectClassID)
        return this;
    if (type == polyObjectClassID)
        return new PolyObject;
    return nullptr;
}

TriObject* CreateNewTriObject()
{
    return new TriObject;
}

int PolyObject::CanConvertToType(Class_ID type)
{
    return type == triObjectClassID || type == polyObjectClassID ? 1 : 0;
}

Object* PolyObject::ConvertToType(TimeValue, Class_ID type)
{
    if (type == polyObjectClassID)
        return this;
    if (type == triObjectClassID)
        return new TriObject;
    return nullptr;
}

// References of a derived object: 0 the object it derives from, 1 the evaluated object set in its place,
// then the modifiers.
ObjectState IDerivedObject::Eval(TimeValue t, int)
{
    // A set evaluated object takes precedence over the base. The modifiers are not applied here,
    // so their effect on the result has to be supplied through SetEvaluatedObject.
    if (auto* result = static_cast<Object*>(GetReference(1)))
        return ObjectState(result);
    Object* base = GetObjRef();
    return base != nullptr ? base->Eval(t) : ObjectState();
}

Object* IDerivedObject::GetObjRef()
{
    return static_cast<Object*>(GetReference(0));
}

RefResult IDerivedObject::ReferenceObject(Object* object)
{
    return ReplaceReference(0, object);
}

int IDerivedObject::NumModifiers()
{
    return static_cast<int>(modifiers_.size());
}

Modifier* IDerivedObject::GetModifier(int index)
{
    return index >= 0 && index < NumModifiers() ? modifiers_[static_cast<std::size_t>(index)] : nullptr;
}

// Inserts into the stack at the given position but references the modifier in a new slot at the
// end. Adding a third modifier with before 0 puts it at stack index 0 and in reference slot 2 + 3
// - 1 = 4, so a stack index must not be used to compute a slot.
void IDerivedObject::AddModifier(Modifier* modifier, ModContext*, int before)
{
    if (modifier == nullptr)
        return;
    // A negative position means the front, and one beyond the stack means its end.
    const auto at = std::min<std::size_t>(before > 0 ? static_cast<std::size_t>(before) : 0, modifiers_.size());
    modifiers_.insert(modifiers_.begin() + static_cast<std::ptrdiff_t>(at), modifier);
    ReplaceReference(2 + static_cast<int>(modifiers_.size()) - 1, modifier);
}

void IDerivedObject::SetEvaluatedObject(Object* result)
{
    ReplaceReference(1, result);
}

IDerivedObject* CreateDerivedObject(Object* object)
{
    auto* derived = new IDerivedObject;
    derived->ReferenceObject(object);
    return derived;
}

INode::INode(const wchar_t* name) : name_(name != nullptr ? name : L"") {}

// Deletes the whole subtree, after unlinking the node from its parent so that the parent keeps no
// dangling child.
INode::~INode()
{
    if (parent_ != nullptr)
        std::erase(parent_->children_, this);
    const std::vector<INode*> children = std::move(children_);
    for (INode* child : children)
    {
        // Cleared first so that the child's destructor does not reach back into this
        // half-destroyed node.
        child->parent_ = nullptr;
        delete child;
    }
}

Object* INode::GetObjectRef()
{
    return static_cast<Object*>(GetReference(0));
}

RefResult INode::SetObjectRef(Object* object)
{
    return ReplaceReference(0, object);
}

// The result is stored in the node and returned by reference, so the next evaluation of the same
// node overwrites it.
const ObjectState& INode::EvalWorldState(TimeValue t, BOOL)
{
    Object* object = GetObjectRef();
    state_ = object != nullptr ? object->Eval(t) : ObjectState();
    return state_;
}

INode* INode::GetChildNode(int index) const
{
    return index >= 0 && index < NumberOfChildren() ? children_[static_cast<std::size_t>(index)] : nullptr;
}

// A node has one parent at a time, so it leaves the old one first. Attaching a child again to the
// same parent moves it to the end of the list. The transform is not touched.
void INode::AttachChild(INode* child, int)
{
    if (child == nullptr || child == this)
        return;
    if (child->parent_ != nullptr)
        std::erase(child->parent_->children_, child);
    child->parent_ = this;
    children_.push_back(child);
}

void INode::Detach(TimeValue, int)
{
    if (parent_ != nullptr)
        std::erase(parent_->children_, this);
    parent_ = nullptr;
}

// Narrows the caller's interval instead of setting it, so it must hold a meaningful value
// beforehand, such as FOREVER.
Matrix3 INode::GetNodeTM(TimeValue, Interval* valid)
{
    if (valid != nullptr)
        *valid &= tmValidity_;
    return tm_;
}

void INode::SetNodeTM(TimeValue, const Matrix3& tm)
{
    tm_ = tm;
}

Matrix3 INode::GetObjectTM(TimeValue t, Interval* valid)
{
    return GetNodeTM(t, valid);
}

// Just counts the call; the node stays alive and its owner still has to delete it.
void INode::DisposeTemporary()
{
    ++GetSceneState().disposedTemporaries;
}

namespace Talvor
{

int StandInObject::CanConvertToType(Class_ID type)
{
    return type == id_ || conversions_.count(type) != 0 ? 1 : 0;
}

// The object's own id wins over a registered conversion. Otherwise the registered function is
// called anew for each conversion and decides what is returned.
Object* StandInObject::ConvertToType(TimeValue, Class_ID type)
{
    if (type == id_)
        return this;
    const auto found = conversions_.find(type);
    return found != conversions_.end() ? found->second() : nullptr;
}

Interval StandInObject::ChannelValidity(TimeValue, int channel)
{
    const auto found = validities_.find(channel);
    return found != validities_.end() ? found->second : FOREVER;
}

IParamBlock2* StandInObject::GetParamBlock(int index)
{
    return index >= 0 && index < NumParamBlocks() ? blocks_[static_cast<std::size_t>(index)] : nullptr;
}

// A null block keeps its index in blocks_ but takes no reference slot, so block indices and slots
// can differ. NumRefs() as the slot number appends a new one.
void StandInObject::AddParamBlock(IParamBlock2* block)
{
    blocks_.push_back(block);
    if (block != nullptr)
        ReplaceReference(NumRefs(), block);
}

} // namespace Talvor

// Descends through nested derived objects to the first object that is not one. Null, whether
// passed in or found as a base, ends the loop and is returned.
Object* GetPFObject(Object* object)
{
    while (auto* derived = dynamic_cast<IDerivedObject*>(object))
        object = derived->GetObjRef();
    return object;
}

namespace Talvor
{

// The cast selects the IParticleGroup part of the object before the pointer becomes a
// BaseInterface; other ids are left to the base class.
BaseInterface* StandInParticleGroup::GetInterface(Interface_ID id)
{
    return id == PARTICLEGROUP_INTERFACE ? static_cast<IParticleGroup*>(this) : StandInObject::GetInterface(id);
}

BaseInterface* StandInActionList::GetInterface(Interface_ID id)
{
    return id == ACTIONLIST_INTERFACE ? static_cast<IPFActionList*>(this) : StandInObject::GetInterface(id);
}

INode* StandInActionList::GetAction(int index) const
{
    return index >= 0 && index < NumActions() ? actions_[static_cast<std::size_t>(index)] : nullptr;
}

} // namespace Talvor
