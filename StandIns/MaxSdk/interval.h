/*
 * Closed time ranges with two inclusive ends, where one reserved pair, both ends at
 * TIME_NegInfinity, means no time at all. A default-constructed interval, SetEmpty, NEVER and a
 * disjoint intersection all produce that same pair, so memberwise equality treats them alike.
 * Validity is narrowed by starting from FOREVER and applying &= for each contributor; starting
 * from NEVER would stay empty.
 */
#pragma once
// Stands in for the host's validity interval of scene times: [start, end], FOREVER covering every time and
// NEVER none.

#include "maxtypes.h"

#include <climits>

constexpr TimeValue TIME_NegInfinity = INT_MIN;
constexpr TimeValue TIME_PosInfinity = INT_MAX;

class Interval
{
public:
    constexpr Interval() = default;
    constexpr Interval(TimeValue start, TimeValue end) : start_(start), end_(end) {}

    constexpr TimeValue Start() const { return start_; }
    constexpr TimeValue End() const { return end_; }
    constexpr void Set(TimeValue start, TimeValue end)
    {
        start_ = start;
        end_ = end;
    }
    constexpr void SetStart(TimeValue start) { start_ = start; }
    constexpr void SetEnd(TimeValue end) { end_ = end; }
    constexpr void SetInfinite() { Set(TIME_NegInfinity, TIME_PosInfinity); }
    constexpr void SetEmpty() { Set(TIME_NegInfinity, TIME_NegInfinity); }
    constexpr void SetInstant(TimeValue t) { Set(t, t); }
    // Just the reserved pair counts: a reversed [10, 5] is not Empty, although InInterval finds no
    // time in it.
    constexpr bool Empty() const { return start_ == TIME_NegInfinity && end_ == TIME_NegInfinity; }
    constexpr bool InInterval(TimeValue t) const { return !Empty() && t >= start_ && t <= end_; }

    // The intersection; disjoint intervals give the empty interval.
    constexpr Interval operator&(const Interval& other) const
    {
        if (Empty() || other.Empty())
            return {TIME_NegInfinity, TIME_NegInfinity};
        // Later start, earlier end: [0, 100] & [50, 200] gives [50, 100], while [0, 10] & [10, 20]
        // keeps the shared instant [10, 10].
        const TimeValue start = start_ > other.start_ ? start_ : other.start_;
        const TimeValue end = end_ < other.end_ ? end_ : other.end_;
        if (start > end)
            return {TIME_NegInfinity, TIME_NegInfinity};
        return {start, end};
    }
    constexpr Interval& operator&=(const Interval& other) { return *this = *this & other; }
    constexpr bool operator==(const Interval& other) const = default;

private:
    TimeValue start_ = TIME_NegInfinity;
    TimeValue end_ = TIME_NegInfinity;
};

constexpr Interval FOREVER(TIME_NegInfinity, TIME_PosInfinity);
constexpr Interval NEVER(TIME_NegInfinity, TIME_NegInfinity);
