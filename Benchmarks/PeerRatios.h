#pragma once
// The ratios that the benchmark programs exist for: each pair names a benchmark of this project and its
// peer, and after the run every case of the first is divided by the case of the second with the same
// arguments (the part of the name after the function name): real time for cases measured in real time
// (their names say "real_time"), CPU time for the others, which a busy machine disturbs less. With
// --benchmark_repetitions the medians are divided. A ratio below 1 means this project is faster.
//
//   TALVOR_BENCHMARK(AreaSerial)->Arg(10000);
//   TALVOR_BENCHMARK(AreaSerialCgal)->Arg(10000);
//   int main(int argc, char** argv) { return Talvor::Benchmarks::RunWithRatios(argc, argv, {{"AreaSerial",
//   "AreaSerialCgal"}}); }
//
// TALVOR_BENCHMARK registers like BENCHMARK and honours TALVOR_BENCH_ITERATIONS=N in the environment: every
// case then runs exactly N iterations, so that instruction counts (valgrind --tool=callgrind) of two runs
// with different N give the cost of one iteration without the set-up.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Talvor::Benchmarks
{

struct Ratio
{
    std::string benchmark; // this project's benchmark function
    std::string peer;      // the peer's, measured in the same run with the same arguments
};

// The speed-up of a benchmark's cases over its case with the named argument at 1 (such as "threads").
struct Scaling
{
    std::string benchmark;
    std::string argument;
};

inline void ApplyCommonSettings(benchmark::internal::Benchmark* benchmark)
{
    if (const char* iterations = std::getenv("TALVOR_BENCH_ITERATIONS"))
        if (const long count = std::strtol(iterations, nullptr, 10); count > 0)
            benchmark->Iterations(count);
}

// Prints what the console reporter prints and keeps each case's real time per iteration.
class RatioReporter final : public benchmark::ConsoleReporter
{
public:
    RatioReporter(std::vector<Ratio> ratios, std::vector<Scaling> scalings)
        : ratios_(std::move(ratios)), scalings_(std::move(scalings))
    {
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
        {
            if (run.error_occurred || run.iterations == 0)
                continue;
            const std::string name = run.run_name.str();
            const double time =
                name.find("/real_time") != std::string::npos ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime();
            if (run.run_type == Run::RT_Aggregate)
            {
                if (run.aggregate_name == "median")
                    medians_[name] = time;
            }
            else
                times_[name].push_back(time);
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\nRatios (this project / peer; below 1 is faster):\n");
        for (const Ratio& ratio : ratios_)
            for (const auto& [name, times] : times_)
            {
                if (name.rfind(ratio.benchmark, 0) != 0)
                    continue;
                const std::string arguments = name.substr(ratio.benchmark.size());
                if (!arguments.empty() && arguments[0] != '/')
                    continue;
                const std::string peer = ratio.peer + arguments;
                if (times_.count(peer) == 0)
                    continue;
                std::printf("  %-60s %7.3f\n", (name + " / " + ratio.peer).c_str(), Time(name) / Time(peer));
            }
        for (const Scaling& scaling : scalings_)
        {
            std::printf("Speed-up of %s over %s:1:\n", scaling.benchmark.c_str(), scaling.argument.c_str());
            const std::string key = "/" + scaling.argument + ":";
            for (const auto& [name, times] : times_)
            {
                const std::size_t at = name.find(key);
                if (name.rfind(scaling.benchmark + "/", 0) != 0 || at == std::string::npos)
                    continue;
                const std::size_t value = at + key.size();
                const std::size_t end = name.find('/', value);
                const std::string one =
                    name.substr(0, value) + "1" + (end == std::string::npos ? "" : name.substr(end));
                if (one != name && times_.count(one) != 0)
                    std::printf("  %-60s %7.3f\n", name.c_str(), Time(one) / Time(name));
            }
        }
        std::fflush(stdout);
    }

private:
    // The median of the repetitions, or the one run.
    double Time(const std::string& name) const
    {
        if (const auto found = medians_.find(name); found != medians_.end())
            return found->second;
        std::vector<double> times = times_.at(name);
        std::sort(times.begin(), times.end());
        return times[times.size() / 2];
    }

    std::vector<Ratio> ratios_;
    std::vector<Scaling> scalings_;
    std::map<std::string, std::vector<double>> times_;
    std::map<std::string, double> medians_;
};

inline int RunWithRatios(int argc, char** argv, std::vector<Ratio> ratios, std::vector<Scaling> scalings = {})
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter(std::move(ratios), std::move(scalings));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

} // namespace Talvor::Benchmarks

#define TALVOR_BENCHMARK(function) BENCHMARK(function)->Apply(::Talvor::Benchmarks::ApplyCommonSettings)
