/*
 * Builds the Win32 calibration window. It is a Unicode top-level window whose child controls are
 * three point buttons, an mph check box and a multi-line text pane. A tooltip carries the full
 * status text, and Paint draws everything else. Layout is given in design units and scaled by
 * FDpi: ApplyDpi rebuilds the fonts, and ApplyOuterHeight resizes the frame, then LayoutControls
 * places the controls. The object's pointer travels through CreateWindowExW into GWLP_USERDATA, so
 * WindowProc can route messages to Handle. Handle and the control subclass turn clicks, keys,
 * closing and session end into the TInput callbacks. Destroy clears FWindow before destroying the
 * window, which cuts the owner off from any later input.
 */
#include "app/win32/Win32CalibrationWindow.h"

#include <commctrl.h>

#include <algorithm>
#include <initializer_list>

#include "app/win32/Win32Dpi.h"
#include "app/win32/Win32Fonts.h"
#include "app/win32/Win32ShowRequest.h"
#include "app/win32/Win32WorkArea.h"
#include "runtime/win32/WideText.h"

namespace trimora {

namespace {

using namespace CalibrationGeometry;

// A Unicode window: its caption and tip show what the code page lacks. A class's name is the same
// in either character set.
std::wstring WindowClass() {
    return WideFromUtf8(TWin32CalibrationWindow::WindowClassName);
}
// The buttons take the ids 101, 102 and 103. WM_COMMAND maps an id back to point id - 101 + 1, so
// 102 becomes point 2.
constexpr int PointButtonId = 101;  // + 0, 1, 2
constexpr int CheckBoxId = 104, MemoId = 105;
// One subclass id is shared by every control. It is used together with ControlProc to add and
// remove the key preview.
constexpr UINT_PTR KeyPreviewId = 1;

// Fixed dialog frame: a caption with a close box, no minimise or maximise box, no sizing.
constexpr DWORD WindowStyle = WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD WindowExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;

// Indexed by point minus one, matching FButtons.
constexpr TControlRect PointButtonRects[3] = {Btn_P1, Btn_P2, Btn_P3};

int Height(const RECT& Rect) {
    return Rect.bottom - Rect.top;
}
int Width(const RECT& Rect) {
    return Rect.right - Rect.left;
}

void RegisterWindowClass(HINSTANCE Instance, WNDPROC Procedure) {
    const std::wstring name = WindowClass();
    WNDCLASSEXW windowClass{};
    // An already registered class is reused, so later windows skip registration and keep the
    // procedure registered first.
    if (GetClassInfoExW(Instance, name.c_str(), &windowClass)) return;
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = Procedure;
    windowClass.hInstance = Instance;
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    // The system-colour index plus one is the Win32 convention for giving a class a system-colour
    // background brush.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = name.c_str();
    // The program's icon, from its resources (id 1), for the task bar and Alt+Tab.
    windowClass.hIcon = LoadIconW(Instance, MAKEINTRESOURCEW(1));
    // The small icon reuses the large one.
    windowClass.hIconSm = windowClass.hIcon;
    RegisterClassExW(&windowClass);
}

}  // namespace

TWin32CalibrationWindow::TWin32CalibrationWindow(HINSTANCE Instance, TInput Input)
    : FInstance(Instance), FInput(std::move(Input)) {
    // The class must exist before CreateWindowExW names it. The last argument, this, reaches
    // WindowProc with WM_NCCREATE.
    RegisterWindowClass(FInstance, &WindowProc);
    // Created at the design size; the monitor's resolution is known once the window exists.
    FWindow = CreateWindowExW(WindowExStyle, WindowClass().c_str(),
                              WideFromUtf8(CalibrationLook::CaptionNotConnected).c_str(),
                              WindowStyle, CW_USEDEFAULT, CW_USEDEFAULT, ClientWidth,
                              DesignClientHeight, nullptr, nullptr, FInstance, this);
    // If creation fails, FWindow stays null. The methods that touch the window check FWindow and
    // then do nothing.
    if (FWindow == nullptr) return;
    CreateControls();
    // The real DPI is known only now. ApplyDpi rescales the fonts, the size and the controls from
    // the design size used at creation.
    ApplyDpi(DpiOfWindow(FWindow));
}

TWin32CalibrationWindow::~TWin32CalibrationWindow() {
    Destroy();
}

void TWin32CalibrationWindow::Destroy() {
    if (FWindow == nullptr) return;
    HWND window = FWindow;
    FWindow = nullptr;  // no more input reaches the owner
    // With FWindow already null, the messages of the destruction go to DefWindowProcW in
    // WindowProc, and ControlProc drops keys.
    DestroyWindow(window);
}

// Every control starts at zero size, and LayoutControls places it later. The text pane lacks
// WS_VISIBLE, because LayoutControls decides whether it shows.
void TWin32CalibrationWindow::CreateControls() {
    // Created in tab order: P1, P2, P3, the check box, the text pane. ANSI controls, as their
    // key preview reads ANSI characters: their own texts are plain ASCII.
    for (int i = 0; i < 3; ++i)
        FButtons[i] =
            CreateWindowExA(0, "BUTTON", CalibrationLook::PointCaptions[i],
                            WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 0, 0, 0, FWindow,
                            reinterpret_cast<HMENU>(PointButtonId + i), FInstance, nullptr);
    FCheckBox = CreateWindowExA(0, "BUTTON", CalibrationLook::MphCaption,
                                WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 0, 0, 0,
                                FWindow, reinterpret_cast<HMENU>(CheckBoxId), FInstance, nullptr);
    FMemo =
        CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", CalibrationLook::MemoText,
                        WS_CHILD | WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN, 0, 0,
                        0, 0, FWindow, reinterpret_cast<HMENU>(MemoId), FInstance, nullptr);
    CreateStatusTip();
    // Key preview: the window sees each key before the control that has the focus.
    for (HWND control : {FButtons[0], FButtons[1], FButtons[2], FCheckBox, FMemo})
        SetWindowSubclass(control, &ControlProc, KeyPreviewId, reinterpret_cast<DWORD_PTR>(this));
}

