// How the Windows program ends, under wine on a virtual display, when it is asked to while it
// probes ports that never answer: closed by the operator during a probe, asked to close (as
// `taskkill /PID` asks) while its start-up search still runs and its window does not exist yet,
// and started again right after a close.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/common/HostFrames.h"
#include "tests/common/ProgramProcess.h"
#include "tests/common/ScratchFolder.h"
#include "tests/e2e/VirtualDisplay.h"
#include "tests/wine/DesktopTools.h"
#include "tests/wine/WineProgramFixture.h"
#include "tests/wine/WineSession.h"
#include "tools/dongle_sim/DongleSim.h"

using namespace std::chrono_literals;
using namespace trimora;
using trimora::test::ProgramProcess;

namespace {

namespace fs = std::filesystem;

const char* const kVersionRequest = "3E0A00000021";
// The calibration window's class (app/win32/Win32CalibrationWindow.h).
const char* const kWindowClass = "TrimoraCalibrationWindow";
constexpr int kFirstSilentPort = 6;  // COM6 and the next ones
constexpr int kDonglePort = 5;

class WindowsProgramEnd : public test::WineProgramFixture {
  protected:
    WindowsProgramEnd() : WineProgramFixture("trimora-wine-end") {}

    void TearDown() override {
        for (std::size_t i = 0; i < Silent.size(); ++i)
            Wine.UnplugComPort(kFirstSilentPort + static_cast<int>(i));
        WineProgramFixture::TearDown();
    }

    // Count devices that open but never answer, as COM6, COM7, ... listed in the registry.
    void PlugSilentPorts(int Count) {
        for (int i = 0; i < Count; ++i) {
            sim::SimConfig config;
            config.Faults.Silent = true;
            Silent.push_back(std::make_unique<sim::DongleSim>(config));
            PlugDongle(*Silent.back(), kFirstSilentPort + i);
            if (HasFatalFailure()) return;
        }
    }

    // A probe of a foreign port gets the version request and nothing else.
    void ExpectOnlyVersionRequests() {
        for (std::size_t i = 0; i < Silent.size(); ++i)
            for (const std::string& hex : test::SentSince(*Silent[i], 0))
                EXPECT_EQ(hex, kVersionRequest) << "COM" << kFirstSilentPort + i;
    }

    std::vector<std::unique_ptr<sim::DongleSim>> Silent;
};

}  // namespace

// No dongle: the window waits and its search probes the silent ports that appear. alt+F4 in the
// middle of those probes ends the program, and the ports got nothing but version requests.
TEST_F(WindowsProgramEnd, ClosedWhilePortsAreProbedItEnds) {
    ProgramProcess program = Program({}, "closed-while-probing");
    ASSERT_TRUE(program.Start());
    const auto window = test::FindWindow("^Trimora", 60s, Scratch.Path());
    ASSERT_TRUE(window) << "no window: " << program.Err();
    PlugSilentPorts(4);
    ASSERT_TRUE(Silent[1]->WaitForHostFrame(kVersionRequest, 30s)) << "COM7 was not probed";
    ASSERT_TRUE(test::CloseLikeUser(*window, Scratch.Path()));
    EXPECT_EQ(program.Wait(20s), 0) << "the window went, the process stayed: " << program.Err();
    ExpectOnlyVersionRequests();
}

// WM_CLOSE to the program's windows while its start-up search probes: it ends after the current
// attempt, without a window and without probing the rest of the list.
TEST_F(WindowsProgramEnd, ACloseRequestDuringTheStartUpSearchEndsIt) {
    PlugSilentPorts(4);
    ProgramProcess program = Program({}, "close-request-while-searching");
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(Silent[0]->WaitForHostFrame(kVersionRequest, 60s))
        << "COM6 was not probed: " << program.Err();
    EXPECT_EQ(Wine.Run({TRIMORA_WINDOWS_POST_CLOSE, kWindowClass}), 0) << "no hidden window";
    EXPECT_EQ(program.Wait(20s), 0) << "it went on without a window: " << program.Err();
    EXPECT_TRUE(test::SentSince(*Silent.back(), 0).empty()) << "the search went on to COM9";
    ExpectOnlyVersionRequests();
}

// The closing instance still holds its mutex for a moment after its window went (it tells the
// dongle goodbye and closes the port): the next start waits for it instead of saying that
// Trimora runs but does not answer.
TEST_F(WindowsProgramEnd, AStartRightAfterCloseRunsAsTheFirst) {
    sim::DongleSim dongle(DongleOnCom(kDonglePort, false));
    PlugDongle(dongle, kDonglePort);
    if (HasFatalFailure()) return;
    ProgramProcess first = Program({"--port", "COM5"}, "first");
    ASSERT_TRUE(first.Start());
    const auto window = test::FindWindow("^Trimora: Connected$", 60s, Scratch.Path());
    ASSERT_TRUE(window) << "no connected window: " << first.Err();
    ASSERT_TRUE(test::CloseLikeUser(*window, Scratch.Path()));
    ProgramProcess next = Program({"--port", "COM5", "--quit-after", "2"}, "next");
    EXPECT_EQ(test::RunToEnd(next, 60s), 0) << next.Err();
    EXPECT_EQ(next.Err().find("already runs"), std::string::npos) << next.Err();
    EXPECT_EQ(first.Wait(20s), 0) << first.Err();
    Wine.UnplugComPort(kDonglePort);
}
