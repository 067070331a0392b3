/*
 * Starts the Linux program in a fixed order. It blocks termination signals before any thread
 * exists and parses the command line. Commands that need no window run before any QApplication
 * exists. Otherwise it opens a TSession parametrised by TQtPlatform, which names this platform's
 * single-instance guard, toolkit, signal handling and window types and supplies the words the
 * shared help text uses. Run then shows the window and stays in Qt's event loop until the window
 * closes.
 */
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "app/logic/CommandLine.h"
#include "app/logic/QuitAfter.h"
#include "app/logic/Session.h"
#include "app/logic/WindowlessCommands.h"
#include "app/qt/QtCalibrationWindow.h"
#include "app/qt/QtToolkit.h"
#include "app/qt/Screenshot.h"
#include "app/qt/SingleInstance.h"
#include "app/qt/TerminationSignals.h"

using namespace trimora;

namespace {

// The session's parts on Linux.
struct TQtPlatform {
    using TInstance = TSingleInstance;
    using TToolkit = TQtToolkit;
    using TSignals = TTerminationSignals;
    using TWindow = TQtCalibrationWindow;
    using TQtSession = TSession<TQtPlatform>;
    // Platform words the shared help and messages insert. TextLineEnd is a bare newline here.
    static constexpr TPlatformWords Words = {
        .PortExamples = "COM3, ttyUSB0 or /dev/ttyUSB0",
        .TraceUse = "(for support; replay it with\ntrimora-dongle-sim --replay FILE)",
        .OtherEnds =
            "SIGINT and SIGTERM close the window\nthe same way the operator does, so the "
            "dongle is told before the program ends.",
        .InstanceScope = "on this display",
        .RecordsFolder = "$XDG_DATA_HOME/Trimora/records (~/.local/share/...)",
        .TextLineEnd = "\n",
    };

    // When DefaultFolder cannot give a folder, it puts the reason into noFolder. The guard is
    // still created and the session warns that the check is off. The Warn lambda holds Session by
    // reference, so the guard must not outlive the session.
    static std::unique_ptr<TInstance> MakeInstance(const TQtSession& Session) {
        std::string noFolder;
        auto instance = std::make_unique<TSingleInstance>(TSingleInstance::DefaultFolder(noFolder));
        instance->Warn = [&Session](const std::string& Text) { Session.Warn(Text); };
        if (!noFolder.empty())
            Session.Warn(noFolder + ": not checking whether Trimora already runs");
        return instance;
    }
    // The lambda reads Session.Window at each call, not once here. It returns whatever window the
    // session holds at that moment, or null while it holds none.
    static std::unique_ptr<TToolkit> MakeToolkit(TQtSession& Session) {
        return std::make_unique<TQtToolkit>(
            Session.Program, [&Session]() -> QWidget* { return Session.Window.get(); });
    }
};

// Shows the window and runs the loop until it closes; --quit-after closes it as the operator
// would, after saving --screenshot.
int Run(TSession<TQtPlatform>& Session) {
    // A termination request that came during Open ends the program with 0, and the window is never
    // shown.
    if (Session.Signals->Requested()) return 0;
    TQtCalibrationWindow& window = *Session.Window;
    const TCommandLine& options = Session.Options;
    window.show();
    // This makes exec() return once the calibration window, the last one, has closed.
    QApplication::setQuitOnLastWindowClosed(true);
    // RequestClose queues the close on the window's event loop, so the close runs from inside
    // exec() rather than inside the caller.
    const TQuitAfter quitAfter(
        options, {.SavePicture =
                      [&window](const std::string& Path) {
                          return SaveWindowPicture(&window, QString::fromLocal8Bit(Path.c_str()));
                      },
                  .RequestClose =
                      [&window] {
                          QMetaObject::invokeMethod(&window, &QWidget::close, Qt::QueuedConnection);
                      },
                  .Warn = [&Session](const std::string& Text) { Session.Warn(Text); }});
    // A request that came while the dongle was searched for closes the window at once.
    if (Session.Signals->Requested()) QTimer::singleShot(0, &window, [&window] { window.close(); });
    // This returns the exit code passed to quit once the loop ends.
    return QApplication::exec();
}

}  // namespace

int main(int argc, char** argv) {
    // Before any thread exists, so that every thread inherits the blocked mask.
    TTerminationSignals::BlockInAllThreads();

    // With argc 0 there is no argv[0], so a fixed name stands in.
    const std::string program = argc > 0 ? argv[0] : "trimora";
    const TCommandLine options = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    // --list-ports needs no window, so no QApplication and no display.
    if (const std::optional<int> done = RunWithoutWindow(program, options, TQtPlatform::Words))
        return *done;

    TSession<TQtPlatform> session(program, options);
    // Open yields an exit code only when the program must end without showing the window.
    // Otherwise Run takes over.
    if (const std::optional<int> early = session.Open()) return *early;
    return Run(session);
}
