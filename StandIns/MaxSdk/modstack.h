#pragma once
// Stands in for the host's modifier stacks: a derived object references the object it derives from (its
// base, or another derived object) and the modifiers applied to it, index 0 being the top of the stack.
// Evaluating it gives the end of the stack: the base object's state, or the result object a test set in
// its place (which the derived object owns, as the host's pipeline owns its caches).

#include "object.h"
#include "tab.h"

class LocalModData
{
public:
    virtual ~LocalModData() = default;
};

// Where a modifier applies to one node's object.
class ModContext
{
public:
    LocalModData* localData = nullptr;
};

using ModContextList = Tab<ModContext*>;

class Modifier : public ReferenceTarget
{
public:
    explicit Modifier(Class_ID id) : id_(id) {}
    SClass_ID SuperClassID() override { return OSM_CLASS_ID; }
    Class_ID ClassID() override { return id_; }

private:
    Class_ID id_;
};

constexpr Class_ID derivObjClassID(0x0002, 0);

class IDerivedObject : public Object
{
public:
    SClass_ID SuperClassID() override { return GEN_DERIVOB_CLASS_ID; }
    Class_ID ClassID() override { return derivObjClassID; }
    ObjectState Eval(TimeValue t) override { return Eval(t, 0); }
    // The state after the modifiers from the bottom up to index modIndex (0: the whole stack).
    ObjectState Eval(TimeValue t, int modIndex);

    // The object below the stack's modifiers.
    Object* GetObjRef();
    RefResult ReferenceObject(Object* object);
    int NumModifiers();
    Modifier* GetModifier(int index);
    // Inserts the modifier at index before (0: on top).
    void AddModifier(Modifier* modifier, ModContext* context = nullptr, int before = 0);

    // Stand-in: the object the stack evaluates to in place of the base object's state (null: none).
    void SetEvaluatedObject(Object* result);

private:
    std::vector<Modifier*> modifiers_;
};

IDerivedObject* CreateDerivedObject(Object* object = nullptr);
