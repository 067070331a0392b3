// A start beside a running (or closing) instance: it runs, has the other one show its window,
// or says that nothing answers, and only when neither lock nor answer came in time.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/logic/InstanceClaim.h"

using namespace trimora;
using namespace std::chrono_literals;

TEST(InstanceClaim, TheLockIsTriedAgainWhileTheAnswerIsAwaited) {
    struct Case {
        const char* What;
        int LockFreeAtClaim;  // the claim that finds the lock free (1 = the first); 0: never
        int AnswerAtAsk;      // the request that is answered; 0: none
        TInstanceClaim Expected;
    };
    const Case cases[] = {
        {"no other instance", 1, 0, TInstanceClaim::icFirst},
        {"a running instance answers", 0, 1, TInstanceClaim::icShown},
        {"a running instance busy at first answers later", 0, 3, TInstanceClaim::icShown},
        {"a closing instance lets go of the lock", 3, 0, TInstanceClaim::icFirst},
        {"a hung instance", 0, 0, TInstanceClaim::icNoAnswer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        int claims = 0, asks = 0;
        const TInstanceClaim result = ClaimOrAskToShow(
            [&] { return ++claims == c.LockFreeAtClaim; },
            [&](std::chrono::milliseconds Timeout) {
                EXPECT_GT(Timeout, 0ms);
                if (++asks == c.AnswerAtAsk) return true;
                std::this_thread::sleep_for(Timeout);  // as a request nobody answers
                return false;
            },
            2s);
        EXPECT_EQ(result, c.Expected);
        if (c.Expected == TInstanceClaim::icNoAnswer)
            EXPECT_GT(claims, 2) << "the lock was not tried again while the answer was awaited";
    }
}
