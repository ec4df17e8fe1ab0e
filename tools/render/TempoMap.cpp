/*
 * Holds constant-tempo segments, each with its start in seconds and quarter notes and its tempo.
 * addChange appends them in quarter-note order and derives each start time from the segment
 * before. The lookups scan back to the segment in force and convert linearly within it.
 */
#include "tools/render/TempoMap.h"

namespace ravo::render
{
namespace
{
constexpr double secondsPerMinute = 60.0;
}

TempoMap::TempoMap(double initialBpm)
{
    // A tempo of 0 or below falls back to 120, so the list is never empty and no segment has a
    // zero tempo.
    segments.push_back({0.0, 0.0, initialBpm > 0.0 ? initialBpm : 120.0});
}

void TempoMap::addChange(double ppq, double bpm)
{
    auto& last = segments.back();
    if (!(bpm > 0.0) || ppq < last.startPpq)
        return;

    if (ppq == last.startPpq)
    {
        last.bpm = bpm;
        return;
    }

    // The previous segment's length in quarter notes is converted at its own tempo: from 0 s at
    // 120 bpm, a change at ppq 8 starts at 8 × 60 / 120 = 4 s.
    const double startSeconds = last.startSeconds + (ppq - last.startPpq) * secondsPerMinute / last.bpm;
    segments.push_back({startSeconds, ppq, bpm});
}

const TempoMap::Segment& TempoMap::segmentAtSeconds(double seconds) const noexcept
{
    // Few segments in practice; a backward scan finds the latest one that has started.
    for (auto it = segments.rbegin(); it != segments.rend(); ++it)
        if (seconds >= it->startSeconds)
            return *it;
    // Only times or positions before the first segment reach here; they are extrapolated back at
    // the initial tempo.
    return segments.front();
}

const TempoMap::Segment& TempoMap::segmentAtPpq(double ppq) const noexcept
{
    for (auto it = segments.rbegin(); it != segments.rend(); ++it)
        if (ppq >= it->startPpq)
            return *it;
    return segments.front();
}

double TempoMap::bpmAt(double seconds) const noexcept
{
    return segmentAtSeconds(seconds).bpm;
}

double TempoMap::ppqAt(double seconds) const noexcept
{
    const auto& segment = segmentAtSeconds(seconds);
    return segment.startPpq + (seconds - segment.startSeconds) * segment.bpm / secondsPerMinute;
}

double TempoMap::secondsAt(double ppq) const noexcept
{
    const auto& segment = segmentAtPpq(ppq);
    return segment.startSeconds + (ppq - segment.startPpq) * secondsPerMinute / segment.bpm;
}
} // namespace ravo::render
