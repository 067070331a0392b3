#include <windows.h>
// Needs windows.h first.
#include <shellapi.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/logic/CommandLine.h"
#include "app/logic/QuitAfter.h"
#include "app/logic/Session.h"
#include "app/logic/WindowlessCommands.h"
#include "app/win32/Win32CalibrationView.h"
#include "app/win32/Win32Console.h"
#include "app/win32/Win32SingleInstance.h"
#include "app/win32/Win32TerminationSignals.h"
#include "app/win32/Win32Toolkit.h"
#include "app/win32/Win32WindowPicture.h"
#include "runtime/Application.h"
#include "runtime/TextEncoding.h"
#include "runtime/win32/WideText.h"

using namespace trimora;

namespace {

// The session's parts on Windows.
struct TWin32Platform {
    using TInstance = TWin32SingleInstance;
    using TToolkit = TWin32Toolkit;
    using TSignals = TWin32TerminationSignals;
    using TWindow = TWin32CalibrationView;
    using TWin32Session = TSession<TWin32Platform>;
    static constexpr TPlatformWords Words = {
        .PortExamples = "COM7",
        // The emulator that replays a trace runs on Linux: support's tool, not the user's.
        .TraceUse = "(for support)",
        .OtherEnds =
            "Logging off, shutting down and\nCtrl+C in the console it was started "
            "from close the window the same way the\noperator does, so the dongle is "
            "told before the program ends.",
        // One instance per user and logon session (the mutex is Local\).
        .InstanceScope = "in your session",
        .RecordsFolder = "%LOCALAPPDATA%\\Trimora\\records",
        .TextLineEnd = "\r\n",
    };

    static std::unique_ptr<TInstance> MakeInstance(const TWin32Session& /*Session*/) {
        return std::make_unique<TWin32SingleInstance>();
    }
    static std::unique_ptr<TToolkit> MakeToolkit(TWin32Session& Session) {
        return std::make_unique<TWin32Toolkit>(GetModuleHandleA(nullptr),
                                               [&Session] { return Session.Window.get(); });
    }
};

// Shows the window and runs the loop until it closes; --quit-after closes it as the operator
// would, after saving --screenshot.
int Run(TSession<TWin32Platform>& Session) {
    // Asked to end during the search: by Ctrl+C, or by a close before the window was shown.
    if (Application::Instance().QuitRequested()) return 0;
    TWin32CalibrationView& view = *Session.Window;
    const TCommandLine& options = Session.Options;
    view.Show();
    const TQuitAfter quitAfter(
        options, {.SavePicture =
                      [&view](const std::string& Path) {
                          return SaveWindowPicture(view.Window().Handle(), Path);
                      },
                  .RequestClose = [&view] { view.CloseIfShown(); },
                  .Warn = [&Session](const std::string& Text) { Session.Warn(Text); }});
    // A request that came while the dongle was searched for closes the window at once.
    if (Session.Signals->Requested()) view.CloseIfShown();
    return Session.Toolkit->Run();
}

// The command line as typed, in UTF-8: main's argv has it in the ANSI code page, which loses what
// that lacks (a path with a user's name).
std::vector<std::string> Utf8Arguments() {
    std::vector<std::string> arguments;
    int count = 0;
    if (wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
        for (int i = 0; i < count; ++i) arguments.push_back(Utf8FromWide(wide[i]));
        LocalFree(wide);
    }
    return arguments;
}

}  // namespace

int main() {
    PrintToStartingConsole();
    const std::vector<std::string> arguments = Utf8Arguments();
    // Its own name in its messages, not the folder it was installed in.
    const std::string program = arguments.empty() ? std::string("trimora")
                                                  : Utf8FromPath(PathFromUtf8(arguments[0]).stem());
    const TCommandLine options = ParseCommandLine(
        arguments.empty() ? std::vector<std::string>()
                          : std::vector<std::string>(arguments.begin() + 1, arguments.end()));
    if (const std::optional<int> done = RunWithoutWindow(program, options, TWin32Platform::Words)) {
        std::fflush(stdout);
        return *done;
    }

    TSession<TWin32Platform> session(program, options);
    if (const std::optional<int> early = session.Open()) return *early;
    return Run(session);
}
