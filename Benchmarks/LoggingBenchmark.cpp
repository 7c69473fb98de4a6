// Logging against spdlog doing the same work: a call below the level (against spdlog's macro and its
// inline should_log test), a full record through a line formatter into a writer that discards the text
// (1 and 8 threads), and a file writer. Both sides format the same line content: level, milliseconds
// since the logger started, process memory, function and message. Every case starts from a logger of
// its own on both sides, made by the case's set-up, so that no case sees what an earlier one left in
// a formatter (such as having seen other threads).

#include "Benchmarks/PeerRatios.h"
#include "NativeTools/DateTime.h"
#include "NativeTools/Log/BaseWriter.h"
#include "NativeTools/Log/GlobalLogger.h"
#include "NativeTools/Log/LogMacros.h"
#include "NativeTools/Log/LogRecord.h"
#include "NativeTools/Log/Logger.h"
#include "NativeTools/Log/TemplateFormatter.h"
#include "NativeTools/Platform/ProcessMemory.h"
#include "NativeTools/ProcessInfo.h"
#include "NativeTools/Timing.h"

#include <benchmark/benchmark.h>

#define SPDLOG_ACTIVE_LEVEL SPDLOG_LEVEL_TRACE
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace Talvor;
using namespace Talvor::Log;

namespace
{

// Both discarding ends lock a mutex per record, as the writers and sinks that keep text do.
class DiscardingWriter final : public BaseWriter
{
protected:
    void DoWrite(const LogRecord& record) override { benchmark::DoNotOptimize(record.message.data()); }
};

// spdlog formats in its sinks; this one formats each record and drops the text.
class DiscardingSink final : public spdlog::sinks::base_sink<std::mutex>
{
protected:
    void sink_it_(const spdlog::details::log_msg& message) override
    {
        spdlog::memory_buf_t text;
        formatter_->format(message, text);
        benchmark::DoNotOptimize(text.data());
    }
    void flush_() override {}
};

// The loggers of the running case, made by its set-up and dropped by its tear-down.
std::unique_ptr<Logger> caseLogger;
std::shared_ptr<spdlog::logger> caseSpdlogLogger;

std::shared_ptr<spdlog::logger> MakeSpdlogLogger(spdlog::sink_ptr sink);

void SetUpDiscardingLoggers(const benchmark::State&)
{
    caseLogger = std::make_unique<Logger>(LogLevels::Info);
    caseLogger->AddModifier().AddWriter(std::make_shared<DiscardingWriter>());
    SetGlobalLogger(caseLogger.get());
    caseSpdlogLogger = MakeSpdlogLogger(std::make_shared<DiscardingSink>());
}

void TearDownDiscardingLoggers(const benchmark::State&)
{
    SetGlobalLogger(nullptr);
    caseLogger.reset();
    caseSpdlogLogger.reset();
}

std::wstring BenchmarkFile(const char* name)
{
    const auto path = std::filesystem::temp_directory_path() /
                      (std::string("talvor-bench-") + std::to_string(GetCallingProcessId()) + "-" + name);
    return path.wstring();
}

// spdlog flags for the fields that it has no flag of its own for.
class ElapsedFlag final : public spdlog::custom_flag_formatter
{
public:
    void format(const spdlog::details::log_msg&, const std::tm&, spdlog::memory_buf_t& out) override
    {
        const auto elapsed = static_cast<std::uint32_t>(GetTickMilliseconds() - start_);
        fmt::format_to(std::back_inserter(out), "{:8}", elapsed);
    }
    std::unique_ptr<custom_flag_formatter> clone() const override { return std::make_unique<ElapsedFlag>(*this); }

private:
    std::int64_t start_ = GetTickMilliseconds();
};

class MemoryFlag final : public spdlog::custom_flag_formatter
{
public:
    void format(const spdlog::details::log_msg&, const std::tm&, spdlog::memory_buf_t& out) override
    {
        fmt::format_to(std::back_inserter(out), "{:8}", static_cast<std::uint32_t>(GetProcessMemoryKb()));
    }
    std::unique_ptr<custom_flag_formatter> clone() const override { return std::make_unique<MemoryFlag>(); }
};

// "[Info   ] [t       42] [M   123456] [Function] message", as the default Info template of this library.
std::shared_ptr<spdlog::logger> MakeSpdlogLogger(spdlog::sink_ptr sink)
{
    auto formatter = std::make_unique<spdlog::pattern_formatter>();
    formatter->add_flag<ElapsedFlag>('*').add_flag<MemoryFlag>('&').set_pattern("[%-7l] [t %*] [M %&] [%!] %v");
    auto logger = std::make_shared<spdlog::logger>("bench", std::move(sink));
    logger->set_formatter(std::move(formatter));
    logger->set_level(spdlog::level::info);
    return logger;
}

// The case's discarding logger is the global logger while it runs.
void Suppressed_Talvor(benchmark::State& state)
{
    int i = 0;
    for (auto _ : state)
        TALVOR_LOG_VERBOSE("Processed {} items in {}", i++, "stage");
}

void Suppressed_Spdlog(benchmark::State& state)
{
    const auto logger = caseSpdlogLogger;
    int i = 0;
    for (auto _ : state)
        SPDLOG_LOGGER_DEBUG(logger, "Processed {} items in {}", i++, "stage");
}

// The level test that spdlog keeps inline, written out at the call site.
void Suppressed_SpdlogShouldLog(benchmark::State& state)
{
    spdlog::logger* const logger = caseSpdlogLogger.get();
    int i = 0;
    for (auto _ : state)
        if (logger->should_log(spdlog::level::debug))
            logger->debug("Processed {} items in {}", i++, "stage");
}

void Formatted_Talvor(benchmark::State& state)
{
    int i = 0;
    for (auto _ : state)
        TALVOR_LOG_INFO("Processed {} items in {}", i++, "stage");
}

void Formatted_Spdlog(benchmark::State& state)
{
    const auto logger = caseSpdlogLogger;
    int i = 0;
    for (auto _ : state)
        SPDLOG_LOGGER_INFO(logger, "Processed {} items in {}", i++, "stage");
}

void FileWriter_Talvor(benchmark::State& state)
{
    const std::wstring path = BenchmarkFile("talvor.log");
    Logger logger(LogLevels::Info);
    logger.AddModifier().AddWriter(path, false, "");
    SetGlobalLogger(&logger);
    int i = 0;
    for (auto _ : state)
        TALVOR_LOG_INFO("Processed {} items in {}", i++, "stage");
    SetGlobalLogger(caseLogger.get());
    std::filesystem::remove(path);
}

void FileWriter_Spdlog(benchmark::State& state)
{
    const std::wstring path = BenchmarkFile("spdlog.log");
    const std::filesystem::path file(path);
    {
        auto logger = MakeSpdlogLogger(std::make_shared<spdlog::sinks::basic_file_sink_mt>(file.string(), true));
        logger->flush_on(spdlog::level::info);
        int i = 0;
        for (auto _ : state)
            SPDLOG_LOGGER_INFO(logger, "Processed {} items in {}", i++, "stage");
    }
    std::filesystem::remove(file);
}

// The same records with the memory counters held fixed, which leaves out the procfs read of the
// POSIX stand-in (far slower than the Windows counters) on both sides.
class FixedMemoryCounters
{
public:
    FixedMemoryCounters() { Platform::SetProcessMemoryCountersForTesting(&counters_); }
    ~FixedMemoryCounters() { Platform::SetProcessMemoryCountersForTesting(nullptr); }

private:
    Platform::ProcessMemoryCounters counters_{123456u << 10, 0};
};

void FormattedFixedMemory_Talvor(benchmark::State& state)
{
    const FixedMemoryCounters counters;
    Formatted_Talvor(state);
}

void FormattedFixedMemory_Spdlog(benchmark::State& state)
{
    const FixedMemoryCounters counters;
    Formatted_Spdlog(state);
}

// What every record of this library samples, apart from the formatting.
void RecordStamp_ProcessMemory(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(GetProcessMemoryKb());
}

void RecordStamp_LocalTime(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(DateTime::Now());
}

} // namespace

