// Return addresses of the calling thread and their symbol names.
#pragma once

#include <string>

namespace Talvor::Platform
{

// Fills frames with up to maxFrames return addresses, innermost first, leaving out this function and the
// framesToSkip frames above it; gives the number filled.
int CaptureStackFrames(void** frames, int maxFrames, int framesToSkip);
// The function name at address (qualified, without parameters, module or offset, at most 255 characters);
// false when there is no symbol. Safe to call from several threads.
bool ResolveFrameName(void* address, std::string& name);

} // namespace Talvor::Platform
