// The Windows program under wine on a virtual display, against the emulator on a pseudo-terminal
// that wine maps as a COM port: found by walking the registry's port list, a console joins and
// steps the points with its keys, the window shows the speed, the dongle is unplugged and plugged
// back in at the same COM name, and closing the window sends the shut-down frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "app/logic/ArrowShape.h"
#include "app/logic/CalibrationGeometry.h"
#include "app/logic/RecordSummary.h"
#include "tests/common/HostFrames.h"
#include "tests/common/ProgramProcess.h"
#include "tests/common/ScratchFolder.h"
#include "tests/e2e/VirtualDisplay.h"
#include "tests/wine/DesktopTools.h"
#include "tests/wine/WineProgramFixture.h"
#include "tests/wine/WineSession.h"
#include "tools/dongle_sim/DongleSim.h"
#include "tools/dongle_sim/SpeedModel.h"

using namespace std::chrono_literals;
using namespace trimora;
using trimora::test::ProgramProcess;
using trimora::test::SentInOrder;
using trimora::test::SentSince;

namespace {

namespace fs = std::filesystem;

constexpr int DonglePort = 5;  // COM5
constexpr std::uint32_t Lime = 0x00FF00;
const char* const kVersionRequest = "3E0A00000021";
const char* const kAskConsoles = "3E0400000021";
const char* const kOpenRegistration = "3E0200000021";
const char* const kCloseRegistration = "3E0300000021";
const char* const kStartMeasures = "3E130001010021";
const char* const kStopMeasures = "3E130001000021";
const char* const kRemoveConsole1 = "3E0601000021";
const char* const kRemoveAll = "3E06FF000021";
// The resistance table with console 1's level: P1 100, P2 60, P3 0 (the frames begin so).
const char* const kLevelP1 = "3E1000020064";
const char* const kLevelP2 = "3E100002003C";
const char* const kLevelP3 = "3E1000020000";

// The frame, unless the program ends first: a program that failed to start is not waited for.
bool WaitForFrameWhileRunning(const sim::DongleSim& Dongle, ProgramProcess& Program,
                              const std::string& Hex, std::chrono::milliseconds Timeout) {
    const auto deadline = std::chrono::steady_clock::now() + Timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (Dongle.WaitForHostFrame(Hex, 250ms)) return true;
        if (!Program.Running()) return false;
    }
    return false;
}

// The console rides at Kmh with the level of the point selected, at once.
void RideAt(sim::DongleSim& Dongle, double Kmh, std::uint8_t Level) {
    Dongle.SetProfile(sim::SpeedProfile::Constant(Kmh / sim::ResistanceFactor(Level)), 1);
}

// Where the arrow's shaft is centred, in the window's client area (screen pixels).
std::optional<double> ArrowCentre(const test::ScreenPicture& Picture) {
    const int row = CalibrationGeometry::Indicatore.Top + ArrowShape::HeadTop / 2 +
                    ArrowShape::OriginIn(CalibrationGeometry::Indicatore.Width,
                                         CalibrationGeometry::Indicatore.Height)
                        .Y;
    const std::vector<int> lime = Picture.ColumnsOf(Lime, row);
    if (lime.empty()) return std::nullopt;
    return (lime.front() + lime.back()) / 2.0;
}

class WindowsProgram : public test::WineProgramFixture {
  protected:
    WindowsProgram() : WineProgramFixture("trimora-wine") {}

    // A screenshot of the window, kept in the build folder to be looked at, with the arrow's
    // middle at Centre.
    void ExpectArrowAt(const test::DesktopWindow& Window, double Centre, const std::string& Name) {
        const std::string shot = std::string(TRIMORA_WINE_OUTPUT_DIR) + "/" + Name;
        const auto picture = test::ScreenPicture::Grab(Window, Scratch.Path(), shot);
        ASSERT_TRUE(picture);
        std::printf("screenshot: %s\n", shot.c_str());
        const auto centre = ArrowCentre(*picture);
        ASSERT_TRUE(centre) << "no arrow in " << shot;
        EXPECT_NEAR(*centre, Centre, 1.0) << shot;
    }
};

}  // namespace

