#pragma once
// Hands records to a plain callback as FlatLogRecord, a fixed layout for receivers outside this
// library. The three texts are NUL-terminated task-memory copies (message in the ANSI code page) that
// the receiver owns and frees with FreeTaskMemory; a location without file or function gives an empty
// text, never null (null only when the task allocator has no memory).

#include "NativeTools/Log/IWriter.h"

#include <cstdint>

namespace Talvor::Log
{

struct FlatLogRecord
{
    std::int32_t level;
    char* message;
    std::uint32_t ticks;
    std::uint32_t threadId;
    char* file;
    char* function;
    std::int32_t line;
};

using LogRecordCallback = void (*)(const FlatLogRecord* record);

class LogRecordForwarder final : public IWriter
{
public:
    explicit LogRecordForwarder(LogRecordCallback callback) noexcept : callback_(callback) {}
    ~LogRecordForwarder() = default;

    // Builds the flat record and calls the callback with it; a null callback drops the record.
    void Forward(const LogRecord& record);
    void Write(const LogRecord& record) override { Forward(record); }

private:
    LogRecordCallback callback_;
};

} // namespace Talvor::Log
