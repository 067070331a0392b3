/*
 * Implements the progress view as a popup holding a common-controls bar and a static label. Apply
 * takes the whole look each time: it restyles and lays out the window, sets up the bar, then
 * either hides the window or, when it was hidden, centres it and shows it without activating it.
 * Layout rebuilds the fonts whenever the window's dpi changes and scales every 96-dpi size. Centre
 * picks the main window or a work area and keeps the result on the work area.
 */
#include "app/win32/Win32ProgressWindow.h"

#include <commctrl.h>

#include "app/win32/Win32Dpi.h"
#include "app/win32/Win32WorkArea.h"

namespace trimora {

namespace {

constexpr const char* WindowClass = "TrimoraProgressWindow";

void RegisterWindowClass(HINSTANCE Instance) {
    WNDCLASSEXA windowClass{};
    // A class already registered for this instance is reused, so the registration runs once for
    // any number of windows.
    if (GetClassInfoExA(Instance, WindowClass, &windowClass)) return;
    windowClass.cbSize = sizeof windowClass;
    // DefWindowProcA as the procedure: the window handles no message of its own.
    windowClass.lpfnWndProc = &DefWindowProcA;
    windowClass.hInstance = Instance;
    windowClass.hCursor = LoadCursor(nullptr, IDC_WAIT);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = WindowClass;
    RegisterClassExA(&windowClass);
}

// Window styles for the look: no frame at all, or a plain caption; above the others or not.
DWORD StyleFor(const ProgressWindowLook& Look) {
    // Stay-on-top is not a style here: Layout and Apply set it through SetWindowPos.
    return WS_POPUP | WS_CLIPCHILDREN | (Look.Borderless ? 0 : WS_CAPTION);
}

}  // namespace

TWin32ProgressWindow::TWin32ProgressWindow(HINSTANCE Instance, MainWindowFinder MainWindow)
    : FMainWindow(std::move(MainWindow)) {
    RegisterWindowClass(Instance);
    // A tool window: no task-bar button of its own.
    FWindow = CreateWindowExA(WS_EX_TOOLWINDOW, WindowClass, "", WS_POPUP, 0, 0, 0, 0, nullptr,
                              nullptr, Instance, nullptr);
    FBar = CreateWindowExA(0, PROGRESS_CLASSA, "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, FWindow,
                           nullptr, Instance, nullptr);
    FLabel = CreateWindowExA(0, "STATIC", "", WS_CHILD | SS_LEFT | SS_NOPREFIX, 0, 0, 0, 0, FWindow,
                             nullptr, Instance, nullptr);
}

TWin32ProgressWindow::~TWin32ProgressWindow() {
    if (FWindow != nullptr) DestroyWindow(FWindow);
}

void TWin32ProgressWindow::Apply(const ProgressWindowLook& Look) {
    if (FWindow == nullptr) return;
    const bool wasVisible = IsWindowVisible(FWindow);
    // GWL_STYLE replaces the whole style, so WS_VISIBLE is carried over or a visible window would
    // be marked hidden; SWP_FRAMECHANGED in Layout makes the new frame take effect.
    SetWindowLongPtrA(FWindow, GWL_STYLE, StyleFor(Look) | (wasVisible ? WS_VISIBLE : 0));
    SetWindowTextA(FWindow, Look.Caption.c_str());
    Layout(Look);

    SetWindowTextA(FBar, Look.BarName.c_str());
    // PBM_SETRANGE32 takes the bounds as two separate parameters, so ranges beyond 16 bits hold.
    SendMessageA(FBar, PBM_SETRANGE32, static_cast<WPARAM>(Look.Min),
                 static_cast<LPARAM>(Look.Max));
    SendMessageA(FBar, PBM_SETSTEP, static_cast<WPARAM>(Look.Step), 0);
    SendMessageA(FBar, PBM_SETPOS, static_cast<WPARAM>(Look.Position), 0);
    ShowWindow(FLabel, Look.LabelVisible ? SW_SHOWNA : SW_HIDE);

    // The bar and label are set up even while hidden, so a later show starts from the current
    // look.
    if (!Look.Visible) {
        ShowWindow(FWindow, SW_HIDE);
        return;
    }
    // Centred only on the change from hidden to shown, so updates never move a window the operator
    // already sees.
    if (!wasVisible) {
        Centre(Look.CentredOnMainWindow);
        // Over a main window on a monitor of another resolution.
        if (DpiOfWindow(FWindow) != FDpi) {
            Layout(Look);
            Centre(Look.CentredOnMainWindow);
        }
    }
    // To the front without taking the focus from the operator's window.
    SetWindowPos(FWindow, Look.StayOnTop ? HWND_TOPMOST : HWND_TOP, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    UpdateWindow(FWindow);
}

void TWin32ProgressWindow::Layout(const ProgressWindowLook& Look) {
    const int dpi = DpiOfWindow(FWindow);
    // FDpi starts at 0, so the first call always creates the fonts.
    if (FFonts == nullptr || dpi != FDpi) {
        FDpi = dpi;
        // The label's font is the calibration window's.
        FFonts = std::make_unique<TWin32Fonts>(dpi);
        SendMessageA(FLabel, WM_SETFONT, reinterpret_cast<WPARAM>(FFonts->Regular()), FALSE);
    }
    const auto scaled = [dpi](int Pixels) { return ScaleToDpi(Pixels, dpi); };
    // HWND_NOTOPMOST clears a stay-on-top flag left by an earlier look.
    SetWindowPos(FWindow, Look.StayOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, scaled(Look.Width),
                 scaled(Look.Height), SWP_NOMOVE | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    SetWindowPos(FBar, nullptr, scaled(Look.BarLeft), scaled(Look.BarTop), scaled(Look.BarWidth),
                 scaled(Look.BarHeight), SWP_NOZORDER | SWP_NOACTIVATE);

    SetWindowTextA(FLabel, Look.LabelText.c_str());
    // Sized to its text, as a label is.
    HDC dc = GetDC(FLabel);
    HGDIOBJ old = SelectObject(dc, FFonts->Regular());
    SIZE text{};
    // Measured with the font the label draws with; the extent is already in device pixels, so it
    // is not scaled again.
    GetTextExtentPoint32A(dc, Look.LabelText.c_str(), static_cast<int>(Look.LabelText.size()),
                          &text);
    SelectObject(dc, old);
    ReleaseDC(FLabel, dc);
    SetWindowPos(FLabel, nullptr, scaled(Look.LabelLeft), scaled(Look.LabelTop), text.cx, text.cy,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void TWin32ProgressWindow::Centre(bool OverMainWindow) {
    RECT own;
    GetWindowRect(FWindow, &own);
    const int width = own.right - own.left, height = own.bottom - own.top;
    // With no finder, or when centring on the main window is not asked for, main stays null and
    // the monitor branch is taken.
    HWND main = OverMainWindow && FMainWindow ? FMainWindow() : nullptr;
    RECT over;
    if (main != nullptr && IsWindowVisible(main)) {
        GetWindowRect(main, &over);
    } else {
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        // A null handle gives the primary monitor; a hidden main window gives the work area of the
        // monitor it belongs to.
        GetMonitorInfoA(MonitorFromWindow(main, MONITOR_DEFAULTTOPRIMARY), &monitor);
        over = monitor.rcWork;
    }
    // For example, over a rectangle from 0 to 800 wide, a window 300 wide gets left = 0 + (800 -
    // 300) / 2 = 250.
    const int left = over.left + (over.right - over.left - width) / 2;
    const int top = over.top + (over.bottom - over.top - height) / 2;
    // Over a main window near the screen's edge it would run off it.
    const RECT kept = KeptOnWorkArea({left, top, left + width, top + height});
    SetWindowPos(FWindow, nullptr, kept.left, kept.top, kept.right - kept.left,
                 kept.bottom - kept.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace trimora
