/*
 * Converts the prefix to wide text once, at construction, so that Modify only reads it and threads
 * can share one formatter.
 */
#include "NativeTools/Log/PrefixFormatter.h"

#include "NativeTools/Log/LogRecord.h"
#include "NativeTools/TextConversions.h"

namespace Talvor::Log
{

PrefixFormatter::PrefixFormatter(const char* prefix) : prefix_(AnsiToWide(prefix != nullptr ? prefix : "")) {}

void PrefixFormatter::Modify(LogRecord& record)
{
    if (record.message.empty() || record.message == L"\n")
        return;
    record.message.insert(0, prefix_);
}

} // namespace Talvor::Log
