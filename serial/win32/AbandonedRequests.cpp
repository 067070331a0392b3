/*
 * Keeps the blocks of given-up overlapped requests until their driver writes a final status, then
 * frees them. Keep, Sweep and the destructor all drop, under one mutex, each block no longer held.
 */
#include "serial/win32/AbandonedRequests.h"

#include <algorithm>

namespace trimora {

TRequestBlock::TRequestBlock() {
    Overlapped.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
}

TRequestBlock::~TRequestBlock() {
    if (Overlapped.hEvent != nullptr) CloseHandle(Overlapped.hEvent);
}

TAbandonedRequests::~TAbandonedRequests() {
    std::lock_guard lock(FMutex);
    SweepLocked();
    // Released rather than deleted: a driver still holding one may yet write into its block.
    for (auto& block : FBlocks) (void)block.release();
}

void TAbandonedRequests::Keep(std::unique_ptr<TRequestBlock> Block) {
    std::lock_guard lock(FMutex);
    if (Block) FBlocks.push_back(std::move(Block));
    SweepLocked();
}

void TAbandonedRequests::Sweep() {
    std::lock_guard lock(FMutex);
    SweepLocked();
}

std::size_t TAbandonedRequests::Count() const {
    std::lock_guard lock(FMutex);
    return FBlocks.size();
}

void TAbandonedRequests::SweepLocked() {
    FBlocks.erase(std::remove_if(FBlocks.begin(), FBlocks.end(),
                                 [](const auto& block) { return !block->Held(); }),
                  FBlocks.end());
}

}  // namespace trimora
