#pragma once

#include <vector>

#include "serial/posix/KernelTtyEvent.h"

namespace trimora {

// The kernel's device event socket (netlink, uevents): the terminal devices it announces, read
// without blocking. Heard without udev; where udev runs it receives them as well.
class TKernelEventSocket {
  public:
    TKernelEventSocket() = default;
    ~TKernelEventSocket() { Close(); }
    TKernelEventSocket(const TKernelEventSocket&) = delete;
    TKernelEventSocket& operator=(const TKernelEventSocket&) = delete;

    // 0, or the errno of the refusal (a container without netlink, a sandbox).
    int Open();
    void Close();
    int Fd() const { return FFd; }

    struct TReceived {
        std::vector<TKernelTtyEvent> Events;
        // Messages were lost (the socket's buffer overran) or cut: what they said is unknown.
        bool Missed = false;
    };
    // Every message waiting now.
    TReceived ReceiveAll();

  private:
    int FFd = -1;
};

}  // namespace trimora
