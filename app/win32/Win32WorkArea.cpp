/*
 * Keeps a window's outer rectangle on the work area of the monitor it covers most, first cutting
 * it to that area's size when it is larger.
 */
#include "app/win32/Win32WorkArea.h"

#include <algorithm>

namespace trimora {

namespace {

// The work area of the monitor the rectangle is most on.
RECT WorkAreaOf(const RECT& Window) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    // When no monitor information comes back, the work area that SPI_GETWORKAREA reports is used
    // instead.
    if (!GetMonitorInfoA(MonitorFromRect(&Window, MONITOR_DEFAULTTONEAREST), &monitor)) {
        RECT desktop{};
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &desktop, 0);
        return desktop;
    }
    return monitor.rcWork;
}

}  // namespace

RECT KeptOnWorkArea(const RECT& Window) {
    const RECT area = WorkAreaOf(Window);
    const int width = std::min(Window.right - Window.left, area.right - area.left);
    const int height = std::min(Window.bottom - Window.top, area.bottom - area.top);
    // The clamp's upper bound uses the already-cut width, so the bounds stay ordered. For example,
    // a 1000-wide window at left −50 on the area 0..1920 is clamped into 0..920 and gets left 0.
    const int left = std::clamp(static_cast<int>(Window.left), static_cast<int>(area.left),
                                static_cast<int>(area.right) - width);
    const int top = std::clamp(static_cast<int>(Window.top), static_cast<int>(area.top),
                               static_cast<int>(area.bottom) - height);
    return {left, top, left + width, top + height};
}

}  // namespace trimora
