#pragma once
// Test support: a fresh stand-in host for each test, and a few lines to build scenes in it.

#include "Testing/NativeTools/AssertionCapture.h"

#include <CoreInterface.h>
#include <MaxSdkControl.h>
#include <inode.h>

namespace Talvor::Plugins::Autodesk::Max::Testing
{

class SceneTest : public Talvor::Testing::AssertionCaptureTest
{
protected:
    void SetUp() override { GetMaxSdkControl().Reset(); }
    void TearDown() override { GetMaxSdkControl().Reset(); }

    static INode* Root() { return GetCOREInterface()->GetRootNode(); }
    // A new node under the parent (the root when null) referencing the object (when given).
    static INode* AddNode(const wchar_t* name, Object* object = nullptr, INode* parent = nullptr)
    {
        auto* node = new INode(name);
        (parent != nullptr ? parent : Root())->AttachChild(node);
        if (object != nullptr)
            node->SetObjectRef(object);
        return node;
    }
};

} // namespace Talvor::Plugins::Autodesk::Max::Testing
