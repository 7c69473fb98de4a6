/*
 * Runs the system's command-line tools to make a FIFO or change a file's owner, and reports only
 * whether that worked.
 */
#include "Testing/NativeTools/PlantedFiles.h"

#include "NativeTools/Platform/Process.h"

namespace Talvor::Testing
{
namespace
{

bool RunQuietly(const std::vector<std::string>& arguments)
{
    // A tool that ran but ended with another exit code counts as a failure too.
    int exitCode = -1;
    return Platform::RunProcess(arguments, nullptr, nullptr, exitCode) && exitCode == 0;
}

} // namespace

bool MakeFifo(const std::filesystem::path& path)
{
    return RunQuietly({"mkfifo", "-m", "600", path.string()});
}

bool GiveToAnotherUser(const std::filesystem::path& path)
{
    // 65534 is the unprivileged "nobody" of Debian's systems.
    return RunQuietly({"chown", "-h", "65534:65534", path.string()});
}

} // namespace Talvor::Testing
