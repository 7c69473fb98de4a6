// Names of the functions on the calling thread's stack, innermost first, starting at the caller.
// A depth from 1 to 100 is used as given; any other value means 100. A frame that cannot be named is "n/a".
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

namespace Talvor
{

// Called with each frame's name; false stops the walk.
using StackFrameVisitor = bool (*)(void* context, std::string_view frameName);

// One line per frame: the name and "\n".
std::string GetStackTrace(int depth);
// Hands the names of GetStackTrace one by one to visitor, with context passed through.
void WalkStack(StackFrameVisitor visitor, void* context, int depth);
// Visitor whose context is a std::ostream: writes the name and "\n" and gives true.
bool WriteStackFrame(void* stream, std::string_view frameName);

} // namespace Talvor
