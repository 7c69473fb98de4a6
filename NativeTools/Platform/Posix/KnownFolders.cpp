// Stands in for the shell's folder ids with the XDG base and user directories: the profile is $HOME, the
// documents folder XDG_DOCUMENTS_DIR (user-dirs.dirs), local data $XDG_DATA_HOME, common data the first entry
// of $XDG_DATA_DIRS, and installed programs /opt, each with the XDG base directories' default.
#include "NativeTools/Platform/KnownFolders.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <string_view>
#include <system_error>
#include <unistd.h>

namespace Talvor::Platform
{
namespace
{

std::string Variable(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// XDG ignores relative paths in its variables.
bool IsAbsolute(const std::string& path)
{
    return !path.empty() && path.front() == '/';
}

std::string HomeFolder()
{
    std::string home = Variable("HOME");
    if (IsAbsolute(home))
        return home;
    passwd entry{};
    passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return {};
}

// XDG_DOCUMENTS_DIR="$HOME/..." or an absolute path, from the user-dirs file.
std::string DocumentsFolder(const std::string& home)
{
    std::string config = Variable("XDG_CONFIG_HOME");
    if (!IsAbsolute(config))
        config = home + "/.config";
    std::ifstream file(config + "/user-dirs.dirs");
    std::string line;
    while (std::getline(file, line))
    {
        constexpr std::string_view key = "XDG_DOCUMENTS_DIR=\"";
        if (!line.starts_with(key) || line.size() < key.size() + 1 || line.back() != '"')
            continue;
        std::string value = line.substr(key.size(), line.size() - key.size() - 1);
        if (value.starts_with("$HOME"))
            value = home + value.substr(5);
        if (IsAbsolute(value))
            return value;
    }
    return home + "/Documents";
}

std::string FirstDataDir()
{
    const std::string dirs = Variable("XDG_DATA_DIRS");
    std::size_t start = 0;
    while (start <= dirs.size())
    {
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::string entry = dirs.substr(start, end - start);
        if (IsAbsolute(entry))
            return entry;
        start = end + 1;
    }
    return "/usr/local/share";
}

std::string Locate(KnownFolder folder)
{
    switch (folder)
    {
    case KnownFolder::CommonAppData:
        return FirstDataDir();
    case KnownFolder::ProgramFiles:
        return "/opt";
    default:
        break;
    }
    const std::string home = HomeFolder();
    if (home.empty())
        return {};
    switch (folder)
    {
    case KnownFolder::Documents:
        return DocumentsFolder(home);
    case KnownFolder::LocalAppData:
    {
        const std::string data = Variable("XDG_DATA_HOME");
        return IsAbsolute(data) ? data : home + "/.local/share";
    }
    default:
        return home;
    }
}

} // namespace

std::string GetKnownFolderPath(KnownFolder folder)
{
    std::string path = Locate(folder);
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (path.empty())
        return {};
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (!std::filesystem::is_directory(path, error))
        return {};
    return path;
}

} // namespace Talvor::Platform
