// Names of host codes, direct dependents, modifier-context data, script wrappers and validities.

#include "Plugins/Autodesk/Max/MaxDebugNames.h"
#include "Plugins/Autodesk/Max/Tests/SceneFixture.h"

#include <StandInObjects.h>
#include <iparamb2.h>
#include <modstack.h>
#include <triobj.h>

#include <gtest/gtest.h>

#include <stdexcept>

namespace Talvor::Plugins::Autodesk::Max
{
namespace
{

using Testing::SceneTest;

TEST(MaxDebugNames, SuperClassNamesFallBackToLowerCaseHex)
{
    // An id without a name is written in hex without padding. 0x900C shows the lower-case digits
    // and that a known neighbour, 0x900D, does not lend its name.
    const std::pair<SClass_ID, const char*> cases[] = {
        {0x10, "Object"},
        {0x40, "Shape"},
        {0x810, "Modifier"},
        {0x900D, "Scale Controller"},
        {0x9003, "Float Controller"},
        {0x20, "0x20"},
        {5, "0x5"},
        {0x900C, "0x900c"},
    };
    for (const auto& [id, name] : cases)
        EXPECT_EQ(GetSuperClassName(id), name);
}

TEST(MaxDebugNames, ReferenceMessageNamesComeFromTheTable)
{
    // Only an exact code matches: 0xFB lies between two named codes and is still unknown.
    const std::pair<unsigned, const wchar_t*> cases[] = {
        {0x10, L"REFMSG_LOOPTEST"},
        {0x70, L"REFMSG_FLAGDEPENDENTS"},
        {0xF0, L"REFMSG_LOOKAT_TARGET_DELETED"},
        {0xFA, L"REFMSG_CONTROLREF_CHANGE"},
        {0xFB, L"unknown"},
        {0xFC, L"REFMSG_GET_PARAM_DIM"},
        {0x112, L"REFMSG_FLAG_NODES_WITH_SEL_DEPENDENTS"},
        {0x239, L"REFMSG_KEY_SELECTION_CHANGED"},
        {0x275, L"REFMSG_DISPLAY_MATERIAL_CHANGE"},
        {0x10000, L"REFMSG_USER"},
        {0, L"unknown"},
    };
    for (const auto& [code, name] : cases)
        EXPECT_EQ(GetRefMessageName(code), name) << code;
}

TEST(MaxDebugNames, PartNamesListEveryWhollyContainedMask)
{
    EXPECT_EQ(GetPartIdNames(0), L"");
    // Two bits give three names, because a combined mask is listed next to the single ones once
    // all its bits are present. Each name, the last included, is followed by a comma and a space.
    EXPECT_EQ(GetPartIdNames(3), L"PART_TOPO, PART_GEOM, PART_OBJ, ");
    EXPECT_EQ(GetPartIdNames(0x2000 | 0x400), L"PART_EXTENSION, PART_TM_CHAN, ");
    const MSTR all = GetPartIdNames(0x800037FF);
    // The searched text is 10 characters long, so this position means that PART_ALL comes last.
    EXPECT_EQ(all.rfind(L"PART_ALL, "), all.size() - 10);
    EXPECT_EQ(all.find(L"PART_HIDESTATE"), MSTR::npos);
}

class MaxDebugQueries : public SceneTest
{
};

TEST_F(MaxDebugQueries, DirectDependentsAreCountedWithoutTheirOwnDependents)
{
    // The mesh is referenced by the derived object and by node b. Node a reaches it only through
    // the derived object, so the mesh has two direct dependents and not three.
    auto* mesh = new TriObject;
    auto* derived = CreateDerivedObject(mesh);
    INode* a = AddNode(L"a", derived);
    INode* b = AddNode(L"b", mesh);
    std::vector<ReferenceMaker*> makers;
    EXPECT_EQ(CountDirectDependents(mesh, &makers), 2);
    EXPECT_EQ(makers, (std::vector<ReferenceMaker*>{derived, b}));
    EXPECT_EQ(CountDirectDependents(derived), 1);
    // The list is emptied so that the check after the next call can show that nothing was added.
    makers.clear();
    EXPECT_EQ(CountDirectDependents(a, &makers), 0);
    EXPECT_TRUE(makers.empty());
}

TEST_F(MaxDebugQueries, ModifierContextDataKeepsNodesInStepAndDisposesThem)
{
    LocalModData first;
    LocalModData second;
    ModContext withData{&first};
    ModContext without;
    ModContext withMore{&second};
    INode* n1 = AddNode(L"1");
    INode* n2 = AddNode(L"2");
    INode* n3 = AddNode(L"3");
    GetMaxSdkControl().SetModContexts({&withData, &without, &withMore}, {n1, n2, n3});
    // The null entry must be gone afterwards, which shows that the output list is replaced and not
    // extended.
    std::vector<LocalModData*> data = {nullptr};
    std::vector<INode*> nodes;
    // The second context has no data, so its node n2 is left out too, and data[i] still belongs to
    // nodes[i].
    CollectModContextLocalData(data, &nodes);
    EXPECT_EQ(data, (std::vector<LocalModData*>{&first, &second}));
    EXPECT_EQ(nodes, (std::vector<INode*>{n1, n3}));
    // All three nodes are disposed, including n2, which was not returned.
    EXPECT_EQ(GetMaxSdkControl().DisposedTemporaries(), 3);

    // A node list shorter than the contexts is the host's range error; the nodes are still given back.
    GetMaxSdkControl().SetModContexts({&withData, &withMore}, {n1});
    // The second context has no node to match, so the lookup throws. The single node fetched
    // before is still disposed, taking the count from 3 to 4, so the cleanup has to run on the
    // exception path as well.
    EXPECT_THROW(CollectModContextLocalData(data, &nodes), std::out_of_range);
    EXPECT_EQ(GetMaxSdkControl().DisposedTemporaries(), 4);
}

TEST_F(MaxDebugQueries, WrappersAndValidities)
{
    TriObject mesh;
    MAXWrapper wrapper(&mesh);
    NumberValue number(2);
    EXPECT_EQ(UnwrapMaxWrapper(&wrapper), &mesh);
    // A value that is not a wrapper gives null, as does a null pointer, so callers need no check
    // of their own beforehand.
    EXPECT_EQ(UnwrapMaxWrapper(&number), nullptr);
    EXPECT_EQ(UnwrapMaxWrapper(nullptr), nullptr);

    ParamBlockDesc2 desc;
    desc.AddParam(1, L"radius", TYPE_FLOAT);
    auto* block = new IParamBlock2(&desc);
    block->SetValidity(Interval(10, 20));
    Talvor::StandInObject object(Class_ID(1, 1));
    // Without a parameter block nothing limits the validity.
    EXPECT_EQ(GetParamBlockValidity(&object, 0), FOREVER);
    object.AddParamBlock(block);
    EXPECT_EQ(GetParamBlockValidity(&object, 0), Interval(10, 20));
    EXPECT_EQ(GetLocalValidity(&object, 0), Interval(10, 20));
    // The editing flag overrides the block: its interval is still 10 to 20, but the local validity
    // becomes empty.
    object.SetAFlag(A_OBJECT_BEING_EDITED);
    EXPECT_TRUE(GetLocalValidity(&object, 0).Empty());

    Talvor::StandInObject missing(Class_ID(1, 2));
    // A block slot that holds null counts like no block at all.
    missing.AddParamBlock(nullptr);
    EXPECT_EQ(GetParamBlockValidity(&missing, 0), FOREVER);
}

} // namespace
} // namespace Talvor::Plugins::Autodesk::Max
