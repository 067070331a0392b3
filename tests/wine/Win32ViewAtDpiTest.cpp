// The Win32 view's own tests under wine at 100, 150 and 200 %, and at 200 % on a screen 1024 px
// high: wine reads the resolution from the registry when a program starts, and the view scales
// its layout from it.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "tests/common/ProgramProcess.h"
#include "tests/common/ScratchFolder.h"
#include "tests/e2e/VirtualDisplay.h"
#include "tests/wine/DesktopTools.h"
#include "tests/wine/WineSession.h"

using namespace std::chrono_literals;
using namespace trimora;

namespace {

int SetScreenDpi(test::WineSession& Wine, int Dpi) {
    return Wine.Run({"reg", "add", "HKCU\\Control Panel\\Desktop", "/v", "LogPixels", "/t",
                     "REG_DWORD", "/d", std::to_string(Dpi), "/f"});
}

// The prefix is shared with the other wine tests: they expect 100 %, however this one ends.
struct DpiRestore {
    test::WineSession& Wine;
    ~DpiRestore() { SetScreenDpi(Wine, 96); }
};

// The view's tests at each resolution on a virtual display of that size.
void RunViewTestsAt(const std::string& DisplaySize, std::initializer_list<int> Dpis) {
    test::ScratchFolder scratch{"trimora-wine-dpi"};
    test::VirtualDisplay display;
    std::string error;
    ASSERT_TRUE(display.StartAsThisProcessDisplay(error, DisplaySize + "x24")) << error;
    // As on a desktop; without a window manager wine also waits 2 s for each closed window.
    test::WindowManager manager;
    ASSERT_TRUE(manager.Start(scratch.Path(), error)) << error;
    test::WineSession wine{TRIMORA_WINE_PREFIX, scratch.Path()};
    ASSERT_TRUE(wine.Start(error)) << error;
    const DpiRestore restore{wine};
    for (int dpi : Dpis) {
        SCOPED_TRACE(DisplaySize + " at " + std::to_string(dpi) + " dpi");
        ASSERT_EQ(SetScreenDpi(wine, dpi), 0);
        test::ProgramProcess tests(wine.Command({TRIMORA_WIN32_VIEW_TESTS}), wine.Environment(),
                                   scratch.Path(), "view-tests-" + std::to_string(dpi));
        EXPECT_EQ(test::RunToEnd(tests, 120s), 0) << tests.Out() << tests.Err();
    }
}

}  // namespace

TEST(Win32ViewUnderWine, PassesAtOneHundredOneHundredFiftyAndTwoHundredPercent) {
    // Tall enough for the large window at 200 %: 800 px and its frame.
    RunViewTestsAt("1920x1200", {96, 144, 192});
}

// The large window at 200 % is taller than the small one is from the screen's bottom: it must
// move up to stay on the screen.
TEST(Win32ViewUnderWine, PassesAtTwoHundredPercentOnAScreen1024PixelsHigh) {
    RunViewTestsAt("1280x1024", {192});
}
