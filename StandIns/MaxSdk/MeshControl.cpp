// The mesh and unit part of the stand-in host's control panel, and the system unit query.

#include "MeshState.h"
#include "mnmesh.h"
#include "units.h"

namespace Talvor
{

namespace MaxSdkDetail
{

MeshState& GetMeshState()
{
    static MeshState state;
    return state;
}

// Assigns defaults to the same static object, so a reference from MeshCalls() stays valid and
// reads the cleared counts.
void ResetMeshState()
{
    GetMeshState() = MeshState();
}

} // namespace MaxSdkDetail

const MeshCallCounts& MaxSdkControl::MeshCalls() const
{
    return MaxSdkDetail::GetMeshState().calls;
}

// Clears the counts alone; the system unit stays as set.
void MaxSdkControl::ClearMeshCalls()
{
    MaxSdkDetail::GetMeshState().calls = MeshCallCounts();
}

void MaxSdkControl::SetSystemUnitCentimeters(double centimeters)
{
    MaxSdkDetail::GetMeshState().systemUnitCentimeters = centimeters;
}

void MaxSdkControl::RemoveMap(MNMesh& mesh, int channel)
{
    // A null slot pointer means there is nothing to clear. Otherwise the map is deleted but its
    // slot remains, so pointers to that map must not be used afterwards.
    if (std::unique_ptr<MNMap>* slot = mesh.MapSlot(channel))
        slot->reset();
}

} // namespace Talvor

// Tells how many units of the given type make one system unit. With 2.54 centimetres stored,
// inches give 1.0 and millimetres 25.4. An unknown type gives 1.0 whatever the system unit is.
double GetSystemUnitScale(int type)
{
    const double centimeters = Talvor::MaxSdkDetail::GetMeshState().systemUnitCentimeters;
    switch (type)
    {
    case UNITS_INCHES:
        return centimeters / 2.54;
    case UNITS_FEET:
        return centimeters / 30.48;
    case UNITS_MILES:
        return centimeters / 160934.4;
    case UNITS_MILLIMETERS:
        return centimeters * 10.0;
    case UNITS_CENTIMETERS:
        return centimeters;
    case UNITS_METERS:
        return centimeters / 100.0;
    case UNITS_KILOMETERS:
        return centimeters / 100000.0;
    default:
        return 1.0;
    }
}
