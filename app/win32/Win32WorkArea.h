#pragma once

#include <windows.h>

namespace trimora {

// Where a window of this outer rectangle may lie: moved (and, larger than it, cut to the size
// of) the work area of the monitor it is most on, so that no part of it runs off the screen or
// under the task bar.
RECT KeptOnWorkArea(const RECT& Window);

}  // namespace trimora
