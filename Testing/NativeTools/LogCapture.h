#pragma once
// Test support: what reaches the log. A CapturingWriter keeps a copy of every record written to it; a
// LogCapture installs, while it lives, a global logger at a chosen level that writes to one, and puts the
// global logger it found back when it ends. Both are safe to read while other threads log.

#include "NativeTools/Log/IWriter.h"
#include "NativeTools/Log/LogLevel.h"
#include "NativeTools/Log/Logger.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace Talvor::Testing
{

// One record as the tests look at it.
struct CapturedRecord
{
    Log::LogLevel level = 0;
    std::wstring message;
    std::string function; // empty when the call site gave none
    std::int32_t line = 0;
    std::uintptr_t thisValue = 0;
};

// A level and the message as UTF-8: the short form for comparing whole logs.
struct CapturedLine
{
    Log::LogLevel level = 0;
    std::string message;

    friend bool operator==(const CapturedLine&, const CapturedLine&) = default;
};

class CapturingWriter final : public Log::IWriter
{
public:
    void Write(const Log::LogRecord& record) override;

    std::vector<CapturedRecord> Records() const;
    void Clear();

private:
    mutable std::mutex mutex_;
    std::vector<CapturedRecord> records_;
};

class LogCapture
{
public:
    // Records at the given level and below (more severe).
    explicit LogCapture(Log::LogLevel level = Log::LogLevels::Debug);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<CapturedRecord> Records() const { return writer_->Records(); }
    std::vector<CapturedLine> Lines() const;
    std::vector<std::wstring> Messages() const;
    std::vector<std::string> Utf8Messages() const;
    // Every message followed by a line feed.
    std::wstring Text() const;
    // Whether some message holds the fragment.
    bool Contains(std::wstring_view fragment) const;
    void Clear() { writer_->Clear(); }

private:
    std::shared_ptr<CapturingWriter> writer_;
    Log::Logger logger_;
    Log::ILogger* previous_;
};

} // namespace Talvor::Testing
