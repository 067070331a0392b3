#pragma once

#include <chrono>
#include <functional>

namespace trimora {

// What a start of the window program is, beside an instance that may already run.
enum class TInstanceClaim {
    icFirst,     // this start holds the lock and runs
    icShown,     // the running one confirmed that it brings its window to the front
    icNoAnswer,  // the lock stayed held and nothing answered within the time allowed
};

// The one decision of both programs. An instance that is closing stops answering a moment
// before it lets go of its lock, so the lock is tried again between the requests to show, and
// "no answer" holds only when neither succeeded within Timeout. Claim takes the lock (true when
// free); AskToShow asks the holder to show its window, waiting at most the time it is given.
TInstanceClaim ClaimOrAskToShow(const std::function<bool()>& Claim,
                                const std::function<bool(std::chrono::milliseconds)>& AskToShow,
                                std::chrono::milliseconds Timeout);

}  // namespace trimora
