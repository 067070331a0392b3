#pragma once

#include <cstdint>

namespace trimora {

// What one calibration point saw of the console while it was selected.
struct TPointFigures {
    double SecondsAtPoint = 0;
    double SecondsInZone = 0;
    double LongestStretch = 0;  // seconds in the zone without a break
    double MeanKmh = 0, LowestKmh = 0, HighestKmh = 0;
    int Measures = 0;
    bool Held = false;
};

// Follows the measures of one visit to a point. Time runs from measure to measure: a stretch
// between two measures counts at the point, and in the zone when both ends were in it. A break
// (the measures went stale) ends the stretch and the time until the next measure counts for
// nothing; so does a gap longer than MaxGapMs.
class TPointTracker {
  public:
    // Long enough that a console passing through the zone (1 km/h wide) on its way does not
    // hold the point, and that the speed has settled: 30 measures at the usual 10 a second.
    // Short enough that a bench need not wait long once the console is on target.
    static constexpr double HeldAfterSeconds = 3.0;

    explicit TPointTracker(std::int64_t MaxGapMs) : FMaxGapMs(MaxGapMs) {}

    // A fresh measure at NowMs (any steady millisecond clock); InZone is the window's own
    // decision that the speed is on target.
    void Measure(std::int64_t NowMs, double Kmh, bool InZone);
    void Break() { FFollowing = false; }
    // Some measure arrived since the visit began.
    bool Visited() const { return FFigures.Measures > 0; }
    const TPointFigures& Figures() const { return FFigures; }
    // A new visit.
    void Reset();

  private:
    std::int64_t FMaxGapMs;
    TPointFigures FFigures;
    double FSpeedSum = 0;
    bool FFollowing = false;  // the last measure is fresh and the next one continues from it
    std::int64_t FLastMs = 0;
    bool FLastInZone = false;
    double FStretch = 0;
};

}  // namespace trimora
