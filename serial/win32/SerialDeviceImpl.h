#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "runtime/WakeSignal.h"
#include "serial/InputQueue.h"
#include "serial/SerialDevice.h"
#include "serial/win32/AbandonedRequests.h"
#include "serial/win32/CommDeviceOpen.h"
#include "serial/win32/DeviceRequests.h"
#include "serial/win32/WindowsApi.h"
#include "serial/win32/WriteRequests.h"

namespace trimora {

// An overlapped request of the event thread's own (the event wait, a pipe's read, a drain's
// read) with what the driver writes into. A request not released after its cancel leaves its
// block to the device's TAbandonedRequests, and the next request gets a new one.
struct TDeviceRequest : TRequestBlock {
    DWORD Mask = 0;   // what WaitCommEvent reports
    DWORD Count = 0;  // what ReadFile asked for
    char Buffer[4096];
};

// No event mask set on the device yet.
inline constexpr DWORD kNoCommMask = 0xFFFFFFFF;

struct TSerialDevice::TImpl {
    TImpl();
    ~TImpl();
    TImpl(const TImpl&) = delete;
    TImpl& operator=(const TImpl&) = delete;

    // Written by the GUI thread only while no event thread uses the device.
    std::atomic<HANDLE> Device{INVALID_HANDLE_VALUE};
    // A named pipe (the demo's emulator), not a COM port: no line, no comm events.
    bool Pipe = false;
    // The Windows error that ended the device (an adapter pulled out); 0 while it works.
    std::atomic<DWORD> GoneError{0};
    std::atomic<bool> DiscardNull{false};
    std::atomic<char> EventChar{0};
    TInputQueue Input;
    TWriteRequests Output;
    TWakeSignal WriteQueuedOrInputRoom;  // writes were started, or the full input queue got room
    // The event thread's: the comm event wait (or the pipe's read) and the reads it drains with.
    // Each is made when it is next needed (see Request).
    std::unique_ptr<TDeviceRequest> Wait, Drain;
    bool WaitPending = false;
    TAbandonedRequests Abandoned;
    DWORD CommMask = kNoCommMask;       // the event thread's, as last set on the device
    std::int32_t WriteConstant = 1000;  // GUI thread only
    std::int32_t WriteMultiplier = 100;

    // Slot's block, made anew when the last one was abandoned.
    static TDeviceRequest& Request(std::unique_ptr<TDeviceRequest>& Slot);
    // Gives Slot's request up after its cancel: its block stays the driver's until released.
    void Abandon(std::unique_ptr<TDeviceRequest>& Slot);
    void MarkGone(DWORD Error);
    bool Gone() const { return GoneError.load() != 0; }
};

}  // namespace trimora