void TWin32CalibrationWindow::CreateStatusTip() {
    // The tooltip is owned by FWindow, so it goes when the window is destroyed.
    FStatusTip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                 FWindow, nullptr, FInstance, nullptr);
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    // With TTF_SUBCLASS the tooltip watches FWindow's mouse messages itself. Tool id 1 is how
    // UpdateStatusTip finds this entry again, and its rectangle stays empty until then.
    tool.uFlags = TTF_SUBCLASS;
    tool.hwnd = FWindow;
    tool.uId = 1;
    tool.lpszText = const_cast<wchar_t*>(L"");
    SendMessageW(FStatusTip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

void TWin32CalibrationWindow::UpdateStatusTip() {
    if (FStatusTip == nullptr) return;
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = FWindow;
    tool.uId = 1;
    // The tool's area is the status line at the current DPI, so hovering over the line shows its
    // whole text.
    tool.rect = Scaled(StatusLine);
    std::wstring text = WideFromUtf8(FStatusText);
    // The local wide text must stay alive until both sends below have returned.
    tool.lpszText = text.data();
    SendMessageW(FStatusTip, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&tool));
    SendMessageW(FStatusTip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
}

RECT TWin32CalibrationWindow::Scaled(const TControlRect& Rect) const {
    return ScaleToDpi(Rect, FDpi);
}

void TWin32CalibrationWindow::ApplyDpi(int Dpi) {
    FDpi = Dpi;
    // The fonts are rebuilt at each change of resolution, and the controls then take the new
    // regular font.
    FFonts = std::make_unique<TWin32Fonts>(Dpi);
    for (HWND control : {FButtons[0], FButtons[1], FButtons[2], FCheckBox, FMemo})
        SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(FFonts->Regular()), FALSE);
    ApplyOuterHeight();
    UpdateStatusTip();
    InvalidateRect(FWindow, nullptr, TRUE);
}

