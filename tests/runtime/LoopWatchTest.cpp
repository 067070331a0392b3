/*
 * Tests descriptor watches on the Application runtime. A nonblocking pipe's read end is watched,
 * the test writes bytes into it, and the watched call consumes them. Each of ProcessMessages,
 * PumpUntil and Run must serve a readable descriptor on the calling thread. WaitForActivity must
 * wake on input without serving it. A call must not be re-entered by a nested pump or served while
 * paused, and must not be served again once it unwatches itself. Once hooks are set, an outside
 * toolkit is told of each watch, serves it itself through ServeWatch, and is told of activity
 * changes and removal.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "runtime/Application.h"

using namespace trimora;
using namespace std::chrono_literals;

namespace {
Application& App() {
    return Application::Instance();
}

// The GUI thread watches the read end of a pipe the test writes into.
class LoopWatch : public ::testing::Test {
  protected:
    // O_NONBLOCK makes Take return false on an empty pipe instead of blocking the GUI thread.
    void SetUp() override { ASSERT_EQ(::pipe2(fds, O_NONBLOCK | O_CLOEXEC), 0); }
    // Every watch made through Watch is removed and the hooks are cleared before the pipe's
    // descriptors are closed.
    void TearDown() override {
        for (auto id : ids) App().Unwatch(id);
        App().SetWatchHooks({});
        ::close(fds[0]);
        ::close(fds[1]);
    }

    // Ids are recorded so TearDown can remove each watch.
    Application::TWatchId Watch(std::function<void()> Call) {
        ids.push_back(App().Watch(fds[0], std::move(Call)));
        return ids.back();
    }
    // One byte makes the read end readable until a Take consumes it.
    void Put() { ASSERT_EQ(::write(fds[1], "x", 1), 1); }
    bool Take() {
        char c;
        return ::read(fds[0], &c, 1) == 1;
    }

    // fds[0] is the read end that is watched; fds[1] is the write end that Put uses.
    int fds[2] = {-1, -1};
    std::vector<Application::TWatchId> ids;
};
}  // namespace

TEST_F(LoopWatch, AReadableDescriptorIsServedOnTheGuiThreadByEachLoop) {
    struct Loop {
        const char* Name;
        std::function<void()> Run;
    };
    int served = 0;
    bool terminateWhenServed = false;
    std::thread::id servedOn;
    Watch([&] {
        ++served;
        servedOn = std::this_thread::get_id();
        Take();
        // Run returns only through Terminate, so the flag is true only around the Run loop.
        if (terminateWhenServed) App().Terminate();
    });
    const Loop loops[] = {
        {"ProcessMessages", [] { App().ProcessMessages(); }},
        {"PumpUntil", [&] { App().PumpUntil([&] { return served > 0; }, 5s); }},
        {"Run",
         [&] {
             terminateWhenServed = true;
             App().Run();
             terminateWhenServed = false;
         }},
    };
    for (const Loop& loop : loops) {
        // Each loop starts with one fresh byte and a zeroed count, so exactly one serving is
        // expected each time.
        served = 0;
        servedOn = {};
        Put();
        loop.Run();
        EXPECT_EQ(served, 1) << loop.Name;
        EXPECT_EQ(servedOn, std::this_thread::get_id()) << loop.Name;
    }
}

TEST_F(LoopWatch, ABlockedRunWakesForInputThatComesLater) {
    int served = 0;
    Watch([&] {
        ++served;
        Take();
        App().Terminate();
    });
    // The byte arrives only after Run has started waiting, so Run must include the descriptor in
    // that wait.
    std::thread writer([&] {
        std::this_thread::sleep_for(30ms);
        Put();
    });
    App().Run();  // would block for ever if the wait left the descriptor out
    writer.join();
    EXPECT_EQ(served, 1);
}

TEST_F(LoopWatch, WaitForActivityWakesForInputAndLeavesItToTheNextPump) {
    int served = 0;
    Watch([&] {
        ++served;
        Take();
    });
    std::thread writer([&] {
        std::this_thread::sleep_for(30ms);
        Put();
    });
    auto start = std::chrono::steady_clock::now();
    App().WaitForActivity(20s);
    writer.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s) << "woken by the input";
    // WaitForActivity only wakes on the input; the call runs on the next ProcessMessages.
    EXPECT_EQ(served, 0);
    App().ProcessMessages();
    EXPECT_EQ(served, 1);
}

TEST_F(LoopWatch, AWaitForActivityWhoseTimeHasPassedReturnsAtOnce) {
    // A caller computing its slice as deadline minus now may pass a negative time.
    Watch([&] { Take(); });
    App().ProcessMessages();  // nothing left to wake the wait early
    std::atomic<bool> returned{false};
    // The rescue fires after 3 s, beyond the 2 s limit checked below. A wait that only the rescue
    // ended still fails.
    std::thread rescue([&] {
        auto until = std::chrono::steady_clock::now() + 3s;
        while (!returned.load() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(5ms);
        if (!returned.load()) Put();  // ends a wait that would otherwise never end
    });
    auto start = std::chrono::steady_clock::now();
    App().WaitForActivity(-5ms);
    auto waited = std::chrono::steady_clock::now() - start;
    returned.store(true);
    rescue.join();
    EXPECT_LT(waited, 2s);
}

TEST_F(LoopWatch, ACallIsNotServedAgainWhileItRunsNorWhilePaused) {
    int served = 0;
    int servedInsideNestedPump = -1;
    Application::TWatchId id = Watch([&] {
        ++served;
        Take();
        if (served == 1) {
            // A nested ProcessMessages inside the call must not re-enter it.
            // servedInsideNestedPump stays 1, and the outer pump serves the second byte
            // afterwards.
            Put();  // ready again while this call runs
            App().ProcessMessages();
            servedInsideNestedPump = served;
        }
    });
    Put();
    App().ProcessMessages();
    EXPECT_EQ(servedInsideNestedPump, 1);
    App().ProcessMessages();
    EXPECT_EQ(served, 2) << "served after the call returned";

    // While paused, the byte waits unserved through a 30 ms pump. Unpausing lets the next
    // ProcessMessages serve it.
    App().PauseWatch(id, true);
    Put();
    App().PumpUntil([] { return false; }, 30ms);
    EXPECT_EQ(served, 2);
    App().PauseWatch(id, false);
    App().ProcessMessages();
    EXPECT_EQ(served, 3);
}

TEST_F(LoopWatch, AWatchRemovedInsideItsOwnCallIsNotServedAgain) {
    int served = 0;
    Application::TWatchId id = 0;
    id = Watch([&] {
        ++served;
        App().Unwatch(id);  // the byte stays unread
    });
    Put();
    // The byte stays unread, so only the removal keeps the later pumps from serving the call
    // again.
    App().ProcessMessages();
    App().PumpUntil([] { return false; }, 30ms);
    EXPECT_EQ(served, 1);
    EXPECT_EQ(App().WatchCount(), 0u);
}

TEST_F(LoopWatch, AToolkitIsToldOfEachWatchAndServesItItself) {
    std::vector<std::string> told;
    int served = 0;
    Application::TWatchId first = Watch([&] {
        ++served;
        Take();
    });
    Application::TWatchHooks hooks;
    hooks.Added = [&](Application::TWatchId Id, std::intptr_t Handle) {
        told.push_back("added " + std::to_string(Id == first) + " " +
                       std::to_string(Handle == fds[0]));
    };
    hooks.Removed = [&](Application::TWatchId) { told.push_back("removed"); };
    hooks.Activity = [&](Application::TWatchId, bool Active) {
        told.push_back(Active ? "active" : "inactive");
    };
    // A watch made before the hooks were set is reported through Added at once, with its id and
    // the pipe's read end as handle.
    App().SetWatchHooks(hooks);
    EXPECT_EQ(told, (std::vector<std::string>{"added 1 1"}))
        << "a watch made earlier is handed over";

    Put();
    App().ProcessMessages();
    EXPECT_EQ(served, 0) << "the toolkit's loop serves it, not the runtime's";
    App().ServeWatch(first);
    EXPECT_EQ(served, 1);
    App().PauseWatch(first, true);
    App().ServeWatch(first);
    EXPECT_EQ(served, 1) << "paused";
    App().Unwatch(first);
    // The expected list requires ServeWatch to report the watch inactive while its call runs and
    // active afterwards. The pause adds one more inactive, the paused ServeWatch adds nothing, and
    // Unwatch adds removed.
    EXPECT_EQ(told,
              (std::vector<std::string>{"added 1 1", "inactive", "active", "inactive", "removed"}));
}
