#include "NativeTools/Processes.h"

#include "NativeTools/Platform/Process.h"
#include "NativeTools/SystemInfo.h"

namespace Talvor
{
namespace
{

// The text after the interpreter prefix, compared exactly as written.
std::string_view StripInterpreterPrefix(std::string_view command)
{
    for (std::string_view prefix : {std::string_view("cmd /c"), std::string_view("cmd/c")})
        if (command.starts_with(prefix))
            return command.substr(prefix.size());
    return command;
}

struct OutputTarget
{
    std::string* output;
    CommandOutputCallback callback;
    void* userData;
    std::string piece;
};

void CollectOutput(void* context, const char* data, std::size_t size)
{
    auto& target = *static_cast<OutputTarget*>(context);
    if (target.output)
        target.output->append(data, size);
    if (target.callback)
    {
        target.piece.assign(data, size);
        target.callback(target.userData, target.piece.c_str());
    }
}

} // namespace

bool RunProgram(const std::vector<std::string>& arguments, std::int32_t* exitCode, std::string* output,
                CommandOutputCallback callback, void* userData)
{
    if (output)
        output->clear();
    OutputTarget target{output, callback, userData, {}};
    int code = -1;
    if (!Platform::RunProcess(arguments, &CollectOutput, &target, code))
    {
        if (output)
            *output = GetLastErrorText();
        return false;
    }
    if (exitCode)
        *exitCode = code;
    return true;
}

bool RunCommand(std::string_view command, std::int32_t* exitCode, std::string* output, CommandOutputCallback callback,
                void* userData)
{
    return RunProgram(Platform::ShellArguments(std::string(StripInterpreterPrefix(command))), exitCode, output,
                      callback, userData);
}

bool StartCommand(std::string_view command)
{
    return Platform::StartProcess(Platform::ShellArguments(std::string(StripInterpreterPrefix(command))));
}

bool StartCommand(const std::string& command)
{
    return StartCommand(std::string_view(command));
}

} // namespace Talvor
