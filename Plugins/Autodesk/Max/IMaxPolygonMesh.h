#pragma once
// A polygon mesh over a host mesh: the geometry library's interface to it together with the host mesh
// itself, for code that needs both faces of one mesh (the host's own picking and the exact geometry).

#include "Geometry/Native/IPolygonMeshT.h"

#include <mnmesh.h>

namespace Talvor::Plugins::Autodesk::Max
{

class IMaxPolygonMesh : public Geometry::IPolygonMeshT<float>
{
public:
    // The host mesh whose vertices and faces the interface presents, index for index.
    virtual MNMesh& GetMNMesh() const = 0;

protected:
    ~IMaxPolygonMesh() = default;
};

} // namespace Talvor::Plugins::Autodesk::Max
