/*
 * Measures time spent in registered locations on one thread and reports it as a tab-separated
 * table and a DOT call graph. AddLocation hands out an index; Enter pushes it on a fixed stack,
 * and Leave pops it and adds the elapsed time to the cell for that callee and caller. The bottom
 * stack entry is a permanent root that gathers the time of top-level calls. Reports sum the cells
 * over callers and relate them to the enabled time. Each Enter that returns true needs one Leave,
 * in nested order.
 */
#include "NativeTools/Profiler.h"

#include "NativeTools/DateTime.h"
#include "NativeTools/FileTools.h"
#include "NativeTools/ProcessInfo.h"
#include "NativeTools/Processes.h"
#include "NativeTools/TextConversions.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>

#ifndef TALVOR_BUILD_CHANGESET
#define TALVOR_BUILD_CHANGESET "unknown"
#endif

namespace Talvor
{
namespace
{

constexpr int BuildRevision = 34414;
constexpr const char* BuildChangeset = TALVOR_BUILD_CHANGESET;

// A steady clock, so that setting the system time cannot distort a duration.
std::int64_t SteadyNow()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Adds in 64 bits and clamps, so 2,147,483,000 + 1,000 stays at 2,147,483,647 instead of turning
// negative. In microseconds that limit is nearly 36 minutes.
std::int32_t SaturatingAdd(std::int32_t total, std::int64_t amount)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{total} + amount, INT_MIN, INT_MAX));
}

// Takes nanoseconds and rounds down: 1,999 apart gives 1. An end before the start gives 0.
std::int32_t MicrosecondsBetween(std::int64_t start, std::int64_t end)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>((end - start) / 1000, 0, INT_MAX));
}

// Milliseconds with two decimals.
std::string Ms(std::int64_t microseconds)
{
    return fmt::format("{:.2f}", static_cast<double>(microseconds) / 1000.0);
}

std::string Percent(std::int64_t part, std::int64_t whole)
{
    return fmt::format("{:.2f}", whole > 0 ? static_cast<double>(part) * 100.0 / static_cast<double>(whole) : 0.0);
}

// int(share * 255) kept to its low 8 bits.
unsigned ColourValue(double share)
{
    // A share of 0.5 gives 127 and a share of 1 gives 255.
    return static_cast<unsigned>(static_cast<int>(share * 255.0)) & 0xffu;
}

// The colour value as two lower-case hex digits.
std::string ColourByte(double share)
{
    return fmt::format("{:02x}", ColourValue(share));
}

// A name inside a quoted DOT label: quotes and backslashes escaped so that they stay text.
std::string DotLabelText(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text)
    {
        if (c == '"' || c == '\\')
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

std::atomic<std::uint64_t> profilerInstances{0};

// The default profiler starts disabled, so Enter returns false at once until it is enabled or
// another is installed. It measures the thread that runs static initialisation.
Profiler processProfiler(false, nullptr);
Profiler* activeProfiler = &processProfiler;

} // namespace

// The constructing thread is the one that gets measured. Depth and location count start at 1
// because index 0 of both belongs to the root.
Profiler::Profiler(bool enabled, ProfilerTraceCallback traceCallback)
    : depth_(1), enabled_(enabled), locationCount_(1), fullNames_{}, shortNames_{}, openCalls_{}, stack_{}, stats_{},
      enabledStart_(0), enabledTime_(0), traceCallback_(traceCallback), maxDepthReached_(false),
      maxLocationsReached_(false), workerThreadsIgnored_(false), threadId_(GetCallingThreadId()), clock_(nullptr),
      instanceId_(++profilerInstances)
{
    fullNames_[0] = "Start";
    // Leave stops at depth 1, so this entry is not popped; its duration grows as top-level calls
    // end.
    stack_[0] = {0, &stats_[0][0], Now(), 0};
    if (enabled_)
        enabledStart_ = Now();
}

std::int64_t Profiler::Now() const
{
    return clock_ ? clock_() : SteadyNow();
}