TEST_F(WindowsProgram, FindsTheDongleInTheRegistryListCalibratesSurvivesAReplugAndShutsDown) {
    sim::DongleSim dongle(DongleOnCom(DonglePort, true));
    PlugDongle(dongle, DonglePort);
    if (HasFatalFailure()) return;

    // No --port: COM1 first, then the registry's list.
    ProgramProcess program(Wine.Command({TRIMORA_WINDOWS_PROGRAM}), Wine.Environment(),
                           Scratch.Path(), "windows-program");
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(WaitForFrameWhileRunning(dongle, program, kStartMeasures, 60s))
        << "the console's measures never started: " << program.Err();
    // Found in the list, the dongle is asked for its consoles; it has none yet, so registration
    // is not closed before it opens.
    const std::vector<std::string> started = SentSince(dongle, 0);
    EXPECT_TRUE(
        SentInOrder(started, {kVersionRequest, kAskConsoles, kOpenRegistration, kStartMeasures}));
    EXPECT_EQ(std::find(started.begin(), started.end(), kCloseRegistration), started.end());

    // P1's level goes out once a second.
    const std::uint64_t counting = dongle.NextHostFrameSequence();
    std::this_thread::sleep_for(3500ms);
    const std::vector<std::string> refreshed = SentSince(dongle, counting);
    const auto p1 = std::count_if(refreshed.begin(), refreshed.end(), [](const std::string& Hex) {
        return Hex.rfind(kLevelP1, 0) == 0;
    });
    EXPECT_GE(p1, 3);
    EXPECT_LE(p1, 5);

    // The speed and the arrow at 20 km/h, as on Linux: the arrow's middle at x = 8 + 20 * 5.
    const auto window = test::FindWindow("^Trimora: Connected$", 10s, Scratch.Path());
    ASSERT_TRUE(window) << "no window titled \"Trimora: Connected\"";
    ExpectArrowAt(*window, 108.0, "windows-20kmh.png");

    // The console's keys: 4 steps to P2, 4 again to P3 (40 km/h), 1 back to P2.
    dongle.PressKey(sim::kKeyNextPoint, 1);
    EXPECT_TRUE(dongle.WaitForHostFrame(kLevelP2, 5s, counting)) << "key 4 did not select P2";
    RideAt(dongle, 40.0, 0);
    const std::uint64_t toP3 = dongle.NextHostFrameSequence();
    dongle.PressKey(sim::kKeyNextPoint, 1);
    EXPECT_TRUE(dongle.WaitForHostFrame(kLevelP3, 5s, toP3)) << "key 4 did not select P3";
    std::this_thread::sleep_for(600ms);
    ExpectArrowAt(*window, 208.0, "windows-40kmh.png");
    const std::uint64_t back = dongle.NextHostFrameSequence();
    dongle.PressKey(sim::kKeyPreviousPoint, 1);
    EXPECT_TRUE(dongle.WaitForHostFrame(kLevelP2, 5s, back)) << "key 1 did not select P2";

    // Unplugged: the device and its registry entry go. Plugged back in at the same COM name,
    // the console's measures resume.
    ASSERT_TRUE(dongle.HangUp());
    Wine.UnplugComPort(DonglePort);
    std::this_thread::sleep_for(1500ms);
    ASSERT_TRUE(program.Running()) << program.Err();
    const std::uint64_t replugged = dongle.NextHostFrameSequence();
    std::string error;
    ASSERT_TRUE(dongle.Reconnect(&error)) << error;
    ASSERT_TRUE(Wine.PlugComPort(DonglePort, dongle.SlavePath(), error)) << error;
    EXPECT_TRUE(dongle.WaitForHostFrame(kStartMeasures, 20s, replugged))
        << "the measures did not resume after the replug";

    // A second start, in the session's words: the running window comes to the front.
    ProgramProcess second(Wine.Command({TRIMORA_WINDOWS_PROGRAM}), Wine.Environment(),
                          Scratch.Path(), "windows-second-start");
    EXPECT_EQ(test::RunToEnd(second, 20s), 0) << second.Err();
    EXPECT_NE(second.Err().find(
                  "trimora: Trimora already runs in your session: its window comes to the front"),
              std::string::npos)
        << second.Err();
    ASSERT_TRUE(program.Running()) << program.Err();
    // The usage names Windows' ports and ways to end, none of Linux's.
    ProgramProcess help(Wine.Command({TRIMORA_WINDOWS_PROGRAM, "--help"}), Wine.Environment(),
                        Scratch.Path(), "windows-help");
    EXPECT_EQ(test::RunToEnd(help, 20s), 0) << help.Err();
    // Its lines end in CR LF, as a Windows program's text output does.
    EXPECT_NE(help.Out().find("  --port NAME         try this serial port first (COM7)\r\n"),
              std::string::npos)
        << help.Out();
    EXPECT_NE(help.Out().find("Logging off"), std::string::npos) << help.Out();
    for (const char* linuxWord : {"ttyUSB", "/dev/", "SIGINT", "SIGTERM", "trimora-dongle-sim"})
        EXPECT_EQ(help.Out().find(linuxWord), std::string::npos) << linuxWord << "\n" << help.Out();

    // Closed as the operator closes it: the shut-down frames still reach the dongle.
    const std::uint64_t closing = dongle.NextHostFrameSequence();
    const auto current = test::FindWindow("^Trimora", 5s, Scratch.Path());
    ASSERT_TRUE(current);
    ASSERT_TRUE(test::CloseLikeUser(*current, Scratch.Path()));
    EXPECT_EQ(program.Wait(20s), 0) << program.Err();
    static_cast<void>(dongle.WaitForHostFrame(kRemoveAll, 2s, closing));
    EXPECT_TRUE(SentInOrder(SentSince(dongle, closing),
                            {kStopMeasures, kRemoveConsole1, kCloseRegistration, kRemoveAll}));
}

