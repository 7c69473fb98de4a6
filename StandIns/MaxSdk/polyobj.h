#pragma once
// Stands in for the host's polygon-mesh object: a geometric object that holds an MNMesh. It converts to
// itself and to a new triangle-mesh object.

#include "mnmesh.h"
#include "object.h"

constexpr Class_ID polyObjectClassID(0x5d21369a, 0x61aa0ff7);

class PolyObject : public GeomObject
{
public:
    Class_ID ClassID() override { return polyObjectClassID; }
    int CanConvertToType(Class_ID type) override;
    Object* ConvertToType(TimeValue t, Class_ID type) override;
    MNMesh& GetMesh() { return mm; }

    MNMesh mm;
};
