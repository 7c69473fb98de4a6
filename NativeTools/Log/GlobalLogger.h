#pragma once
// The process-wide logger that every subsystem logs through, and the two built-in loggers that stand
// in before start-up has configured anything. The global slot never owns what it points to; it is set
// once at start-up and then only read.

#include "NativeTools/Log/ILogger.h"

namespace Talvor::Log
{

class Logger;

// Never null; the default logger until SetGlobalLogger installs another.
ILogger* GetGlobalLogger() noexcept;
// A null logger stores the default logger. The logger must outlive every later log call.
void SetGlobalLogger(ILogger* logger) noexcept;

// Info threshold, "[{level:{0}}] {message}" lines to the debugger output.
Logger* GetDefaultLogger();
// Info threshold, "[fileline]error: {message}" lines to the debugger output; assertion reports go
// here while the global logger is still the default one.
Logger* GetDiagnosticLogger();

} // namespace Talvor::Log