// The clock must count nanoseconds. Start times already taken are not converted, so a change while
// enabled or inside a call would mix two time bases.
void Profiler::SetClock(Clock clock)
{
    clock_ = clock;
}

void Profiler::SetEnabled(bool on)
{
    // Enabling twice must not move enabledStart_, or the span already running would be lost.
    if (enabled_ == on)
        return;
    enabled_ = on;
    if (on)
        enabledStart_ = Now();
    else
        enabledTime_ = SaturatingAdd(enabledTime_, MicrosecondsBetween(enabledStart_, Now()));
}

std::int32_t Profiler::GetEnabledTime() const
{
    // Adds the running span without closing it: 3,000 microseconds stored and 2,000 since enabling
    // give 5,000.
    return enabled_ ? SaturatingAdd(enabledTime_, MicrosecondsBetween(enabledStart_, Now())) : enabledTime_;
}

bool Profiler::Reset()
{
    // Open calls still have to add their times to these cells, so a reset is refused until every
    // one has been left.
    if (depth_ != 1)
        return false;
    // Measurements and warnings go; locations, names and prefixes stay, so indexes already handed
    // out remain usable.
    for (auto& row : stats_)
        for (CallStats& cell : row)
            cell = CallStats();
    stack_[0].duration = 0;
    enabledTime_ = 0;
    maxDepthReached_ = maxLocationsReached_ = workerThreadsIgnored_ = false;
    enabledStart_ = Now();
    return true;
}

// Short names are made in AddLocation, so a prefix affects only locations added after it. Pass it
// without the trailing colons.
void Profiler::AddNamespacePrefix(std::string_view prefix)
{
    namespacePrefixes_.push_back(std::string(prefix) + "::");
}

// Returns indexes from 1 up, or -1 when the table is full; Enter rejects -1, so the result can be
// passed on unchecked. Registering a name twice makes two locations.
int Profiler::AddLocation(const char* fullName, bool shorten)
{
    if (locationCount_ >= MaxLocations)
    {
        maxLocationsReached_ = true;
        return -1;
    }
    const std::string_view name = fullName ? fullName : "";
    fullNames_[locationCount_] = fullName ? fullName : "";
    shortNames_[locationCount_] = shorten ? GetShortName(name) : name;
    return locationCount_++;
}

// Cuts a function signature down to its name: "int ns::Pair<int, int>::Get<char>(long)" becomes
// "ns::Pair<int, int>::Get", and then loses "ns::" if that prefix is registered. Text without a
// parenthesis is returned whole, prefix included.
std::string_view Profiler::GetShortName(std::string_view fullName) const
{
    const std::size_t open = fullName.find('(');
    if (open == std::string_view::npos)
        return fullName;
    std::size_t end = open;
    // Drops the function's own template arguments by walking back to the bracket that matches the
    // last one.
    if (end > 0 && fullName[end - 1] == '>')
    {
        int depth = 0;
        for (std::size_t i = end; i > 0; --i)
        {
            const char c = fullName[i - 1];
            if (c == '>')
                ++depth;
            else if (c == '<' && --depth == 0)
            {
                end = i - 1;
                break;
            }
        }
    }
    std::size_t start = 0;
    int depth = 0;
    // The name begins after the last space outside template brackets, so the space in "Pair<int,
    // int>" is passed over. Without such a space, as for a constructor, it begins at 0.
    for (std::size_t i = end; i > 0; --i)
    {
        const char c = fullName[i - 1];
        if (c == '>')
            ++depth;
        else if (c == '<')
            --depth;
        else if (c == ' ' && depth == 0)
        {
            start = i;
            break;
        }
    }
    // Clang puts the mark of a returned pointer or reference on the name: "const char *Name()".
    while (start < end && (fullName[start] == '*' || fullName[start] == '&'))
        ++start;
    const std::string_view name = fullName.substr(start, end - start);
    return StripNamespacePrefix(name);
}

