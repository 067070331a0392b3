#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "serial/win32/WindowsApi.h"

namespace trimora {

// One overlapped request's block: its OVERLAPPED, with an event of its own, and (in the types
// built on it) what the driver writes into. The driver owns it from the request's start until it
// releases the request, however long that takes.
struct TRequestBlock {
    TRequestBlock();
    virtual ~TRequestBlock();
    TRequestBlock(const TRequestBlock&) = delete;
    TRequestBlock& operator=(const TRequestBlock&) = delete;

    // The driver still holds the request (it has not written the request's final status).
    bool Held() const { return !HasOverlappedIoCompleted(&Overlapped); }

    OVERLAPPED Overlapped{};
};

// The blocks of requests given up on (cancelled, and not released in the time allowed): each is
// freed once its driver releases it, never before. Blocks still held when the holder goes stay
// allocated for good: the driver may still write into them. Thread-safe.
class TAbandonedRequests {
  public:
    TAbandonedRequests() = default;
    ~TAbandonedRequests();
    TAbandonedRequests(const TAbandonedRequests&) = delete;
    TAbandonedRequests& operator=(const TAbandonedRequests&) = delete;

    // Takes Block; one already released is freed at once, with every other released one.
    void Keep(std::unique_ptr<TRequestBlock> Block);
    // Frees the blocks whose requests have been released since.
    void Sweep();
    // How many are still held.
    std::size_t Count() const;

  private:
    void SweepLocked();

    mutable std::mutex FMutex;
    std::vector<std::unique_ptr<TRequestBlock>> FBlocks;
};

}  // namespace trimora
