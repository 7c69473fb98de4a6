/*
 * Flattens a record into the fixed layout and passes it to the callback on the logging thread.
 * Each call makes fresh copies of the three texts, which the receiver must free.
 */
#include "NativeTools/Log/LogRecordForwarder.h"

#include "NativeTools/Log/LogRecord.h"
#include "NativeTools/TextConversions.h"

#include <cstddef>

namespace Talvor::Log
{

// The layout receivers outside this library rely on.
static_assert(sizeof(void*) != 8 || (offsetof(FlatLogRecord, level) == 0 && offsetof(FlatLogRecord, message) == 8 &&
                                     offsetof(FlatLogRecord, ticks) == 16 && offsetof(FlatLogRecord, threadId) == 20 &&
                                     offsetof(FlatLogRecord, file) == 24 && offsetof(FlatLogRecord, function) == 32 &&
                                     offsetof(FlatLogRecord, line) == 40 && sizeof(FlatLogRecord) == 48));

void LogRecordForwarder::Forward(const LogRecord& record)
{
    // Tested before the copies are made, as without a receiver nobody would free them.
    if (callback_ == nullptr)
        return;
    const SourceLocation& location = record.location;
    FlatLogRecord flat{};
    flat.level = record.level;
    flat.message = CopyToTaskMemory(WideToAnsi(record.message));
    flat.ticks = record.ticks;
    flat.threadId = record.threadId;
    flat.file = CopyToTaskMemory(location.displayFile != nullptr ? location.displayFile : "");
    flat.function = CopyToTaskMemory(location.function != nullptr ? location.function : "");
    flat.line = location.line;
    // The struct lives in this stack frame, so its address is good only until the callback
    // returns.
    callback_(&flat);
}

} // namespace Talvor::Log
