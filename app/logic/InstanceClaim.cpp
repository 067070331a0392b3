#include "app/logic/InstanceClaim.h"

#include <algorithm>

namespace trimora {

namespace {

// Short enough that a lock let go is taken soon after; long enough for a running instance that
// is busy for a moment to answer.
constexpr std::chrono::milliseconds kAskSlice{250};

}  // namespace

TInstanceClaim ClaimOrAskToShow(const std::function<bool()>& Claim,
                                const std::function<bool(std::chrono::milliseconds)>& AskToShow,
                                std::chrono::milliseconds Timeout) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + Timeout;
    for (;;) {
        if (Claim()) return TInstanceClaim::icFirst;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (AskToShow(std::clamp(left, std::chrono::milliseconds(1), kAskSlice)))
            return TInstanceClaim::icShown;
        if (Clock::now() >= deadline)
            return Claim() ? TInstanceClaim::icFirst : TInstanceClaim::icNoAnswer;
    }
}

}  // namespace trimora
