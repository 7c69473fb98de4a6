/*
 * Runs child programs and command lines and relays their output. RunProgram and RunCommand differ
 * in the platform function they hand to a shared template, which also passes a sink and a target
 * for it. The sink appends each piece to the output string and calls the callback. StartCommand
 * goes straight to the platform and collects nothing.
 */
#include "NativeTools/Processes.h"

#include "NativeTools/Platform/Process.h"
#include "NativeTools/SystemInfo.h"

namespace Talvor
{
namespace
{

// Lives on RunAndCollect's stack, so the sink must not be called after start returns.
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
        // The callback takes terminated text, so the piece is copied into a string first. The
        // pointer holds only during the call, because the next piece overwrites it.
        target.piece.assign(data, size);
        target.callback(target.userData, target.piece.c_str());
    }
}

// Runs the child through start (the platform's RunProcess or RunCommandLine) and reports as RunCommand does.
template <typename Child>
bool RunAndCollect(const Child& child, bool (*start)(const Child&, Platform::ProcessOutputSink, void*, int&),
                   std::int32_t* exitCode, std::string* output, CommandOutputCallback callback, void* userData)
{
    if (output)
        output->clear();
    OutputTarget target{output, callback, userData, {}};
    int code = -1;
    // On failure exitCode stays unwritten, and the error text replaces anything already collected.
    if (!start(child, &CollectOutput, &target, code))
    {
        if (output)
            *output = GetLastErrorText();
        return false;
    }
    if (exitCode)
        *exitCode = code;
    return true;
}

} // namespace

bool RunProgram(const std::vector<std::string>& arguments, std::int32_t* exitCode, std::string* output,
                CommandOutputCallback callback, void* userData)
{
    return RunAndCollect(arguments, &Platform::RunProcess, exitCode, output, callback, userData);
}

bool RunCommand(std::string_view command, std::int32_t* exitCode, std::string* output, CommandOutputCallback callback,
                void* userData)
{
    return RunAndCollect(std::string(command), &Platform::RunCommandLine, exitCode, output, callback, userData);
}

bool StartCommand(std::string_view command)
{
    return Platform::StartCommandLine(std::string(command));
}

bool StartCommand(const std::string& command)
{
    return StartCommand(std::string_view(command));
}

} // namespace Talvor
