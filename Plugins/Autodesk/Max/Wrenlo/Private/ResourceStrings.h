#pragma once
// The plug-in's string resources: read from the language module when the host runs in another language
// than "en-US" and one is installed beside the plug-in, else from the plug-in module itself. Texts are
// cached for the life of the process, so a pointer handed out stays valid.

#include <WindowsShims.h>

#include <QtCore/QString>

#include <string>
#include <string_view>

namespace Talvor::Plugins::Autodesk::Max::Wrenlo
{

// The full path of the plug-in file; empty when the system cannot tell it. 0 or less starts with 260 characters.
std::wstring GetModuleFilePath(int initialCapacity);

// The language module's path for the plug-in file and the host language: the file's three-letter extension
// replaced by "." + language + ".dll". Empty for "en-US" and for a path without such an extension.
std::wstring GetLanguageResourceModulePath(std::wstring_view modulePath, std::wstring_view language);
// Looks for the language module once per process and, when it loads, reads strings from it first. The module
// is read as data; none of its code runs.
void LoadLanguageResourceModule();

// String id of primaryModule, or of fallbackModule when the primary has none; cached, also when empty.
// Callable from any thread.
const wchar_t* GetResourceString(HINSTANCE primaryModule, unsigned id, HINSTANCE fallbackModule);
// One string resource, uncached; empty when the module has none. 0 or less starts with 260 characters.
std::wstring LoadStringFromModule(HINSTANCE module, unsigned id, int initialCapacity);
// GetResourceString from the resource module, falling back to the plug-in module.
const wchar_t* LoadResourceString(unsigned id);
QString LoadResourceQString(unsigned id);

} // namespace Talvor::Plugins::Autodesk::Max::Wrenlo
