/*
 * Runs a record through the modifiers and then the writers, all on the calling thread. The
 * modifiers work on the same record, so each sees the message left by the one before, and the
 * writers get the final text.
 */
#include "NativeTools/Log/Logger.h"

#include "NativeTools/Log/FileWriter.h"
#include "NativeTools/Log/IModifier.h"
#include "NativeTools/Log/IWriter.h"
#include "NativeTools/Log/LogRecord.h"
#include "NativeTools/Log/TemplateFormatter.h"

#include <utility>

namespace Talvor::Log
{

Logger::Logger(LogLevel level) : ILogger(level) {}

Logger::Logger(const Logger& other) = default;
Logger& Logger::operator=(const Logger& other) = default;
Logger::~Logger() = default;

void Logger::Log(LogRecord& record)
{
    // Higher numbers mean more detail: with threshold Info (4), Debug (6) stops here and Error (2)
    // passes.
    if (record.level > level_)
        return;
    for (const auto& modifier : modifiers_)
        modifier->Modify(record);
    for (const auto& writer : writers_)
        writer->Write(record);
}

Logger& Logger::AddModifier()
{
    return AddModifier(std::make_shared<TemplateFormatter>(static_cast<const wchar_t*>(nullptr)));
}

Logger& Logger::AddModifier(std::shared_ptr<IModifier> modifier)
{
    // Inserting at the front reverses the order of the calls: adding A and then B runs B first.
    if (modifier)
        modifiers_.insert(modifiers_.begin(), std::move(modifier));
    return *this;
}

Logger& Logger::AddWriter(std::wstring_view path, bool append, std::string_view firstLine)
{
    auto writer = std::make_shared<FileWriter>();
    writer->SetFile(path, append, firstLine);
    return AddWriter(std::move(writer));
}

Logger& Logger::AddWriter(std::shared_ptr<IWriter> writer)
{
    if (writer)
        writers_.push_back(std::move(writer));
    return *this;
}

} // namespace Talvor::Log