// FOuterHeight is the requested outer height in design units. The client height is that height
// scaled, minus the frame as actually measured, but never below the scaled minimum client height.
// For example, a scaled outer height of 500 and a frame of 39 pixels give a client of 461, unless
// the minimum is larger.
void TWin32CalibrationWindow::ApplyOuterHeight() {
    if (FWindow == nullptr) return;
    RECT window, client;
    GetWindowRect(FWindow, &window);
    GetClientRect(FWindow, &client);
    // The frame as this system draws it: a caption taller than the one laid out for must not
    // push the status line out of view.
    const int frameWidth = Width(window) - Width(client);
    const int frameHeight = Height(window) - Height(client);
    const int clientHeight = std::max(ScaleToDpi(MinimumClientHeight, FDpi),
                                      ScaleToDpi(FOuterHeight, FDpi) - frameHeight);
    const int width = ScaleToDpi(ClientWidth, FDpi) + frameWidth;
    const int height = clientHeight + frameHeight;
    // Grown at 200 % the large window is taller than many screens: it moves up, or is cut to
    // the work area, rather than run off it.
    const RECT kept =
        KeptOnWorkArea({window.left, window.top, window.left + width, window.top + height});
    // SetWindowPos is called only when the kept rectangle differs from the current one.
    if (kept.left != window.left || kept.top != window.top || Width(kept) != Width(window) ||
        Height(kept) != Height(window))
        SetWindowPos(FWindow, nullptr, kept.left, kept.top, Width(kept), Height(kept),
                     SWP_NOZORDER | SWP_NOACTIVATE);
    // The controls are placed after the final size, because the text pane is anchored to the
    // client area's edges.
    LayoutControls();
}

void TWin32CalibrationWindow::LayoutControls() {
    auto place = [](HWND Control, const RECT& Rect) {
        SetWindowPos(Control, nullptr, Rect.left, Rect.top, Width(Rect), Height(Rect),
                     SWP_NOZORDER | SWP_NOACTIVATE);
    };
    for (int i = 0; i < 3; ++i) place(FButtons[i], Scaled(PointButtonRects[i]));
    place(FCheckBox, Scaled(CheckBox1));

    // The text pane is anchored to all four sides of the client area; too short for one line
    // (the small height) it is hidden rather than shown as a clipped strip.
    RECT client;
    GetClientRect(FWindow, &client);
    RECT memo = Scaled(Memo1);
    // The max keeps the pane's width and height from going negative when the client area is
    // smaller than the margins.
    memo.right = std::max(memo.left, client.right - ScaleToDpi(MemoRightMargin, FDpi));
    memo.bottom = std::max(memo.top, client.bottom - ScaleToDpi(MemoBottomMargin, FDpi));
    place(FMemo, memo);
    // One line is the font's pixel height plus 8, in design units, scaled to the current DPI.
    const int oneLine = ScaleToDpi(FontPixelHeight + 8, FDpi);
    // SW_SHOWNA shows the pane without activating it.
    ShowWindow(FMemo, Height(memo) >= oneLine ? SW_SHOWNA : SW_HIDE);
}

void TWin32CalibrationWindow::Show() {
    if (FWindow == nullptr) return;
    // Only the first show centres the window on the work area of its monitor, or of the primary
    // monitor. Later shows keep the window where it is.
    if (!FShownOnce) {
        FShownOnce = true;
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        GetMonitorInfoA(MonitorFromWindow(FWindow, MONITOR_DEFAULTTOPRIMARY), &monitor);
        RECT window;
        GetWindowRect(FWindow, &window);
        const RECT& area = monitor.rcWork;
        // For example, a work area 1920 wide and a window 600 wide give left = area.left + 660.
        const int left = area.left + (Width(area) - Width(window)) / 2;
        const int top = area.top + (Height(area) - Height(window)) / 2;
        const RECT kept = KeptOnWorkArea({left, top, left + Width(window), top + Height(window)});
        SetWindowPos(FWindow, nullptr, kept.left, kept.top, Width(kept), Height(kept),
                     SWP_NOZORDER | SWP_NOACTIVATE);
        // Centred on another monitor the resolution may differ.
        const int dpi = DpiOfWindow(FWindow);
        if (dpi != FDpi) ApplyDpi(dpi);
    }
    ShowWindow(FWindow, SW_SHOW);
    UpdateWindow(FWindow);
    // The size is applied again once the window is visible. Focus then goes to P1 at every show.
    ApplyOuterHeight();
    SetFocus(FButtons[0]);
}

bool TWin32CalibrationWindow::Visible() const {
    // A destroyed or never-created window counts as not visible.
    return FWindow != nullptr && IsWindowVisible(FWindow);
}

void TWin32CalibrationWindow::BringToFront() {
    if (FWindow == nullptr) return;
    // A minimised window is restored first, otherwise it would come to the front as a task-bar
    // button only.
    if (IsIconic(FWindow)) ShowWindow(FWindow, SW_RESTORE);
    SetForegroundWindow(FWindow);
}

