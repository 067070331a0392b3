#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/common/ProgramProcess.h"
#include "tests/common/ScratchFolder.h"
#include "tests/e2e/VirtualDisplay.h"
#include "tests/wine/DesktopTools.h"
#include "tests/wine/WineDongle.h"
#include "tests/wine/WineSession.h"

namespace trimora::test {

// The Windows program under wine on a virtual display with a window manager, for a user whom
// nothing was remembered of: the prefix is shared, so what one run keeps (the remembered port,
// the records) is removed before and after each test.
class WineProgramFixture : public ::testing::Test {
  protected:
    explicit WineProgramFixture(const std::string& ScratchPrefix) : Scratch(ScratchPrefix) {}

    void SetUp() override {
        ASSERT_FALSE(Scratch.Path().empty());
        std::string error;
        ASSERT_TRUE(Display.StartAsThisProcessDisplay(error)) << error;
        ASSERT_TRUE(Manager.Start(Scratch.Path(), error)) << error;
        ASSERT_TRUE(Wine.Start(error)) << error;
        ForgetUserFiles();
    }
    void TearDown() override { ForgetUserFiles(); }

    void ForgetUserFiles() {
        std::error_code ignored;
        for (const auto& user :
             std::filesystem::directory_iterator(Wine.HostPath("C:\\users"), ignored)) {
            std::filesystem::remove_all(user.path() / "AppData/Roaming/Trimora", ignored);
            std::filesystem::remove_all(user.path() / "AppData/Local/Trimora", ignored);
        }
    }

    sim::SimConfig DongleOnCom(int Port, bool RiderAtP1) const {
        return test::DongleOnCom(Wine, Port, RiderAtP1);
    }
    void PlugDongle(sim::DongleSim& Dongle, int Port) { test::PlugDongle(Wine, Dongle, Port); }

    // The program under test with Arguments; Name labels its output files.
    ProgramProcess Program(const std::vector<std::string>& Arguments, const std::string& Name) {
        std::vector<std::string> command{TRIMORA_WINDOWS_PROGRAM};
        command.insert(command.end(), Arguments.begin(), Arguments.end());
        return ProgramProcess(Wine.Command(command), Wine.Environment(), Scratch.Path(), Name);
    }

    ScratchFolder Scratch;
    VirtualDisplay Display;
    WindowManager Manager;
    WineSession Wine{TRIMORA_WINE_PREFIX, Scratch.Path()};
};

}  // namespace trimora::test
