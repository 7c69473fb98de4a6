// Prints the fingerprint of a unit cube held in the program's own mesh class, as a plug-in of another
// team would compute it through the installed libraries.

#include "Geometry/Native/IPolygonMeshT.h"
#include "Geometry/Native/PolygonMeshUtilities.h"

#include <array>
#include <iostream>
#include <stdexcept>
#include <vector>

namespace
{

using Talvor::Geometry::IPolygonMeshT;
using Talvor::Geometry::PolygonMeshQueryContextT;
using Talvor::Geometry::VertexPositionView;
using Vector = IPolygonMeshT<double>::Vector;

// Common end of the overrides that would change the cube or hand out data it does not have. Being
// noreturn, it lets overrides with a result type call it without returning a value.
[[noreturn]] void NotHeld()
{
    throw std::logic_error("the cube holds no such data and cannot change");
}

// Eight corners and six quads; reads only, one texture-less, attribute-less shape.
class CubeMesh final : public IPolygonMeshT<double>
{
public:
    CubeMesh()
    {
        // Bits 0, 1 and 2 of the corner number are its x, y and z, so corner 5 (binary 101) lies
        // at (1, 0, 1). The quads below depend on this numbering.
        for (int i = 0; i < 8; ++i)
            positions_.push_back(Vector(i & 1, (i >> 1) & 1, (i >> 2) & 1));
    }

    int GetVertexCount() const override { return static_cast<int>(positions_.size()); }
    void SetVertexCount(int) override { NotHeld(); }
    void GetVertexPositions(int first, int count, Vector* out) const override
    {
        // A range that leaves the eight corners ends in std::out_of_range from at(); a negative
        // index becomes a huge one in the cast and is caught as well.
        for (int i = 0; i < count; ++i)
            out[i] = positions_.at(static_cast<std::size_t>(first + i));
    }
    VertexPositionView<double> GetVertexPositionView() const override
    {
        // Points into positions_ itself, which is filled in the constructor and not changed
        // afterwards, so the view must not outlive the cube.
        return {static_cast<int>(sizeof(Vector)), GetVertexCount(), &positions_[0][0]};
    }
    void SetVertexPositions(int, int, const Vector*) override { NotHeld(); }

    int GetTriangleCount() const override { return 2 * GetPolygonCount(); }
    void GetTriangleVertexIndices(int first, int count, int* out) const override
    {
        for (int t = first; t < first + count; ++t)
        {
            // Triangles 2q and 2q + 1 split quad q as a fan from its first corner: the even one
            // takes places 0, 1, 2 and the odd one 0, 2, 3, which keeps the quad's winding.
            // Triangle 3, for example, is the odd half of quad 1 {4, 5, 7, 6} and gives 4, 7, 6.
            const std::array<int, 4>& quad = quads_.at(static_cast<std::size_t>(t / 2));
            const int second = t % 2 == 0 ? 1 : 2;
            *out++ = quad[0];
            *out++ = quad[static_cast<std::size_t>(second)];
            *out++ = quad[static_cast<std::size_t>(second + 1)];
        }
    }
    std::array<int, 3> GetTriangleTextureCoordinateIndices(int, int) const override { NotHeld(); }
    void GetTrianglePolygonIndices(int first, int count, int* out) const override
    {
        // Must match the split in GetTriangleVertexIndices, where two neighbouring triangles share
        // a quad: triangles 6 and 7 both give polygon 3.
        for (int t = first; t < first + count; ++t)
            *out++ = t / 2;
    }

    int GetPolygonCount() const override { return static_cast<int>(quads_.size()); }
    void SetPolygonCount(int, int) override { NotHeld(); }
    // The same for every polygon number, which is not checked here.
    int GetPolygonVertexCount(int) const override { return 4; }
    void SetPolygonVertexCounts(Talvor::Span<const int>, int) override { NotHeld(); }
    void GetPolygonVertexIndices(int polygon, int firstCorner, int count, int* out) const override
    {
        // Both the polygon and the corner are checked by at(), so a corner beyond 3 throws instead
        // of running on into the next quad.
        for (int c = firstCorner; c < firstCorner + count; ++c)
            *out++ = quads_.at(static_cast<std::size_t>(polygon)).at(static_cast<std::size_t>(c));
    }
    void SetPolygonVertexIndices(int, int, int, const int*) override { NotHeld(); }

    int GetTextureChannelCount() const override { return 0; }
    void SetTextureChannelCount(int) override { NotHeld(); }
    bool HasTextureChannel(int) const override { return false; }
    int GetTextureCoordinateCount(int) const override { return 0; }
    void SetTextureCoordinateCount(int, int) override { NotHeld(); }
    int GetPolygonTextureCoordinateIndex(int, int, int) const override { NotHeld(); }
    void SetPolygonTextureCoordinateIndices(int, int, int, int, const int*) override { NotHeld(); }
    void GetTextureCoordinates(int, int, int, Vector*) const override { NotHeld(); }
    void SetTextureCoordinates(int, int, int, const Vector*) override { NotHeld(); }

    bool HasPolygonAttribute() const override { return false; }
    int GetPolygonAttribute(int) const override { NotHeld(); }
    void SetPolygonAttribute(int, int) override { NotHeld(); }
    int GetDataChannelCount() const override { return 0; }
    void GetPolygonDataValues(int, int, int, int, Vector*) const override { NotHeld(); }
    void GetVertexNormals(int, int, Vector*) const override { NotHeld(); }
    void GetTriangleCornerNormals(int, int, int, Vector*) const override { NotHeld(); }
    void GetPolygonCornerNormals(int, int, int, Vector*, PolygonMeshQueryContextT<double>*) const override
    {
        NotHeld();
    }
    bool IsMirrored() const override { return false; }
    Talvor::RayTracing::Scene<double>* GetScene() const override { return nullptr; }

private:
    std::vector<Vector> positions_;
    // The faces in the order z = 0, z = 1, y = 0, y = 1, x = 0, x = 1, each counter-clockwise seen
    // from outside. {0, 2, 3, 1} starts (0,0,0), (0,1,0), (1,1,0), which turns its normal to -z.
    // Reordering the corners of a face would flip or twist it.
    std::vector<std::array<int, 4>> quads_{
        {{0, 2, 3, 1}}, {{4, 5, 7, 6}}, {{0, 1, 5, 4}}, {{2, 6, 7, 3}}, {{0, 4, 6, 2}}, {{1, 3, 7, 5}}};
};

} // namespace

int main()
{
    const CubeMesh cube;
    // Nothing here catches an exception, so a call that ends in NotHeld() would terminate the
    // program instead of printing a fingerprint.
    Talvor::Geometry::MeshFingerprint(std::cout, cube) << '\n';
    return 0;
}
