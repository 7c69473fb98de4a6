// The stand-in host's scene, objects and parameter blocks keep the host's ownership rules where plug-ins
// depend on them.

#include <CoreInterface.h>
#include <MaxSdkControl.h>
#include <StandInObjects.h>
#include <inode.h>
#include <iparamb2.h>
#include <modstack.h>
#include <spline3d.h>
#include <surf_api.h>
#include <triobj.h>

#include <gtest/gtest.h>

namespace
{

using Talvor::GetMaxSdkControl;

// Nodes and references belong to the one shared host, and the deletion counters checked below
// start from zero only after a reset.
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
    // Two nodes reference this object, so it may end only with the second of them.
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
    // A deleted node also takes itself out of its parent's list of children.
    EXPECT_EQ(parent->NumberOfChildren(), 0);
    delete parent;
    EXPECT_FALSE(GetMaxSdkControl().IsAlive(shared));
    // The pointer is fetched while derived still exists; afterwards it serves only as a key for
    // IsAlive and must not be followed.
    const Object* base = derived->GetObjRef();
    delete other;
    EXPECT_FALSE(GetMaxSdkControl().IsAlive(derived));
    EXPECT_FALSE(GetMaxSdkControl().IsAlive(base));
    // The seven are three nodes, the shared object, the derived object, its base object and its
    // modifier.
    EXPECT_EQ(GetMaxSdkControl().DeletedObjects(), 7);
    // Objects that end because their last reference went away do not count as deleted while
    // referenced.
    EXPECT_EQ(GetMaxSdkControl().ReferencedDeletions(), 0);
}

TEST_F(MaxSdkScene, DeletingAReferencedObjectIsCountedAndClearsTheReference)
{
    auto* node = new INode(L"n");
    GetCOREInterface()->GetRootNode()->AttachChild(node);
    auto* tri = new TriObject;
    node->SetObjectRef(tri);
    // DeleteThis does not wait for references to go: the object ends, the host counts it, and the
    // node's reference becomes null instead of dangling.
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
    // Only direct dependents are listed, in the order their references were made. Node a
    // references derived and not tri, so it does not appear.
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
            // Skipping leaves out what depends on this maker, not the maker itself, which has been
            // recorded already.
            return maker == skip ? DEP_ENUM_SKIP : DEP_ENUM_CONTINUE;
        }
    } recorder;
    tri->DoEnumDependents(&recorder);
    // The enumeration starts with the object itself and follows each dependent to its end before
    // the next, so a comes right after derived.
    EXPECT_EQ(recorder.seen, (std::vector<ReferenceMaker*>{tri, derived, a, b}));
    recorder.seen.clear();
    recorder.skip = derived;
    tri->DoEnumDependents(&recorder);
    EXPECT_EQ(recorder.seen, (std::vector<ReferenceMaker*>{tri, derived, b}));
}

TEST_F(MaxSdkScene, ConversionsAnswerTheObjectItselfOrANewUnreferencedObject)
{
    TriObject tri;
    // For its own class the object answers itself, so a caller may delete the result only if it
    // differs from the source.
    EXPECT_EQ(tri.ConvertToType(0, triObjectClassID), &tri);
    Object* poly = tri.ConvertToType(0, Class_ID(0x5d21369a, 0x61aa0ff7));
    ASSERT_NE(poly, nullptr);
    EXPECT_NE(poly, &tri);
    // Nothing references the converted object, so the caller has to end it.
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
    // The block works with this description and does not copy it: the accessor set further down
    // takes effect, so desc must outlive the block.
    IParamBlock2 block(&desc);
    EXPECT_TRUE(block.SetValue(1, 0, 2.5f));
    EXPECT_FALSE(block.SetValue(1, 0, 2.5f, 1)); // a single parameter has one entry
    block.SetValue(2, 0, Color(1, 0.5f, 0));
    // A colour is read back as a point with red, green and blue in x, y and z, so y is 0.5.
    EXPECT_EQ(block.GetPB2Value(2).p->y, 0.5f);
    block.SetValue(4, 0, L"a.abc");
    EXPECT_STREQ(block.GetStr(4), L"a.abc");
    EXPECT_EQ(block.GetFloat(1), 2.5f);
    EXPECT_EQ(block.Count(3), 0);
    INode node(L"n");
    INode* nodes[] = {&node, &node};
    // The answer is the number of entries after the change, and the same node may be in the list
    // twice.
    EXPECT_EQ(block.Append(3, 2, nodes), 2);
    EXPECT_EQ(block.GetINode(3, 0, 1), &node);
    desc.GetParamDef(3).accessor = &dropAll;
    // The accessor runs after the entry is added and may change the list: 2 + 1 entries are
    // emptied by dropAll, so the count returned is 0.
    EXPECT_EQ(block.Append(3, 1, nodes), 0);
}

} // namespace

