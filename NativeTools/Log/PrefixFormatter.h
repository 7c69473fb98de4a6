#pragma once
// Puts a fixed prefix before every message that is neither empty nor a lone line feed.

#include "NativeTools/Log/IModifier.h"

#include <string>

namespace Talvor::Log
{

class PrefixFormatter final : public IModifier
{
public:
    // The prefix in the ANSI code page.
    explicit PrefixFormatter(const char* prefix);
    ~PrefixFormatter() = default;

    void Modify(LogRecord& record) override;

private:
    std::wstring prefix_;
};

} // namespace Talvor::Log
