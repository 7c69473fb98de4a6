#pragma once
// Validators and an accessor for node-list parameters: a validator decides whether a node may be picked
// (its base object has a class id; its evaluated object converts to a triangle mesh, or to a poly
// object); the accessor rejects invalid nodes when a value is set or entries are inserted or appended.
// The host's parameter descriptors hold them by plain pointer, so they are shared: one validator per class
// id and one accessor per validator, made on first request and kept until the process ends. Main thread
// only (no lock).

#include <iparamb2.h>
#include <maxtypes.h>

namespace Talvor::Plugins::Autodesk::Max::NodeTabParameterHelpers
{

// Accepts a scene node whose base object (below its modifier stacks) has the class id.
class ValidatorByClassID : public PBValidator
{
public:
    explicit ValidatorByClassID(Class_ID id) : classId_(id) {}
    using PBValidator::Validate;
    BOOL Validate(PB2Value& value) override;

private:
    Class_ID classId_;
};

// Accepts a scene node whose object, evaluated at the host's current time, converts to a triangle mesh.
class TriMeshValidator : public PBValidator
{
public:
    using PBValidator::Validate;
    BOOL Validate(PB2Value& value) override;
};

// The same for the host's poly object.
class PolyObjectValidator : public PBValidator
{
public:
    using PBValidator::Validate;
    BOOL Validate(PB2Value& value) override;
};

// Clears a rejected value on set; deletes rejected entries after an insertion or an append. Without a
// validator everything is accepted.
class Accessor : public PBAccessor
{
public:
    explicit Accessor(PBValidator* validator) : validator_(validator) {}
    void Set(PB2Value& value, ReferenceMaker* owner, ParamID id, int tabIndex, TimeValue t) override;
    void TabChanged(tab_changes change, Tab<PB2Value>* tab, ReferenceMaker* owner, ParamID id, int tabIndex,
                    int count) override;

private:
    bool Accepts(PB2Value& value) const;
    PBValidator* validator_;
};

// The shared validator of the class id; valid until the process ends.
PBValidator* GetValidatorByClassID(Class_ID id);
PBValidator* GetTriMeshValidator();
PBValidator* GetPolyObjectValidator();
// The shared accessor of the validator (by address); valid until the process ends.
PBAccessor* GetAccessor(PBValidator* validator);

} // namespace Talvor::Plugins::Autodesk::Max::NodeTabParameterHelpers