namespace
{

// Compares each coordinate on its own, so a failure names the one that is off.
void ExpectNear(const Point3& actual, const Point3& expected, float tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(MaxSdkShapes, SplinesEvaluateBySegmentOrByLength)
{
    Spline3D curve;
    // The arguments end with the point, its incoming handle and its outgoing one. The segment uses
    // the outgoing handle (0, 3, 0) here and the incoming handle (6, 3, 0) of the next knot.
    curve.AddKnot(SplineKnot(KTYPE_BEZIER, LTYPE_CURVE, Point3(0, 0, 0), Point3(0, 0, 0), Point3(0, 3, 0)));
    curve.AddKnot(SplineKnot(KTYPE_BEZIER, LTYPE_CURVE, Point3(6, 0, 0), Point3(6, 3, 0), Point3(6, 0, 0)));
    // (p0 + 3 p1 + 3 p2 + p3) / 8 at the middle of a segment.
    ExpectNear(curve.InterpCurve3D(0.5f), Point3(3, 2.25f, 0), 1e-6f);

    // Two straight segments of lengths 1 and 3, corner handles placed on their points.
    Spline3D line;
    for (const Point3& p : {Point3(0, 0, 0), Point3(1, 0, 0), Point3(1, 3, 0)})
        line.AddKnot(SplineKnot(KTYPE_CORNER, LTYPE_CURVE, p, Point3(9, 9, 9), Point3(9, 9, 9)));
    // The handles at (9, 9, 9) are wrong on purpose; for corner knots this call has to move them
    // onto their points, or the segments would not be straight.
    line.ComputeBezPoints();
    EXPECT_EQ(line.GetKnot(1).InVec(), Point3(1, 0, 0));
    EXPECT_EQ(line.Segments(), 2);
    // By segment, 0.5 of 2 segments is the end of the first one, the middle knot.
    ExpectNear(line.InterpCurve3D(0.5f, PARAM_SIMPLE), Point3(1, 0, 0), 1e-6f);
    // By length, half of 1 + 3 is 2, which lies 1 unit into the second segment.
    ExpectNear(line.InterpCurve3D(0.5f, PARAM_NORMALIZED), Point3(1, 1, 0), 1e-3f);
    ExpectNear(line.InterpCurve3D(1.0f, PARAM_NORMALIZED), Point3(1, 3, 0), 1e-6f);
    // Closing adds a segment from the last knot back to the first.
    line.SetClosed(1);
    EXPECT_EQ(line.Segments(), 3);

    Spline3D none;
    EXPECT_EQ(none.InterpCurve3D(0.5f), Point3::Origin);
}

TEST(MaxSdkShapes, NurbsSetsAreFilledFromObjectsWithNurbsGeometry)
{
    Talvor::StandInNurbsObject nurbs;
    nurbs.definitions = {{kNPointCurve, {Point3(0, 0, 0), Point3(2, 0, 0), Point3(2, 2, 0)}, 10.0, 20.0}};
    NURBSSet set;
    ASSERT_TRUE(GetNURBSSet(&nurbs, 0, set, TRUE));
    auto* curve = dynamic_cast<NURBSPointCurve*>(set.GetNURBSObject(0));
    ASSERT_NE(curve, nullptr);
    Point3 point;
    Point3 tangent;
    // Three points over the range 10 to 20 make two spans of 5, so 17.5 is halfway through the
    // second. The tangent is the way per unit of parameter: 2 / 5 = 0.4.
    ASSERT_TRUE(curve->Evaluate(0, 17.5, point, tangent));
    ExpectNear(point, Point3(2, 1, 0), 1e-6f);
    ExpectNear(tangent, Point3(0, 0.4f, 0), 1e-6f);
    TriObject mesh;
    NURBSSet empty;
    // An object without NURBS geometry makes the call fail, so a caller has to check the answer
    // before using the set.
    EXPECT_FALSE(GetNURBSSet(&mesh, 0, empty, TRUE));
}

} // namespace
