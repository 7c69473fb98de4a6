// Particle Flow groups and actions, and batches of parameter-map rollouts.

#include "Plugins/Autodesk/Max/MaxParamMaps.h"
#include "Plugins/Autodesk/Max/MaxSceneLookups.h"
#include "Plugins/Autodesk/Max/Tests/SceneFixture.h"

#include <StandInObjects.h>
#include <iparamm2.h>
#include <modstack.h>

#include <gtest/gtest.h>

#include <string>

namespace Talvor::Plugins::Autodesk::Max
{
namespace
{

using Testing::SceneTest;

// Tests particle group lookups on a small scene, and the making and destroying of a batch of
// rollouts. The particle scene links a group to its system node and to an event node whose object
// is the action list, and the lookups follow those links from either end. The rollout tests pass
// descriptors plus arrays indexed by map id, then compare the slots with the creations the SDK
// control recorded. Misuse such as a missing action list or a negative slot is expected to be
// reported through the fixture's assertion recorder and not to stop the run.
class MaxParticleFlowLookups : public SceneTest
{
protected:
    void SetUp() override
    {
        // The base set-up runs before any node is added to its scene.
        SceneTest::SetUp();
        source_ = AddNode(L"PF Source");
        action_ = AddNode(L"Speed");
        other_ = AddNode(L"Spin");
        auto* list = new Talvor::StandInActionList;
        // The action the tests look for is added second, so a lookup that stopped at the first
        // entry would miss it.
        list->AddAction(other_);
        list->AddAction(action_);
        event_ = AddNode(L"Event", list);
        // The group sits two levels below the root, its object below a modifier stack.
        group_ = new Talvor::StandInParticleGroup;
        group_->SetParticleSystem(source_);
        group_->SetActionList(event_);
        // The inner call runs first, so the holder node exists before the group is placed beneath
        // it.
        groupNode_ = AddNode(L"Group", CreateDerivedObject(group_), AddNode(L"Holder"));
    }

