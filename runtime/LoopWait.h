#pragma once

#include <cstddef>

namespace trimora {

class TWakeSignal;

// A descriptor the GUI thread's idle loop waits for, and whether the wait found it ready.
struct TLoopWaitFd {
    int Fd = -1;
    bool Ready = false;
};

// Blocks until Wake is raised, one of Fds is readable or has hung up, or TimeoutMs passes
// (negative: no limit). A raised Wake is cleared. ToolkitBound: a toolkit's pump serves the
// GUI thread's own events (window messages on Windows), so their arrival ends the wait too; they
// are left for that pump, the one that sees the end of the loop.
void WaitForLoopEvents(TWakeSignal& Wake, TLoopWaitFd* Fds, std::size_t Count, int TimeoutMs,
                       bool ToolkitBound);

}  // namespace trimora
