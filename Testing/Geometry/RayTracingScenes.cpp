// Gives the test meshes their ray-tracing scenes: linked into every test program of the mesh algorithms (an
// object library, so that this file is always part of the program), it installs the maker when the program
// starts.
#include "Testing/Geometry/LazyRayTracingScene.h"

#include "Geometry/Native/IPolygonMeshT.h"
#include "Geometry/Native/RayTracing/Scene.h"

namespace Talvor::Testing
{
namespace
{

template <typename T>
RayTracing::Scene<T>* MakeScene(const Geometry::IPolygonMeshT<T>& mesh)
{
    auto scene = std::make_unique<RayTracing::Scene<T>>();
    RayTracing::GeometryMesh<T> geometry(mesh);
    scene->AttachGeometry(geometry);
    scene->Commit();
    return scene.release();
}

template <typename T>
void DestroyScene(RayTracing::Scene<T>* scene) noexcept
{
    delete scene;
}

template <typename T>
constexpr RayTracingSceneMaker<T> Maker{&MakeScene<T>, &DestroyScene<T>};

[[maybe_unused]] const bool installed = []
{
    SetRayTracingSceneMaker(&Maker<float>);
    SetRayTracingSceneMaker(&Maker<double>);
    return true;
}();

} // namespace
} // namespace Talvor::Testing
