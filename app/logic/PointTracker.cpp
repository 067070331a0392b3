/*
 * Measure folds each fresh measure into the visit's figures, using the time since the previous
 * measure; Break and Reset decide which measures continue from one another.
 */
#include "app/logic/PointTracker.h"

#include <algorithm>

namespace trimora {

void TPointTracker::Measure(std::int64_t NowMs, double Kmh, bool InZone) {
    TPointFigures& f = FFigures;
    const std::int64_t gap = NowMs - FLastMs;
    // A first measure, one after Break, a clock going back, or a gap over FMaxGapMs adds no time.
    // Example: in-zone measures at 0, 100 and 200 ms make a 0.2 s stretch.
    if (FFollowing && gap >= 0 && gap <= FMaxGapMs) {
        const double seconds = static_cast<double>(gap) / 1000.0;
        f.SecondsAtPoint += seconds;
        if (FLastInZone && InZone) {
            f.SecondsInZone += seconds;
            FStretch += seconds;
        }
    }
    if (!InZone || !FFollowing || gap > FMaxGapMs) FStretch = 0;
    f.LongestStretch = std::max(f.LongestStretch, FStretch);
    // LongestStretch never shrinks, so once a visit is held it stays held until Reset.
    f.Held = f.LongestStretch >= HeldAfterSeconds;

    FSpeedSum += Kmh;
    f.LowestKmh = f.Measures == 0 ? Kmh : std::min(f.LowestKmh, Kmh);
    f.HighestKmh = f.Measures == 0 ? Kmh : std::max(f.HighestKmh, Kmh);
    ++f.Measures;
    f.MeanKmh = FSpeedSum / f.Measures;

    FFollowing = true;
    FLastMs = NowMs;
    FLastInZone = InZone;
}

void TPointTracker::Reset() {
    *this = TPointTracker(FMaxGapMs);
}

}  // namespace trimora
