// Stands in for CreateProcess with pipes: posix_spawn with the output on a pipe; the child inherits none of the
// parent's other descriptors.
#include "NativeTools/Platform/Process.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace Talvor::Platform
{
namespace
{

std::vector<char*> MakeArgv(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// File actions for a child: stdin and stderr (and stdout, when outputFd is -1) on the null device.
class ChildActions
{
public:
    explicit ChildActions(int outputFd)
    {
        posix_spawn_file_actions_init(&actions_);
        posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        if (outputFd >= 0)
            posix_spawn_file_actions_adddup2(&actions_, outputFd, STDOUT_FILENO);
        else
            posix_spawn_file_actions_addopen(&actions_, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions_, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
#if defined(__GLIBC__) && __GLIBC_PREREQ(2, 34)
        // Descriptors that other code opened without close-on-exec stay with the parent too.
        posix_spawn_file_actions_addclosefrom_np(&actions_, STDERR_FILENO + 1);
#endif
    }
    ~ChildActions()
    {
        posix_spawn_file_actions_destroy(&actions_);
    }
    ChildActions(const ChildActions&) = delete;
    ChildActions& operator=(const ChildActions&) = delete;

    const posix_spawn_file_actions_t* Get() const
    {
        return &actions_;
    }

private:
    posix_spawn_file_actions_t actions_;
};

bool Spawn(const std::vector<std::string>& arguments, int outputFd, pid_t& pid)
{
    if (arguments.empty())
    {
        errno = EINVAL;
        return false;
    }
    ChildActions actions(outputFd);
    std::vector<char*> argv = MakeArgv(arguments);
    const int result = posix_spawnp(&pid, argv[0], actions.Get(), nullptr, argv.data(), environ);
    if (result != 0)
    {
        errno = result;
        return false;
    }
    return true;
}

int WaitForChild(pid_t pid)
{
    int status = 0;
    pid_t waited;
    do
        waited = waitpid(pid, &status, 0);
    while (waited < 0 && errno == EINTR);
    if (waited < 0 || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

} // namespace

bool RunProcess(const std::vector<std::string>& arguments, ProcessOutputSink sink, void* context, int& exitCode)
{
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return false;
    pid_t pid = 0;
    const bool started = Spawn(arguments, pipeFds[1], pid);
    const int spawnError = errno;
    close(pipeFds[1]);
    if (!started)
    {
        close(pipeFds[0]);
        errno = spawnError;
        return false;
    }

    char buffer[4096];
    for (;;)
    {
        const ssize_t count = read(pipeFds[0], buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        if (sink)
            sink(context, buffer, static_cast<std::size_t>(count));
    }
    close(pipeFds[0]);
    exitCode = WaitForChild(pid);
    return true;
}

bool StartProcess(const std::vector<std::string>& arguments)
{
    // A grandchild started by an intermediate child is adopted by init, which reaps it.
    std::vector<std::string> detached = {"/bin/sh", "-c", "\"$@\" &", "sh"};
    detached.insert(detached.end(), arguments.begin(), arguments.end());
    if (arguments.empty())
    {
        errno = EINVAL;
        return false;
    }
    pid_t pid = 0;
    if (!Spawn(detached, -1, pid))
        return false;
    return WaitForChild(pid) == 0;
}

namespace
{

// The POSIX shell stands in for the command interpreter: it gets what follows the interpreter prefix.
std::vector<std::string> ShellArguments(const std::string& commandLine)
{
    return {"/bin/sh", "-c", commandLine.substr(InterpreterPrefixLength(commandLine))};
}

} // namespace

bool RunCommandLine(const std::string& commandLine, ProcessOutputSink sink, void* context, int& exitCode)
{
    return RunProcess(ShellArguments(commandLine), sink, context, exitCode);
}

bool StartCommandLine(const std::string& commandLine)
{
    return StartProcess(ShellArguments(commandLine));
}

} // namespace Talvor::Platform
