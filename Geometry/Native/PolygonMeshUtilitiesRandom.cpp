/*
 * Moves mesh vertices by random offsets. GenerateRandomVectors builds one offset per vertex from a
 * seed and optional bounds, and RandomizeVertexPositions adds them to the current positions, so
 * repeated calls accumulate.
 */
#include "Geometry/Native/PolygonMeshUtilities.h"

#include "Geometry/Native/PolygonMeshUtilitiesDetail.h"
#include "NativeTools/Random.h"

#include <optional>

namespace Talvor::Geometry
{

// The count must not be negative. A non-null bound points to three values, one per axis; a null
// one stands for 0 as minimum or 1 as maximum. Values are drawn in single precision even for
// double.
template <typename T>
std::vector<Matrix<3, 1, T>> GenerateRandomVectors(int count, int seed, const T* minimum, const T* maximum)
{
    std::vector<Matrix<3, 1, T>> vectors(static_cast<std::size_t>(count));
    RandomEngine engine(seed);
    // All distributions draw from the one engine, so the draws interleave x0, y0, z0, x1, ...
    std::optional<UniformFloatDistribution> axes[3];
    if (minimum != nullptr || maximum != nullptr)
    {
        for (int i = 0; i < 3; ++i)
            axes[i].emplace(&engine, minimum != nullptr ? static_cast<float>(minimum[i]) : 0.0f,
                            maximum != nullptr ? static_cast<float>(maximum[i]) : 1.0f);
    }
    else
    {
        // Without bounds one distribution serves all three axes, as y and z fall back to x below.
        axes[0].emplace(&engine, 0.0f, 1.0f);
    }
    UniformFloatDistribution& x = *axes[0];
    UniformFloatDistribution& y = axes[1] ? *axes[1] : x;
    UniformFloatDistribution& z = axes[2] ? *axes[2] : x;
    for (Matrix<3, 1, T>& v : vectors)
    {
        // Separate statements fix the draw order; as constructor arguments the calls could run in
        // any order.
        v[0] = static_cast<T>(x.Next());
        v[1] = static_cast<T>(y.Next());
        v[2] = static_cast<T>(z.Next());
    }
    return vectors;
}

template <typename T>
void PolygonMeshUtilitiesT<T>::RandomizeVertexPositions(const T* minimum, const T* maximum, int seed)
{
    TALVOR_MESH_UTILITIES_REQUIRE(mesh_ != nullptr, "Mesh is constant", "RandomizeVertexPositions");
    std::vector<Vector> positions = GetVertexPositions(0, -1);
    const int n = static_cast<int>(positions.size());
    const std::vector<Vector> offsets = GenerateRandomVectors<T>(n, seed, minimum, maximum);
    for (std::size_t k = 0; k < positions.size(); ++k)
        positions[k] += offsets[k];
    mesh_->SetVertexPositions(0, n, positions.data());
}

// The class instantiations below do not cover this free function.
template std::vector<Matrix<3, 1, float>> GenerateRandomVectors<float>(int, int, const float*, const float*);
template std::vector<Matrix<3, 1, double>> GenerateRandomVectors<double>(int, int, const double*, const double*);

template class PolygonMeshUtilitiesT<float>;
template class PolygonMeshUtilitiesT<double>;

} // namespace Talvor::Geometry
