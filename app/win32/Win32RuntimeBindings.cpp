#include "app/win32/Win32RuntimeBindings.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/win32/Win32MessageWindow.h"
#include "app/win32/Win32ProgressWindow.h"
#include "runtime/Application.h"
#include "runtime/TextEncoding.h"
#include "runtime/win32/WideText.h"

namespace trimora {

namespace {

constexpr const char* HandOverWindowClass = "TrimoraHandOver";
constexpr UINT HandOverMessage = WM_APP + 1;

void PostDrain(HWND Window) {
    // Any thread: posting is the one call on a window that other threads may make.
    PostMessageA(Window, HandOverMessage, 0, 0);
}

UINT IconFor(TMsgDlgType Type) {
    switch (Type) {
        case TMsgDlgType::mtWarning:
            return MB_ICONWARNING;
        case TMsgDlgType::mtError:
            return MB_ICONERROR;
        case TMsgDlgType::mtInformation:
            return MB_ICONINFORMATION;
        case TMsgDlgType::mtConfirmation:
            return MB_ICONQUESTION;
    }
    return 0;
}

// A function of its own, not a lambda: a 32-bit callback takes the stdcall convention.
BOOL CALLBACK NoteStayOnTop(HWND Window, LPARAM List) {
    if (IsWindowVisible(Window) && (GetWindowLongPtrA(Window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0)
        reinterpret_cast<std::vector<HWND>*>(List)->push_back(Window);
    return TRUE;
}

// This thread's visible stay-on-top windows (the search's progress window).
std::vector<HWND> StayOnTopWindows() {
    std::vector<HWND> found;
    EnumThreadWindows(GetCurrentThreadId(), &NoteStayOnTop, reinterpret_cast<LPARAM>(&found));
    return found;
}

void ShowModalBox(const std::string& Text, TMsgDlgType Type) {
    // A failure the operator must see: our stay-on-top windows step out of the way while the
    // box is up. Raising the box is not enough: a borderless window stays above every framed
    // one under some window managers (wine's X11 windows), whatever the flags say.
    const std::vector<HWND> onTop = StayOnTopWindows();
    for (HWND window : onTop) ShowWindow(window, SW_HIDE);
    // Modal to the window the operator works in, or to the whole program before it has one.
    HWND owner = GetActiveWindow();
    // The runtime's own texts are Latin-1 ("n\xB0"), a port's name UTF-8: AsUtf8 takes both.
    MessageBoxW(owner, WideFromUtf8(AsUtf8(Text)).c_str(),
                WideFromUtf8(MsgDlgCaption(Type)).c_str(),
                MB_OK | IconFor(Type) | (owner == nullptr ? MB_TASKMODAL : 0));
    for (HWND window : onTop)
        if (IsWindow(window)) ShowWindow(window, SW_SHOWNA);
}

}  // namespace

TWin32RuntimeBindings::TWin32RuntimeBindings(HINSTANCE Instance,
                                             std::function<bool(MSG&)> PreTranslate,
                                             MainWindowFinder MainWindow)
    : FPreTranslate(std::move(PreTranslate)) {
    FHandOverWindow = CreateMessageWindow(Instance, HandOverWindowClass, &HandOverProc);

    auto& app = Application::Instance();
    app.SetGuiThread(std::this_thread::get_id());
    app.SetPumpHook([this] { ProcessPendingMessages(); });
    HWND window = FHandOverWindow;
    app.SetWakeHook([window] { PostDrain(window); });
    app.Ui().SetMessageBoxHook(&ShowModalBox);
    app.Ui().SetProgressViewFactory(
        [Instance, MainWindow]() -> std::unique_ptr<TProgressWindowView> {
            return std::make_unique<TWin32ProgressWindow>(Instance, MainWindow);
        });
    Application::TWatchHooks watches;
    watches.Added = [this](Application::TWatchId Id, std::intptr_t Handle) {
        FWatches[Id] = {reinterpret_cast<HANDLE>(Handle), true};
    };
    watches.Removed = [this](Application::TWatchId Id) { FWatches.erase(Id); };
    watches.Activity = [this](Application::TWatchId Id, bool Active) {
        if (auto it = FWatches.find(Id); it != FWatches.end()) it->second.Active = Active;
    };
    app.SetWatchHooks(std::move(watches));
    // Calls queued before the hook existed would otherwise wait for the next wake.
    if (app.PendingCount() > 0) PostDrain(window);
}

TWin32RuntimeBindings::~TWin32RuntimeBindings() {
    auto& app = Application::Instance();
    app.SetWatchHooks({});
    app.SetWakeHook(nullptr);
    app.SetPumpHook(nullptr);
    app.Ui().SetMessageBoxHook(nullptr);
    app.Ui().SetProgressViewFactory(nullptr);
    if (FHandOverWindow != nullptr) DestroyWindow(FHandOverWindow);
    // Anything still queued is served here, on the GUI thread, so no worker stays blocked.
    while (app.ServeOne()) {
    }
}

LRESULT CALLBACK TWin32RuntimeBindings::HandOverProc(HWND Window, UINT Message, WPARAM W,
                                                     LPARAM L) {
    if (Message != HandOverMessage) return DefWindowProcA(Window, Message, W, L);
    auto& app = Application::Instance();
    // One call per turn: a call may itself pump, and the calls behind it get their turn there.
    if (app.PendingCount() > 1) PostDrain(Window);
    app.ServeOne();
    if (app.PendingCount() > 0) PostDrain(Window);
    return 0;
}

void TWin32RuntimeBindings::Dispatch(MSG& Message) {
    if (FPreTranslate && FPreTranslate(Message)) return;
    TranslateMessage(&Message);
    DispatchMessageA(&Message);
}

void TWin32RuntimeBindings::ServeReadyWatches() {
    // A watch's call may add or remove watches: the ready ones are noted first.
    std::vector<Application::TWatchId> ready;
    for (const auto& [id, watched] : FWatches)
        if (watched.Active && WaitForSingleObject(watched.Handle, 0) == WAIT_OBJECT_0)
            ready.push_back(id);
    for (Application::TWatchId id : ready) Application::Instance().ServeWatch(id);
}

void TWin32RuntimeBindings::ProcessPendingMessages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // For the outer loop, which ends on it. The waits under way end at their next turn
            // (a search's probe among them) rather than spin with the message still queued.
            Application::Instance().RequestQuit();
            PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        Dispatch(message);
    }
    ServeReadyWatches();
}

int TWin32RuntimeBindings::Run() {
    for (;;) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) return static_cast<int>(message.wParam);
            Dispatch(message);
        }
        ServeReadyWatches();
        std::vector<HANDLE> handles;
        for (const auto& [id, watched] : FWatches)
            if (watched.Active && handles.size() < MAXIMUM_WAIT_OBJECTS - 1)
                handles.push_back(watched.Handle);
        MsgWaitForMultipleObjectsEx(static_cast<DWORD>(handles.size()), handles.data(), INFINITE,
                                    QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}

}  // namespace trimora
