/*
 * Defines the one flag that the ParallelFor template reads before each loop.
 */
#include "Geometry/Native/ParallelFor.h"

namespace Talvor
{

std::atomic<bool> ParallelEnabled{true};

} // namespace Talvor
