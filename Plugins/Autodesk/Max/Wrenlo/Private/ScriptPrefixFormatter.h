#pragma once
// A log modifier that puts a prefix and the level's word before each message: "<prefix> Error: ",
// "<prefix> Warning: " or "<prefix>: ".

#include "NativeTools/Log/IModifier.h"

#include <string>

namespace Talvor::Plugins::Autodesk::Max
{

class ScriptPrefixFormatter final : public Log::IModifier
{
public:
    // The prefix in the ANSI code page; not null.
    explicit ScriptPrefixFormatter(const char* prefix);
    // Null gives an empty prefix.
    explicit ScriptPrefixFormatter(const wchar_t* prefix);

    void Modify(Log::LogRecord& record) override;

private:
    std::wstring prefix_;
};

} // namespace Talvor::Plugins::Autodesk::Max
