#pragma once

#include <vector>

namespace ravo::render
{
// The tempo of a rendering over time: a list of constant-tempo stretches, each starting at
// a position in quarter notes. Converts between seconds and quarter notes both ways, so
// that the MIDI events and the host play head agree on where every beat falls.
class TempoMap final
{
public:
    // A map at one constant tempo (beats per minute, above 0).
    explicit TempoMap(double initialBpm = 120.0);

    // Changes the tempo from a position in quarter notes on. Changes come in order of
    // position; one at the position of the previous change replaces it, and one before it
    // is ignored. A tempo of 0 or below is ignored.
    void addChange(double ppq, double bpm);

    // Tempo (beats per minute) in force at a time in seconds.
    double bpmAt(double seconds) const noexcept;
    // Position in quarter notes at a time in seconds.
    double ppqAt(double seconds) const noexcept;
    // Time in seconds at a position in quarter notes.
    double secondsAt(double ppq) const noexcept;

    // The tempo at the start.
    double initialBpm() const noexcept { return segments.front().bpm; }
    // Number of constant-tempo stretches (1 for a constant tempo).
    int numSegments() const noexcept { return static_cast<int>(segments.size()); }

private:
    struct Segment
    {
        double startSeconds = 0.0;
        double startPpq = 0.0;
        double bpm = 120.0;
    };

    const Segment& segmentAtSeconds(double seconds) const noexcept;
    const Segment& segmentAtPpq(double ppq) const noexcept;

    std::vector<Segment> segments;
};
} // namespace ravo::render
