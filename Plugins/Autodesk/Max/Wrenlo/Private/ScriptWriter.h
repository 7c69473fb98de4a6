#pragma once
// A log writer that prints each finished line into the host's script listener. It acts only on the main
// thread, the only thread that may touch the listener, and does nothing while the host has no listener;
// the other writers of the log still get those lines.

#include "NativeTools/Log/IWriter.h"

namespace Talvor::Plugins::Autodesk::Max
{

class ScriptWriter final : public Log::IWriter
{
public:
    void Write(const Log::LogRecord& record) override;
};

} // namespace Talvor::Plugins::Autodesk::Max