    INode* source_ = nullptr;
    INode* action_ = nullptr;
    INode* other_ = nullptr;
    INode* event_ = nullptr;
    INode* groupNode_ = nullptr;
    Talvor::StandInParticleGroup* group_ = nullptr;
};

TEST_F(MaxParticleFlowLookups, AGroupNestedBelowTheRootIsFoundByItsSystem)
{
    EXPECT_EQ(FindParticleGroup(source_), group_);
    // An ordinary node that no group names as its system finds nothing.
    EXPECT_EQ(FindParticleGroup(action_), nullptr);
    // The start itself is not a candidate, only its descendants.
    EXPECT_EQ(FindParticleGroup(groupNode_, source_), nullptr);
}

TEST_F(MaxParticleFlowLookups, ActionsAreLookedUpInTheGroupsActionList)
{
    EXPECT_TRUE(DoesParticleGroupContainAction(group_, action_));
    // An action that is not in the list is a normal negative answer. It returns false and leaves
    // the assertion count at 0.
    EXPECT_FALSE(DoesParticleGroupContainAction(group_, source_));
    std::vector<IParticleGroup*> groups;
    CollectParticleGroupsWithAction(action_, groups);
    EXPECT_EQ(groups, (std::vector<IParticleGroup*>{group_}));
    EXPECT_EQ(assertions_.GetCount(), 0);
}

TEST_F(MaxParticleFlowLookups, AGroupWithoutAnActionListIsReported)
{
    // With no list the answer is false and one failure is reported. A node that holds no list adds
    // the second, which makes the count of 2 below.
    group_->SetActionList(nullptr);
    EXPECT_FALSE(DoesParticleGroupContainAction(group_, action_));
    EXPECT_TRUE(assertions_.HasFailure("actionList != nullptr"));
    group_->SetActionList(source_); // a node that is no action list
    EXPECT_FALSE(DoesParticleGroupContainAction(group_, action_));
    EXPECT_EQ(assertions_.GetCount(), 2);
    ASSERT_FALSE(assertions_.GetFailures().empty());
    EXPECT_NE(assertions_.GetFailures()[0].function.find("DoesParticleGroupContainAction"), std::string::npos);
}

class MaxParamMapBatch : public SceneTest
{
};

// The strings are static so that the returned pointer stays valid after the call. The index is not
// checked: title ids have to be 0 to 2.
const MCHAR* Title(int titleId)
{
    static const std::wstring titles[] = {L"General", L"Shape", L"Display"};
    return titles[titleId].c_str();
}

TEST_F(MaxParamMapBatch, RolloutsAreMadeIntoTheirSlotsAndClosedWhereAsked)
{
    ParamBlockDesc2 desc;
    desc.AddParam(1, L"width", TYPE_FLOAT);
    IParamBlock2 block(&desc);
    ParamMap2UserDlgProc proc;
    // Each descriptor holds map id, dialog template, title id and dialog procedure. The first
    // fills slot 2 with title 0, "General"; the second fills slot 1 with title 2, "Display".
    const ParamMapDescriptor descriptors[] = {{2, 101, 0, &proc}, {1, 102, 2, nullptr}};
    IParamMap2* maps[3] = {};
    // The open flags are indexed by map id, not by descriptor position. Map 2 is open and gets
    // flags 0, map 1 is closed and gets flags 1.
    const bool open[3] = {false, false, true};
    // The value is only compared, not used as a real module. It must be set before the maps are
    // made and is put back to null at the end, because it outlasts this test.
    SetPluginModuleInstance(reinterpret_cast<HINSTANCE>(0x4000));
    CreateParamMaps(descriptors, 2, maps, open, &block, Title);

    auto& control = GetMaxSdkControl();
    // A reference to the live log, so the later size check sees whether the call with a count of 0
    // added anything.
    const auto& made = control.ParamMapCreations();
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(maps[2], made[0].map);
    EXPECT_EQ(made[0].mapId, 2);
    EXPECT_EQ(made[0].dialogTemplateId, 101);
    EXPECT_EQ(made[0].title, L"General");
    EXPECT_EQ(made[0].flags, 0u);
    EXPECT_EQ(made[0].dialogProc, &proc);
    EXPECT_EQ(made[0].ip, GetCOREInterface());
    EXPECT_EQ(made[0].instance, reinterpret_cast<HINSTANCE>(0x4000));
    EXPECT_EQ(made[0].category, 4000);
    EXPECT_EQ(made[0].block, &block);
    EXPECT_EQ(maps[1], made[1].map);
    EXPECT_EQ(maps[0], nullptr);
    EXPECT_EQ(made[1].mapId, 1);
    EXPECT_EQ(made[1].flags, 1u);
    EXPECT_EQ(made[1].title, L"Display");

    CreateParamMaps(descriptors, 0, maps, open, &block, Title);
    EXPECT_EQ(made.size(), 2u);

    IParamMap2* first = maps[2];
    DestroyParamMap(maps[2]);
    EXPECT_EQ(maps[2], nullptr);
    // The first call set the slot to null, so this one must do nothing. Of two maps one is left,
    // which the live count of 1 confirms.
    DestroyParamMap(maps[2]);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(control.LiveParamMaps(), 1);
    DestroyParamMap(maps[1]);
    EXPECT_EQ(control.LiveParamMaps(), 0);
    SetPluginModuleInstance(nullptr);
}

// A negative index names no slot of the caller's arrays: it is reported and makes no rollout, instead of
// writing before the maps and reading before the open flags.
TEST_F(MaxParamMapBatch, ANegativeSlotIsReportedAndSkipped)
{
    ParamBlockDesc2 desc;
    IParamBlock2 block(&desc);
    const ParamMapDescriptor descriptors[] = {{-1, 101, 0, nullptr}, {0, 102, 1, nullptr}};
    // Passing slots + 1 makes index -1 fall on slots[0], memory the test owns and can inspect for
    // a stray write.
    IParamMap2* slots[2] = {};
    const bool open[2] = {true, true};
    CreateParamMaps(descriptors, 2, slots + 1, open + 1, &block, Title);

    EXPECT_EQ(slots[0], nullptr);
    // The bad descriptor does not end the batch; the one after it still gets its rollout.
    ASSERT_EQ(GetMaxSdkControl().ParamMapCreations().size(), 1u);
    EXPECT_EQ(slots[1], GetMaxSdkControl().ParamMapCreations()[0].map);
    EXPECT_EQ(assertions_.GetCount(), 1);
    DestroyParamMap(slots[1]);
}

} // namespace
} // namespace Talvor::Plugins::Autodesk::Max
