/*
 * Drives X tools as child programs through RunProgram, with their work files in Scratch.
 * WindowManager starts openbox and polls until it manages the display. FindWindow polls xdotool
 * for a visible window by title and reads its position and size from xwininfo, and CloseLikeUser
 * and PressKeyIn type keys into that window with xdotool. ScreenPicture::Grab captures the root
 * window, cuts it to the window's rectangle as an 8-bit PPM and loads the pixels, which At,
 * ColumnsOf and Count then read.
 */
#include "tests/wine/DesktopTools.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "tests/common/ProgramProcess.h"

namespace trimora::test {

namespace {

using namespace std::chrono_literals;

// Goes through sh -c so that pipes and redirections in Command work; the run is limited to 30 s.
ProgramOutcome Shell(const std::string& Command, const std::string& Scratch) {
    return RunProgram({"sh", "-c", Command}, Scratch, 30s);
}

// Wraps Text in single quotes for sh, and each quote inside becomes '\'' (close, escaped quote,
// reopen), so it's becomes 'it'\''s'.
std::string Quoted(const std::string& Text) {
    std::string quoted = "'";
    for (char c : Text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace

// Fails at once if openbox cannot be started; otherwise polls every 20 ms until it manages the
// display or kStartLimit passes.
bool WindowManager::Start(const std::string& Folder, std::string& Error) {
    FOpenbox.emplace(Folder);
    if (!FOpenbox->Start()) {
        Error = "cannot run openbox (package openbox)";
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + OpenboxProcess::kStartLimit;
    while (!FOpenbox->Managing()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            Error = "openbox did not take the display over within " +
                    std::to_string(OpenboxProcess::kStartLimit.count()) + " s";
            return false;
        }
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// Polls every 200 ms until Timeout and uses only the first id that xdotool prints. A window whose
// xwininfo output gives no positive width counts as not found yet, and the search runs again.
std::optional<DesktopWindow> FindWindow(const std::string& Title, std::chrono::milliseconds Timeout,
                                        const std::string& Scratch) {
    const auto deadline = std::chrono::steady_clock::now() + Timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        ProgramOutcome found =
            RunProgram({"xdotool", "search", "--onlyvisible", "--name", Title}, Scratch, 10s);
        std::istringstream ids(found.Out);
        std::string id;
        if (ids >> id) {
            // xwininfo, not xdotool's geometry: under a reparenting window manager xdotool counts
            // the frame's title bar twice.
            ProgramOutcome shape = RunProgram({"xwininfo", "-id", id}, Scratch, 10s);
            DesktopWindow window;
            window.Id = id;
            std::istringstream lines(shape.Out);
            for (std::string line; std::getline(lines, line);) {
                const auto colon = line.find(':');
                if (colon == std::string::npos) continue;
                const std::string key = line.substr(0, colon);
                // atoi reads the number after the colon, and a value that is not a number gives 0.
                // Width and Height are matched exactly, with their two leading spaces, so a longer
                // key that merely contains those words is not taken.
                const int value = std::atoi(line.c_str() + colon + 1);
                if (key.find("Absolute upper-left X") != std::string::npos) window.X = value;
                if (key.find("Absolute upper-left Y") != std::string::npos) window.Y = value;
                if (key == "  Width") window.Width = value;
                if (key == "  Height") window.Height = value;
            }
            if (window.Width > 0) return window;
        }
        std::this_thread::sleep_for(200ms);
    }
    return std::nullopt;
}

bool CloseLikeUser(const DesktopWindow& Window, const std::string& Scratch) {
    return PressKeyIn(Window, "alt+F4", Scratch);
}

bool PressKeyIn(const DesktopWindow& Window, const std::string& Key, const std::string& Scratch) {
    // --sync waits until the window is active before the key is sent, and --clearmodifiers
    // releases any modifier keys held at that moment. Success means xdotool exited with status 0.
    return RunProgram(
               {"xdotool", "windowactivate", "--sync", Window.Id, "key", "--clearmodifiers", Key},
               Scratch, 10s)
               .Status == 0;
}

std::optional<ScreenPicture> ScreenPicture::Grab(const DesktopWindow& Window,
                                                 const std::string& Scratch,
                                                 const std::string& PngPath) {
    // The screen as X shows it, cut to the window: what the operator would see.
    const std::string ppm = Scratch + "/grab.ppm";
    // pnmcut takes left, top, width and height, so the cut is the window's rectangle in
    // root-window coordinates.
    const std::string cut = " | pnmcut " + std::to_string(Window.X) + " " +
                            std::to_string(Window.Y) + " " + std::to_string(Window.Width) + " " +
                            std::to_string(Window.Height);
    const ProgramOutcome grabbed =
        // xwdtopnm gives 16 bits a channel for some visuals: 8 are read below.
        Shell("xwd -root -silent | xwdtopnm 2>/dev/null" + cut + " | pnmdepth 255 > " + Quoted(ppm),
              Scratch);
    if (grabbed.Status != 0) {
        std::fprintf(stderr, "screen grab failed (%d): %s\n", grabbed.Status, grabbed.Err.c_str());
        return std::nullopt;
    }
    // The PNG copy is best effort: its exit status is not checked.
    if (!PngPath.empty()) Shell("pnmtopng " + Quoted(ppm) + " > " + Quoted(PngPath), Scratch);

    std::ifstream in(ppm, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    ScreenPicture picture;
    in >> magic >> picture.FWidth >> picture.FHeight >> maxValue;
    in.get();  // the one white-space character before the pixels
    // Only a binary PPM with 8-bit channels is accepted, which matches the three bytes per pixel
    // read below.
    if (magic != "P6" || maxValue != 255 || picture.FWidth <= 0 || picture.FHeight <= 0) {
        std::fprintf(stderr, "screen grab unreadable: %s %d %d %d\n", magic.c_str(), picture.FWidth,
                     picture.FHeight, maxValue);
        return std::nullopt;
    }
    picture.FRgb.resize(static_cast<std::size_t>(picture.FWidth) * picture.FHeight * 3);
    in.read(reinterpret_cast<char*>(picture.FRgb.data()),
            static_cast<std::streamsize>(picture.FRgb.size()));
    if (!in) {
        std::fprintf(stderr, "screen grab cut short\n");
        return std::nullopt;
    }
    return picture;
}

std::uint32_t ScreenPicture::At(int X, int Y) const {
    // A point outside the picture gives 0xFFFFFFFF, which no 0xRRGGBB colour equals, so ColumnsOf
    // and Count never match it.
    if (X < 0 || Y < 0 || X >= FWidth || Y >= FHeight) return 0xFFFFFFFFu;
    // Pixels are stored row by row, three bytes each: in a picture 10 pixels wide, pixel (2,1)
    // starts at byte (1*10+2)*3 = 36.
    const std::size_t i = (static_cast<std::size_t>(Y) * FWidth + X) * 3;
    return (std::uint32_t{FRgb[i]} << 16) | (std::uint32_t{FRgb[i + 1]} << 8) | FRgb[i + 2];
}

// A row Y outside the picture gives an empty list, because At returns 0xFFFFFFFF there.
std::vector<int> ScreenPicture::ColumnsOf(std::uint32_t Colour, int Y) const {
    std::vector<int> columns;
    for (int x = 0; x < FWidth; ++x)
        if (At(x, Y) == Colour) columns.push_back(x);
    return columns;
}

int ScreenPicture::Count(std::uint32_t Colour) const {
    int count = 0;
    for (int y = 0; y < FHeight; ++y)
        for (int x = 0; x < FWidth; ++x)
            if (At(x, y) == Colour) ++count;
    return count;
}

}  // namespace trimora::test