std::string_view Profiler::StripNamespacePrefix(std::string_view name) const
{
    // The first match in registration order wins and only one prefix is removed, so register
    // "A::B" before "A".
    for (const std::string& prefix : namespacePrefixes_)
        if (name.starts_with(prefix))
            return name.substr(prefix.size());
    return name;
}

// Sums one row of stats_, whose columns are the callers, the root among them. An index out of
// range gives a default result.
LocationStats Profiler::GetLocationStats(int index) const
{
    LocationStats result;
    if (index < 0 || index >= locationCount_)
        return result;
    result.fullName = fullNames_[index];
    result.shortName = shortNames_[index];
    for (int caller = 0; caller < locationCount_; ++caller)
    {
        const CallStats& cell = stats_[index][caller];
        result.calls = SaturatingAdd(result.calls, cell.calls);
        result.inclusive = SaturatingAdd(result.inclusive, cell.inclusive);
        result.exclusive = SaturatingAdd(result.exclusive, cell.exclusive);
        result.slowest = std::max(result.slowest, cell.slowest);
        result.fastest = std::min(result.fastest, cell.fastest);
    }
    return result;
}

// Matches the full or the short name and returns the first hit, so of two locations sharing a
// short name the earlier one is found.
LocationStats Profiler::FindLocationStats(std::string_view name) const
{
    for (int index = 1; index < locationCount_; ++index)
        if (name == fullNames_[index] || name == shortNames_[index])
            return GetLocationStats(index);
    LocationStats empty;
    empty.fastest = 0;
    return empty;
}

std::vector<LocationStats> Profiler::CollectLocationStats() const
{
    std::vector<LocationStats> all;
    all.reserve(static_cast<std::size_t>(locationCount_ - 1));
    for (int index = 1; index < locationCount_; ++index)
        all.push_back(GetLocationStats(index));
    return all;
}

std::string Profiler::GetResultsReport(bool withHeader) const
{
    std::string report;
    if (withHeader)
        report += "Short Name\tFull Name\tCalls\tInclusive\tIncl.%\tExclusive\tExcl.%\tFastest\tAverage\tSlowest\n";
    const std::int64_t enabled = GetEnabledTime();
    // Percentages need an enabled time; without one the rows are left out, but the footer is still
    // written.
    if (enabled > 0)
        for (const LocationStats& stats : CollectLocationStats())
            report += fmt::format(
                "{}\t{}\t{}\t{}\t{}\t{}\t{}\t{}\t{}\t{}\n", stats.shortName, stats.fullName, stats.calls,
                Ms(stats.inclusive), Percent(stats.inclusive, enabled), Ms(stats.exclusive),
                Percent(stats.exclusive, enabled), stats.calls ? Ms(stats.fastest) : Ms(0),
                stats.calls ? fmt::format("{:.2f}", stats.exclusive / 1000.0 / stats.calls) : Ms(0), Ms(stats.slowest));
    // Holds only top-level calls that have ended; one still open is not in it yet.
    const std::int64_t profiled = stack_[0].duration;
    report += fmt::format("Revision\t{}\tProfiled time\t{}\t{}\nChangeset\t{}\tEnabled time\t{}", BuildRevision,
                          Ms(profiled), Percent(profiled, enabled), BuildChangeset, Ms(enabled));
    if (maxDepthReached_)
        report += "\nMax Depth Reached!";
    if (maxLocationsReached_)
        report += "\nMax Locations Reached!";
    if (workerThreadsIgnored_)
        report += "\nWorker threads ignored!";
    report += "\n";
    return report;
}

