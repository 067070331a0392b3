/*
 * Tracks a device's pending overlapped writes, oldest first, under one mutex shared by the thread
 * that starts and finishes them and the thread that reaps them. Start copies the bytes and queues
 * the request only when Windows leaves it pending. Reap pops finished requests from the front.
 * Finish, run before the handle closes, waits out the rest and hands those the driver still holds
 * to the abandoned list.
 */
#include "serial/win32/WriteRequests.h"

#include <vector>

#include "serial/win32/DeviceRequests.h"

namespace trimora {

TWriteRequests::~TWriteRequests() {
    // Requests the driver never let go of stay allocated: freeing them would let it write into
    // freed memory.
    std::lock_guard lock(FMutex);
    for (auto& r : FQueue)
        if (!HasOverlappedIoCompleted(&r->Overlapped)) (void)r.release();
}

DWORD TWriteRequests::Start(HANDLE Device, const char* Data, std::size_t Count,
                            std::size_t& Written) {
    Written = 0;
    std::lock_guard lock(FMutex);
    // The bounds apply only when something is already queued, so a single write larger than
    // kMaxBytes still starts on an idle port. With 1,000,000 bytes pending, another 50,000 pass
    // 1,048,576 and are refused.
    if (!FQueue.empty() && (FQueue.size() >= kMaxRequests || FPendingBytes + Count > kMaxBytes))
        return ERROR_NOT_ENOUGH_QUOTA;
    auto request = std::make_unique<Request>();
    if (request->Overlapped.hEvent == nullptr) return GetLastError();
    request->Bytes.assign(Data, Count);
    DWORD done = 0;
    // A write that finishes at once is never queued; its request is freed on return.
    if (WriteFile(Device, request->Bytes.data(), static_cast<DWORD>(Count), &done,
                  &request->Overlapped)) {
        Written = done;
        return 0;
    }
    const DWORD error = GetLastError();
    if (error != ERROR_IO_PENDING) return error;
    FPendingBytes += Count;
    FQueue.push_back(std::move(request));
    return 0;
}

DWORD TWriteRequests::Reap(HANDLE Device, bool& Emptied) {
    Emptied = false;
    DWORD gone = 0;
    std::lock_guard lock(FMutex);
    const bool hadAny = !FQueue.empty();
    // Only the front is tested, so a later write that finished first waits until the ones before
    // it are reaped.
    while (!FQueue.empty() && HasOverlappedIoCompleted(&FQueue.front()->Overlapped)) {
        Request& r = *FQueue.front();
        DWORD done = 0;
        if (!GetOverlappedResult(Device, &r.Overlapped, &done, FALSE)) {
            const DWORD error = GetLastError();
            if (DeviceGoneError(error)) gone = error;
        }
        // A write that ran into its time-out ended with fewer bytes: nothing waits for it.
        FPendingBytes -= r.Bytes.size();
        FQueue.pop_front();
    }
    Emptied = hadAny && FQueue.empty();
    return gone;
}

HANDLE TWriteRequests::OldestEvent() const {
    std::lock_guard lock(FMutex);
    return FQueue.empty() ? nullptr : FQueue.front()->Overlapped.hEvent;
}

void TWriteRequests::Finish(HANDLE Device, DWORD SettleMs, TAbandonedRequests& Abandoned) {
    std::lock_guard lock(FMutex);
    // One deadline covers every write. With SettleMs 3000, if the first write takes 2000 ms, the
    // next may wait at most 1000 ms.
    const ULONGLONG deadline = GetTickCount64() + SettleMs;
    for (auto& r : FQueue) {
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline) break;
        WaitForSingleObject(r->Overlapped.hEvent, static_cast<DWORD>(deadline - now));
    }
    std::vector<OVERLAPPED*> blocks;
    for (auto& r : FQueue) blocks.push_back(&r->Overlapped);
    AwaitRequests(Device, blocks);
    for (auto& r : FQueue)
        if (r->Held()) Abandoned.Keep(std::move(r));
    FQueue.clear();
    FPendingBytes = 0;
}

bool TWriteRequests::Empty() const {
    std::lock_guard lock(FMutex);
    return FQueue.empty();
}

std::size_t TWriteRequests::PendingBytes() const {
    std::lock_guard lock(FMutex);
    return FPendingBytes;
}

}  // namespace trimora