TEST_F(WindowsProgram, KeepsTheCalibrationRecordInTheUsersLocalAppDataAsOnLinux) {
    sim::DongleSim dongle(DongleOnCom(DonglePort, true));
    PlugDongle(dongle, DonglePort);
    if (HasFatalFailure()) return;
    std::error_code ignored;
    std::vector<fs::path> folders;
    for (const auto& user : fs::directory_iterator(Wine.HostPath("C:\\users"), ignored)) {
        folders.push_back(user.path() / "AppData/Local/Trimora/records");
        fs::remove_all(folders.back(), ignored);
    }

    ProgramProcess program(Wine.Command({TRIMORA_WINDOWS_PROGRAM, "--port", "COM5"}),
                           Wine.Environment(), Scratch.Path(), "windows-records");
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(WaitForFrameWhileRunning(dongle, program, kStartMeasures, 60s)) << program.Err();
    // P1 on target long enough to be held, then a moment at P2 before the window closes.
    std::this_thread::sleep_for(4500ms);
    const std::uint64_t toP2 = dongle.NextHostFrameSequence();
    dongle.PressKey(sim::kKeyNextPoint, 1);
    EXPECT_TRUE(dongle.WaitForHostFrame(kLevelP2, 5s, toP2));
    std::this_thread::sleep_for(1000ms);
    const auto window = test::FindWindow("^Trimora", 5s, Scratch.Path());
    ASSERT_TRUE(window);
    ASSERT_TRUE(test::CloseLikeUser(*window, Scratch.Path()));
    EXPECT_EQ(program.Wait(20s), 0) << program.Err();

    std::string text, file;
    for (const fs::path& folder : folders)
        for (const auto& entry : fs::directory_iterator(folder, ignored)) {
            file = entry.path().filename().string();
            std::ifstream in(entry.path(), std::ios::binary);
            text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    ASSERT_FALSE(text.empty()) << "no record file in the user's local application data";
    EXPECT_EQ(file.size(), std::string("2026-12-13.csv").size()) << file;
    // The Linux program's format, with CR LF line ends.
    EXPECT_EQ(text.rfind("date_time,console_id,console_serial,console_version,dongle_serial,"
                         "dongle_version,port,point,level,target_kmh,seconds_at_point,"
                         "seconds_in_zone,longest_stretch_s,mean_kmh,lowest_kmh,highest_kmh,"
                         "held\r\n",
                         0),
              0u)
        << text;
    std::size_t lineEnds = 0;
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) {
        EXPECT_EQ(text[at - 1], '\r');
        ++lineEnds;
    }
    EXPECT_EQ(lineEnds, 3u) << text;
    const auto rows = ReadCsv(text);
    ASSERT_EQ(rows.size(), 3u) << text;
    for (const auto& row : {rows[1], rows[2]}) {
        ASSERT_EQ(row.size(), 17u);
        EXPECT_EQ(row[1], "1");
        EXPECT_EQ(row[2], "0x00A001");
        EXPECT_EQ(row[3], "0x12");
        EXPECT_EQ(row[4], "0x0A0B0C");
        EXPECT_EQ(row[5], "0x78");
        EXPECT_EQ(row[6], "COM5");
    }
    EXPECT_EQ(rows[1][7], "P1");
    EXPECT_EQ(rows[1][16], "yes");
    EXPECT_EQ(rows[2][7], "P2");
    EXPECT_EQ(rows[2][16], "no");

    // The summary, in a Windows console's line ends.
    ProgramProcess summary(
        Wine.Command({TRIMORA_WINDOWS_PROGRAM, "--records-summary", file.substr(0, 10)}),
        Wine.Environment(), Scratch.Path(), "windows-records-summary");
    EXPECT_EQ(test::RunToEnd(summary, 20s), 0) << summary.Err();
    EXPECT_NE(summary.Out().find(", held P1, not held P2\r\n"), std::string::npos) << summary.Out();
    EXPECT_NE(summary.Out().find("console 0x00A001: "), std::string::npos) << summary.Out();
}

