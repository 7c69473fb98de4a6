/*
 * Rewrites a log record's message in place, choosing the word by level. With the prefix "Wrenlo",
 * a warning "low disk" becomes "Wrenlo Warning: low disk"; levels other than Error and Warning get
 * just the colon, as in "Wrenlo: low disk".
 */
#include "Plugins/Autodesk/Max/Wrenlo/Private/ScriptPrefixFormatter.h"

#include "NativeTools/Log/LogLevel.h"
#include "NativeTools/Log/LogRecord.h"
#include "NativeTools/TextConversions.h"

namespace Talvor::Plugins::Autodesk::Max
{

ScriptPrefixFormatter::ScriptPrefixFormatter(const char* prefix) : prefix_(AnsiToWide(prefix)) {}

ScriptPrefixFormatter::ScriptPrefixFormatter(const wchar_t* prefix) : prefix_(prefix != nullptr ? prefix : L"") {}

void ScriptPrefixFormatter::Modify(Log::LogRecord& record)
{
    const wchar_t* word = L": ";
    if (record.level == Log::LogLevels::Error)
        word = L" Error: ";
    else if (record.level == Log::LogLevels::Warning)
        word = L" Warning: ";
    record.message = prefix_ + word + record.message;
}

} // namespace Talvor::Plugins::Autodesk::Max
