/*
 * Restricts node parameters, single or in tables, to nodes whose object fits a wanted class.
 * Validators decide whether one value is acceptable, and an accessor applies a validator when the
 * parameter changes, emptying a single value or removing table entries that fail. The getters
 * return raw pointers to shared objects held in function statics until the process ends, so
 * callers must not delete them.
 */
#include "Plugins/Autodesk/Max/NodeTabParameterHelpers.h"

#include "Plugins/Autodesk/Max/MaxSceneHelpers.h"

#include <CoreInterface.h>
#include <inode.h>
#include <polyobj.h>
#include <triobj.h>

#include <map>
#include <memory>

namespace Talvor::Plugins::Autodesk::Max::NodeTabParameterHelpers
{

namespace
{

INode* AsSceneNode(const PB2Value& value)
{
    // Gives null both for an empty value and for a reference that is not a node, so the validators
    // reject either.
    return dynamic_cast<INode*>(value.r);
}

bool EvaluatesToConvertible(const PB2Value& value, Class_ID type)
{
    INode* node = AsSceneNode(value);
    if (node == nullptr)
        return false;
    // Evaluated at the host's current time, so the answer reflects the node's modifiers and may
    // differ at another time.
    Object* evaluated = node->EvalWorldState(GetCOREInterface()->GetTime(), TRUE).obj;
    return evaluated != nullptr && evaluated->CanConvertToType(type) != 0;
}

} // namespace

BOOL ValidatorByClassID::Validate(PB2Value& value)
{
    INode* node = AsSceneNode(value);
    // Looks for the class by way of the base object and does not evaluate the node, unlike the two
    // mesh validators.
    return node != nullptr && GetBaseObjectWithClassID(node, classId_) != nullptr ? TRUE : FALSE;
}

BOOL TriMeshValidator::Validate(PB2Value& value)
{
    return EvaluatesToConvertible(value, triObjectClassID) ? TRUE : FALSE;
}

BOOL PolyObjectValidator::Validate(PB2Value& value)
{
    return EvaluatesToConvertible(value, polyObjectClassID) ? TRUE : FALSE;
}

bool Accessor::Accepts(PB2Value& value) const
{
    // An accessor without a validator accepts every value.
    return validator_ == nullptr || validator_->Validate(value) != FALSE;
}

void Accessor::Set(PB2Value& value, ReferenceMaker*, ParamID, int, TimeValue)
{
    // The value is changed in place instead of being refused, so the parameter ends up empty.
    // Clearing a parameter works as well: a rejected null simply stays null.
    if (!Accepts(value))
        value.r = nullptr;
}

void Accessor::TabChanged(tab_changes change, Tab<PB2Value>* tab, ReferenceMaker*, ParamID, int, int)
{
    // Only changes that add entries need checking. The loop then tests the whole table, not just
    // the new entries.
    if ((change != tab_insert && change != tab_append) || tab == nullptr)
        return;
    // Downward, so that deleting an entry leaves the indices still to be checked in place.
    for (int i = tab->Count() - 1; i >= 0; --i)
        if (!Accepts((*tab)[i]))
            tab->Delete(i, 1);
}

PBValidator* GetValidatorByClassID(Class_ID id)
{
    // One validator per class id, so repeated requests give the same pointer. GetAccessor depends
    // on that, as it looks accessors up by validator address.
    static std::map<Class_ID, std::shared_ptr<ValidatorByClassID>> validators;
    const auto found = validators.find(id);
    if (found != validators.end())
        return found->second.get();
    // Made before it is registered: a failed allocation registers nothing.
    auto validator = std::make_shared<ValidatorByClassID>(id);
    return validators.emplace(id, std::move(validator)).first->second.get();
}

PBValidator* GetTriMeshValidator()
{
    static TriMeshValidator validator;
    return &validator;
}

PBValidator* GetPolyObjectValidator()
{
    static PolyObjectValidator validator;
    return &validator;
}

PBAccessor* GetAccessor(PBValidator* validator)
{
    static std::map<const PBValidator*, std::shared_ptr<Accessor>> accessors;
    const auto found = accessors.find(validator);
    if (found != accessors.end())
        return found->second.get();
    auto accessor = std::make_shared<Accessor>(validator);
    return accessors.emplace(validator, std::move(accessor)).first->second.get();
}

} // namespace Talvor::Plugins::Autodesk::Max::NodeTabParameterHelpers
