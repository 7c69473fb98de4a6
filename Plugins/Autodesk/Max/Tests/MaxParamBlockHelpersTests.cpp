// Parameter-block snapshots, references, copying between block versions and control lookups.

#include "Plugins/Autodesk/Max/MaxParamBlockHelpers.h"
#include "Plugins/Autodesk/Max/Tests/SceneFixture.h"

#include <control.h>
#include <inode.h>
#include <triobj.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace Talvor::Plugins::Autodesk::Max
{
namespace
{

using Testing::SceneTest;

// A block with every value type the helpers handle.
struct FullBlock
{
    // Ids run from 10 to 19 in the order added, so entry i of a saved snapshot belongs to id 10 +
    // i. The tests index by that rule, for example types[7] for id 17, so new parameters belong at
    // the end and change the expected count of ten.
    FullBlock()
    {
        desc.AddParam(10, L"width", TYPE_FLOAT, {1001});
        // The second control id does not fit in 16 bits. Its low half is 3, which the control
        // lookup test asks for and must not find.
        desc.AddParam(11, L"count", TYPE_INT, {1002, 0x10003});
        desc.AddParam(12, L"tint", TYPE_RGBA);
        desc.AddParam(13, L"offset", TYPE_POINT3);
        desc.AddParam(14, L"enabled", TYPE_BOOL);
        desc.AddParam(15, L"target", TYPE_INODE);
        desc.AddParam(16, L"map", TYPE_REFTARG);
        desc.AddParam(17, L"weights", TYPE_FLOAT_TAB);
        desc.AddParam(18, L"guides", TYPE_INODE_TAB);
        desc.AddParam(19, L"file", TYPE_STRING);
    }
    ParamBlockDesc2 desc;
};

// The blocks in these tests are locals built on the address of full_.desc, so they are gone before
// the fixture destroys the descriptor.
class MaxParamBlockHelpers : public SceneTest
{
protected:
    FullBlock full_;
};

TEST_F(MaxParamBlockHelpers, SnapshotRestoresValuesAsTheyWereWhenSaved)
{
    IParamBlock2 block(&full_.desc);
    INode* node = AddNode(L"n");
    INode* other = AddNode(L"other");
    block.SetValue(10, 0, 1.5f);
    block.SetValue(11, 0, 7);
    block.SetValue(12, 0, Color(0.25f, 0.5f, 1));
    block.SetValue(13, 0, Point3(1, 2, 3));
    block.SetValue(14, 0, 1);
    block.SetValue(15, 0, node);
    // For the float list the snapshot holds the entry count, not the entries, which is why
    // values[7] is read as the integer 3 below.
    block.SetCount(17, 3);

    std::vector<SavedParamValue> values;
    std::vector<int> types;
    SaveParamBlockValues(&block, &values, &types);
    // Parameters that were not set (16, 18 and 19) still get an entry, which keeps positions
    // aligned. The check is an ASSERT because the next lines index the lists.
    ASSERT_EQ(types.size(), 10u);
    EXPECT_EQ(types[7], TYPE_FLOAT_TAB);
    EXPECT_EQ(values[7].value.i, 3);

    // Each scalar saved above now gets a different value, so a parameter the restore missed would
    // show up below.
    block.SetValue(10, 0, -4.0f);
    block.SetValue(11, 0, 0);
    block.SetValue(12, 0, Color(0, 0, 0));
    block.SetValue(13, 0, Point3(9, 9, 9));
    block.SetValue(14, 0, 0);
    block.SetValue(15, 0, other);
    block.SetCount(17, 1);
    RestoreParamBlockValues(&block, values, types);

    EXPECT_EQ(block.GetFloat(10), 1.5f);
    EXPECT_EQ(block.GetInt(11), 7);
    // Colour and point come back from the snapshot, not from the block's current storage.
    EXPECT_EQ(block.GetPoint3(12), Point3(0.25f, 0.5f, 1));
    EXPECT_EQ(block.GetPoint3(13), Point3(1, 2, 3));
    EXPECT_EQ(block.GetInt(14), 1);
    EXPECT_EQ(block.GetINode(15), node);
    EXPECT_EQ(block.Count(17), 1); // lists are not restored

    // Both lists may be left out, and a snapshot outlives its block.
    SaveParamBlockValues(&block, nullptr, &types);
    // The type list still held ten entries from the first save. Ten again, not twenty, shows that
    // saving replaces the contents.
    EXPECT_EQ(types.size(), 10u);
}

TEST_F(MaxParamBlockHelpers, RestoreSkipsParametersWhoseTypeChanged)
{
    IParamBlock2 block(&full_.desc);
    block.SetValue(10, 0, 2.0f);
    std::vector<SavedParamValue> values;
    std::vector<int> types;
    SaveParamBlockValues(&block, &values, &types);
    // Altering the saved type stands for a block whose parameter changed type. The restore
    // compares saved and present types, finds INT against FLOAT and leaves 5.0 in place.
    types[0] = TYPE_INT;
    block.SetValue(10, 0, 5.0f);
    RestoreParamBlockValues(&block, values, types);
    EXPECT_EQ(block.GetFloat(10), 5.0f);
    // Two types and no values now face ten parameters, so the restore must cope with lists of
    // unequal length.
    types.resize(2);
    values.clear(); // a shorter value list restores nothing beyond it
    RestoreParamBlockValues(&block, values, types);
    EXPECT_EQ(block.GetFloat(10), 5.0f);
}

TEST_F(MaxParamBlockHelpers, ReferencesAreNodesTargetsControllersAndEveryNodeListEntry)
{
    IParamBlock2 block(&full_.desc);
    INode* node = AddNode(L"n");
    auto* map = new TriObject;
    AddNode(L"holder", map);
    block.SetValue(15, 0, node);
    block.SetValue(16, 0, static_cast<ReferenceTarget*>(map));
    auto* controller = new Control;
    block.SetController(10, 0, controller);
    // The null entry must keep its place in the result, so that ids and references stay parallel.
    INode* guides[] = {node, nullptr};
    block.Append(18, 2, guides);
    // Two plain floats without a controller add nothing to the result, so id 17 is missing from
    // the expected ids.
    block.SetCount(17, 2);

    // The stale 99 shows that the output lists are emptied before they are filled.
    std::vector<ParamID> ids = {99};
    std::vector<ReferenceTarget*> references;
    CollectParamBlockReferences(&block, ids, references);
    // Results follow parameter order. The float appears only through its controller, and the node
    // list repeats id 18 once for each of its two entries.
    EXPECT_EQ(ids, (std::vector<ParamID>{10, 15, 16, 18, 18}));
    EXPECT_EQ(references, (std::vector<ReferenceTarget*>{controller, node, map, node, nullptr}));
}

// Only the destination's float varies between rows; the integer and the list stay the same, so
// their checks hold for each row.
struct CopyCase
{
    const char* name;
    const wchar_t* destinationName; // the destination's internal name of the float
    ParamType2 destinationType;
    bool animated;
    float expected;
};

TEST_F(MaxParamBlockHelpers, CopyMatchesByNameFallsBackToTheOneFreePlaceAndClamps)
{
    const CopyCase cases[] = {
        {"same name, clamped to the range", L"width", TYPE_FLOAT, false, 10.0f},
        {"renamed, taken by position", L"breadth", TYPE_FLOAT, false, 10.0f},
        {"animated, not clamped", L"width", TYPE_FLOAT, true, 12.0f},
        {"renamed with another type, skipped", L"breadth", TYPE_INT, false, 0.0f},
    };
    for (const CopyCase& c : cases)
    {
        ParamBlockDesc2 sourceDesc;
        sourceDesc.AddParam(1, L"width", TYPE_FLOAT);
        sourceDesc.AddParam(2, L"steps", TYPE_INT);
        sourceDesc.AddParam(3, L"weights", TYPE_FLOAT_TAB);
        ParamBlockDesc2 destinationDesc;
        // Ids and order differ from the source: the list comes first here but last there. Pairing
        // by id or plain position would therefore go wrong. With "breadth", the list and "steps"
        // pair by name, which leaves source 1 and destination 8 as the only free places; they are
        // paired if their types agree.
        destinationDesc.AddParam(7, L"weights", TYPE_FLOAT_TAB);
        ParamDef& def = destinationDesc.AddParam(8, c.destinationName, c.destinationType);
        def.range_low.f = 0.0f;
        def.range_high.f = 10.0f;
        // The limits must sit in the member that matches the type, because a float 10 is not
        // stored as an integer 10.
        if (c.destinationType == TYPE_INT)
        {
            def.range_low.i = 0;
            def.range_high.i = 10;
        }
        destinationDesc.AddParam(9, L"steps", TYPE_INT);
        IParamBlock2 source(&sourceDesc);
        IParamBlock2 destination(&destinationDesc);
        // Above the upper limit of 10 on purpose: a clamped copy gives 10, an unclamped one 12.
        source.SetValue(1, 0, 12.0f);
        source.SetValue(2, 0, -3);
        source.SetCount(3, 2);
        // The last argument is the list index, so this sets the second of the two entries.
        source.SetValue(3, 0, 0.5f, 1);
        // The controller on the destination is what makes the parameter animated, and the copy
        // then leaves 12 as it is.
        if (c.animated)
            destination.SetController(8, 0, new Control);

        CopyParamBlock(&source, &destination);

        EXPECT_EQ(destination.GetFloat(8), c.expected) << c.name;
        EXPECT_EQ(destination.GetInt(9), -3) << c.name; // the default range is unbounded
        EXPECT_EQ(destination.Count(7), 2) << c.name;
        EXPECT_EQ(destination.GetFloat(7, 0, 1), 0.5f) << c.name;
        // Each descriptor requested from a block has to be released again, also when a parameter
        // is skipped.
        EXPECT_EQ(source.DescReleases(), source.DescRequests()) << c.name;
        EXPECT_EQ(destination.DescReleases(), 1) << c.name;
    }
}

TEST_F(MaxParamBlockHelpers, CopyNeedsTwoDistinctBlocksWithParameters)
{
    ParamBlockDesc2 emptyDesc;
    IParamBlock2 empty(&emptyDesc);
    IParamBlock2 block(&full_.desc);
    CopyParamBlock(&block, &block);
    CopyParamBlock(&block, &empty);
    CopyParamBlock(nullptr, &block);
    // The same block twice, an empty destination and a null source are all turned away before this
    // block's descriptor is requested, so there is nothing to release.
    EXPECT_EQ(block.DescRequests(), 0);
}

TEST_F(MaxParamBlockHelpers, ControlIdsAreLookedUpAsSixteenBitIds)
{
    IParamBlock2 block(&full_.desc);
    EXPECT_EQ(FindParamByControlID(&block, 1001), 10);
    EXPECT_EQ(FindParamByControlID(&block, 1002), 11);
    EXPECT_EQ(FindParamByControlID(&block, 3), -1); // the list's 0x10003 is not a 16-bit id
    // The id asked for is cut to its low 16 bits, so 0x10000 + 1001 becomes 1001. Stored ids are
    // not cut, which is why 3 does not match 0x10003.
    EXPECT_EQ(FindParamByControlID(&block, 0x10000 + 1001), 10);
    EXPECT_EQ(FindParamByControlID(&block, 4242), -1);
    // A parameter without control ids must not match 0 as though that were its id.
    EXPECT_FALSE(ParamDefHasControlID(full_.desc.GetParamDef(12), 0));
}

} // namespace
} // namespace Talvor::Plugins::Autodesk::Max