void TWin32CalibrationWindow::SetCaption(const std::string& Text) {
    if (FWindow != nullptr) SetWindowTextW(FWindow, WideFromUtf8(Text).c_str());
}

void TWin32CalibrationWindow::Invalidate(const TControlRect& Area) {
    if (FWindow == nullptr) return;
    const RECT rect = Scaled(Area);
    InvalidateRect(FWindow, &rect, FALSE);
}

void TWin32CalibrationWindow::SetSpeedText(const std::string& Text, bool Bold) {
    // Unchanged text and weight skip the repaint, because the speed is set at every measure.
    if (Text == FSpeedText && Bold == FSpeedBold) return;
    FSpeedText = Text;
    FSpeedBold = Bold;
    // The label grows to the right with its text; the whole row is redrawn.
    Invalidate({0, Label1.Top, ClientWidth, Label1.Height});
}

void TWin32CalibrationWindow::SetTargetText(const std::string& Text) {
    if (Text == FTargetText) return;
    FTargetText = Text;
    Invalidate({0, Label2.Top, ClientWidth, Label2.Height});
}

void TWin32CalibrationWindow::SetZone(bool Visible, int Left, int ZoneWidth) {
    if (Visible == FZoneVisible && Left == FZone.Left && ZoneWidth == FZone.Width) return;
    // The old area is invalidated before the change and the new one after it. Both get repainted,
    // so no stale zone stays on screen.
    Invalidate(FZone);
    FZoneVisible = Visible;
    FZone.Left = Left;
    FZone.Width = ZoneWidth;
    Invalidate(FZone);
}

void TWin32CalibrationWindow::SetArrow(bool Visible, int Left) {
    if (Visible == FArrowVisible && Left == FArrowLeft) return;
    // The arrow's old and new areas are both invalidated, so the arrow is erased where it was and
    // drawn where it now is.
    Invalidate({FArrowLeft, Indicatore.Top, Indicatore.Width, Indicatore.Height});
    FArrowVisible = Visible;
    FArrowLeft = Left;
    Invalidate({FArrowLeft, Indicatore.Top, Indicatore.Width, Indicatore.Height});
}

void TWin32CalibrationWindow::SetStatusText(const std::string& Text) {
    if (Text == FStatusText) return;
    FStatusText = Text;
    // The tooltip gets the same full text that the line shows shortened.
    UpdateStatusTip();
    Invalidate(StatusLine);
}

void TWin32CalibrationWindow::SetOuterHeight(int Value) {
    // The value is kept, so a later change of DPI sizes from it again.
    FOuterHeight = Value;
    ApplyOuterHeight();
}

HWND TWin32CalibrationWindow::PointButton(int Point) const {
    // Points are 1 to 3, and any other value gives null, which FocusPointButton ignores. The view
    // passes its Point plus one.
    return Point >= 1 && Point <= 3 ? FButtons[Point - 1] : nullptr;
}

bool TWin32CalibrationWindow::CanTakeFocus() const {
    // A hidden window, or one disabled while a modal box runs, does not take the focus.
    return Visible() && IsWindowEnabled(FWindow);
}

void TWin32CalibrationWindow::FocusPointButton(int Point) {
    if (HWND button = PointButton(Point); button != nullptr && CanTakeFocus()) SetFocus(button);
}

