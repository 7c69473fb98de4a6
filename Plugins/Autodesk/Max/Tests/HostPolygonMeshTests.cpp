// The mesh interface over a host mesh keeps the interface's rules, and a polygon mesh filled into a host
// mesh reads back through it as it was.

#include "Plugins/Autodesk/Max/MaxConversions.h"
#include "Plugins/Autodesk/Max/MaxMeshConversion.h"

#include "Testing/Geometry/PolygonMeshConformance.h"
#include "Testing/Geometry/TestMeshes.h"
#include "Testing/MaxAdapter/HostPolygonMesh.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using namespace Talvor::Plugins::Autodesk::Max;
using Talvor::Testing::HostPolygonMesh;

// The result is sized before read runs, so read can fill it through a raw pointer and two meshes
// can be compared as whole vectors. With a count of 0 read is not called, because data() of an
// empty vector may be null.
template <typename Read>
auto ReadAll(int count, Read read)
{
    std::vector<Vector3> values(static_cast<std::size_t>(count));
    if (count > 0)
        read(values.data());
    return values;
}

TEST(HostPolygonMesh, KeepsTheStorageRulesOfTheMeshInterface)
{
    // The host is declared first, so it is destroyed after the adapter built over it.
    MNMesh host;
    HostPolygonMesh mesh(host);
    Talvor::Testing::ExpectPolygonMeshStorageRules(mesh);
}

TEST(HostPolygonMesh, FilledMeshesReadBackAsTheyWereAndAreConsistent)
{
    for (auto& [name, shared] : Talvor::Testing::AllSharedTestMeshes<float>())
    {
        SCOPED_TRACE(name);
        auto& source = shared; // Clang 14 captures no structured binding in a lambda
        Talvor::Testing::SetPlanarTextureChannel(source, 1);
        // Each polygon gets a different attribute, starting at 1, so a dropped or swapped one
        // shows in the comparison below.
        for (int p = 0; p < source.GetPolygonCount(); ++p)
            source.SetPolygonAttribute(p, p + 1);
        MNMesh host;
        ASSERT_TRUE(FillMNMesh(source, host, nullptr));
        HostPolygonMesh mesh(host);
        Talvor::Testing::ExpectConsistentPolygonMesh(mesh);

        // Counts are asserted before contents. A failed ASSERT leaves the whole test, so the
        // meshes after this one are then not run.
        ASSERT_EQ(mesh.GetVertexCount(), source.GetVertexCount());
        EXPECT_EQ(ReadAll(mesh.GetVertexCount(),
                          [&](Vector3* out) { mesh.GetVertexPositions(0, mesh.GetVertexCount(), out); }),
                  ReadAll(source.GetVertexCount(),
                          [&](Vector3* out) { source.GetVertexPositions(0, source.GetVertexCount(), out); }));
        ASSERT_EQ(mesh.GetPolygonCount(), source.GetPolygonCount());
        // Channels 0 and 1 are expected; channel 1 is the one set above, and the loops below
        // compare both.
        ASSERT_EQ(mesh.GetTextureChannelCount(), 2);
        for (int p = 0; p < mesh.GetPolygonCount(); ++p)
        {
            const int d = source.GetPolygonVertexCount(p);
            // The buffers hold d indices, so the corner counts must agree before either mesh is
            // read.
            ASSERT_EQ(mesh.GetPolygonVertexCount(p), d);
            std::vector<int> a(static_cast<std::size_t>(d)), b(static_cast<std::size_t>(d));
            mesh.GetPolygonVertexIndices(p, 0, d, a.data());
            source.GetPolygonVertexIndices(p, 0, d, b.data());
            EXPECT_EQ(a, b);
            EXPECT_EQ(mesh.GetPolygonAttribute(p), p + 1);
            // Only indices are compared here. The values they point at are compared after this
            // loop, and both together fix the coordinate at each corner.
            for (int c = 0; c < 2; ++c)
                for (int k = 0; k < d; ++k)
                    EXPECT_EQ(mesh.GetPolygonTextureCoordinateIndex(c, p, k),
                              source.GetPolygonTextureCoordinateIndex(c, p, k));
        }
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ(ReadAll(mesh.GetTextureCoordinateCount(c), [&](Vector3* out)
                              { mesh.GetTextureCoordinates(c, 0, mesh.GetTextureCoordinateCount(c), out); }),
                      ReadAll(source.GetTextureCoordinateCount(c), [&](Vector3* out)
                              { source.GetTextureCoordinates(c, 0, source.GetTextureCoordinateCount(c), out); }));
        EXPECT_EQ(mesh.GetTriangleCount(), source.GetTriangleCount());

        // The surface frame of the host mesh is the source's.
        const float weights[3] = {0.2f, 0.3f, 0.5f};
        // The weights add up to 1 and all differ, so mixed-up triangle corners would move the
        // frame.
        const Matrix3 frame = GetSurfaceMatrix3(mesh, 0, Point3(0.2f, 0.3f, 0.5f));
        const Matrix3 expected = GetSurfaceMatrix3(source, 0, Point3(weights[0], weights[1], weights[2]));
        // Rows 0 to 2 are the axes and row 3 is the translation. The frames are computed from two
        // different meshes, so they are compared with a tolerance.
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(frame.GetRow(i).Equals(expected.GetRow(i), 1e-5f)) << i;
    }
}

} // namespace
