// The dongle's answers to what the host sends, through a real pseudo-terminal.
#include <gtest/gtest.h>

#include <thread>

#include "tests/tools/SimTestSupport.h"
#include "tools/dongle_sim/MonotonicClock.h"

using namespace trimora;
using namespace trimora::test;
using namespace std::chrono_literals;

TEST(DongleRequests, VersionReplyArrivesWithinTheProbeWait) {
    SimLine line;
    line.Host->Send("3E0A00000021");
    // The host's probe waits 200 ms for exactly this frame.
    EXPECT_EQ(HexOf(line.Host->ReadFrame(200ms)), "3E0A0001780021");
}

TEST(DongleRequests, RequestsAndTheirAnswers) {
    struct Case {
        const char* what;
        const char* request;
        const char* reply;  // empty: no answer
    };
    const Case cases[] = {
        {"serial number", "3E0900000021", "3E0900030A0B0C0021"},
        {"number of consoles, none joined", "3E0400000021", "3E040001000021"},
        {"firmware", "3E1500000021", "3E15000201040021"},
        {"open registration", "3E0200000021", "3E020001000021"},
        {"close registration", "3E0300000021", "3E020001000021"},
        {"version of a console that has not joined", "3E0A05000021", ""},
        {"remove when no console has joined", "3E06FF000021", ""},
        {"unknown command", "3E7700000021", ""},
        {"frame failing the check", "3E0A00010021", ""},
        {"resistances", "3E10000200000021", ""},
    };
    // One simulator serves all the cases in order, so their state carries over. Registration is
    // opened and then closed at once, before console 1's 100 ms join delay runs out. That keeps
    // every console out, which the later "not joined" and "no console" cases depend on.
    SimLine line;
    for (const Case& c : cases) {
        line.Host->Send(c.request);
        // A reply is awaited for up to 1000 ms, but silence only needs 150 ms, so the silent cases
        // stay short. Every case shares one line, so an answer that came late would be read as the
        // next case's reply and fail there.
        const auto reply = line.Host->ReadFrame(*c.reply ? 1000ms : 150ms);
        EXPECT_EQ(HexOf(reply), *c.reply ? c.reply : "(nothing)") << c.what;
    }
}

TEST(DongleRequests, DataBytesNeverCarryTheEndByte) {
    auto config = FastConfig();
    // Traced from the expectations: each 21 byte inside the data goes out as 22, so 0x21AB21
    // becomes 22AB22 and version 0x21 becomes 22. Only the final byte of a frame is ever 21.
    config.Serial = 0x21AB21;
    config.Version = 0x21;
    SimLine line(config);
    line.Host->Send("3E0900000021");
    EXPECT_EQ(HexOf(line.Host->ReadFrame()), "3E09000322AB220021");
    line.Host->Send("3E0A00000021");
    EXPECT_EQ(HexOf(line.Host->ReadFrame()), "3E0A0001220021");
}

TEST(DongleRequests, RegistrationLetsTheConsoleJoinAfterItsDelay) {
    SimLine line;  // console 1 joins 100 ms after registration opens
    const auto opened = std::chrono::steady_clock::now();
    line.Host->Send("3E0200000021");
    EXPECT_EQ(HexOf(line.Host->ReadFrame()), "3E020001000021");
    // The join notice comes unasked, with command 05 and the console's id, 01, as its one data
    // byte.
    EXPECT_EQ(HexOf(line.Host->ReadFrame(2s)), "3E050001010021");
    // The lower bound is set a little under the 100 ms delay, measured from just before the open
    // request is sent.
    EXPECT_GE(std::chrono::steady_clock::now() - opened, 90ms);

    line.Host->Send("3E0400000021");
    EXPECT_EQ(HexOf(line.Host->ReadFrame()), "3E040001010021");
    line.Host->Send("3E0A01000021");  // the console's own version
    EXPECT_EQ(HexOf(line.Host->ReadFrame()), "3E0A0101120021");
    line.Host->Send("3E0301000021");
    EXPECT_EQ(HexOf(line.Host->ReadFrame()), "3E020001010021");
    EXPECT_FALSE(line.Sim.RegistrationOpen());
}

TEST(DongleRequests, ClosingRegistrationBeforeTheDelayKeepsTheConsoleOut) {
    SimLine line;
    line.Host->Send("3E0200000021");
    line.Host->Send("3E0300000021");
    line.Host->ReadFrame();
    line.Host->ReadFrame();
    // Both requests are sent before either reply is read. A 300 ms wait outlasts the join delay,
    // so a join that closing had failed to stop would show up here.
    EXPECT_EQ(HexOf(line.Host->ReadFrame(300ms)), "(nothing)");
    EXPECT_TRUE(line.Sim.JoinedConsoles().empty());
}