std::string Profiler::GetCallGraphReport() const
{
    const std::int64_t enabled = GetEnabledTime();
    if (enabled <= 0)
        return {};
    const double total = static_cast<double>(enabled);
    const std::int64_t profiled = stack_[0].duration;
    std::string report = "strict digraph {\n\tnode [shape=box, style=filled]\n\t0 [label=\"Profiled Time: ";
    report += Ms(profiled) + " / " + Percent(profiled, enabled) + "%\nEnabled Time: " + Ms(enabled);
    if (AnyWarning())
        report += "\nCheck the end of _Results.txt for warnings!";
    // The root runs from red when little of the enabled time was profiled to white when all of it
    // was; a warning turns it yellow.
    const std::string rootByte = ColourByte(static_cast<double>(profiled) / total);
    report += "\", fillcolor=\"#" + (AnyWarning() ? std::string("ffff00") : "ff" + rootByte + rootByte) + "\"]\n";

    for (int index = 1; index < locationCount_; ++index)
    {
        const LocationStats stats = GetLocationStats(index);
        if (stats.calls <= 0)
            continue;
        report += fmt::format("\t{} [label=\"{}\n{}: {}", index, DotLabelText(stats.shortName), stats.calls,
                              Ms(stats.exclusive));
        // Cut to a whole percent and shown from 1 up, so 0.9 percent is left out.
        const auto share = static_cast<std::int64_t>(static_cast<double>(stats.exclusive) * 100.0 / total);
        if (share > 0)
            report += fmt::format(" / {}%", share);
        if (stats.calls > 1 && stats.exclusive > 0)
            report += fmt::format(" = {} / {:.2f} / {}", Ms(stats.fastest), stats.exclusive / 1000.0 / stats.calls,
                                  Ms(stats.slowest));
        // Opposite to the root, a node is white at no exclusive time and reddens with its share:
        // half gives 255 - 127 = 128, written as ff8080.
        const unsigned inverted = 255u - ColourValue(static_cast<double>(stats.exclusive) / total);
        report += fmt::format("\", fillcolor=\"#ff{:02x}{:02x}\"]\n", inverted, inverted);
    }

    // Callers start at 0 so that calls made from the root get an edge too; callees start at 1
    // because nothing calls the root.
    for (int callee = 1; callee < locationCount_; ++callee)
        for (int caller = 0; caller < locationCount_; ++caller)
        {
            const CallStats& cell = stats_[callee][caller];
            if (cell.calls <= 0)
                continue;
            report += fmt::format("\t{} -> {} [label=\"{}", caller, callee, cell.calls);
            if (cell.inclusive > 0)
                report += " / " + Ms(cell.inclusive);
            // Edges run from black to red with the inclusive time's share.
            report += "\", color=\"#" + ColourByte(static_cast<double>(cell.inclusive) / total) + "0000\"]\n";
        }
    report += "}\n";
    return report;
}

// True without writing anything when there is no enabled time. An empty or absent dotProgram skips
// the picture and still succeeds, but one that is run must exit with 0.
bool Profiler::WriteReports(const std::string& basePath, const std::string& dotProgram) const
{
    if (GetEnabledTime() == 0)
        return true;
    const std::string results = GetResultsReport(true);
    const std::string graph = GetCallGraphReport();
    const std::string resultsPath = basePath + "_Results.txt";
    const std::string graphPath = basePath + "_CallGraph.txt";
    if (!WriteFileContents(resultsPath, Span<const char>(results.data(), static_cast<int>(results.size()))) ||
        !WriteFileContents(graphPath, Span<const char>(graph.data(), static_cast<int>(graph.size()))))
        return false;
    if (dotProgram.empty() || !FileExists(AnsiToWide(dotProgram)))
        return true;
    // The program is run directly with its arguments, so no path can be read as a command.
    const std::string picturePath = graphPath.substr(0, graphPath.size() - 4) + ".png";
    std::int32_t exitCode = -1;
    return RunProgram({dotProgram, graphPath, "-o" + picturePath, "-Tpng"}, &exitCode, nullptr, nullptr, nullptr) &&
           exitCode == 0;
}

bool Profiler::WriteReportsWithTimestamp(const std::string& baseName, const std::string& dotProgram) const
{
    // The stamp resolves to seconds, so two calls with one base name in the same second use the
    // same paths.
    return WriteReports(baseName + "_" + WideToNarrowLatin1(DateTime::Now().Format(L"%Y-%m-%d_%H-%M-%S")), dotProgram);
}

