// Base objects, dependent nodes, ancestors, conversions with their ownership, channel validity, the
// L-shaped helper geometries, and the scene lookups by reference, class and name.

#include "Plugins/Autodesk/Max/MaxLShapes.h"
#include "Plugins/Autodesk/Max/MaxSceneHelpers.h"
#include "Plugins/Autodesk/Max/MaxSceneLookups.h"
#include "Plugins/Autodesk/Max/Tests/SceneFixture.h"

#include <StandInObjects.h>
#include <iparamb2.h>
#include <modstack.h>
#include <polyobj.h>
#include <triobj.h>

#include <gtest/gtest.h>

#include <map>
#include <utility>

namespace Talvor::Plugins::Autodesk::Max
{
namespace
{

using Testing::SceneTest;

constexpr Class_ID customClass(0x1234, 0x5678);

class MaxSceneHelpers : public SceneTest
{
};

TEST_F(MaxSceneHelpers, BaseObjectIsFoundBelowStackedModifierStacks)
{
    // The chain is node, upper stack, lower stack, mesh, so stopping after one stack would return
    // the lower one.
    auto* mesh = new TriObject;
    auto* lower = CreateDerivedObject(mesh);
    lower->AddModifier(new Modifier(customClass));
    auto* upper = CreateDerivedObject(lower);
    upper->AddModifier(new Modifier(Class_ID(9, 9)));
    INode* node = AddNode(L"stacked", upper);

    EXPECT_EQ(GetBaseObject(node), mesh);
    EXPECT_EQ(GetBaseObjectWithClassID(node, triObjectClassID), mesh);
    // A modifier of the class does not make the node match.
    EXPECT_EQ(GetBaseObjectWithClassID(node, customClass), nullptr);
    EXPECT_EQ(GetBaseObject(AddNode(L"empty")), nullptr);
    // A stack with nothing beneath it gives null and not the stack itself.
    EXPECT_EQ(GetBaseObject(AddNode(L"no base", CreateDerivedObject())), nullptr);
    EXPECT_EQ(GetBaseObject(nullptr), nullptr);
}

TEST_F(MaxSceneHelpers, DependentNodeIsSearchedDepthFirstThroughTargets)
{
    auto* mesh = new TriObject;
    auto* derived = CreateDerivedObject(mesh);
    auto* bend = new Modifier(customClass);
    derived->AddModifier(bend);
    INode* viaStack = AddNode(L"via stack", derived);
    // The mesh now has two dependents, the stack and this node. The order in which they took their
    // reference decides the answers below.
    INode* direct = AddNode(L"direct", mesh);
    // From a modifier through its stack to the node.
    EXPECT_EQ(FindNodeOfReference(bend), viaStack);
    // The stack referenced the mesh first, so its node is found first.
    EXPECT_EQ(FindDependentNode(mesh), viaStack);
    EXPECT_EQ(FindNodeOfTarget(mesh), viaStack);
    EXPECT_EQ(FindNodeOfReference(derived), viaStack);
    // A node given as the reference is its own answer here, unlike in FindDependentNode.
    EXPECT_EQ(FindNodeOfReference(direct), direct);
    auto* lonely = new TriObject;
    EXPECT_EQ(FindDependentNode(lonely), nullptr);
    // This mesh was never put into a scene, so the test has to delete it itself.
    lonely->DeleteThis();
    // A node is never its own dependent node.
    EXPECT_EQ(FindDependentNode(direct), nullptr);
}

TEST_F(MaxSceneHelpers, TopmostAncestorStopsBelowTheRoot)
{
    INode* top = AddNode(L"top");
    INode* middle = AddNode(L"middle", nullptr, top);
    INode* leaf = AddNode(L"leaf", nullptr, middle);
    EXPECT_EQ(GetTopmostAncestor(leaf), top);
    EXPECT_EQ(GetTopmostAncestor(top), top);
    // A node without a parent counts as its own topmost ancestor.
    INode loose(L"loose");
    EXPECT_EQ(GetTopmostAncestor(&loose), &loose);
    EXPECT_EQ(GetTopmostAncestor(nullptr), nullptr);
}

TEST_F(MaxSceneHelpers, ConversionToItsOwnTypeBorrowsAndANewObjectIsDeletedOnce)
{
    auto* mesh = new TriObject;
    AddNode(L"mesh", mesh);
    auto& control = GetMaxSdkControl();
    const int before = control.DeletedObjects();
    {
        // The mesh is already of the type, so the pointer only borrows it, and letting it go must
        // not delete the scene's object.
        std::shared_ptr<Object> same = ConvertObjectToType(mesh, triObjectClassID, 0);
        EXPECT_EQ(same.get(), mesh);
        std::shared_ptr<Object> poly = ConvertObjectToType(mesh, polyObjectClassID, 0);
        ASSERT_NE(dynamic_cast<PolyObject*>(poly.get()), nullptr);
        std::shared_ptr<Object> copy = poly;
        // The copy still holds the converted object, so the count must not move yet. It rises by
        // one when the copy leaves the scope.
        poly.reset();
        EXPECT_EQ(control.DeletedObjects(), before);
        // A class the mesh cannot be converted to gives an empty pointer.
        EXPECT_FALSE(ConvertObjectToType(mesh, Class_ID(10, 0), 0));
    }
    EXPECT_EQ(control.DeletedObjects(), before + 1);
    EXPECT_TRUE(control.IsAlive(mesh));
    EXPECT_EQ(control.ReferencedDeletions(), 0);
}

TEST_F(MaxSceneHelpers, ConversionOfAStackNeverDeletesWhatThePipelineOwns)
{
    auto& control = GetMaxSdkControl();
    // The stack evaluates to its base mesh, which already is of the type.
    auto* mesh = new TriObject;
    auto* derived = CreateDerivedObject(mesh);
    AddNode(L"stack", derived);
    // And a stack whose evaluation gives a cached result object of its own.
    auto* cached = new TriObject;
    auto* withCache = CreateDerivedObject(new PolyObject);
    // The base is a PolyObject but the evaluated result is a TriObject, so a helper that looked at
    // the base and not at the evaluation would return something else.
    withCache->SetEvaluatedObject(cached);
    AddNode(L"cached", withCache);
    const int before = control.DeletedObjects();
    {
        // The result is not the object passed in, yet it still belongs to the stack. Deleting
        // whenever the two pointers differ would destroy the scene's mesh here.
        std::shared_ptr<Object> fromStack = ConvertObjectToType(derived, triObjectClassID, 0);
        EXPECT_EQ(fromStack.get(), mesh);
        std::shared_ptr<Object> fromCache = ConvertObjectToType(withCache, triObjectClassID, 0);
        EXPECT_EQ(fromCache.get(), cached);
    }
    EXPECT_EQ(control.DeletedObjects(), before);
    EXPECT_TRUE(control.IsAlive(mesh));
    EXPECT_TRUE(control.IsAlive(cached));
    EXPECT_EQ(control.ReferencedDeletions(), 0);
}

TEST_F(MaxSceneHelpers, ConversionOfOtherKindsOrRefusedTypesGivesNull)
{
    Modifier modifier(customClass);
    EXPECT_FALSE(ConvertObjectToType(nullptr, triObjectClassID, 0));
    Talvor::StandInObject helper(customClass, HELPER_CLASS_ID);
    // The helper object offers a working conversion and is still refused, because its superclass
    // is not geometry.
    helper.SetConversion(triObjectClassID, [] { return new TriObject; });
    EXPECT_FALSE(ConvertObjectToType(&helper, triObjectClassID, 0));
    Talvor::StandInObject geometry(customClass);
    // Geometry of the accepted kind that has no such conversion gives null too.
    EXPECT_FALSE(ConvertObjectToType(&geometry, triObjectClassID, 0));
    EXPECT_EQ(GetMaxSdkControl().DeletedObjects(), 0);
}

TEST_F(MaxSceneHelpers, ChannelValidityIntersectsOnlyTheNamedChannels)
{
    Talvor::StandInObject object(customClass);
    object.SetChannelValidity(TOPO_CHAN_NUM, Interval(0, 100));
    object.SetChannelValidity(GEOM_CHAN_NUM, Interval(50, 200));
    // The material range must not show in any result. Were it included, the last case would be
    // empty, since 70 to 80 does not meet 90 to 100.
    object.SetChannelValidity(MTL_CHAN_NUM, Interval(70, 80));
    object.SetChannelValidity(SELECT_CHAN_NUM, Interval(90, 300));
    // Each set bit narrows the result, starting from FOREVER. For 0x2 | 0x10, 50 to 200 meets 90
    // to 300 and leaves 90 to 200. In the last case 0x4 narrows nothing, because no range was set
    // for that channel.
    const std::pair<DWORD, Interval> cases[] = {
        {0, FOREVER},
        {0x1 | 0x8, Interval(0, 100)}, // bit 3 is not a channel asked for here
        {0x1 | 0x2, Interval(50, 100)},
        {0x2 | 0x10, Interval(90, 200)},
        {0x1 | 0x2 | 0x4 | 0x10, Interval(90, 100)},
    };
    // Time 5 lies outside three of the five expected ranges, so the result need not contain the
    // time asked for.
    for (const auto& [bits, expected] : cases)
        EXPECT_EQ(GetChannelsValidity(&object, 5, bits), expected) << bits;
}

TEST_F(MaxSceneHelpers, LShapeMeshIsClosedAndSizeZeroMeansFive)
{
    Mesh mesh;
    // The leftover vertices must be replaced, not added to.
    mesh.setNumVerts(3);
    BuildLShapeMesh(mesh, 0);
    ASSERT_EQ(mesh.getNumVerts(), 12);
    // Twenty triangles have sixty directed edges, which pair up into thirty. With twelve vertices,
    // 12 - 30 + 20 = 2, as for any closed surface without holes.
    ASSERT_EQ(mesh.getNumFaces(), 20);
    // Size 0 is taken as 5, which gives a height of 2 * 5 = 10 and a half depth of 5 / 2 = 2.5.
    EXPECT_EQ(mesh.getVert(4), Point3(0, -2.5f, 10));
    EXPECT_EQ(mesh.getVert(11), Point3(-5, 2.5f, 10));
    // Closed and consistently oriented: each directed edge once, and its reverse once.
    std::map<std::pair<DWORD, DWORD>, int> edges;
    for (const Face& face : mesh.faces)
        for (int corner = 0; corner < 3; ++corner)
            ++edges[{face.v[corner], face.v[(corner + 1) % 3]}];
    for (const auto& [edge, count] : edges)
    {
        EXPECT_EQ(count, 1);
        EXPECT_EQ(edges.count({edge.second, edge.first}), 1u);
    }
    EXPECT_EQ(mesh.faces[0].smGroup, 1u);
    EXPECT_EQ(mesh.faces[8].smGroup, 2u);
    EXPECT_EQ(mesh.faces[19].smGroup, 4u);
    EXPECT_EQ(mesh.getBoundingBox().pmax, Point3(5, 2.5f, 10));

    PolyShape shape;
    // The line already present must be replaced, which is why one line is expected afterwards.
    shape.NewLine();
    BuildLShapeOutline(shape, 2);
    ASSERT_EQ(shape.NumLines(), 1);
    const PolyLine& line = shape.lines[0];
    EXPECT_TRUE(line.IsClosed());
    ASSERT_EQ(line.NumPts(), 6);
    EXPECT_EQ(line.pts[4].p, Point3(2, 6, 0));
    // Points were changed directly, so the cached geometry of both line and shape has to be
    // dropped, once each.
    EXPECT_EQ(line.geomCacheInvalidations, 1);
    EXPECT_EQ(shape.geomCacheInvalidations, 1);
}

TEST_F(MaxSceneHelpers, GetTriObjectBorrowsMeshesAndDeletesConversionsOfTheWrongKind)
{
    auto& control = GetMaxSdkControl();
    TriObject mesh;
    // A mesh comes back as the same pointer. The function returns a raw pointer, so a caller must
    // compare it with its input to know whether there is something to delete.
    EXPECT_EQ(GetTriObject(&mesh, 0), &mesh);
    PolyObject poly;
    TriObject* converted = GetTriObject(&poly, 0);
    ASSERT_NE(converted, nullptr);
    // A converted mesh is a new object that belongs to the caller.
    converted->DeleteThis();
    Talvor::StandInObject odd(customClass);
    // Claims a triangle-mesh conversion but makes something else: it must not leak.
    odd.SetConversion(triObjectClassID, [] { return new Talvor::StandInObject(triObjectClassID); });
    const int before = control.DeletedObjects();
    // The object made here reports the mesh class id without being a TriObject, so the id alone is
    // not enough. The function must delete it before it returns null, hence the one extra
    // deletion.
    EXPECT_EQ(GetTriObject(&odd, 0), nullptr);
    EXPECT_EQ(control.DeletedObjects(), before + 1);
    Talvor::StandInObject plain(customClass);
    EXPECT_EQ(GetTriObject(&plain, 0), nullptr);
}

TEST_F(MaxSceneHelpers, NodeSearchesArePreOrderAndNamesMatchExactly)
{
    INode* first = AddNode(L"Box", new Talvor::StandInObject(customClass));
    INode* firstChild = AddNode(L"", new Talvor::StandInObject(customClass), first);
    INode* second = AddNode(L"", new TriObject);
    // Same class id as the first nodes but a shape, which separates lookups that check the
    // superclass from those that do not.
    INode* secondChild = AddNode(L"box", new Talvor::StandInObject(customClass, SHAPE_CLASS_ID), second);

    // Its child matches as well; the parent wins because it is visited first.
    EXPECT_EQ(FindNodeByObjectClass(GEOMOBJECT_CLASS_ID, customClass), first);
    EXPECT_EQ(FindNodeByObjectClass(SHAPE_CLASS_ID, customClass), secondChild);
    EXPECT_EQ(FindNodeByObjectClass(second, GEOMOBJECT_CLASS_ID, customClass), nullptr);
    // Both halves of the class id have to match.
    EXPECT_EQ(FindNodeByObjectClass(GEOMOBJECT_CLASS_ID, Class_ID(0x1234, 0)), nullptr);

    // Two nodes differ only in case, so a lookup that ignored case would return the earlier one
    // here.
    EXPECT_EQ(FindNodeByName(L"box"), secondChild);
    EXPECT_EQ(FindNodeByName(L"Box"), first);
    EXPECT_EQ(FindNodeByName(L"BOX"), nullptr);
    EXPECT_EQ(FindNodeByName(L""), firstChild);
    EXPECT_EQ(FindNodeByName(second, L""), second);

    std::vector<INode*> found;
    CollectNodesByObjectClass(customClass, found);
    // Collecting goes by class id alone: the shape is included, the mesh left out, and the order
    // is parent before child.
    EXPECT_EQ(found, (std::vector<INode*>{first, firstChild, secondChild}));
}

} // namespace
} // namespace Talvor::Plugins::Autodesk::Max
