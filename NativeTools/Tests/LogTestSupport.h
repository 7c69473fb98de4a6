// Test helpers for the logging tests: writers and modifiers that record what reaches them, a logger
// that keeps its records, and a capture of the debugger output.
#pragma once

#include "NativeTools/Log/GlobalLogger.h"
#include "NativeTools/Log/ILogger.h"
#include "NativeTools/Log/IModifier.h"
#include "NativeTools/Log/IWriter.h"
#include "NativeTools/Log/LogRecord.h"
#include "NativeTools/Platform/Debugger.h"

#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace Talvor::Testing
{

// Keeps the message of every record written, and optionally a trace of the chain's order.
class RecordingWriter final : public Log::IWriter
{
public:
    explicit RecordingWriter(std::vector<std::string>* trace = nullptr, std::string name = {})
        : trace_(trace), name_(std::move(name))
    {
    }

    void Write(const Log::LogRecord& record) override
    {
        std::lock_guard lock(mutex_);
        messages.push_back(record.message);
        if (trace_ != nullptr)
            trace_->push_back(name_);
    }

    std::vector<std::wstring> messages;

private:
    std::mutex mutex_;
    std::vector<std::string>* trace_;
    std::string name_;
};

// Appends a fixed text to every message.
class AppendingModifier final : public Log::IModifier
{
public:
    explicit AppendingModifier(std::wstring suffix, std::vector<std::string>* trace = nullptr, std::string name = {})
        : suffix_(std::move(suffix)), trace_(trace), name_(std::move(name))
    {
    }

    void Modify(Log::LogRecord& record) override
    {
        record.message += suffix_;
        if (trace_ != nullptr)
            trace_->push_back(name_);
    }

private:
    std::wstring suffix_;
    std::vector<std::string>* trace_;
    std::string name_;
};

class ThrowingWriter final : public Log::IWriter
{
public:
    void Write(const Log::LogRecord&) override { throw std::runtime_error("writer failed"); }
};

// A logger that keeps a copy of every record that passes its threshold.
class RecordingLogger final : public Log::ILogger
{
public:
    explicit RecordingLogger(Log::LogLevel level = Log::LogLevels::Debug) : ILogger(level) {}

    void Log(Log::LogRecord& record) override
    {
        if (record.level > level_)
            return;
        std::lock_guard lock(mutex_);
        records.push_back(record);
    }

    std::vector<Log::LogRecord> Records()
    {
        std::lock_guard lock(mutex_);
        return records;
    }

    std::vector<Log::LogRecord> records;

private:
    std::mutex mutex_;
};

// Collects the debugger output while it lives.
class DebugOutputCapture
{
public:
    DebugOutputCapture()
    {
        previous_ = Platform::SetDebugOutputSinkForTesting(
            [this](std::string_view text)
            {
                std::lock_guard lock(mutex_);
                text_.append(text);
            });
    }
    ~DebugOutputCapture() { Platform::SetDebugOutputSinkForTesting(previous_); }
    DebugOutputCapture(const DebugOutputCapture&) = delete;
    DebugOutputCapture& operator=(const DebugOutputCapture&) = delete;

    std::string Text()
    {
        std::lock_guard lock(mutex_);
        return text_;
    }

private:
    std::mutex mutex_;
    std::string text_;
    Platform::DebugOutputSink previous_;
};

// Installs a global logger for the length of a scope.
class ScopedGlobalLogger
{
public:
    explicit ScopedGlobalLogger(Log::ILogger* logger) : previous_(Log::GetGlobalLogger())
    {
        Log::SetGlobalLogger(logger);
    }
    ~ScopedGlobalLogger() { Log::SetGlobalLogger(previous_); }
    ScopedGlobalLogger(const ScopedGlobalLogger&) = delete;
    ScopedGlobalLogger& operator=(const ScopedGlobalLogger&) = delete;

private:
    Log::ILogger* previous_;
};

} // namespace Talvor::Testing
