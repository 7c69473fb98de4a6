#pragma once
// A fan-out over child loggers that it does not own; the children must outlive it. Its own threshold
// is fixed at Verbose, the children apply theirs. Each child sees the message as it came in, and the
// record leaves with the message it came in with, also when a child throws.

#include "NativeTools/Log/ILogger.h"

#include <memory>
#include <vector>

namespace Talvor::Log
{

class LoggerAggregator : public ILogger
{
public:
    // Each child that is not null is added, in argument order.
    explicit LoggerAggregator(ILogger* a = nullptr, ILogger* b = nullptr, ILogger* c = nullptr, ILogger* d = nullptr,
                              ILogger* e = nullptr);
    ~LoggerAggregator() override;

    // Appends a child without taking ownership. A null child is ignored.
    void AddLogger(ILogger* logger);

    void Log(LogRecord& record) override;

private:
    std::vector<std::shared_ptr<ILogger>> loggers_;
};

} // namespace Talvor::Log
