#pragma once
// Gives a host text setting another value for the length of a scope and writes the old value back when it
// ends, also when it ends by an exception.

#include <string>

class ITextSetting;

namespace Talvor::Plugins::Autodesk::Max::Wrenlo
{

struct ScopedInterfaceValue
{
    // setting must outlive the scope; a null setting makes the scope do nothing.
    ScopedInterfaceValue(ITextSetting* setting, const wchar_t* text);
    ~ScopedInterfaceValue();
    ScopedInterfaceValue(const ScopedInterfaceValue&) = delete;
    ScopedInterfaceValue& operator=(const ScopedInterfaceValue&) = delete;

    ITextSetting* setting;
    std::wstring savedText;
};

} // namespace Talvor::Plugins::Autodesk::Max::Wrenlo