namespace {

// The user's folders (HKCU's shell folders, which SHGetFolderPath reads) under a profile whose
// name the ANSI code page (1252 here) lacks, for one test: the prefix is shared, so the old
// values come back at the end.
class ProfileOutsideCodePage {
  public:
    static constexpr const char* Key =
        "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
    static constexpr const char* Profile =
        "C:\\users\\\xD0\x86\xD0\xB2\xD0\xB0\xD0\xBD \xC5\x81ukasz";

    explicit ProfileOutsideCodePage(test::WineSession& Wine) : FWine(Wine) {
        for (const char* name : {"AppData", "Local AppData"}) FOld[name] = Value(name);
        std::error_code ignored;
        fs::remove_all(Wine.HostPath(Profile), ignored);
        for (const auto& [name, folder] : {std::pair{"AppData", "\\AppData\\Roaming"},
                                           std::pair{"Local AppData", "\\AppData\\Local"}}) {
            fs::create_directories(Wine.HostPath(std::string(Profile) + folder), ignored);
            FSet = Set(name, std::string(Profile) + folder) && FSet;
        }
    }
    ~ProfileOutsideCodePage() {
        for (const auto& [name, value] : FOld)
            if (value.empty())
                FWine.Run({"reg", "delete", Key, "/v", name, "/f"});
            else
                Set(name, value);
        std::error_code ignored;
        fs::remove_all(FWine.HostPath(Profile), ignored);
    }
    bool Made() const { return FSet; }
    // A file of the profile, as a path here.
    std::string HostPath(const std::string& Inside) const {
        return FWine.HostPath(std::string(Profile) + "\\" + Inside);
    }

  private:
    bool Set(const std::string& Name, const std::string& Folder) {
        return FWine.Run(
                   {"reg", "add", Key, "/v", Name, "/t", "REG_EXPAND_SZ", "/d", Folder, "/f"}) == 0;
    }
    std::string Value(const std::string& Name) {
        std::string out;
        if (FWine.Run({"reg", "query", Key, "/v", Name}, &out) != 0) return {};
        const std::size_t type = out.find("REG_");
        if (type == std::string::npos) return {};
        const std::size_t value = out.find_first_not_of(' ', out.find(' ', type));
        const std::size_t end = out.find_first_of("\r\n", value);
        return value == std::string::npos ? std::string() : out.substr(value, end - value);
    }