bool TWin32CalibrationWindow::MphChecked() const {
    return FCheckBox != nullptr && SendMessageA(FCheckBox, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

bool TWin32CalibrationWindow::TranslateDialogMessage(MSG& Message) {
    // IsDialogMessageA gives Tab and arrow-key movement between the WS_TABSTOP controls. When it
    // returns true, the message has been handled and must not be dispatched again.
    return FWindow != nullptr && IsDialogMessageA(FWindow, &Message);
}

LRESULT CALLBACK TWin32CalibrationWindow::ControlProc(HWND Control, UINT Message, WPARAM W,
                                                      LPARAM L, UINT_PTR, DWORD_PTR Data) {
    auto* self = reinterpret_cast<TWin32CalibrationWindow*>(Data);
    // A character typed into a focused control reaches KeyPressed first. Once Destroy has cleared
    // FWindow, keys stop reaching the owner.
    if (Message == WM_CHAR && self->FWindow != nullptr && self->FInput.KeyPressed)
        self->FInput.KeyPressed(static_cast<char>(W));  // the key goes on to the control
    // WM_NCDESTROY is a control's last message, so the subclass is removed there.
    if (Message == WM_NCDESTROY) RemoveWindowSubclass(Control, &ControlProc, KeyPreviewId);
    return DefSubclassProc(Control, Message, W, L);
}

LRESULT CALLBACK TWin32CalibrationWindow::WindowProc(HWND Window, UINT Message, WPARAM W,
                                                     LPARAM L) {
    // WM_NCCREATE is the first message, and its create parameters carry the this pointer passed to
    // CreateWindowExW.
    if (Message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(L);
        SetWindowLongPtrW(Window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self =
        reinterpret_cast<TWin32CalibrationWindow*>(GetWindowLongPtrW(Window, GWLP_USERDATA));
    // FWindow is assigned only when CreateWindowExW returns, and it is cleared by Destroy.
    // Messages during creation, and after Destroy, get default handling; for WM_NCCREATE that
    // default lets the creation go on.
    if (self == nullptr || self->FWindow != Window) return DefWindowProcW(Window, Message, W, L);
    return self->Handle(Message, W, L);
}

LRESULT TWin32CalibrationWindow::Handle(UINT Message, WPARAM W, LPARAM L) {
    switch (Message) {
        case WM_COMMAND: {
            const int id = LOWORD(W);
            // Only BN_CLICKED from the three button ids counts, so clicks on the check box are not
            // reported as points.
            if (HIWORD(W) == BN_CLICKED && id >= PointButtonId && id < PointButtonId + 3 &&
                FInput.PointClicked)
                FInput.PointClicked(id - PointButtonId + 1);
            return 0;
        }
        // Characters that reach the window itself are passed on as well, for example when no
        // control has the focus.
        case WM_CHAR:
            if (FInput.KeyPressed) FInput.KeyPressed(static_cast<char>(W));
            return 0;
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN:
            // The check box on the window's own button-face background.
            SetBkColor(reinterpret_cast<HDC>(W), GetSysColor(COLOR_BTNFACE));
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
        case WM_ERASEBKGND:
            return 1;  // painted whole in WM_PAINT, without flicker
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC target = BeginPaint(FWindow, &paint);
            RECT client;
            GetClientRect(FWindow, &client);
            Paint(target, client);
            EndPaint(FWindow, &paint);
            return 0;
        }
        // WM_PRINTCLIENT asks the window to paint into the DC it is given instead of the screen.
        case WM_PRINTCLIENT: {
            RECT client;
            GetClientRect(FWindow, &client);
            Paint(reinterpret_cast<HDC>(W), client);
            return 0;
        }
        // The system suggests a rectangle for the new resolution, and the window moves there
        // first. HIWORD(W) is the vertical DPI, which ApplyDpi uses, and ApplyDpi then corrects
        // the height through ApplyOuterHeight.
        case WM_DPICHANGED: {
            const auto* suggested = reinterpret_cast<const RECT*>(L);
            SetWindowPos(FWindow, nullptr, suggested->left, suggested->top, Width(*suggested),
                         Height(*suggested), SWP_NOZORDER | SWP_NOACTIVATE);
            ApplyDpi(HIWORD(W));
            return 0;
        }
        case WM_CLOSE:
            // WM_CLOSE is not passed to DefWindowProcW, which would destroy the window. The owner
            // decides how the window ends.
            if (FInput.CloseRequested) FInput.CloseRequested();
            return 0;
        case WM_QUERYENDSESSION:
            // TRUE lets the session end.
            return TRUE;
        case WM_ENDSESSION:
            // A W of FALSE means the ending was cancelled, so the shut-down runs only when the
            // session really ends.
            if (W != FALSE && FInput.SessionEnding) FInput.SessionEnding();
            return 0;
        default:
            // This message comes from a second start. A hidden window ignores it, and the request
            // is answered with 1 either way.
            if (Message == ShowRequestMessage()) {
                // Still searching for the dongle, the window shows itself when that ends.
                if (Visible()) BringToFront();
                return 1;
            }
            return DefWindowProcW(FWindow, Message, W, L);
    }
}

}  // namespace trimora
