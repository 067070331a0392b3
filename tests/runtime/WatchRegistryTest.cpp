/*
 * Checks the watch registry against ToldHooks, which records every Added, Removed and Activity
 * hook call in order. Each test sets the hooks on a fresh registry, adds a watch with Add, then
 * drives it through Serve, CollectActive, Pause or Remove. Serve reports a watch inactive before
 * its callback runs and active again after it, even when the callback throws, but not after a
 * callback that paused or removed it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/WatchRegistry.h"

using namespace trimora;

namespace {

// A toolkit's view of the registry: what it was told, in order.
struct ToldHooks {
    // Whole sequences of hook calls are compared, so order and repeats matter.
    std::vector<std::string> Told;
    std::vector<std::intptr_t> Handles;

    // The lambdas capture this, so the ToldHooks must stay alive while the registry may call them.
    TWatchRegistry::THooks Hooks() {
        TWatchRegistry::THooks hooks;
        hooks.Added = [this](TWatchId, std::intptr_t Handle) {
            Told.push_back("added");
            Handles.push_back(Handle);
        };
        hooks.Removed = [this](TWatchId) { Told.push_back("removed"); };
        hooks.Activity = [this](TWatchId, bool Active) {
            Told.push_back(Active ? "active" : "inactive");
        };
        return hooks;
    }
};

}  // namespace

TEST(WatchRegistry, AHandleReachesTheToolkitAndTheWaitWhole) {
    // A Windows handle is pointer-sized: none of its bits may be lost on the way.
    const std::intptr_t handles[] = {0, 7, std::intptr_t{std::numeric_limits<std::int32_t>::max()},
                                     std::numeric_limits<std::intptr_t>::max(), -1};
    // A fresh registry per handle keeps exactly one entry in Handles.
    for (std::intptr_t handle : handles) {
        TWatchRegistry registry;
        ToldHooks toolkit;
        registry.SetHooks(toolkit.Hooks());
        registry.Add(handle, [] {});
        ASSERT_EQ(toolkit.Handles.size(), 1u);
        EXPECT_EQ(toolkit.Handles[0], handle);
        TLoopWaitHandle waited[1];
        TWatchId ids[1];
        // The new watch counts as active, so CollectActive returns 1 and fills the single slot.
        ASSERT_EQ(registry.CollectActive(waited, ids), 1u);
        EXPECT_EQ(waited[0].Handle, handle);
    }
}

TEST(WatchRegistry, ACallThatThrowsLeavesItsWatchServedAgain) {
    TWatchRegistry registry;
    ToldHooks toolkit;
    registry.SetHooks(toolkit.Hooks());
    int calls = 0;
    const TWatchId id = registry.Add(3, [&] {
        ++calls;
        throw std::runtime_error("a handler failed");
    });
    // The throw passes out of Serve, yet the watch is reported active again after each throw.
    EXPECT_THROW(registry.Serve(id), std::runtime_error);
    EXPECT_THROW(registry.Serve(id), std::runtime_error) << "not left marked as running";
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(toolkit.Told,
              (std::vector<std::string>{"added", "inactive", "active", "inactive", "active"}));
}

TEST(WatchRegistry, AWatchPausedOrRemovedInsideItsCallIsNotReportedActiveAfterIt) {
    struct Case {
        const char* Name;
        bool Remove;
        std::vector<std::string> Told;
    };
    const Case cases[] = {
        {"paused", false, {"added", "inactive", "inactive"}},
        {"removed", true, {"added", "inactive", "removed"}},
    };
    for (const Case& c : cases) {
        TWatchRegistry registry;
        ToldHooks toolkit;
        registry.SetHooks(toolkit.Hooks());
        TWatchId id = 0;
        // Assigned before Serve runs, so the callback, which captures id by reference, acts on the
        // real id.
        id = registry.Add(3, [&] {
            if (c.Remove)
                registry.Remove(id);
            else
                registry.Pause(id, true);
        });
        registry.Serve(id);
        // Pausing reports inactive a second time and removing reports removed, but neither case is
        // followed by active.
        EXPECT_EQ(toolkit.Told, c.Told) << c.Name;
        EXPECT_EQ(registry.Count(), c.Remove ? 0u : 1u) << c.Name;
    }
}
