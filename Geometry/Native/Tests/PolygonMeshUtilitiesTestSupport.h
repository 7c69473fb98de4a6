#pragma once
// What the polygon mesh utilities' tests share: a typed fixture over float and double with a vector
// comparison and assertion capture.

#include "Geometry/Native/Matrix.h"
#include "Testing/Geometry/InMemoryPolygonMesh.h"
#include "Testing/NativeTools/AssertionCapture.h"

#include <gtest/gtest.h>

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

} // namespace Talvor::Geometry
