/*
 * Checks the Embree wrappers by building one-triangle meshes, attaching or instancing them in
 * scenes and then looking at commit results, ids and ray hits. State flows in two directions: a
 * scene holds its geometries under ids, while a geometry or instance keeps a link back to the
 * scenes concerned, so a change to it makes them dirty. A scene must be committed before it is
 * queried, and a child scene before the parent that instances it. Much of the code tests those
 * back links when scenes are moved, emptied or destroyed. Failures are expected as exceptions:
 * runtime errors from Embree, logic errors from failed assertions.
 */
#include "Geometry/Native/RayTracing/Device.h"
#include "Geometry/Native/RayTracing/Scene.h"
#include "Testing/NativeTools/AssertionCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace Talvor::RayTracing
{
namespace
{

// One triangle in the plane z = offset.
GeometryMesh<float> MakeTriangle(float offset = 0.0f)
{
    const float positions[] = {0, 0, offset, 1, 0, offset, 0, 1, offset};
    const int triangles[] = {0, 1, 2};
    return GeometryMesh<float>(3, 1, positions, triangles);
}

// Builds a ray without a distance limit. Embree fills the hit part only when it finds something,
// so the ids must start out invalid for a miss to be recognisable.
RTCRayHit MakeRayHit(float x, float y, float z, float dx, float dy, float dz)
{
    RTCRayHit rayHit{};
    rayHit.ray.org_x = x;
    rayHit.ray.org_y = y;
    rayHit.ray.org_z = z;
    rayHit.ray.dir_x = dx;
    rayHit.ray.dir_y = dy;
    rayHit.ray.dir_z = dz;
    rayHit.ray.tnear = 0.0f;
    rayHit.ray.tfar = std::numeric_limits<float>::infinity();
    // With every mask bit set, no geometry with a non-zero mask is filtered out.
    rayHit.ray.mask = 0xFFFFFFFFu;
    rayHit.hit.geomID = RTC_INVALID_GEOMETRY_ID;
    rayHit.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
    return rayHit;
}

// Turns the outcome of an action into text, so a test can compare the message and the absence of
// an exception in the same way. An exception not derived from std::exception passes through to the
// test framework.
std::string MessageOf(const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (const std::exception& e)
    {
        return e.what();
    }
    return "no exception";
}

TEST(RayTracingDeviceTest, ErrorTextsNameTheKind)
{
    const std::pair<RTCError, const char*> cases[] = {
        {RTC_ERROR_NONE, "None;\n"},
        {RTC_ERROR_UNKNOWN, "Unknown;\n"},
        {RTC_ERROR_INVALID_ARGUMENT, "Invalid Arguments;\n"},
        {RTC_ERROR_INVALID_OPERATION, "Invalid Operations;\n"},
        {RTC_ERROR_OUT_OF_MEMORY, "Out Of Memory;\n"},
        {RTC_ERROR_UNSUPPORTED_CPU, "Unsupported CPU;\n"},
        {RTC_ERROR_CANCELLED, "Canceled;\n"},
    };
    for (const auto& c : cases)
    {
        // The callback is called directly, without a device. The expected text is prefix, kind,
        // then detail, and even RTC_ERROR_NONE must throw: "RTCDevice Error : None;\nwhat
        // happened".
        EXPECT_EQ(MessageOf([&] { DeviceErrorCallback(nullptr, c.first, "what happened"); }),
                  std::string("RTCDevice Error : ") + c.second + "what happened");
    }
}

TEST(RayTracingDeviceTest, EmbreeFailuresSurfaceAsRuntimeErrors)
{
    // An uncommitted scene cannot be queried: Embree reports it through the device's error function.
    const Scene<float> scene;
    RTCRayHit rayHit = MakeRayHit(0.2f, 0.2f, 1.0f, 0.0f, 0.0f, -1.0f);
    const std::string message = MessageOf([&] { scene.Intersect(rayHit, false); });
    // rfind with start position 0 can match only at the beginning, so this is a prefix test. The
    // rest of the message is Embree's own wording and is left open.
    EXPECT_EQ(message.rfind("RTCDevice Error : Invalid Operations;\n", 0), 0u) << message;

    // An id that holds no geometry.
    Scene<float> other;
    // No wrapper method takes part here: the exception has to come out of the Embree C call
    // itself, through the error function installed on the device.
    const std::string detach = MessageOf([&] { rtcDetachGeometry(other.GetSceneHandle(), 7); });
    EXPECT_EQ(detach.rfind("RTCDevice Error : Invalid Operations;\n", 0), 0u) << detach;

    // A device that cannot be made is an error too, not a null handle.
    const std::string creation = MessageOf([] { Device("threads=abc"); });
    EXPECT_EQ(creation.rfind("RTCDevice Error : Unknown;\n", 0), 0u) << creation;
}

TEST(RayTracingDeviceTest, ProcessWideDeviceIsSharedAndCopiesRetainIt)
{
    EXPECT_EQ(&GetDevice(), &GetDevice());
    ASSERT_NE(GetDevice().GetDeviceHandle(), nullptr);
    Device copy = GetDevice();
    EXPECT_EQ(copy.GetDeviceHandle(), GetDevice().GetDeviceHandle());
    Device moved = std::move(copy);
    // Reading the moved-from device is intended: the move must take the handle away, leaving null,
    // instead of sharing it as the copy above does.
    EXPECT_EQ(copy.GetDeviceHandle(), nullptr);
    EXPECT_EQ(moved.GetDeviceHandle(), GetDevice().GetDeviceHandle());
}

TEST(RayTracingSceneTest, DirtyUntilCommittedAndAgainAfterEachChange)
{
    Scene<float> scene;
    EXPECT_TRUE(scene.IsEmpty());
    // A new scene counts as dirty even while empty, so its first commit does work and returns
    // true. The second finds nothing changed and returns false; the steps below use that result to
    // detect whether a change was noticed.
    EXPECT_TRUE(scene.Commit());
    EXPECT_FALSE(scene.Commit());

    GeometryMesh<float> triangle = MakeTriangle();
    scene.AttachGeometry(triangle);
    EXPECT_FALSE(scene.IsEmpty());
    EXPECT_TRUE(scene.Commit());
    EXPECT_FALSE(scene.Commit());

    scene.SetBuildQuality(RTC_BUILD_QUALITY_HIGH);
    EXPECT_TRUE(scene.Commit());
    scene.SetDirty();
    EXPECT_TRUE(scene.Commit());
    triangle.Commit(); // the geometry's registered scene is marked
    EXPECT_TRUE(scene.Commit());
    triangle.SetBuildQuality(RTC_BUILD_QUALITY_LOW);
    EXPECT_TRUE(scene.Commit());
    EXPECT_FALSE(scene.Commit());

    // The scene is clean at this point, so the true result of the last commit can come only from
    // the detaching.
    scene.DetachAll();
    EXPECT_TRUE(scene.IsEmpty());
    EXPECT_TRUE(scene.Commit());
}

TEST(RayTracingSceneTest, MeshesFillIdsInOrderAndDetachAllEmptiesTheScene)
{
    // Kept alive for the whole test, because the lookup of the unused id 3 below fails an
    // assertion on purpose.
    const Testing::AssertionCapture assertions;
    Scene<float> scene;
    std::vector<GeometryMesh<float>> meshes{MakeTriangle(0.0f), MakeTriangle(1.0f), MakeTriangle(2.0f)};
    for (GeometryMesh<float>& mesh : meshes)
        scene.AttachGeometry(mesh);
    for (unsigned id = 0; id < 3; ++id)
        EXPECT_EQ(scene.GetGeometry(id).GetData(), meshes[id].GetData()) << id; // shared, not copied
    EXPECT_THROW(scene.GetGeometry(3), std::logic_error);

    scene.Commit();
    // The ray starts at z = 5 and points down, and x + y = 0.4 lies inside the triangles. It meets
    // z = 2 first, after a distance of 3, so the nearest hit is the mesh attached last, with id 2.
    RTCRayHit rayHit = MakeRayHit(0.2f, 0.2f, 5.0f, 0.0f, 0.0f, -1.0f);
    ASSERT_TRUE(scene.Intersect(rayHit, false));
    EXPECT_EQ(rayHit.hit.geomID, 2u);

    scene.DetachAll();
    scene.Commit();
    // The ray is built anew because the hit above has shortened tfar and filled in the ids;
    // reusing it would carry the old result into this query.
    rayHit = MakeRayHit(0.2f, 0.2f, 5.0f, 0.0f, 0.0f, -1.0f);
    EXPECT_FALSE(scene.Intersect(rayHit, false));
    // The ids are free again.
    scene.AttachGeometry(meshes[1]);
    EXPECT_EQ(scene.GetGeometry(0).GetData(), meshes[1].GetData());
}

TEST(RayTracingSceneTest, ConsecutiveScenesGetConsecutiveIds)
{
    const Scene<float> first;
    const Scene<double> second;
    // Float and double scenes draw from one counter. The check relies on no other scene being
    // created between these two.
    EXPECT_EQ(second.GetId(), first.GetId() + 1);
}

TEST(RayTracingSceneTest, ScenesMadeOnManyThreadsGetDistinctIds)
{
    constexpr int ThreadCount = 8;
    constexpr int ScenesPerThread = 25;
    // The outer vector gets its full size before the threads start and is not resized later. Each
    // thread appends only to its own inner list, so no lock is needed.
    std::vector<std::vector<int>> ids(ThreadCount);
    std::vector<std::thread> threads;
    for (int t = 0; t < ThreadCount; ++t)
    {
        threads.emplace_back(
            [&ids, t]
            {
                for (int i = 0; i < ScenesPerThread; ++i)
                    ids[t].push_back(Scene<float>().GetId());
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    std::set<int> distinct;
    for (const auto& list : ids)
        distinct.insert(list.begin(), list.end());
    // Duplicates collapse in the set, so 8 * 25 = 200 entries means no id was given twice. The
    // scenes are temporaries, which also shows that a destroyed scene's id was not handed out
    // again.
    EXPECT_EQ(distinct.size(), std::size_t(ThreadCount * ScenesPerThread));
}

TEST(RayTracingSceneTest, AGeometryNeverReachesADestroyedScene)
{
    // Declared outside the inner block so that it outlives the scene it was attached to.
    GeometryMesh<float> triangle = MakeTriangle();
    {
        Scene<float> scene;
        scene.AttachGeometry(triangle);
        scene.Commit();
    }
    EXPECT_TRUE(triangle.GetData()->scenes.GetEntries().empty());
    triangle.Commit(); // would write into the destroyed scene under AddressSanitizer
    triangle.SetBuildQuality(RTC_BUILD_QUALITY_MEDIUM);

    Scene<float> detached;
    detached.AttachGeometry(triangle);
    detached.DetachAll();
    // Detaching must remove the registration just as destruction does, although this scene is
    // still alive.
    EXPECT_TRUE(triangle.GetData()->scenes.GetEntries().empty());
}

TEST(RayTracingSceneTest, AMovedSceneKeepsItsIdSlotsAndRegistrations)
{
    GeometryMesh<float> triangle = MakeTriangle();
    // Held by pointer so that the moved-from scene can be destroyed before the checks. A
    // registration still naming the old address would then dangle.
    auto original = std::make_unique<Scene<float>>();
    const int id = original->GetId();
    original->AttachGeometry(triangle);
    original->Commit();

    Scene<float> moved(std::move(*original));
    original.reset();
    EXPECT_EQ(moved.GetId(), id);
    EXPECT_FALSE(moved.IsEmpty());
    EXPECT_TRUE(moved.Commit()); // a moved-to scene is dirty
    EXPECT_FALSE(moved.Commit());
    triangle.Commit();
    EXPECT_TRUE(moved.Commit()); // and registered in place of the original

    RTCRayHit rayHit = MakeRayHit(0.2f, 0.2f, 1.0f, 0.0f, 0.0f, -1.0f);
    EXPECT_TRUE(moved.Intersect(rayHit, false));
}

TEST(RayTracingSceneTest, AMovedFromSceneRefusesQueries)
{
    const Testing::AssertionCapture assertions;
    Scene<float> original;
    GeometryMesh<float> triangle = MakeTriangle();
    original.AttachGeometry(triangle);
    original.Commit();
    const Scene<float> moved(std::move(original));
    // The moved-from scene is used on purpose from here on: IsEmpty must still answer, while
    // queries and changes must fail their assertion.
    EXPECT_TRUE(original.IsEmpty());

    RTCRayHit rayHit = MakeRayHit(0.2f, 0.2f, 1.0f, 0.0f, 0.0f, -1.0f);
    // The exception text is the failed condition itself, so renaming that member changes the
    // expected string.
    EXPECT_EQ(MessageOf([&] { original.Intersect(rayHit, false); }), "scene_ != nullptr");
    EXPECT_EQ(MessageOf([&] { original.FindClosestPoint(Float4{}, nullptr, 1.0f); }), "scene_ != nullptr");
    EXPECT_THROW(original.Commit(), std::logic_error);
    EXPECT_THROW(original.AttachGeometry(triangle), std::logic_error);
}

TEST(RayTracingSceneTest, InstancesShareTheIdSpaceAndSurviveDetachAll)
{
    const Testing::AssertionCapture assertions;
    Scene<float> child;
    GeometryMesh<float> triangle = MakeTriangle();
    child.AttachGeometry(triangle);
    child.Commit();

    Scene<float> parent;
    GeometryMesh<float> other = MakeTriangle(3.0f);
    parent.AttachGeometry(other);
    // The mesh has taken id 0, so the instance gets id 1 from the same sequence.
    GeometryInstanced<float> instance(child, Float4x4::Identity());
    parent.AttachInstance(instance);
    EXPECT_THROW(parent.GetGeometry(1), std::logic_error); // id 1 holds the instance, not a mesh

    parent.DetachAll();
    // Empty refers to meshes here: the instance is still attached under id 1, as the ray below
    // shows.
    EXPECT_TRUE(parent.IsEmpty());
    parent.Commit();
    RTCRayHit rayHit = MakeRayHit(0.2f, 0.2f, 1.0f, 0.0f, 0.0f, -1.0f);
    ASSERT_TRUE(parent.Intersect(rayHit, false));
    // The two ids belong to different scenes: instID names the instance within the parent, geomID
    // the triangle within the child.
    EXPECT_EQ(rayHit.hit.instID[0], 1u);
    EXPECT_EQ(rayHit.hit.geomID, 0u);
}

TEST(RayTracingSceneTest, RecommittingAChildMarksItsParentsDirty)
{
    Scene<float> child;
    GeometryMesh<float> triangle = MakeTriangle();
    child.AttachGeometry(triangle);
    child.Commit();
    Scene<float> parent;
    GeometryInstanced<float> instance(child, Float4x4::Identity());
    parent.AttachInstance(instance);
    EXPECT_TRUE(parent.Commit());
    EXPECT_FALSE(parent.Commit());

    GeometryMesh<float> second = MakeTriangle(-2.0f);
    child.AttachGeometry(second);
    EXPECT_TRUE(child.Commit());
    // Nothing was called on the parent since its last commit. Its structure is built over the
    // child's, so it has to be rebuilt once the child has been changed and committed.
    EXPECT_TRUE(parent.Commit());
}

TEST(RayTracingSceneTest, AnInstanceOfADestroyedChildRefusesToResolveIt)
{
    const Testing::AssertionCapture assertions;
    auto child = std::make_unique<Scene<float>>();
    GeometryMesh<float> triangle = MakeTriangle();
    child->AttachGeometry(triangle);
    child->Commit();
    GeometryInstanced<float> instance(*child, Float4x4::Identity());
    // Addresses are compared, not contents: the instance must lead to the child's own geometry
    // object.
    EXPECT_EQ(&instance.GetChildGeometry(0), &child->GetGeometry(0));

    Scene<float> movedChild(std::move(*child));
    // Moving the child has to redirect the instance's pointer to the new object; otherwise the
    // reset below would leave it dangling.
    EXPECT_EQ(instance.GetData()->childScene, &movedChild);
    child.reset();
    EXPECT_EQ(&instance.GetChildGeometry(0), &movedChild.GetGeometry(0));
    {
        // The child's contents move into a scene that dies at the end of this block. The lookup
        // afterwards must then fail an assertion, not follow a pointer to the dead scene.
        Scene<float> gone(std::move(movedChild));
    }
    EXPECT_THROW(instance.GetChildGeometry(0), std::logic_error);
}

} // namespace
} // namespace Talvor::RayTracing
