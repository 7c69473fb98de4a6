// The test program itself as the child process of a test, on every platform alike: for the length of a scope
// the environment makes a started copy run only ChildProgram.DISABLED_Act (ChildProgram.cpp), which does what
// the options ask and nothing else. A child inherits the environment, so the options reach it whatever its
// command line holds.
#pragma once

#include "ScratchFolder.h"

#include <optional>
#include <string>

namespace Talvor::Testing
{

// What the child does, set one by one: ChildOptions().Record(file).WaitFor(other). Paths are in the ANSI code
// page, as the child's narrow arguments are.
struct ChildOptions
{
    // A file that receives the child's arguments, each followed by "\n".
    ChildOptions& Record(std::string file)
    {
        record = std::move(file);
        return *this;
    }
    // A file whose appearance the child waits for (10 s at the most) before it acts.
    ChildOptions& WaitFor(std::string file)
    {
        waitFor = std::move(file);
        return *this;
    }
    // 4,000,000 bytes to standard error, then 100,000 'a' to standard output.
    ChildOptions& Noisy()
    {
        noisy = true;
        return *this;
    }
    // The child ends with a non-zero exit code.
    ChildOptions& Fail()
    {
        fail = true;
        return *this;
    }

    std::string record;
    std::string waitFor;
    bool noisy = false;
    bool fail = false;
};

class ChildProgram
{
public:
    explicit ChildProgram(const ChildOptions& options);

    // The program's path, to start it by.
    const std::string& Path() const { return path_; }
    // The path in double quotes: a command line that runs it, for the POSIX shell and for cmd alike.
    std::string Command() const { return "\"" + path_ + "\""; }

private:
    std::string path_;
    ScopedEnvironmentVariable filter_;
    ScopedEnvironmentVariable disabled_;
    ScopedEnvironmentVariable record_;
    ScopedEnvironmentVariable waitFor_;
    ScopedEnvironmentVariable noisy_;
    ScopedEnvironmentVariable fail_;
};

} // namespace Talvor::Testing
