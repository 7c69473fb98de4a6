// A file of the geometry values as it must not be, for the layering check's own test: the first
// include is allowed, the two after it are refused.
#include "Geometry/Native/Matrix.h"
#include "Geometry/Native/PolygonMeshUtilities.h"
#include <tbb/parallel_for.h>
