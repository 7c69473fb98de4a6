#pragma once
// The stand-in host's mesh-side state, shared by its mesh and unit sources; not part of its interface.

#include "MaxSdkControl.h"

namespace Talvor::MaxSdkDetail
{

struct MeshState
{
    MeshCallCounts calls;
    double systemUnitCentimeters = 2.54;
};

MeshState& GetMeshState();
// Back to the state of a fresh host.
void ResetMeshState();

} // namespace Talvor::MaxSdkDetail