void Profiler::TraceEnter(std::string_view name)
{
    if (!traceCallback_)
        return;
    // Enter calls this before raising depth_ and Leave traces after lowering it, so both lines of
    // a call get the same indent: none at the top, two spaces one level down.
    traceLine_.assign(static_cast<std::size_t>(2 * (depth_ - 1)), ' ');
    traceLine_.append(">>> ").append(name).append("\n");
    traceCallback_(traceLine_);
    traceLine_.clear();
}

// The second duration is printed first: Leave passes elapsed and then exclusive, so the line reads
// exclusive / elapsed.
void Profiler::TraceLeave(std::string_view name, std::int32_t firstDuration, std::int32_t secondDuration)
{
    if (!traceCallback_)
        return;
    traceLine_.assign(static_cast<std::size_t>(2 * (depth_ - 1)), ' ');
    traceLine_.append("<<< ").append(name).append(": ").append(FormatMilliseconds(secondDuration));
    traceLine_.append(" / ").append(FormatMilliseconds(firstDuration)).append("\n");
    traceCallback_(traceLine_);
    traceLine_.clear();
}

// True only when an entry was pushed. Calling Leave after a false result would close the enclosing
// call instead.
bool Profiler::Enter(int location)
{
    if (!enabled_ || location <= 0 || location >= locationCount_)
        return false;
    // The stack and cells have no lock, so calls from other threads are turned away before
    // reaching them.
    if (GetCallingThreadId() != threadId_)
    {
        workerThreadsIgnored_ = true;
        return false;
    }
    if (depth_ >= MaxDepth)
    {
        maxDepthReached_ = true;
        return false;
    }
    // Traced before the start time is read, so the callback's time is not counted in this call,
    // though it does fall within the caller's.
    TraceEnter(shortNames_[location]);
    const int caller = stack_[depth_ - 1].location;
    // The cell is chosen by callee and caller, so Leave can add to it without looking at the stack
    // again.
    stack_[depth_] = {location, &stats_[location][caller], Now(), 0};
    ++openCalls_[location];
    ++depth_;
    return true;
}

void Profiler::Leave()
{
    // Only the root is left at depth 1, so a surplus Leave does nothing.
    if (depth_ <= 1)
        return;
    StackEntry& entry = stack_[--depth_];
    const std::int32_t elapsed = MicrosecondsBetween(entry.start, Now());
    // entry.duration holds the time of the calls made from this one: 10,000 elapsed with 4,000 in
    // callees leaves 6,000 exclusive.
    const std::int32_t exclusive = std::max(0, elapsed - entry.duration);
    CallStats& cell = *entry.cell;
    ++cell.calls;
    // An inner call of a location that is still open is already inside the outer call's inclusive time.
    if (--openCalls_[entry.location] == 0)
        cell.inclusive = SaturatingAdd(cell.inclusive, elapsed);
    cell.exclusive = SaturatingAdd(cell.exclusive, exclusive);
    cell.slowest = std::max(cell.slowest, elapsed);
    cell.fastest = std::min(cell.fastest, elapsed);
    // The parent gets the whole elapsed time, which it later subtracts to find its own exclusive
    // time.
    StackEntry& parent = stack_[depth_ - 1];
    parent.duration = SaturatingAdd(parent.duration, elapsed);
    TraceLeave(shortNames_[entry.location], elapsed, exclusive);
}

Profiler* GetProfiler()
{
    return activeProfiler;
}

// Null brings back the default profiler, so GetProfiler never returns null. Ownership is not
// taken: an installed profiler must stay alive until it is replaced.
Profiler* SetProfiler(Profiler* profiler)
{
    activeProfiler = profiler ? profiler : &processProfiler;
    return activeProfiler;
}

std::string FormatMilliseconds(std::int32_t microseconds)
{
    // Integer arithmetic cuts instead of rounding: 12,349 microseconds gives 12.34, where Ms gives
    // 12.35.
    return fmt::format("{}.{:02}", microseconds / 1000, microseconds % 1000 / 10);
}

} // namespace Talvor
