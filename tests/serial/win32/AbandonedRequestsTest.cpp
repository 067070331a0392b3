// The blocks of overlapped requests a driver kept after their cancel: never freed while the
// driver holds them (it would write into freed memory), freed once it lets go. A driver's hold is
// what Windows writes into the block: STATUS_PENDING in Internal until the request ends.
#include <gtest/gtest.h>

#include <memory>

#include "serial/win32/AbandonedRequests.h"

using namespace trimora;

namespace {

constexpr ULONG_PTR kPending = 0x103;  // STATUS_PENDING

// A block that says when it is freed.
struct WatchedBlock : TRequestBlock {
    explicit WatchedBlock(bool& Freed) : FFreed(Freed) { Overlapped.Internal = kPending; }
    ~WatchedBlock() override { FFreed = true; }
    void Release() { Overlapped.Internal = 0; }  // the request's final status, as a driver ends it
    bool& FFreed;
};

}  // namespace

TEST(AbandonedRequests, ABlockIsFreedOnlyOnceItsDriverLetsGo) {
    TAbandonedRequests held;
    bool freed = false, otherFreed = false;
    auto block = std::make_unique<WatchedBlock>(freed);
    WatchedBlock* raw = block.get();
    held.Keep(std::move(block));
    held.Keep(std::make_unique<WatchedBlock>(otherFreed));
    held.Sweep();
    EXPECT_FALSE(freed) << "still the driver's";
    EXPECT_EQ(held.Count(), 2u);

    raw->Release();
    held.Sweep();
    EXPECT_TRUE(freed);
    EXPECT_FALSE(otherFreed);
    EXPECT_EQ(held.Count(), 1u);

    // One released already is freed as it is given.
    bool releasedFreed = false;
    auto released = std::make_unique<WatchedBlock>(releasedFreed);
    released->Release();
    held.Keep(std::move(released));
    EXPECT_TRUE(releasedFreed);
    EXPECT_EQ(held.Count(), 1u);
}

TEST(AbandonedRequests, ABlockStillHeldOutlivesItsHolder) {
    bool freed = false;
    auto block = std::make_unique<WatchedBlock>(freed);
    WatchedBlock* raw = block.get();
    {
        TAbandonedRequests held;
        held.Keep(std::move(block));
    }
    EXPECT_FALSE(freed);
    EXPECT_EQ(raw->Overlapped.Internal, kPending) << "its memory is intact";
    // The test plays the driver that lets go at last; the block is then its own.
    raw->Release();
    delete raw;
    EXPECT_TRUE(freed);
}
