#pragma once

#include <cstddef>
#include <cstdint>

namespace trimora {

class TWakeSignal;

// What the GUI thread's idle loop waits for, a descriptor (POSIX) or a waitable HANDLE
// (Windows), and whether the wait found it ready.
struct TLoopWaitHandle {
    std::intptr_t Handle = -1;
    bool Ready = false;
};

// Blocks until Wake is raised, one of Handles is readable (signalled) or has hung up, or TimeoutMs
// passes (negative: no limit). A raised Wake is cleared. ToolkitBound: a toolkit's pump serves the
// GUI thread's own events (window messages on Windows), so their arrival ends the wait too; they
// are left for that pump, the one that sees the end of the loop.
void WaitForLoopEvents(TWakeSignal& Wake, TLoopWaitHandle* Handles, std::size_t Count,
                       int TimeoutMs, bool ToolkitBound);

}  // namespace trimora
