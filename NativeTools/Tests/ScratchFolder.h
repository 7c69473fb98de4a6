// Test helpers: a fresh folder per test that is removed afterwards, and environment variables set for the
// length of a scope. Folder names carry the process id and the test's name, so parallel runs never collide.
#pragma once

#include "NativeTools/Platform/Environment.h"
#include "NativeTools/ProcessInfo.h"
#include "NativeTools/TextConversions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>

namespace Talvor::Testing
{

// A standard library path as the library's wide text: the standard library's own UTF-16 form on Windows, the
// UTF-8 bytes read in the ANSI code page (UTF-8 too) elsewhere.
inline std::wstring WideOf(const std::filesystem::path& path)
{
#if defined(_WIN32)
    return path.native();
#else
    return AnsiToWide(path.native());
#endif
}

class ScratchFolder
{
public:
    // The folder's name begins with the prefix.
    explicit ScratchFolder(const std::string& prefix = "talvor-")
    {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = prefix;
        name += test != nullptr ? std::string(test->test_suite_name()) + "-" + test->name() : "test";
        name += "-" + std::to_string(GetCallingProcessId()) + "-" + std::to_string(counter_++);
        for (char& c : name)
            if (c == '/')
                c = '_';
        path_ = std::filesystem::temp_directory_path() / name;
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                     ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // The folder, or a name inside it given in UTF-8, as a standard library path.
    std::filesystem::path PathOf(const std::string& name) const
    {
        return name.empty() ? path_ : path_ / std::u8string(name.begin(), name.end());
    }
    // The same in the ANSI code page and as wide text.
    std::string Narrow(const std::string& name = {}) const { return WideToAnsi(Wide(name)); }
    std::wstring Wide(const std::string& name = {}) const { return WideOf(PathOf(name)); }

    // Writes a file of the given bytes inside the folder (its name in UTF-8) and gives its path in the ANSI
    // code page.
    std::string WriteFile(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(PathOf(name), std::ios::binary) << bytes;
        return Narrow(name);
    }

private:
    static inline int counter_ = 0;
    std::filesystem::path path_;
};

// Sets (or, with nothing, removes) an environment variable and restores its former state at the end.
class ScopedEnvironmentVariable
{
public:
    ScopedEnvironmentVariable(std::string name, std::optional<std::string> value)
        : name_(std::move(name)), previous_(Platform::ReadEnvironmentVariable(name_))
    {
        Set(value);
    }
    ~ScopedEnvironmentVariable() { Set(previous_); }
    ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
    ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

private:
    void Set(const std::optional<std::string>& value)
    {
        if (value)
            Platform::WriteEnvironmentVariable(name_, *value);
        else
            Platform::EraseEnvironmentVariable(name_);
    }

    std::string name_;
    std::optional<std::string> previous_;
};

} // namespace Talvor::Testing
