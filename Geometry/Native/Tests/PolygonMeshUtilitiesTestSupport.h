#pragma once
// What the polygon mesh utilities' tests share: a typed fixture over float and double with a vector
// comparison and assertion capture, and a walk over the polygons of a set of shared meshes.

#include "Geometry/Native/Matrix.h"
#include "Geometry/Native/PolygonMeshQueryContext.h"
#include "Geometry/Native/PolygonMeshUtilities.h"
#include "Testing/Geometry/InMemoryPolygonMesh.h"
#include "Testing/Geometry/TestMeshes.h"
#include "Testing/NativeTools/AssertionCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Talvor::Geometry
{

template <typename T>
class PolygonMeshUtilitiesFixture : public ::testing::Test
{
protected:
    using V = Matrix<3, 1, T>;
    using Mesh = Testing::InMemoryPolygonMeshT<T>;

    static void ExpectNear(const V& actual, const V& expected, double tolerance = 1e-5)
    {
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(double(actual[i]), double(expected[i]), tolerance) << "component " << i;
    }

    Testing::AssertionCapture assertions_;
};

using MeshPrecisions = ::testing::Types<float, double>;

// Runs check(mesh, utilities, context, polygon, corner count) over every polygon of every mesh of the set,
// with one query context per mesh and the mesh's name and the polygon in the trace of any failure.
template <typename T, typename Check>
void ForEachPolygon(const std::vector<Testing::NamedTestMesh<T>>& meshes, Check&& check)
{
    for (const Testing::NamedTestMesh<T>& named : meshes)
    {
        const PolygonMeshUtilitiesT<T> utilities(named.mesh);
        PolygonMeshQueryContextT<T> context;
        for (int polygon = 0; polygon < named.mesh.GetPolygonCount(); ++polygon)
        {
            SCOPED_TRACE(named.name + " polygon " + std::to_string(polygon));
            check(named.mesh, utilities, context, polygon, named.mesh.GetPolygonVertexCount(polygon));
        }
    }
}

} // namespace Talvor::Geometry
