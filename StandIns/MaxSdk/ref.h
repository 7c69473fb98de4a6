#pragma once
// Stands in for the host's animatables and references. A reference maker holds numbered references to
// targets; every target knows its dependents (the makers that reference it) in the order they came.
// As in the host, a target whose last reference is dropped deletes itself; a target that was never
// referenced (such as a conversion's new object) belongs to whoever made it. A target deleted while
// makers still reference it clears their references (the host would leave them dangling) and is counted
// by the control object (ReferencedDeletions), so tests see the fault.

#include "baseinterface.h"
#include "interval.h"
#include "maxtypes.h"
#include "plugapi.h"

#include <vector>

class IParamBlock2;
class ReferenceTarget;
using RefTargetHandle = ReferenceTarget*;

enum RefResult
{
    REF_FAIL = 0,
    REF_SUCCEED = 1,
};

// Animatable flag: the object is being edited in the command panel.
constexpr DWORD A_OBJECT_BEING_EDITED = 1u << 6;

class Animatable : public InterfaceServer
{
public:
    Animatable();
    ~Animatable() override;
    Animatable(const Animatable&) = delete;
    Animatable& operator=(const Animatable&) = delete;

    // Deletes the object (the host's way of ending plug-in objects).
    virtual void DeleteThis();
    virtual SClass_ID SuperClassID() { return 0; }
    virtual Class_ID ClassID() { return Class_ID(); }

    void SetAFlag(DWORD mask) { aflag_ |= mask; }
    void ClearAFlag(DWORD mask) { aflag_ &= ~mask; }
    BOOL TestAFlag(DWORD mask) const { return (aflag_ & mask) != 0 ? TRUE : FALSE; }

    virtual int NumParamBlocks() { return 0; }
    // Null for an index out of range.
    virtual IParamBlock2* GetParamBlock(int) { return nullptr; }

private:
    DWORD aflag_ = 0;
};

class ReferenceMaker : public Animatable
{
public:
    ReferenceMaker() = default;
    // Drops every reference.
    ~ReferenceMaker() override;

    virtual BOOL IsRefTarget() { return FALSE; }
    int NumRefs() const { return static_cast<int>(references_.size()); }
    // Null for an empty or missing slot.
    RefTargetHandle GetReference(int which) const;
    // Makes slot which (grown when needed) reference target, dropping what it referenced before.
    RefResult ReplaceReference(int which, RefTargetHandle target);
    void DeleteReference(int which) { ReplaceReference(which, nullptr); }
    void DeleteAllRefs();

private:
    friend class ReferenceTarget;
    std::vector<ReferenceTarget*> references_;
};

class DependentEnumProc
{
public:
    virtual ~DependentEnumProc() = default;
    // DEP_ENUM_CONTINUE goes on into the maker's own dependents, DEP_ENUM_SKIP does not, DEP_ENUM_HALT stops.
    virtual int proc(ReferenceMaker* maker) = 0;
};

constexpr int DEP_ENUM_CONTINUE = 0;
constexpr int DEP_ENUM_HALT = 1;
constexpr int DEP_ENUM_SKIP = 2;

class ReferenceTarget : public ReferenceMaker
{
public:
    ReferenceTarget() = default;
    ~ReferenceTarget() override;

    BOOL IsRefTarget() override { return TRUE; }
    // Calls the procedure on the target itself, then on its dependents depth first (each maker once);
    // answers 1 when the procedure halted.
    int DoEnumDependents(DependentEnumProc* procedure);
    // The makers that reference this target, in the order their references were made.
    const std::vector<ReferenceMaker*>& Dependents() const { return dependents_; }

private:
    friend class ReferenceMaker;
    std::vector<ReferenceMaker*> dependents_;
};

// Walks the direct dependents of a target in order.
class DependentIterator
{
public:
    explicit DependentIterator(ReferenceTarget* target) : target_(target) {}
    // The next dependent, null at the end.
    ReferenceMaker* Next();
    void Reset() { next_ = 0; }

private:
    ReferenceTarget* target_;
    std::size_t next_ = 0;
};
