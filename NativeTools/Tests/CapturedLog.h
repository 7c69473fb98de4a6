// Test support: while a CapturedLog lives, the global logger is one that records every line (level and
// message) at every level; the default logger comes back when it ends.
#pragma once

#include "NativeTools/Log/GlobalLogger.h"
#include "NativeTools/Log/IWriter.h"
#include "NativeTools/Log/LogRecord.h"
#include "NativeTools/Log/Logger.h"
#include "NativeTools/TextConversions.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Talvor::Testing
{

struct CapturedLine
{
    Log::LogLevel level;
    std::string message; // UTF-8
};

class CapturedLog
{
public:
    CapturedLog() : writer_(std::make_shared<Recorder>()), logger_(Log::LogLevels::Debug)
    {
        logger_.AddWriter(writer_);
        Log::SetGlobalLogger(&logger_);
    }
    ~CapturedLog() { Log::SetGlobalLogger(nullptr); }
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;

    std::vector<CapturedLine> GetLines() const
    {
        std::lock_guard lock(writer_->mutex);
        return writer_->lines;
    }

private:
    struct Recorder final : Log::IWriter
    {
        void Write(const Log::LogRecord& record) override
        {
            std::lock_guard lock(mutex);
            lines.push_back({record.level, Utf16ToUtf8(record.message)});
        }
        mutable std::mutex mutex;
        std::vector<CapturedLine> lines;
    };

    std::shared_ptr<Recorder> writer_;
    Log::Logger logger_;
};

inline bool operator==(const CapturedLine& a, const CapturedLine& b)
{
    return a.level == b.level && a.message == b.message;
}

} // namespace Talvor::Testing
