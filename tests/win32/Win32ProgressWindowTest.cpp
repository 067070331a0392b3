// The progress window's Win32 view: frame, stacking, sizes and the bar as the model describes,
// scaled to the monitor's resolution and kept on its work area, and the message boxes shown
// while it is up.
#include <windows.h>
// after windows.h, which it needs
#include <commctrl.h>
// windows.h would rename the runtime's MessageBox to MessageBoxA.
#undef MessageBox
#include <gtest/gtest.h>

#include <string>

#include "app/win32/Win32Dpi.h"
#include "app/win32/Win32ProgressWindow.h"
#include "app/win32/Win32RuntimeBindings.h"
#include "runtime/Application.h"
#include "tests/common/SearchWindowLook.h"

using namespace trimora;

namespace {

// The search under way: the third of four ports.
ProgressWindowLook SearchLook() {
    ProgressWindowLook look = test::NewSearchWindowLook();
    look.Max = 4;
    look.Position = 2;
    look.LabelText = "Finding USB dongle...COM3";
    look.Visible = true;
    return look;
}

RECT ChildRect(HWND Child) {
    RECT rect;
    GetWindowRect(Child, &rect);
    MapWindowPoints(nullptr, GetParent(Child), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

RECT WorkAreaOf(HWND Window) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoA(MonitorFromWindow(Window, MONITOR_DEFAULTTOPRIMARY), &monitor);
    return monitor.rcWork;
}

}  // namespace

TEST(Win32ProgressWindow, BorderlessOnTopWithTheBarAndTextOfTheLook) {
    TWin32ProgressWindow view(GetModuleHandleA(nullptr), [] { return HWND(nullptr); });
    view.Apply(SearchLook());
    HWND window = view.Handle();
    ASSERT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(GetWindowLongPtrA(window, GWL_STYLE) & (WS_CAPTION | WS_THICKFRAME), 0);
    EXPECT_NE(GetWindowLongPtrA(window, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    // Laid out at 96 dpi, at the monitor's resolution.
    const int dpi = DpiOfWindow(window);
    const auto scaled = [dpi](int Pixels) { return ScaleToDpi(Pixels, dpi); };
    RECT frame;
    GetWindowRect(window, &frame);
    EXPECT_EQ(frame.right - frame.left, scaled(377));
    EXPECT_EQ(frame.bottom - frame.top, scaled(50));
    const RECT bar = ChildRect(view.Bar());
    EXPECT_EQ(bar.left, scaled(8));
    EXPECT_EQ(bar.top, scaled(25));
    EXPECT_EQ(bar.right - bar.left, scaled(361));
    EXPECT_EQ(bar.bottom - bar.top, scaled(25));
    const RECT label = ChildRect(view.Label());
    EXPECT_EQ(label.left, scaled(8));
    EXPECT_EQ(label.top, scaled(5));
    // The text's height grows with the font: at least the font's 11 px character height.
    EXPECT_GE(label.bottom - label.top, scaled(11));
    EXPECT_EQ(SendMessageA(view.Bar(), PBM_GETPOS, 0, 0), 2);
    EXPECT_EQ(SendMessageA(view.Bar(), PBM_GETRANGE, FALSE, 0), 4);
    char text[64] = {};
    GetWindowTextA(view.Label(), text, sizeof text);
    EXPECT_STREQ(text, "Finding USB dongle...COM3");
    EXPECT_TRUE(IsWindowVisible(view.Label()));

    // Centred on the work area while there is no main window.
    const RECT work = WorkAreaOf(window);
    EXPECT_NEAR((frame.left + frame.right) / 2.0, (work.left + work.right) / 2.0, 1.0);

    ProgressWindowLook hidden = SearchLook();
    hidden.Visible = false;
    view.Apply(hidden);
    EXPECT_FALSE(IsWindowVisible(window));
}

// A failure the operator must see ("Error Finding Com Port") while the stay-on-top progress
// window is up: nothing of ours covers the box (it is not hidden under the progress window with
// only its button showing), and the progress window is back once the box is closed.
namespace {
HWND progress;
bool boxSeen, boxCovered;

// Named CALLBACKs, not lambdas: the 32-bit build's callbacks are stdcall.
BOOL CALLBACK LookAtBoxAndPressOk(HWND Window, LPARAM) {
    char name[16] = {};
    GetClassNameA(Window, name, sizeof name);
    if (std::string(name) != "#32770" || !IsWindowVisible(Window)) return TRUE;
    boxSeen = true;
    // What lies above the box comes before it in the z-order.
    for (HWND above = GetTopWindow(nullptr); above != nullptr && above != Window;
         above = GetWindow(above, GW_HWNDNEXT))
        if (above == progress && IsWindowVisible(progress)) boxCovered = true;
    PostMessageA(Window, WM_COMMAND, IDOK, 0);
    return FALSE;
}

void CALLBACK OnBoxTimer(HWND, UINT, UINT_PTR, DWORD) {
    EnumThreadWindows(GetCurrentThreadId(), &LookAtBoxAndPressOk, 0);
}
}  // namespace

TEST(Win32ProgressWindow, AnErrorBoxIsNotCoveredByIt) {
    TWin32RuntimeBindings bindings(GetModuleHandleA(nullptr), nullptr,
                                   [] { return HWND(nullptr); });
    TWin32ProgressWindow view(GetModuleHandleA(nullptr), [] { return HWND(nullptr); });
    view.Apply(SearchLook());
    progress = view.Handle();
    boxSeen = boxCovered = false;
    // Looks at the box from inside its own modal loop, then presses its button.
    const UINT_PTR timer = SetTimer(nullptr, 0, 200, &OnBoxTimer);
    Application::Instance().Ui().MessageBox("Error Finding Com Port", TMsgDlgType::mtError);
    KillTimer(nullptr, timer);
    EXPECT_TRUE(boxSeen);
    EXPECT_FALSE(boxCovered) << "the box is under the progress window";
    EXPECT_TRUE(IsWindowVisible(progress));
    EXPECT_NE(GetWindowLongPtrA(progress, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
}

TEST(Win32ProgressWindow, OverAMainWindowInACornerOfTheScreenStaysOnTheWorkArea) {
    const RECT work = WorkAreaOf(nullptr);
    // A small main window in each corner: centred over it, the progress window would run off.
    const struct {
        const char* Corner;
        int Left, Top;
    } corners[] = {{"top left", work.left, work.top},
                   {"top right", work.right - 100, work.top},
                   {"bottom left", work.left, work.bottom - 100},
                   {"bottom right", work.right - 100, work.bottom - 100}};
    for (const auto& corner : corners) {
        SCOPED_TRACE(corner.Corner);
        HWND main = CreateWindowExA(WS_EX_TOOLWINDOW, "STATIC", "", WS_POPUP | WS_VISIBLE,
                                    corner.Left, corner.Top, 100, 100, nullptr, nullptr,
                                    GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(main, nullptr);
        TWin32ProgressWindow view(GetModuleHandleA(nullptr), [main] { return main; });
        ProgressWindowLook look = SearchLook();
        look.CentredOnMainWindow = true;
        view.Apply(look);
        RECT frame;
        GetWindowRect(view.Handle(), &frame);
        EXPECT_GE(frame.left, work.left);
        EXPECT_GE(frame.top, work.top);
        EXPECT_LE(frame.right, work.right);
        EXPECT_LE(frame.bottom, work.bottom);
        DestroyWindow(main);
    }
}
