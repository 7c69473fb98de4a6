/*
 * Passes the message and its line feed to the debugger as two separate output calls.
 */
#include "NativeTools/Log/SystemDebugWriter.h"

#include "NativeTools/Debugger.h"
#include "NativeTools/Log/LogRecord.h"

namespace Talvor::Log
{

void SystemDebugWriter::Write(const LogRecord& record)
{
    OutputDebugTextWide(record.message);
    OutputDebugTextWide(L"\n");
}

} // namespace Talvor::Log
