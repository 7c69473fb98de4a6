// Child processes behind the project's own names. A child gets the null device as standard input and
// standard error, so that it never waits for input and never stalls on an error stream nobody reads.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace Talvor::Platform
{

// Receives each piece of the child's standard output as it arrives.
using ProcessOutputSink = void (*)(void* context, const char* data, std::size_t size);

// Starts arguments[0] (looked up on PATH when it holds no '/') with the given arguments, passes its standard
// output to sink (which may be null) in pieces of up to 4096 bytes until the child closes it, and waits for
// the child. exitCode receives its exit status, or -1 when it ended by a signal. False when the child could
// not be started; the system error code is then the calling thread's last error.
bool RunProcess(const std::vector<std::string>& arguments, ProcessOutputSink sink, void* context, int& exitCode);

// Starts the child with standard input and output on the null device and does not wait for it. The child is
// reaped by the system, so it never lingers as a zombie. False when it could not be started.
bool StartProcess(const std::vector<std::string>& arguments);

// Runs the command line (ANSI code page) through the platform's command interpreter, otherwise as RunProcess.
// On Windows the line goes to the interpreter as it stands when it begins with the interpreter prefix, and
// with "cmd /c " in front of it otherwise; elsewhere the rest of the line after such a prefix goes to the
// POSIX shell.
bool RunCommandLine(const std::string& commandLine, ProcessOutputSink sink, void* context, int& exitCode);
// Starts the command line through the interpreter, as StartProcess starts a program.
bool StartCommandLine(const std::string& commandLine);

// The length of the interpreter prefix that the line begins with, "cmd /c" or "cmd/c" (compared exactly, case
// included); 0 when it has none.
std::size_t InterpreterPrefixLength(std::string_view commandLine);

} // namespace Talvor::Platform