// With --benchmark_repetitions, the fastest repetition is the least disturbed by other load.
double Fastest(const std::vector<double>& times)
{
    return *std::min_element(times.begin(), times.end());
}

#define LOGGING_BENCHMARK(name)                                                                                        \
    TALVOR_BENCHMARK(name)                                                                                             \
        ->ComputeStatistics("min", Fastest)                                                                            \
        ->Setup(SetUpDiscardingLoggers)                                                                                \
        ->Teardown(TearDownDiscardingLoggers)

LOGGING_BENCHMARK(RecordStamp_ProcessMemory);
LOGGING_BENCHMARK(RecordStamp_LocalTime);
LOGGING_BENCHMARK(Suppressed_Talvor);
LOGGING_BENCHMARK(Suppressed_Spdlog);
LOGGING_BENCHMARK(Suppressed_SpdlogShouldLog);
LOGGING_BENCHMARK(Formatted_Talvor)->Threads(1)->Threads(8)->UseRealTime();
LOGGING_BENCHMARK(Formatted_Spdlog)->Threads(1)->Threads(8)->UseRealTime();
LOGGING_BENCHMARK(FormattedFixedMemory_Talvor);
LOGGING_BENCHMARK(FormattedFixedMemory_Spdlog);
LOGGING_BENCHMARK(FileWriter_Talvor);
LOGGING_BENCHMARK(FileWriter_Spdlog);

int main(int argc, char** argv)
{
    const int result =
        Talvor::Benchmarks::RunWithRatios(argc, argv,
                                          {{"Suppressed_Talvor", "Suppressed_Spdlog"},
                                           {"Suppressed_Talvor", "Suppressed_SpdlogShouldLog"},
                                           {"Formatted_Talvor", "Formatted_Spdlog"},
                                           {"FormattedFixedMemory_Talvor", "FormattedFixedMemory_Spdlog"},
                                           {"FileWriter_Talvor", "FileWriter_Spdlog"}});
    SetGlobalLogger(nullptr);
    return result;
}
