#pragma once
// Stands in for the host's scene nodes: a tree under the scene's root node (Interface::GetRootNode), each
// node with a name, a transform and a reference to its object (a base object or a modifier stack). A
// node owns its children: deleting a node deletes its subtree and drops its references.

#include "matrix3.h"
#include "object.h"
#include "tab.h"

#include <string>
#include <vector>

class INode : public ReferenceTarget
{
public:
    explicit INode(const wchar_t* name = L"");
    ~INode() override;

    SClass_ID SuperClassID() override { return BASENODE_CLASS_ID; }
    Class_ID ClassID() override { return Class_ID(1, 0); }

    const MCHAR* GetName() const { return name_.c_str(); }
    void SetName(const MCHAR* name) { name_ = name != nullptr ? name : L""; }

    Object* GetObjectRef();
    RefResult SetObjectRef(Object* object);
    // The node's object evaluated at t (an empty state without an object).
    const ObjectState& EvalWorldState(TimeValue t, BOOL evalHidden = TRUE);

    int NumberOfChildren() const { return static_cast<int>(children_.size()); }
    // Null for an index out of range.
    INode* GetChildNode(int index) const;
    INode* GetParentNode() const { return parent_; }
    // Moves the child (and its subtree) under this node, which then owns it.
    void AttachChild(INode* child, int keepTM = 1);
    // Takes the node out of its parent; the caller owns it then.
    void Detach(TimeValue t, int keepTM = 1);
    BOOL IsRootNode() const { return isRoot_ ? TRUE : FALSE; }

    // The node's transform; the validity, when given, is narrowed to the transform's.
    Matrix3 GetNodeTM(TimeValue t, Interval* valid = nullptr);
    void SetNodeTM(TimeValue t, const Matrix3& tm);
    // The transform of the node's object: the node's transform (the stand-in keeps no object offset).
    Matrix3 GetObjectTM(TimeValue t, Interval* valid = nullptr);
    // Stand-in: the validity of the node's transform (FOREVER unless set).
    void SetTMValidity(const Interval& validity) { tmValidity_ = validity; }

    // Ends a node handed out for temporary use; the stand-in counts the calls.
    void DisposeTemporary();

private:
    friend class Interface;
    std::wstring name_;
    INode* parent_ = nullptr;
    std::vector<INode*> children_;
    bool isRoot_ = false;
    Matrix3 tm_;
    Interval tmValidity_ = FOREVER;
    ObjectState state_;
};

using INodeTab = Tab<INode*>;
