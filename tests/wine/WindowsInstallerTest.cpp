// The Windows installer under wine: a silent install for the current user puts the 64-bit
// program (wine's Windows is 64-bit), its read-me, an uninstaller, a Start-menu entry and an
// "Apps & features" entry in place; the installed program runs; a silent uninstall leaves no file
// and no entry behind. While the program runs, a reinstall and an uninstall fail and change
// nothing; not silent, the installer asks for it to be closed and goes on once it is.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/common/ProgramProcess.h"
#include "tests/common/ScratchFolder.h"
#include "tests/e2e/VirtualDisplay.h"
#include "tests/wine/DesktopTools.h"
#include "tests/wine/WineDongle.h"
#include "tests/wine/WineSession.h"
#include "tools/dongle_sim/DongleSim.h"

using namespace std::chrono_literals;
using namespace trimora;

namespace {

namespace fs = std::filesystem;

constexpr const char* UninstallKey =
    "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Trimora";
constexpr const char* RegistrationOpened = "3E0200000021";

// Every file and folder below the prefix's user folders whose name holds "trimora".
std::vector<std::string> TrimoraFilesOfUsers(const test::WineSession& Wine) {
    std::vector<std::string> found;
    std::error_code ignored;
    for (fs::recursive_directory_iterator
             it(Wine.HostPath("C:\\users"), fs::directory_options::skip_permission_denied, ignored),
         end;
         it != end; it.increment(ignored)) {
        std::string name = it->path().filename().string();
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (name.find("trimora") != std::string::npos) found.push_back(it->path().string());
    }
    return found;
}

std::string Contents(const fs::path& File) {
    std::ifstream in(File, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The machine a Windows program is made for, from its PE header (0x8664: x86-64, 0x14C: i386).
std::uint16_t PeMachine(const std::string& Program) {
    if (Program.size() < 0x40 || Program.compare(0, 2, "MZ") != 0) return 0;
    const auto byte = [&](std::size_t At) { return static_cast<unsigned char>(Program[At]); };
    const std::size_t pe = byte(0x3C) | byte(0x3D) << 8 | byte(0x3E) << 16 | byte(0x3F) << 24;
    if (pe + 6 > Program.size() || Program.compare(pe, 4, std::string("PE\0\0", 4)) != 0) return 0;
    return static_cast<std::uint16_t>(byte(pe + 4) | byte(pe + 5) << 8);
}

// A path inside the prefix's user folders as Windows names it.
std::string WindowsPathOf(const test::WineSession& Wine, const fs::path& Path) {
    std::string rest = Path.lexically_relative(fs::path(Wine.HostPath("C:\\users"))).string();
    std::replace(rest.begin(), rest.end(), '/', '\\');
    return "C:\\users\\" + rest;
}

// A virtual display and the prefix, with nothing of Trimora in it yet.
class WindowsInstaller : public testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(Display.StartAsThisProcessDisplay(error)) << error;
        // The installer's questions are answered as a user does, with the keyboard.
        ASSERT_TRUE(Manager.Start(Scratch.Path(), error)) << error;
        ASSERT_TRUE(Wine.Start(error)) << error;
        ASSERT_TRUE(TrimoraFilesOfUsers(Wine).empty()) << "left from an earlier run";
    }

    // Installs silently; the folder it installed into.
    fs::path Install() {
        EXPECT_EQ(Wine.Run({TRIMORA_WINDOWS_SETUP, "/S"}), 0);
        // In the user's own profile, no administrator rights needed.
        std::string installed;
        for (const std::string& path : TrimoraFilesOfUsers(Wine))
            if (path.find("AppData/Local/Programs/Trimora") != std::string::npos) installed = path;
        if (installed.empty()) return {};
        return fs::path(installed).filename() == "Trimora" ? fs::path(installed)
                                                           : fs::path(installed).parent_path();
    }

    // The installed program against the emulator on COM7, ending after Seconds.
    test::ProgramProcess InstalledProgram(const fs::path& Folder, int Seconds) {
        return test::ProgramProcess(
            // The calibration records are the user's, kept after an uninstall: none here.
            Wine.Command({(Folder / "trimora.exe").string(), "--port", "COM7", "--quit-after",
                          std::to_string(Seconds), "--no-records"}),
            Wine.Environment(), Scratch.Path(), "installed-program");
    }

    // The uninstaller runs on from a copy of itself after the one started has ended.
    void UninstallAndExpectNoTrace(const fs::path& Folder) {
        ASSERT_EQ(Wine.Run({(Folder / "uninstall.exe").string(), "/S"}), 0);
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (!TrimoraFilesOfUsers(Wine).empty() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(200ms);
        EXPECT_EQ(TrimoraFilesOfUsers(Wine), std::vector<std::string>{});
        EXPECT_NE(Wine.Run({"reg", "query", UninstallKey}), 0) << "the entry stays";
    }

    test::ScratchFolder Scratch{"trimora-wine-setup"};
    test::VirtualDisplay Display;
    test::WindowManager Manager;
    test::WineSession Wine{TRIMORA_WINE_PREFIX, Scratch.Path()};
};

}  // namespace

TEST_F(WindowsInstaller, InstallsTheSixtyFourBitProgramForTheUserRunsAndUninstallsWithoutATrace) {
    const fs::path folder = Install();
    ASSERT_FALSE(folder.empty());
    std::string key;
    ASSERT_EQ(Wine.Run({"reg", "query", UninstallKey}, &key), 0) << "no Apps & features entry";
    for (const char* value : {"DisplayName", "DisplayVersion", "UninstallString",
                              "QuietUninstallString", "InstallLocation", "DisplayIcon"})
        EXPECT_NE(key.find(value), std::string::npos) << value << " missing in " << key;
    EXPECT_NE(key.find("2.0.0"), std::string::npos) << key;
    for (const char* file : {"trimora.exe", "README.txt", "uninstall.exe"})
        EXPECT_TRUE(fs::exists(folder / file)) << file;
    bool startMenu = false;
    for (const std::string& path : TrimoraFilesOfUsers(Wine))
        startMenu = startMenu || path.find("Start Menu/Programs/Trimora.lnk") != std::string::npos;
    EXPECT_TRUE(startMenu) << "no Start-menu entry";

    // The installer holds both programs; on 64-bit Windows the 64-bit one, as this build made it.
    const std::string installed = Contents(folder / "trimora.exe");
    EXPECT_EQ(PeMachine(installed), 0x8664);
    EXPECT_TRUE(installed == Contents(TRIMORA_WINDOWS_PROGRAM64)) << "not the tested program";

    // The installed program runs: it finds the dongle on COM7, opens registration and ends.
    sim::DongleSim dongle;
    test::PlugDongle(Wine, dongle, 7);
    if (HasFatalFailure()) return;
    test::ProgramProcess program = InstalledProgram(folder, 2);
    EXPECT_EQ(test::RunToEnd(program, 60s), 0) << program.Err();
    EXPECT_TRUE(dongle.WaitForHostFrame(RegistrationOpened, 1s)) << "registration never opened";
    Wine.UnplugComPort(7);

    UninstallAndExpectNoTrace(folder);
}

TEST_F(WindowsInstaller, WhileTrimoraRunsAReinstallAndAnUninstallFailAndChangeNothing) {
    const fs::path folder = Install();
    ASSERT_FALSE(folder.empty());
    // Marked, to tell the installed files from the installer's fresh copies.
    { std::ofstream(folder / "README.txt", std::ios::app) << "kept\r\n"; }
    const std::string readme = Contents(folder / "README.txt");
    const std::string program = Contents(folder / "trimora.exe");

    sim::DongleSim dongle;
    test::PlugDongle(Wine, dongle, 7);
    if (HasFatalFailure()) return;
    test::ProgramProcess running = InstalledProgram(folder, 45);
    ASSERT_TRUE(running.Start());
    ASSERT_TRUE(dongle.WaitForHostFrame(RegistrationOpened, 30s)) << running.Err();

    const auto expectUntouched = [&](const char* After) {
        SCOPED_TRACE(After);
        EXPECT_TRUE(running.Running()) << "the running program was ended";
        EXPECT_EQ(Contents(folder / "README.txt"), readme);
        EXPECT_TRUE(Contents(folder / "trimora.exe") == program) << "the program was replaced";
        EXPECT_TRUE(fs::exists(folder / "uninstall.exe"));
        EXPECT_EQ(Wine.Run({"reg", "query", UninstallKey}), 0) << "the entry went";
    };
    // Silent, the installer cannot ask for the program to be closed: it fails.
    EXPECT_NE(Wine.Run({TRIMORA_WINDOWS_SETUP, "/S"}), 0) << "a reinstall reported success";
    expectUntouched("the reinstall");
    // Run in place (_?=), the uninstaller's exit status is its own, not that of its launcher.
    EXPECT_NE(
        Wine.Run({(folder / "uninstall.exe").string(), "/S", "_?=" + WindowsPathOf(Wine, folder)}),
        0)
        << "an uninstall reported success";
    expectUntouched("the uninstall");
    // Not silent, it asks for the program to be closed; cancelled, it fails the same way.
    test::ProgramProcess asking(Wine.Command({TRIMORA_WINDOWS_SETUP}), Wine.Environment(),
                                Scratch.Path(), "setup-asking");
    ASSERT_TRUE(asking.Start());
    const std::optional<test::DesktopWindow> box =
        test::FindWindow("^Trimora 2\\.0\\.0 Setup$", 30s, Scratch.Path());
    ASSERT_TRUE(box.has_value()) << "no question while Trimora runs";
    ASSERT_TRUE(test::CloseLikeUser(*box, Scratch.Path()));
    const int cancelled = asking.Wait(30s);
    if (cancelled == -1) asking.Signal(SIGKILL);
    EXPECT_EQ(cancelled, 2);
    expectUntouched("the cancelled question");

    // Asked again, the operator closes Trimora and retries: the installation goes on.
    test::ProgramProcess retried(Wine.Command({TRIMORA_WINDOWS_SETUP}), Wine.Environment(),
                                 Scratch.Path(), "setup-retried");
    ASSERT_TRUE(retried.Start());
    const std::optional<test::DesktopWindow> again =
        test::FindWindow("^Trimora 2\\.0\\.0 Setup$", 30s, Scratch.Path());
    ASSERT_TRUE(again.has_value()) << "no question while Trimora runs";
    const int status = running.Wait(60s);
    if (status == -1) running.Signal(SIGKILL);
    EXPECT_EQ(status, 0) << running.Err();
    Wine.UnplugComPort(7);
    ASSERT_TRUE(test::PressKeyIn(*again, "Return", Scratch.Path()));  // Retry
    // The folder's page, then the last one: Install, then Close.
    for (const char* page : {"Installation Folder", "Completed"}) {
        const std::optional<test::DesktopWindow> shown = test::FindWindow(
            std::string("^Trimora 2\\.0\\.0 Setup: ") + page + "$", 30s, Scratch.Path());
        ASSERT_TRUE(shown.has_value()) << "no page " << page;
        ASSERT_TRUE(test::PressKeyIn(*shown, "Return", Scratch.Path()));
    }
    const int installed = retried.Wait(30s);
    if (installed == -1) retried.Signal(SIGKILL);
    EXPECT_EQ(installed, 0);
    EXPECT_NE(Contents(folder / "README.txt"), readme) << "the reinstall wrote nothing";
    UninstallAndExpectNoTrace(folder);
}
