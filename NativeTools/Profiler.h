// An instrumenting call profiler with fixed tables: 100 locations (0 is the root "Start"), a call stack of 1000
// entries and a 100 by 100 table of call statistics (row: callee, column: caller). Durations are microseconds.
// It records calls of the thread that built it only, and takes no lock. Location names are not copied: they
// must outlive the profiler (string literals and the static names TALVOR_PROFILE_FUNCTION passes do).
//
//   void Mesh::Refine(int) { TALVOR_PROFILE_FUNCTION(); ... }   // records each call while enabled
#pragma once

#include "NativeTools/Log/SourceLocation.h"

#include <climits>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Talvor
{

struct CallStats
{
    std::int32_t calls = 0;
    std::int32_t inclusive = 0;
    std::int32_t exclusive = 0;
    std::int32_t slowest = 0;
    std::int32_t fastest = INT_MAX;
};

// A location's row of the table summed up: calls, inclusive and exclusive summed, the slowest and the fastest.
struct LocationStats
{
    std::string_view fullName;
    std::string_view shortName;
    std::int32_t calls = 0;
    std::int32_t inclusive = 0;
    std::int32_t exclusive = 0;
    std::int32_t slowest = 0;
    std::int32_t fastest = INT_MAX;
};

// Receives one trace line (with its line break).
using ProfilerTraceCallback = void (*)(std::string_view line);

class Profiler
{
public:
    static constexpr int MaxLocations = 100;
    static constexpr int MaxDepth = 1000;
    // Monotonic instants in nanoseconds.
    using Clock = std::int64_t (*)();

    explicit Profiler(bool enabled = false, ProfilerTraceCallback traceCallback = nullptr);
    Profiler(const Profiler&) = delete;
    Profiler& operator=(const Profiler&) = delete;

    // Turning on starts an enabled period, turning off adds it to the enabled time.
    void SetEnabled(bool on);
    bool IsEnabled() const { return enabled_; }
    // The finished enabled periods plus the running one, in microseconds.
    std::int32_t GetEnabledTime() const;
    // Clears the statistics, the profiled and enabled times and the warnings, keeping the locations and prefixes.
    // False, changing nothing, while a location is open.
    bool Reset();

    // Adds prefix + "::" to the namespace prefixes stripped from the names shown in reports.
    void AddNamespacePrefix(std::string_view prefix);
    // Registers a location; the index, or -1 (and the "Max Locations Reached!" warning) when 100 exist.
    int AddLocation(const char* fullName, bool shorten);
    // The qualified name of a function signature without return type, template arguments and parameters, less
    // the first namespace prefix it begins with; the whole text when it has no '('.
    std::string_view GetShortName(std::string_view fullName) const;
    std::string_view StripNamespacePrefix(std::string_view name) const;

    // Precondition: 0 <= index < the location count.
    LocationStats GetLocationStats(int index) const;
    // The first location from 1 up whose full or short name equals name; an empty record when none does.
    LocationStats FindLocationStats(std::string_view name) const;
    // Locations 1 and up, in index order.
    std::vector<LocationStats> CollectLocationStats() const;

    // The tab-separated table, one line per location, and the footer with the times and warnings.
    std::string GetResultsReport(bool withHeader) const;
    // The call graph in the DOT language; empty while the enabled time is 0.
    std::string GetCallGraphReport() const;
    // Writes basePath + "_Results.txt" and basePath + "_CallGraph.txt" (nothing when the enabled time is 0), then,
    // when dotProgram names an existing file, runs it to render the graph next to them as ".png". False when a file
    // cannot be written or the program cannot be run or ends with a non-zero exit code.
    bool WriteReports(const std::string& basePath, const std::string& dotProgram) const;
    // WriteReports on baseName + "_" + the local time as "%Y-%m-%d_%H-%M-%S".
    bool WriteReportsWithTimestamp(const std::string& baseName, const std::string& dotProgram) const;

    // Pass one line to the trace callback, indented two blanks per open location: ">>> name", or
    // "<<< name: <secondDuration> / <firstDuration>" with the durations in milliseconds.
    void TraceEnter(std::string_view name);
    void TraceLeave(std::string_view name, std::int32_t firstDuration, std::int32_t secondDuration);

    // Recording. Enter opens a call of the location from the innermost open one and gives whether it was
    // recorded: not while disabled, not from another thread (the "Worker threads ignored!" warning), not beyond
    // the stack depth (the "Max Depth Reached!" warning), not for an unknown index. Leave closes the innermost
    // call and adds it to its cell; call it exactly once for each recorded Enter. The trace lines of a call give
    // its exclusive, then its inclusive time.
    bool Enter(int location);
    void Leave();
    int GetDepth() const { return depth_; }
    // A number that no other profiler of the process has had, also one built later at the same address.
    std::uint64_t GetInstanceId() const { return instanceId_; }

    // Replaces the steady clock, for tests; null restores it. Takes effect for the next reading.
    void SetClock(Clock clock);

private:
    struct StackEntry
    {
        int location = 0;
        CallStats* cell = nullptr;
        std::int64_t start = 0;
        std::int32_t duration = 0; // inner calls' time while open; for the root, the profiled time
    };

    std::int64_t Now() const;
    bool AnyWarning() const { return maxDepthReached_ || maxLocationsReached_ || workerThreadsIgnored_; }

    int depth_;
    bool enabled_;
    int locationCount_;
    const char* fullNames_[MaxLocations];
    std::string_view shortNames_[MaxLocations];
    int openCalls_[MaxLocations]; // open calls per location, so that recursion counts inclusive time once
    StackEntry stack_[MaxDepth];
    CallStats stats_[MaxLocations][MaxLocations];
    std::int64_t enabledStart_;
    std::int32_t enabledTime_;
    ProfilerTraceCallback traceCallback_;
    std::string traceLine_;
    bool maxDepthReached_;
    bool maxLocationsReached_;
    bool workerThreadsIgnored_;
    std::vector<std::string> namespacePrefixes_;
    std::uint32_t threadId_;
    Clock clock_;
    std::uint64_t instanceId_;
};

// The active profiler: the process-wide one (built disabled) unless SetProfiler chose another.
Profiler* GetProfiler();
// Makes profiler active (null: the process-wide one again) and gives the active one. The caller keeps a profiler
// of its own alive while it is active.
Profiler* SetProfiler(Profiler* profiler);

// A location index together with the profiler it was registered with; in any other profiler the index names
// nothing, or another location.
struct ProfileLocation
{
    std::uint64_t profilerId;
    int index;
};

// Registers fullName (which must outlive the profiler) with the active profiler.
inline ProfileLocation RegisterProfileLocation(const char* fullName)
{
    Profiler* profiler = GetProfiler();
    return {profiler->GetInstanceId(), profiler->AddLocation(fullName, true)};
}

// Opens a call on construction and closes it on destruction, when the profiler recorded it.
class ProfileScope
{
public:
    ProfileScope(int location, Profiler* profiler = GetProfiler())
        : profiler_(profiler), recorded_(profiler->Enter(location))
    {
    }
    // Records only while the profiler that the location was registered with is the active one.
    explicit ProfileScope(const ProfileLocation& location)
        : profiler_(GetProfiler()),
          recorded_(profiler_->GetInstanceId() == location.profilerId && profiler_->Enter(location.index))
    {
    }
    ~ProfileScope()
    {
        if (recorded_)
            profiler_->Leave();
    }
    ProfileScope(const ProfileScope&) = delete;
    ProfileScope& operator=(const ProfileScope&) = delete;

private:
    Profiler* profiler_;
    bool recorded_;
};

// "12.34" for 12345 microseconds: whole milliseconds, '.', hundredths as two digits.
std::string FormatMilliseconds(std::int32_t microseconds);

} // namespace Talvor

#define TALVOR_PROFILE_CONCAT_(a, b) a##b
#define TALVOR_PROFILE_CONCAT(a, b) TALVOR_PROFILE_CONCAT_(a, b)
// Registers the enclosing function with the active profiler on first use and records the rest of its scope while
// that profiler is active.
#define TALVOR_PROFILE_FUNCTION()                                                                                      \
    static const ::Talvor::ProfileLocation TALVOR_PROFILE_CONCAT(talvorProfileLocation_, __LINE__) =                   \
        ::Talvor::RegisterProfileLocation(TALVOR_DECORATED_FUNCTION_NAME);                                             \
    const ::Talvor::ProfileScope TALVOR_PROFILE_CONCAT(talvorProfileScope_, __LINE__)(                                 \
        TALVOR_PROFILE_CONCAT(talvorProfileLocation_, __LINE__))
