/*
 * Swaps a setting's text on construction and restores it on destruction; the old text is copied
 * before SetText, so it does not depend on the setting's storage.
 */
#include "Plugins/Autodesk/Max/Wrenlo/Private/ScopedInterfaceValue.h"

#include <CoreInterface.h>

namespace Talvor::Plugins::Autodesk::Max::Wrenlo
{

ScopedInterfaceValue::ScopedInterfaceValue(ITextSetting* target, const wchar_t* text) : setting(target)
{
    if (setting == nullptr)
        return;
    savedText = setting->GetText();
    setting->SetText(text);
}

ScopedInterfaceValue::~ScopedInterfaceValue()
{
    if (setting != nullptr)
        setting->SetText(savedText.c_str());
}

} // namespace Talvor::Plugins::Autodesk::Max::Wrenlo
