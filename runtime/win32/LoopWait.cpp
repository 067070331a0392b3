#include "runtime/LoopWait.h"

#include <windows.h>

#include <vector>

#include "runtime/WakeSignal.h"

namespace trimora {

void WaitForLoopEvents(TWakeSignal& Wake, TLoopWaitHandle* Handles, std::size_t Count,
                       int TimeoutMs, bool ToolkitBound) {
    // A watched entry is a waitable handle here. Window messages end the wait only while a
    // toolkit is bound, and stay queued: its pump dispatches them, and WM_QUIT (posted from inside
    // a pumping wait when the window closes) must reach its loop. Headless, nothing here needs
    // them.
    std::vector<HANDLE> waited;
    waited.reserve(Count + 1);
    waited.push_back(reinterpret_cast<HANDLE>(Wake.Handle()));
    for (std::size_t i = 0; i < Count && waited.size() < MAXIMUM_WAIT_OBJECTS - 1; ++i)
        waited.push_back(reinterpret_cast<HANDLE>(Handles[i].Handle));
    const DWORD timeout = TimeoutMs < 0 ? INFINITE : static_cast<DWORD>(TimeoutMs);
    const DWORD result = MsgWaitForMultipleObjectsEx(
        static_cast<DWORD>(waited.size()), waited.data(), timeout, ToolkitBound ? QS_ALLINPUT : 0,
        (ToolkitBound ? MWMO_INPUTAVAILABLE : 0) | MWMO_ALERTABLE);
    if (result == WAIT_OBJECT_0) {
        Wake.Clear();
    } else if (result > WAIT_OBJECT_0 && result < WAIT_OBJECT_0 + waited.size()) {
        Handles[result - WAIT_OBJECT_0 - 1].Ready = true;
    }
    // Messages (WAIT_OBJECT_0 + size), WAIT_TIMEOUT, WAIT_IO_COMPLETION, WAIT_FAILED: the caller
    // processes and looks again.
}

}  // namespace trimora