TEST(DongleRequests, RemoveForgetsConsolesAndNotifiesFromTheDongle) {
    auto config = FastConfig();
    config.Consoles = {sim::ConsoleConfig{}, sim::ConsoleConfig{}, sim::ConsoleConfig{}};
    for (std::uint8_t i = 0; i < 3; ++i) {
        config.Consoles[i].Id = static_cast<std::uint8_t>(i + 1);
        // With no delay, all three consoles join as soon as registration opens. Waiting for
        // console 3's notice then means all three have joined.
        config.Consoles[i].JoinDelayMs = 0;
    }
    SimLine line(config);
    line.Host->Send("3E0200000021");
    ASSERT_TRUE(line.Host->WaitFrame("3E05000103"));
    line.Host->Send("3E0300000021");
    // Drain drops the reply to the close request and any join notices still queued, so the remove
    // checks below see only their own frames.
    line.Host->Drain();

    line.Host->Send("3E0602000021");  // one console
    EXPECT_EQ(HexOf(line.Host->ReadFrame()), "3E060001020021");
    line.Host->Send("3E0602000021");  // already gone: nothing
    EXPECT_EQ(HexOf(line.Host->ReadFrame(150ms)), "(nothing)");
    // FF removes every console that is still joined. One notice comes per console, here 1 and then
    // 3.
    line.Host->Send("3E06FF000021");  // all the others
    EXPECT_EQ(HexOf(line.Host->ReadFrame()), "3E060001010021");
    EXPECT_EQ(HexOf(line.Host->ReadFrame()), "3E060001030021");
    line.Host->Send("3E0400000021");
    EXPECT_EQ(HexOf(line.Host->ReadFrame()), "3E040001000021");

    // Forgotten consoles come back when registration opens again.
    line.Host->Send("3E0200000021");
    EXPECT_TRUE(line.Host->WaitFrame("3E05000103"));
}

TEST(DongleRequests, LogHoldsWhatTheHostSentInOrder) {
    SimLine line;
    const std::uint64_t before = sim::MonotonicNs();
    // Noise before a frame is not logged; a frame cut short by an inner 21 is, as cut.
    line.Host->SendBytes(HexToBytes("78793E0400000021"));
    line.Host->Send("3E0A00000021");
    // Its data byte 21 ends this frame early, so the log holds 3E13000121. The 000021 left over
    // matches none of the log's entries.
    line.Host->Send("3E13000121000021");
    line.Host->Send("3E130001000021");
    // Waiting for the last frame ensures the three frames sent before it are in the log too.
    ASSERT_TRUE(line.Sim.WaitForHostFrame("3E13000100", 2s));

    const auto frames = line.Sim.HostFrames();
    std::vector<std::string> hex;
    for (const auto& f : frames) hex.push_back(f.Hex);
    EXPECT_EQ(hex, (std::vector<std::string>{"3E0400000021", "3E0A00000021", "3E13000121",
                                             "3E130001000021"}));
    // Sequences count from 0 with no gaps. Timestamps never go backwards and are no earlier than
    // the clock reading taken before sending.
    std::uint64_t last = before;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].Sequence, i);
        EXPECT_GE(frames[i].TimeNs, last);
        EXPECT_EQ(frames[i].Bytes, HexToBytes(frames[i].Hex));
        last = frames[i].TimeNs;
    }
}

TEST(DongleRequests, WaitForHostFrameWakesOnArrivalAndTimesOut) {
    SimLine line;
    // Nothing has been sent yet, so the wait runs out and returns no frame.
    EXPECT_FALSE(line.Sim.WaitForHostFrame("3E0A", 50ms));

    // The 50 ms sleep lets the wait below start blocking before any frame arrives, so it must wake
    // when one does.
    std::thread writer([&] {
        std::this_thread::sleep_for(50ms);
        line.Host->Send("3E0400000021");
        line.Host->Send("3E0A00000021");
    });
    // The pattern is matched as a prefix. The 3E04 frame is skipped, and the match is the second
    // frame logged, sequence 1.
    const auto found = line.Sim.WaitForHostFrame("3e0a", 5s);  // case does not matter
    writer.join();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->Hex, "3E0A00000021");
    EXPECT_EQ(found->Sequence, 1u);

    // From skips what came before.
    const std::uint64_t next = line.Sim.NextHostFrameSequence();
    EXPECT_FALSE(line.Sim.WaitForHostFrame("3E0A", 50ms, next));
    line.Host->Send("3E0A00000021");
    const auto again = line.Sim.WaitForHostFrame("3E0A", 2s, next);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->Sequence, next);
}

TEST(DongleRequests, AJoinedConsoleSaysWhoItIsUnlessMadeNotTo) {
    for (const bool answers : {true, false}) {
        SCOPED_TRACE(answers ? "answering console" : "console ignoring the requests");
        sim::SimConfig config = FastConfig();
        sim::ConsoleConfig console;
        console.Id = 2;
        // The console never joins by itself within the test; JoinConsole adds it at once.
        console.JoinDelayMs = 60000;  // joins only when told
        console.Serial = 0x00A002;
        console.Version = 0x12;
        console.AnswersIdentity = answers;
        config.Consoles = {console};
        SimLine line(config);
        ASSERT_TRUE(line.Sim.JoinConsole(2));
        static_cast<void>(line.Host->ReadFrame(1000ms));  // the add notification
        line.Host->Send("3E0902000021");
        // Serial 0x00A002 goes out as three data bytes, 00A002, in a frame addressed to console
        // 02.
        EXPECT_EQ(HexOf(line.Host->ReadFrame(answers ? 1000ms : 150ms)),
                  answers ? "3E09020300A0020021" : "(nothing)");
        line.Host->Send("3E0A02000021");
        EXPECT_EQ(HexOf(line.Host->ReadFrame(answers ? 1000ms : 150ms)),
                  answers ? "3E0A0201120021" : "(nothing)");
    }
}
