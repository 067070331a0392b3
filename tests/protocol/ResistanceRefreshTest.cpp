/*
 * Tests the resistance side of TVelnWirelessProtocol. SetConsoleResistance fills a table indexed
 * by console number, and a timer fires OnBeforeSendResistance each tick. SendResistances encodes
 * the table as one frame and writes it to the line, which here is a pseudo-terminal read back byte
 * for byte. Table and LevelCall describe the expected table and the calls that should produce it.
 * The refresh tests change the table from inside the tick's event and check that each tick's frame
 * carries that change.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ProtocolOnPty.h"
#include "protocol/FrameCodec.h"
#include "runtime/Clock.h"
#include "support/DorvThdTimer.h"
#include "tests/common/PseudoTerminal.h"

using namespace trimora;
using namespace trimora::testing;
using namespace std::chrono_literals;

namespace {

// A resistance table of Size elements, all 0 but the given (console number, level) pairs.
std::vector<TVelnResistanceItem> Table(std::size_t Size,
                                       std::initializer_list<std::pair<int, int>> Levels) {
    // Pairs use 1-based console numbers, stored at index console - 1. at() throws if a pair names
    // a console beyond Size.
    std::vector<TVelnResistanceItem> t(Size);
    for (auto [console, level] : Levels) t.at(console - 1).Level = static_cast<std::uint8_t>(level);
    return t;
}

// Fields in the order SetConsoleResistance takes them. The cases show that Kind picks the level
// stored: 0 stores Level, 1 and 2 store AltLevel.
struct LevelCall {
    int Console, Level, AltLevel, Kind;
};

}  // namespace

// Every case starts from a fresh protocol, so no table carries over between them. For example, {2,
// 100, 60, 1} leaves console 1 at 0 and console 2 at 60.
TEST(ResistanceTable, StoresLevelsByConsoleNumberAndKind) {
    struct Case {
        const char* Name;
        std::vector<LevelCall> Calls;
        std::vector<TVelnResistanceItem> Expected;
    };
    const std::vector<Case> cases = {
        {"a console beyond the end grows the table with zeros",
         {{3, 100, 0, 0}},
         Table(3, {{3, 100}})},
        {"kind 1 stores the alternate level", {{2, 100, 60, 1}}, Table(2, {{2, 60}})},
        {"kind 2 stores both, the alternate remains", {{1, 100, 60, 2}}, Table(1, {{1, 60}})},
        {"another kind stores nothing, yet the table grows",
         {{1, 7, 0, 0}, {1, 100, 60, 3}, {2, 100, 60, 3}},
         Table(2, {{1, 7}})},
        {"numbers 0 and below change nothing",
         {{1, 7, 0, 0}, {0, 100, 0, 0}, {-1, 100, 0, 0}},
         Table(1, {{1, 7}})},
        {"254 is the last number the refresh frame carries",
         {{254, 9, 0, 0}},
         Table(254, {{254, 9}})},
        {"numbers above 254 are ignored",
         {{1, 7, 0, 0}, {255, 100, 0, 0}, {100000, 100, 0, 0}},
         Table(1, {{1, 7}})},
        {"the table never shrinks", {{5, 10, 0, 0}, {2, 20, 0, 0}}, Table(5, {{2, 20}, {5, 10}})},
    };
    for (const Case& c : cases) {
        TVelnWirelessProtocol p(nullptr);
        // The level calls need a counted console. The refresh test without one expects the table
        // to be emptied.
        p.PacketReceived(nullptr, Frame(0x05, 0, {1}));  // one console known
        for (const LevelCall& call : c.Calls)
            p.SetConsoleResistance(call.Console, static_cast<std::uint8_t>(call.Level),
                                   static_cast<std::uint8_t>(call.AltLevel),
                                   static_cast<std::uint8_t>(call.Kind));
        EXPECT_EQ(p.Resistances(), c.Expected) << c.Name;
    }
}

// A new protocol's timer is disabled, runs at 1000 ms, and reports zero elapsed and lap times. The
// interval setter writes straight through to the timer.
TEST(ResistanceTimer, IsSetUpDisabledAtHighestPriorityAndFollowsTheProperty) {
    TVelnWirelessProtocol p(nullptr);
    const TDorvThreadTimer& timer = *p.ResistanceTimer();
    EXPECT_FALSE(timer.Enabled());
    EXPECT_EQ(timer.Interval(), 1000u);
    EXPECT_EQ(timer.ThreadPriority(), TThreadPriority::tpHighest);
    EXPECT_EQ(timer.ElapsedTime(), 0u);
    EXPECT_EQ(timer.LapTime(), 0u);

    p.SetResistanceInterval(250);
    EXPECT_EQ(p.ResistanceInterval(), 250u);
    EXPECT_EQ(timer.Interval(), 250u);
    p.EnableResistanceTimer();
    EXPECT_TRUE(timer.Enabled());
    p.DisableResistanceTimer();
    EXPECT_FALSE(timer.Enabled());
}

// Frame layout, from the first case: 3E start, 10 command, 00 id, then N=04 (the dongle byte plus
// three levels). Next come the dongle byte 00 and levels 00 00 64, where 0x64 is 100 for console
// 3, then the reserved byte 00 and the end byte 21.
TEST(ResistanceFrame, CarriesADongleByteThenEveryLevel) {
    struct Case {
        std::vector<LevelCall> Calls;
        std::string Hex;
        std::string TraceLine;
    };
    const std::vector<Case> cases = {
        {{{3, 100, 0, 0}}, "3E100004000000640021", " Send resistance/s for 3console/s"},
        {{{1, 60, 0, 0}}, "3E100002003C0021", " Send resistance/s for 1console/s"},
        // The levels go as they are, an end byte among them too.
        {{{2, 0xFF, 0, 0}, {1, 0x21, 0, 0}},
         "3E1000030021FF0021",
         " Send resistance/s for 2console/s"},
    };
    for (const Case& c : cases) {
        const std::string& hex = c.Hex;
        // ConsoleJoins(1) makes a console counted before the levels are set, as the table
        // requires.
        test::PseudoTerminal pty;
        ProtocolOnLine line(pty.SlavePath());
        line.Connect();
        line.ConsoleJoins(1);
        for (const LevelCall& call : c.Calls)
            line.P.SetConsoleResistance(call.Console, static_cast<std::uint8_t>(call.Level), 0, 0);
        // The trace is cleared so the only line left is the one for the frame sent.
        line.Trace.Clear();

        line.P.SendResistances(nullptr);

        // Reads exactly one frame's worth of bytes, at two hex digits per byte, waiting up to 2 s.
        EXPECT_EQ(BytesToHex(pty.Read(hex.size() / 2, 2s)), hex);
        EXPECT_EQ(line.Trace.Lines(), std::vector<std::string>{"->" + hex + c.TraceLine});
    }
}

TEST(ResistanceRefresh, SendsTheTableOncePerTickWithTheChangesOfOnBeforeSendResistance) {
    test::PseudoTerminal pty;
    ProtocolOnLine line(pty.SlavePath());
    TVelnWirelessProtocol& p = line.P;
    line.Connect();
    line.ConsoleJoins(1);
    p.SetConsoleResistance(1, 0, 0, 0);
    std::vector<std::uint64_t> tickTimes;
    // The handler sets console 1's level to the tick number. Frame k must therefore carry level k,
    // which proves the change made in the event is sent in the same tick.
    p.OnBeforeSendResistance = [&] {
        tickTimes.push_back(GetTickCount64());
        // Numbers each tick's frame: the change must go into this very tick's frame.
        p.SetConsoleResistance(1, static_cast<std::uint8_t>(tickTimes.size()), 0, 0);
    };
    constexpr std::uint32_t kInterval = 200;
    p.SetResistanceInterval(kInterval);
    p.EnableResistanceTimer();

    test::PumpFor(1100ms);
    p.DisableResistanceTimer();

    const std::string sent = pty.ReadUntilQuiet(100ms);
    // At 200 ms over 1100 ms of pumping, about five ticks fall due. The bounds allow 2 to 6.
    ASSERT_GE(tickTimes.size(), 2u) << "about five ticks were due";
    EXPECT_LE(tickTimes.size(), 6u);
    std::string expected;
    // Each tick's expected frame is 3E 10 00 02 00 kk 00 21. With at most 6 ticks, k fits in one
    // byte.
    for (std::size_t k = 1; k <= tickTimes.size(); ++k)
        expected += HexToBytes("3E10000200" + Hex2(static_cast<std::uint32_t>(k)) + "0021");
    EXPECT_EQ(BytesToHex(sent), BytesToHex(expected)) << "one frame per tick, in tick order";
    // Consecutive ticks must be at least the interval apart, with 10 ms of slack.
    for (std::size_t k = 1; k < tickTimes.size(); ++k)
        EXPECT_GE(tickTimes[k] - tickTimes[k - 1], kInterval - 10) << "tick " << k;
}

TEST(ResistanceRefresh, WithoutACountedConsoleTicksRaiseTheEventAndSendNothing) {
    test::PseudoTerminal pty;
    ProtocolOnLine line(pty.SlavePath());
    TVelnWirelessProtocol& p = line.P;
    line.Connect();
    line.ConsoleJoins(1);
    // The level is set once while the console is counted and once after it leaves. Both calls must
    // leave the table empty.
    p.SetConsoleResistance(1, 50, 0, 0);
    line.ConsoleLeaves(1);
    p.SetConsoleResistance(1, 50, 0, 0);
    EXPECT_TRUE(p.Resistances().empty()) << "emptied while no console is counted";

    int ticks = 0;
    p.OnBeforeSendResistance = [&] { ++ticks; };
    p.SetResistanceInterval(50);
    p.EnableResistanceTimer();
    // At a 50 ms interval, 400 ms gives several ticks. Each raises the event, but the line stays
    // silent.
    test::PumpFor(400ms);
    p.DisableResistanceTimer();

    EXPECT_GE(ticks, 2);
    EXPECT_EQ(pty.ReadUntilQuiet(100ms), "");
}

// A line that stops taking bytes: a dongle holding CTS off (QEMU's FT232 always reports CTS, so a
// pseudo-terminal nobody reads stands in). The refresh goes on and the GUI thread is not held, no
// error is traced and nothing is recovered, a frame that waits past its write time-out (1 s + 100
// ms a byte) is dropped, and once the line drains whole frames arrive, the current table last.
TEST(ResistanceRefresh, AStalledLineHoldsNothingUpAndTheCurrentTableFollowsWhenItDrains) {
    test::PseudoTerminal pty;
    // Opened before the port makes the terminal exclusive; it fills the line once connected.
    const int filler = ::open(pty.SlavePath().c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(filler, 0);
    ProtocolOnLine line(pty.SlavePath());
    TVelnWirelessProtocol& p = line.P;
    line.Connect();
    line.ConsoleJoins(1);
    // The kernel moves bytes between its buffers a moment later: full is when a pause frees no
    // room.
    const std::string block(4096, 'x');
    // Each pass writes until a write fails, then sleeps 50 ms. The loop ends at the first pass in
    // which no write succeeds.
    for (bool tookMore = true; tookMore; std::this_thread::sleep_for(50ms)) {
        tookMore = false;
        while (::write(filler, block.data(), block.size()) > 0) tookMore = true;
        // Reached only when a write has returned a non-positive count, so errno belongs to that
        // write.
        ASSERT_EQ(errno, EAGAIN) << "the line never filled";
    }
    ::close(filler);

    std::vector<std::uint64_t> tickTimes;
    p.OnBeforeSendResistance = [&] {
        tickTimes.push_back(GetTickCount64());
        p.SetConsoleResistance(1, static_cast<std::uint8_t>(tickTimes.size()), 0, 0);
    };
    int disconnections = 0;
    p.OnDisconnection = [&] { ++disconnections; };
    line.Trace.Clear();
    p.SetResistanceInterval(200);
    p.EnableResistanceTimer();
    test::PumpFor(3000ms);
    p.DisableResistanceTimer();

    // 3000 ms at a 200 ms interval gives about fifteen ticks. Fewer than ten means ticks were held
    // up.
    ASSERT_GE(tickTimes.size(), 10u) << "the refresh stopped while the line was stalled";
    for (std::size_t k = 1; k < tickTimes.size(); ++k)
        EXPECT_LT(tickTimes[k] - tickTimes[k - 1], 1000u)
            << "the GUI thread was held at tick " << k;
    EXPECT_EQ(CountLines(line.Trace, "## Error in port writing"), 0);
    EXPECT_EQ(disconnections, 0);
    EXPECT_TRUE(p.Connected());

    std::string arrived = pty.ReadUntilQuiet(500ms);
    // Strips the filler bytes before the first frame. Each frame for one console is 8 bytes: 3E 10
    // 00 02 00 LL 00 21.
    arrived.erase(0, arrived.find_first_not_of('x'));
    ASSERT_EQ(arrived.size() % 8, 0u) << "a frame came cut: " << BytesToHex(arrived);
    const std::size_t frames = arrived.size() / 8;
    ASSERT_GE(frames, 1u);
    // Fewer frames than ticks: at least one frame must have been dropped after its write time-out.
    EXPECT_LT(frames, tickTimes.size()) << "no frame ran out of time";
    std::uint32_t previous = 0;
    for (std::size_t k = 0; k < frames; ++k) {
        const std::string hex = BytesToHex(arrived.substr(k * 8, 8));
        // Hex digits 10 and 11 hold the level byte. Everything else in the frame is fixed.
        ASSERT_EQ(hex.substr(0, 10) + hex.substr(12), "3E100002000021") << hex;
        const auto level = static_cast<std::uint32_t>(std::stoul(hex.substr(10, 2), nullptr, 16));
        // Levels are tick numbers, so strictly rising levels mean frames arrived in tick order.
        EXPECT_GT(level, previous) << "frames out of order: " << hex;
        previous = level;
    }
    // The last frame's level equals the tick count, so the final table was sent.
    EXPECT_EQ(previous, tickTimes.size()) << "the current table came last";
}
