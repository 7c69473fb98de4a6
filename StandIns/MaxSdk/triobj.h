#pragma once
// Stands in for the host's triangle-mesh object: a geometric object that holds a Mesh. It converts to
// itself and to a new poly object.

#include "mesh.h"
#include "object.h"

constexpr Class_ID triObjectClassID(0x0009, 0);

class TriObject : public GeomObject
{
public:
    Class_ID ClassID() override { return triObjectClassID; }
    int CanConvertToType(Class_ID type) override;
    Object* ConvertToType(TimeValue t, Class_ID type) override;
    Mesh& GetMesh() { return mesh; }

    Mesh mesh;
};

TriObject* CreateNewTriObject();
