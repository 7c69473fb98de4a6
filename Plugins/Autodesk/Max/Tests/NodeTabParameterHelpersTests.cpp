// Node-list validators and their accessor, shared per class id and per validator.

#include "Plugins/Autodesk/Max/NodeTabParameterHelpers.h"
#include "Plugins/Autodesk/Max/Tests/SceneFixture.h"

#include <StandInObjects.h>
#include <modstack.h>
#include <polyobj.h>
#include <triobj.h>

#include <gtest/gtest.h>

namespace Talvor::Plugins::Autodesk::Max::NodeTabParameterHelpers
{
namespace
{

using Testing::SceneTest;

constexpr Class_ID hairClass(0x4a2f0001, 0x11);

// Stores the target in the value's reference member. It takes any reference target, so tests can
// also pass an object that is not a node.
PB2Value ValueOf(ReferenceTarget* target)
{
    PB2Value value;
    value.r = target;
    return value;
}

class NodeTabParameters : public SceneTest
{
};

TEST_F(NodeTabParameters, RegistriesShareOneInstancePerKey)
{
    // The second ID is built separately, so equality of the pointers shows that the registry looks
    // keys up by value. The next line changes only the second half of the ID, which has to be
    // enough for another validator.
    EXPECT_EQ(GetValidatorByClassID(hairClass), GetValidatorByClassID(Class_ID(0x4a2f0001, 0x11)));
    EXPECT_NE(GetValidatorByClassID(hairClass), GetValidatorByClassID(Class_ID(0x4a2f0001, 0x12)));
    EXPECT_EQ(GetTriMeshValidator(), GetTriMeshValidator());
    EXPECT_EQ(GetAccessor(GetTriMeshValidator()), GetAccessor(GetTriMeshValidator()));
    EXPECT_NE(GetAccessor(GetTriMeshValidator()), GetAccessor(GetPolyObjectValidator()));
}

TEST_F(NodeTabParameters, ClassValidatorLooksAtTheBaseObjectBelowModifiers)
{
    // The two stacks mirror each other: one has a hair object below a foreign modifier, the other
    // a mesh below a modifier with the hair class. Only the first may pass, since modifiers do not
    // count.
    auto* stack = CreateDerivedObject(new Talvor::StandInObject(hairClass));
    stack->AddModifier(new Modifier(Class_ID(5, 5)));
    INode* modified = AddNode(L"modified hair", stack);
    auto* otherStack = CreateDerivedObject(new TriObject);
    otherStack->AddModifier(new Modifier(hairClass));
    INode* onlyModifier = AddNode(L"hair modifier", otherStack);

    PBValidator* validator = GetValidatorByClassID(hairClass);
    PB2Value accepted = ValueOf(modified);
    PB2Value rejected = ValueOf(onlyModifier);
    EXPECT_TRUE(validator->Validate(accepted));
    EXPECT_TRUE(validator->Validate(accepted, nullptr, 0, 0));
    EXPECT_FALSE(validator->Validate(rejected));
}

TEST_F(NodeTabParameters, MeshValidatorsEvaluateTheNodeAndANonNodeIsRejectedByAll)
{
    INode* mesh = AddNode(L"mesh", CreateDerivedObject(new TriObject));
    // A line object with no conversion set up is refused as a mesh. Once it offers a conversion to
    // a polygon object below, the same node passes the polygon validator.
    Talvor::StandInObject* lineObject = new Talvor::StandInObject(Class_ID(3, 3), SHAPE_CLASS_ID);
    INode* line = AddNode(L"line", lineObject);
    PB2Value meshValue = ValueOf(mesh);
    PB2Value lineValue = ValueOf(line);
    EXPECT_TRUE(GetTriMeshValidator()->Validate(meshValue));
    EXPECT_TRUE(GetPolyObjectValidator()->Validate(meshValue));
    EXPECT_FALSE(GetTriMeshValidator()->Validate(lineValue));
    lineObject->SetConversion(polyObjectClassID, [] { return new PolyObject; });
    EXPECT_TRUE(GetPolyObjectValidator()->Validate(lineValue));

    auto* object = new TriObject;
    AddNode(L"holder", object);
    for (PBValidator* validator :
         {GetValidatorByClassID(triObjectClassID), GetTriMeshValidator(), GetPolyObjectValidator()})
    {
        // The object itself has the class the first validator looks for, yet it is refused because
        // the value holds no node. The default value covers an empty parameter.
        PB2Value notANode = ValueOf(object);
        PB2Value none;
        EXPECT_FALSE(validator->Validate(notANode));
        EXPECT_FALSE(validator->Validate(none));
    }
}

TEST_F(NodeTabParameters, AccessorKeepsOnlyValidNodesInTheBlock)
{
    INode* wrong1 = AddNode(L"wrong 1", new Talvor::StandInObject(Class_ID(1, 2)));
    INode* right = AddNode(L"right", new Talvor::StandInObject(hairClass));
    INode* wrong2 = AddNode(L"wrong 2");
    ParamBlockDesc2 desc;
    ParamDef& guides = desc.AddParam(1, L"guides", TYPE_INODE_TAB);
    ParamDef& single = desc.AddParam(2, L"guide", TYPE_INODE);
    // The tab and the single parameter share one accessor, so the same rule serves both.
    guides.accessor = single.accessor = GetAccessor(GetValidatorByClassID(hairClass));
    IParamBlock2 block(&desc);

    // Unwanted nodes stand on both sides of the good one, so removal has to cope with positions
    // shifting while the list is cleaned.
    INode* picked[] = {wrong1, right, wrong2};
    block.Append(1, 3, picked);
    ASSERT_EQ(block.Count(1), 1);
    EXPECT_EQ(block.GetINode(1, 0, 0), right);
    // A single parameter has no list to shorten, so a refused node leaves it null.
    block.SetValue(2, 0, wrong1);
    EXPECT_EQ(block.GetINode(2), nullptr);
    block.SetValue(2, 0, right);
    EXPECT_EQ(block.GetINode(2), right);
}

TEST_F(NodeTabParameters, OnlyInsertAndAppendCleanTheList)
{
    INode* wrong = AddNode(L"wrong");
    PBAccessor* accessor = GetAccessor(GetValidatorByClassID(hairClass));
    // These notifications leave the list alone even though it holds a node the validator refuses.
    for (const tab_changes change : {tab_delete, tab_ref_deleted, tab_setcount, tab_sort})
    {
        Tab<PB2Value> tab;
        PB2Value value = ValueOf(wrong);
        tab.Append(1, &value);
        accessor->TabChanged(change, &tab, nullptr, 1, 0, 1);
        EXPECT_EQ(tab.Count(), 1) << change;
    }
    Tab<PB2Value> empty;
    // A cleaning change also has to cope with an empty list and with no list at all.
    accessor->TabChanged(tab_insert, &empty, nullptr, 1, 0, 0);
    accessor->TabChanged(tab_append, nullptr, nullptr, 1, 0, 0);
    EXPECT_EQ(empty.Count(), 0);
}

} // namespace
} // namespace Talvor::Plugins::Autodesk::Max::NodeTabParameterHelpers
