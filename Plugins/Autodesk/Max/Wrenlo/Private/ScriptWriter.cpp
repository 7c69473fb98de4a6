#include "Plugins/Autodesk/Max/Wrenlo/Private/ScriptWriter.h"

#include <MaxScript.h>

#include "NativeTools/Environment.h"
#include "NativeTools/Log/LogRecord.h"
#include "NativeTools/ProcessInfo.h"

namespace Talvor::Plugins::Autodesk::Max
{

void ScriptWriter::Write(const Log::LogRecord& record)
{
    if (GetCallingThreadId() != GetMainThreadId())
        return;
    if (the_listener == nullptr || the_listener->edit_stream == nullptr)
        return;
    // The message is an argument, never the format: it may hold '%'.
    the_listener->edit_stream->printf(L"%ls\n", record.message.c_str());
}

} // namespace Talvor::Plugins::Autodesk::Max