    test::WineSession& FWine;
    std::map<std::string, std::string> FOld;
    bool FSet = true;
};

std::string HostFileText(const std::string& Path) {
    std::ifstream in(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

// A user whose name the code page lacks: the port is remembered and read back, the record kept,
// the trace written where --trace says, with Windows' line ends, and the settings file's size
// guard holds on that path.
TEST_F(WindowsProgram, KeepsItsFilesInAProfileOutsideTheCodePage) {
    ProfileOutsideCodePage profile(Wine);
    ASSERT_TRUE(profile.Made());
    sim::DongleSim dongle(DongleOnCom(DonglePort, true));
    PlugDongle(dongle, DonglePort);
    if (HasFatalFailure()) return;

    const std::string trace =
        std::string(ProfileOutsideCodePage::Profile) + "\\\xC5\xBC\xC3\xB3\xC5\x82w \xD0\xB6.log";
    ProgramProcess program(
        Wine.Command({TRIMORA_WINDOWS_PROGRAM, "--port", "COM5", "--trace", trace}),
        Wine.Environment(), Scratch.Path(), "windows-profile");
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(WaitForFrameWhileRunning(dongle, program, kStartMeasures, 60s)) << program.Err();
    std::this_thread::sleep_for(1500ms);
    const auto window = test::FindWindow("^Trimora", 5s, Scratch.Path());
    ASSERT_TRUE(window);
    ASSERT_TRUE(test::CloseLikeUser(*window, Scratch.Path()));
    EXPECT_EQ(program.Wait(20s), 0) << program.Err();

    const std::string conf = profile.HostPath("AppData\\Roaming\\Trimora\\Trimora.conf");
    EXPECT_NE(HostFileText(conf).find("Port=COM5"), std::string::npos)
        << "nothing remembered in " << conf << "\n"
        << program.Err();
    std::error_code ignored;
    std::size_t records = 0;
    for (const auto& entry :
         fs::directory_iterator(profile.HostPath("AppData\\Local\\Trimora\\records"), ignored))
        records += entry.path().extension() == ".csv" ? 1 : 0;
    EXPECT_EQ(records, 1u) << program.Err();
    const std::string traced = HostFileText(Wine.HostPath(trace));
    EXPECT_NE(traced.find("->3E0A00000021"), std::string::npos)
        << "no trace in " << Wine.HostPath(trace) << "\n"
        << program.Err();
    std::size_t lineEnds = 0;
    for (std::size_t at = traced.find('\n'); at != std::string::npos;
         at = traced.find('\n', at + 1), ++lineEnds)
        ASSERT_TRUE(at > 0 && traced[at - 1] == '\r') << "a line ended by LF alone:\n" << traced;
    EXPECT_GT(lineEnds, 3u);

    // Read back: the search would begin there. Wine gives the COM ports a test maps no device,
    // and a remembered port without one is passed over, so the file names wine's own COM1.
    std::string remembered = HostFileText(conf);
    if (const std::size_t at = remembered.find("Port=COM5"); at != std::string::npos)
        remembered.replace(at, 9, "Port=COM1");
    std::ofstream(conf, std::ios::binary | std::ios::trunc) << remembered;
    ProgramProcess listed(Wine.Command({TRIMORA_WINDOWS_PROGRAM, "--list-ports"}),
                          Wine.Environment(), Scratch.Path(), "windows-profile-list");
    EXPECT_EQ(test::RunToEnd(listed, 30s), 0) << listed.Err();
    EXPECT_EQ(listed.Out().rfind("COM1", 0), 0u) << listed.Out();
    EXPECT_NE(listed.Out().find("remembered: the dongle answered here last time"),
              std::string::npos)
        << listed.Out() << listed.Err();

    // A settings file far beyond what the program writes is not read on that path either.
    {
        fs::create_directories(fs::path(conf).parent_path(), ignored);
        std::ofstream big(conf, std::ios::binary | std::ios::trunc);
        big << "[Dongle]\r\nPort=COM5\r\n" << std::string(1300 * 1024, ';') << "\r\n";
    }
    ProgramProcess guarded(Wine.Command({TRIMORA_WINDOWS_PROGRAM, "--list-ports"}),
                           Wine.Environment(), Scratch.Path(), "windows-profile-guard");
    EXPECT_EQ(test::RunToEnd(guarded, 30s), 0) << guarded.Err();
    EXPECT_NE(guarded.Err().find(std::string(ProfileOutsideCodePage::Profile) +
                                 "\\AppData\\Roaming\\Trimora\\Trimora.conf is larger than 64 "
                                 "KiB: ignored"),
              std::string::npos)
        << guarded.Err();
    EXPECT_EQ(guarded.Out().find("remembered"), std::string::npos) << guarded.Out();
}
