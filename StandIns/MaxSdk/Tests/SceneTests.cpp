// The stand-in host's scene, objects and parameter blocks keep the host's ownership rules where plug-ins
// depend on them.

#include <CoreInterface.h>
#include <MaxSdkControl.h>
#include <StandInObjects.h>
#include <inode.h>
#include <iparamb2.h>
#include <modstack.h>
#include <triobj.h>

#include <gtest/gtest.h>

namespace
{

using Talvor::GetMaxSdkControl;

class MaxSdkScene : public ::testing::Test
{
protected:
    void SetUp() override { GetMaxSdkControl().Reset(); }
    void TearDown() override { GetMaxSdkControl().Reset(); }
};

TEST_F(MaxSdkScene, DeletingANodeEndsItsSubtreeAndWhatOnlyItReferenced)
{
    INode* root = GetCOREInterface()->GetRootNode();
    auto* parent = new INode(L"parent");
    auto* child = new INode(L"child");
    root->AttachChild(parent);
    parent->AttachChild(child);
    auto* shared = new TriObject;
    parent->SetObjectRef(shared);
    child->SetObjectRef(shared);
    auto* derived = CreateDerivedObject(new TriObject);
    derived->AddModifier(new Modifier(Class_ID(7, 7)));
    auto* other = new INode(L"other");
    root->AttachChild(other);
    other->SetObjectRef(derived);
    EXPECT_EQ(child->GetParentNode(), parent);
    EXPECT_TRUE(root->IsRootNode());

    delete child;
    EXPECT_TRUE(GetMaxSdkControl().IsAlive(shared)); // the parent still references it
    EXPECT_EQ(parent->NumberOfChildren(), 0);
    delete parent;
    EXPECT_FALSE(GetMaxSdkControl().IsAlive(shared));
    const Object* base = derived->GetObjRef();
    delete other;
    EXPECT_FALSE(GetMaxSdkControl().IsAlive(derived));
    EXPECT_FALSE(GetMaxSdkControl().IsAlive(base));
    EXPECT_EQ(GetMaxSdkControl().DeletedObjects(), 7);
    EXPECT_EQ(GetMaxSdkControl().ReferencedDeletions(), 0);
}

TEST_F(MaxSdkScene, DeletingAReferencedObjectIsCountedAndClearsTheReference)
{
    auto* node = new INode(L"n");
    GetCOREInterface()->GetRootNode()->AttachChild(node);
    auto* tri = new TriObject;
    node->SetObjectRef(tri);
    tri->DeleteThis();
    EXPECT_EQ(GetMaxSdkControl().ReferencedDeletions(), 1);
    EXPECT_EQ(node->GetObjectRef(), nullptr);
}

TEST_F(MaxSdkScene, DependentsComeInReferenceOrderAndEnumerationCanSkip)
{
    auto* tri = new TriObject;
    auto* a = new INode(L"a");
    auto* b = new INode(L"b");
    GetCOREInterface()->GetRootNode()->AttachChild(a);
    GetCOREInterface()->GetRootNode()->AttachChild(b);
    auto* derived = CreateDerivedObject(tri);
    a->SetObjectRef(derived);
    b->SetObjectRef(tri);
    DependentIterator it(tri);
    EXPECT_EQ(it.Next(), derived);
    EXPECT_EQ(it.Next(), b);
    EXPECT_EQ(it.Next(), nullptr);

    struct Recorder : DependentEnumProc
    {
        std::vector<ReferenceMaker*> seen;
        ReferenceMaker* skip = nullptr;
        int proc(ReferenceMaker* maker) override
        {
            seen.push_back(maker);
            return maker == skip ? DEP_ENUM_SKIP : DEP_ENUM_CONTINUE;
        }
    } recorder;
    tri->DoEnumDependents(&recorder);
    EXPECT_EQ(recorder.seen, (std::vector<ReferenceMaker*>{tri, derived, a, b}));
    recorder.seen.clear();
    recorder.skip = derived;
    tri->DoEnumDependents(&recorder);
    EXPECT_EQ(recorder.seen, (std::vector<ReferenceMaker*>{tri, derived, b}));
}

TEST_F(MaxSdkScene, ConversionsAnswerTheObjectItselfOrANewUnreferencedObject)
{
    TriObject tri;
    EXPECT_EQ(tri.ConvertToType(0, triObjectClassID), &tri);
    Object* poly = tri.ConvertToType(0, Class_ID(0x5d21369a, 0x61aa0ff7));
    ASSERT_NE(poly, nullptr);
    EXPECT_NE(poly, &tri);
    poly->DeleteThis();
    Talvor::StandInObject plain(Class_ID(3, 4));
    EXPECT_EQ(plain.CanConvertToType(triObjectClassID), 0);
    EXPECT_EQ(plain.ConvertToType(0, triObjectClassID), nullptr);
    plain.SetConversion(triObjectClassID, [] { return new TriObject; });
    Object* made = plain.ConvertToType(0, triObjectClassID);
    ASSERT_NE(dynamic_cast<TriObject*>(made), nullptr);
    made->DeleteThis();
}

TEST_F(MaxSdkScene, ParameterBlocksStoreTypedValuesAndListsAndCallTheAccessor)
{
    ParamBlockDesc2 desc;
    desc.AddParam(1, L"width", TYPE_FLOAT);
    desc.AddParam(2, L"colour", TYPE_RGBA);
    desc.AddParam(3, L"nodes", TYPE_INODE_TAB);
    desc.AddParam(4, L"file", TYPE_STRING);
    struct DropAll : PBAccessor
    {
        void TabChanged(tab_changes, Tab<PB2Value>* tab, ReferenceMaker*, ParamID, int, int) override
        {
            tab->ZeroCount();
        }
    } dropAll;
    IParamBlock2 block(&desc);
    EXPECT_TRUE(block.SetValue(1, 0, 2.5f));
    EXPECT_FALSE(block.SetValue(1, 0, 2.5f, 1)); // a single parameter has one entry
    block.SetValue(2, 0, Color(1, 0.5f, 0));
    EXPECT_EQ(block.GetPB2Value(2).p->y, 0.5f);
    block.SetValue(4, 0, L"a.abc");
    EXPECT_STREQ(block.GetStr(4), L"a.abc");
    EXPECT_EQ(block.GetFloat(1), 2.5f);
    EXPECT_EQ(block.Count(3), 0);
    INode node(L"n");
    INode* nodes[] = {&node, &node};
    EXPECT_EQ(block.Append(3, 2, nodes), 2);
    EXPECT_EQ(block.GetINode(3, 0, 1), &node);
    desc.GetParamDef(3).accessor = &dropAll;
    EXPECT_EQ(block.Append(3, 1, nodes), 0);
}

} // namespace
