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

// Runs the command line (ANSI code page) and waits for it; a leading "cmd /c" or "cmd/c" is the interpreter
// prefix and is not passed on. exitCode, output and callback may each be null; output is cleared and then
// receives the whole standard output. True when the command was started, whatever its exit code (-1 when it
// ended abnormally); false when it could not be started, with the error text in output when given.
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
