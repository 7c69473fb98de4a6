/*
 * Converts a record's wide message to narrow text and writes it to the stream chosen at
 * construction.
 */
#include "NativeTools/Log/StreamWriter.h"

#include "NativeTools/Log/LogRecord.h"
#include "NativeTools/TextConversions.h"

#include <iostream>

namespace Talvor::Log
{

StreamWriter::StreamWriter(std::ostream* stream) : stream_(stream != nullptr ? stream : &std::cout) {}

void StreamWriter::DoWrite(const LogRecord& record)
{
    *stream_ << WideToAnsi(record.message);
    // The empty test comes first because back() on an empty string is undefined.
    if (record.message.empty() || record.message.back() != L'\n')
        *stream_ << '\n' << std::flush;
}

} // namespace Talvor::Log
