// Running command lines. A command line is handed to the platform's command interpreter, so callers pass
// only text they trust; to run a program with arguments that come from elsewhere, use RunProgram.
// A child never reads input and its error output is discarded.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Talvor
{

// Called with each piece of a child's output as a terminated text, and the user data passed through.
using CommandOutputCallback = void (*)(void* userData, const char* text);

// Runs the command line (ANSI code page) through the command interpreter and waits for it. A line that begins
// with "cmd /c" or "cmd/c" (compared exactly) names the interpreter itself; any other gets "cmd /c " in front
// (the POSIX build runs the rest of the line after such a prefix in its shell). exitCode, output and callback may each
// be null; output is cleared and then receives the whole standard output. True when the command was started, whatever
// its exit code (-1 when it ended abnormally); false when it could not be started, with the error text in output when
// given.
bool RunCommand(std::string_view command, std::int32_t* exitCode, std::string* output, CommandOutputCallback callback,
                void* userData);

// Runs the program (looked up on PATH when the name holds no separator) with the arguments exactly as given,
// without any interpreter; otherwise as RunCommand.
bool RunProgram(const std::vector<std::string>& arguments, std::int32_t* exitCode, std::string* output,
                CommandOutputCallback callback, void* userData);

// Starts the command line without waiting; true when it was started.
bool StartCommand(std::string_view command);
bool StartCommand(const std::string& command);

} // namespace Talvor
