// Child processes through CreateProcessW: the output on an anonymous pipe, standard input and error on the null
// device, no window, and no handle inherited but those three (an explicit inheritance list).
#include "NativeTools/Platform/Process.h"

#include "NativeTools/TextConversions.h"

#include <windows.h>

namespace Talvor::Platform
{
namespace
{

class Handle
{
public:
    Handle() = default;
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle() { Reset(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    HANDLE Get() const { return handle_; }
    HANDLE* Out() { return Reset(), &handle_; }
    bool IsValid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
    void Reset()
    {
        if (IsValid())
            CloseHandle(handle_);
        handle_ = nullptr;
    }

private:
    HANDLE handle_ = nullptr;
};

// One argument quoted so that the child's command-line parser gives it back unchanged.
void AppendQuoted(const std::wstring& argument, std::wstring& commandLine)
{
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos)
    {
        commandLine += argument;
        return;
    }
    commandLine.push_back(L'"');
    for (std::size_t i = 0;; ++i)
    {
        std::size_t backslashes = 0;
        while (i < argument.size() && argument[i] == L'\\')
            ++i, ++backslashes;
        if (i == argument.size())
        {
            commandLine.append(backslashes * 2, L'\\');
            break;
        }
        if (argument[i] == L'"')
            commandLine.append(backslashes * 2 + 1, L'\\').push_back(L'"');
        else
            commandLine.append(backslashes, L'\\').push_back(argument[i]);
    }
    commandLine.push_back(L'"');
}

std::wstring MakeCommandLine(const std::vector<std::string>& arguments)
{
    std::wstring commandLine;
    for (std::size_t i = 0; i < arguments.size(); ++i)
    {
        if (i != 0)
            commandLine.push_back(L' ');
        AppendQuoted(AnsiToWide(arguments[i]), commandLine);
    }
    return commandLine;
}

// The interpreter's line as it is asked to run it: a line without the prefix gets one.
std::wstring InterpreterCommandLine(const std::string& commandLine)
{
    return AnsiToWide(InterpreterPrefixLength(commandLine) != 0 ? commandLine : "cmd /c " + commandLine);
}

// The system's own interpreter, so that no "cmd" program in the current or the program's folder is run in
// its place; empty when the system folder is unknown (the line's own "cmd" is then searched for).
const std::wstring& InterpreterProgram()
{
    static const std::wstring program = []
    {
        wchar_t folder[MAX_PATH];
        const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
        return length == 0 || length >= MAX_PATH ? std::wstring() : std::wstring(folder, length) + L"\\cmd.exe";
    }();
    return program;
}

// What CreateProcessW is given: the program to run (null: the first word of the line) and the command line.
struct ChildCommand
{
    const wchar_t* program = nullptr;
    std::wstring commandLine;
};

ChildCommand ProgramCommand(const std::vector<std::string>& arguments)
{
    return {nullptr, MakeCommandLine(arguments)};
}

ChildCommand InterpreterCommand(const std::string& commandLine)
{
    const std::wstring& program = InterpreterProgram();
    return {program.empty() ? nullptr : program.c_str(), InterpreterCommandLine(commandLine)};
}

Handle OpenNullDevice(DWORD access)
{
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return Handle(
        CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING, 0, nullptr));
}

// Starts the child with the three standard handles, each inheritable, and no other.
bool Spawn(ChildCommand& command, HANDLE input, HANDLE output, HANDLE error, Handle& process)
{
    HANDLE inherited[3] = {input, output, error};
    const DWORD inheritedCount = output == error ? 2 : 3;
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<unsigned char> listMemory(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(listMemory.data());
    if (!InitializeProcThreadAttributeList(list, 1, 0, &size))
        return false;
    const bool listed = UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                                  inheritedCount * sizeof(HANDLE), nullptr, nullptr) != FALSE;
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = input;
    startup.StartupInfo.hStdOutput = output;
    startup.StartupInfo.hStdError = error;
    startup.lpAttributeList = list;
    PROCESS_INFORMATION information{};
    const bool started = listed && CreateProcessW(command.program, command.commandLine.data(), nullptr, nullptr, TRUE,
                                                  CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr,
                                                  &startup.StartupInfo, &information) != FALSE;
    const DWORD startError = GetLastError();
    DeleteProcThreadAttributeList(list);
    if (!started)
    {
        SetLastError(startError);
        return false;
    }
    CloseHandle(information.hThread);
    *process.Out() = information.hProcess;
    return true;
}

bool Run(ChildCommand command, ProcessOutputSink sink, void* context, int& exitCode)
{
    Handle readEnd;
    Handle writeEnd;
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    if (!CreatePipe(readEnd.Out(), writeEnd.Out(), &inheritable, 0))
        return false;
    // Only the child's end is inherited.
    SetHandleInformation(readEnd.Get(), HANDLE_FLAG_INHERIT, 0);
    const Handle input = OpenNullDevice(GENERIC_READ);
    const Handle error = OpenNullDevice(GENERIC_WRITE);
    Handle process;
    if (!input.IsValid() || !error.IsValid() || !Spawn(command, input.Get(), writeEnd.Get(), error.Get(), process))
        return false;
    // The child holds its own copy: the read ends once the child (and its children) closed theirs.
    writeEnd.Reset();
    char buffer[4096];
    DWORD count = 0;
    while (ReadFile(readEnd.Get(), buffer, sizeof buffer, &count, nullptr) && count != 0)
        if (sink)
            sink(context, buffer, count);
    WaitForSingleObject(process.Get(), INFINITE);
    DWORD status = 0;
    exitCode = GetExitCodeProcess(process.Get(), &status) ? static_cast<int>(status) : -1;
    return true;
}

bool Start(ChildCommand command)
{
    const Handle input = OpenNullDevice(GENERIC_READ);
    const Handle output = OpenNullDevice(GENERIC_WRITE);
    Handle process;
    // Windows keeps no zombie: closing the handle is all the parent owes the child.
    return input.IsValid() && output.IsValid() && Spawn(command, input.Get(), output.Get(), output.Get(), process);
}

bool HasProgram(const std::vector<std::string>& arguments)
{
    if (!arguments.empty())
        return true;
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
}

} // namespace

bool RunProcess(const std::vector<std::string>& arguments, ProcessOutputSink sink, void* context, int& exitCode)
{
    return HasProgram(arguments) && Run(ProgramCommand(arguments), sink, context, exitCode);
}

bool StartProcess(const std::vector<std::string>& arguments)
{
    return HasProgram(arguments) && Start(ProgramCommand(arguments));
}

bool RunCommandLine(const std::string& commandLine, ProcessOutputSink sink, void* context, int& exitCode)
{
    return Run(InterpreterCommand(commandLine), sink, context, exitCode);
}

bool StartCommandLine(const std::string& commandLine)
{
    return Start(InterpreterCommand(commandLine));
}

} // namespace Talvor::Platform
