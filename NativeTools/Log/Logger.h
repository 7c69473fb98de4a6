#pragma once
// A logger made of an ordered chain of modifiers followed by a set of writers. A record that passes
// the threshold goes through every modifier, first to last, then to every writer. Log takes no lock;
// the chain is built during set-up, before the logger is reachable from other threads. A copy shares
// the modifier and writer objects of the original.

#include "NativeTools/Log/ILogger.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Talvor::Log
{

class IModifier;
class IWriter;

class Logger : public ILogger
{
public:
    explicit Logger(LogLevel level = LogLevels::Info);
    Logger(const Logger& other);
    Logger& operator=(const Logger& other);
    ~Logger() override;

    void Log(LogRecord& record) override;

    // Puts a TemplateFormatter with the default templates at the front of the chain.
    Logger& AddModifier();
    // Puts the given modifier at the front of the chain, so the modifier added last runs first.
    // A null modifier is ignored.
    Logger& AddModifier(std::shared_ptr<IModifier> modifier);
    // Appends a FileWriter on the path; a non-empty first line is written at once.
    Logger& AddWriter(std::wstring_view path, bool append, std::string_view firstLine);
    // Appends the given writer. A null writer is ignored.
    Logger& AddWriter(std::shared_ptr<IWriter> writer);

private:
    std::vector<std::shared_ptr<IModifier>> modifiers_;
    std::vector<std::shared_ptr<IWriter>> writers_;
};

} // namespace Talvor::Log
