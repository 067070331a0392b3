/*
 * Exercises how TVelnWirelessProtocol handles inbound dongle frames passed to PacketReceived:
 * which table each frame updates, which event it raises, which trace line it writes, and in what
 * order. A Harness routes every event and the trace pane's line-added hook into one journal, so
 * the order of events and trace writes can be compared as a list of strings. Each traced line is
 * "<-", the frame's bytes in hex, a space and a description; the bytes are start 0x3E, command,
 * console id, data length, data, a reserved byte and end 0x21. Table-driven cases cover each
 * command, and separate tests cover debug options, short and malformed frames, re-entrant handlers
 * and the heart-rate log file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <vector>

#include "ProtocolTestSupport.h"
#include "protocol/FrameCodec.h"
#include "protocol/WirelessProtocol.h"
#include "runtime/Clock.h"
#include "tests/common/FileContents.h"
#include "tests/common/ScratchFolder.h"

using namespace trimora;
using namespace trimora::testing;

namespace {

// A component whose events and trace lines are written, in order, into one journal.
class Harness {
  public:
    // The trace pane is attached only when asked, so one case can be checked both with and without
    // tracing; the OnLineAdded hook is set either way.
    explicit Harness(bool WithTracePane) {
        if (WithTracePane) P.SetDebugMemo(&Trace);
        Trace.OnLineAdded = [this](const std::string&) { Journal.push_back("trace"); };
        // Compares the address of the table it is handed with LastMeasure() to tell the
        // component's own table from a copy; every expected journal in this file says "own table".
        P.OnMeasuresReceived = [this](TVelnWirelessConsoleMeasures& val, std::uint8_t id) {
            Journal.push_back("measures " + std::to_string(id) +
                              (&val == &P.LastMeasure() ? " own table" : " a copy"));
        };
        P.OnNAck = [this](std::uint8_t id, std::uint8_t cmd) {
            Journal.push_back("nack " + std::to_string(id) + " " + std::to_string(cmd));
        };
        P.OnAck = [this] { Journal.push_back("ack"); };
        P.OnConsoleAdd = [this](std::int32_t id) {
            Journal.push_back("add " + std::to_string(id));
        };
        P.OnConsoleRemove = [this](std::int32_t id) {
            Journal.push_back("remove " + std::to_string(id));
        };
        P.OnConnection = [this] { Journal.push_back("connection"); };
        P.OnDisconnection = [this] { Journal.push_back("disconnection"); };
        P.OnBeforeSendResistance = [this] { Journal.push_back("before send"); };
        // Status and USB-disconnect handlers are wired as well, so any stray event raised by an
        // inbound frame shows up in the journal and fails the comparison.
        P.OnConnectionStatus = [this](std::int32_t, std::int32_t, TVelnConnectionStatus,
                                      const std::string&) { Journal.push_back("status"); };
        P.OnUsbDisconnect = [this] { Journal.push_back("usb"); };
    }

    // Hands over a whole frame as if the link had delivered it; the first argument is left null in
    // every test.
    void Receive(const std::string& F) { P.PacketReceived(nullptr, F); }

    TVelnWirelessProtocol P{nullptr};
    TMemo Trace;
    std::vector<std::string> Journal;
};

// One byte that each expected measure trace line carries between "n" and the console number, kept
// in one constant so all cases spell it the same way.
const std::string kDegree = "\xB0";

using Check = std::function<void(const TVelnWirelessProtocol&)>;

// Used for frames that must not touch the measure, console or resistance tables.
void NoTableChanged(const TVelnWirelessProtocol& p) {
    EXPECT_TRUE(p.LastMeasure().Items.empty());
    EXPECT_TRUE(p.ConsolesInfo().empty());
    EXPECT_TRUE(p.Resistances().empty());
}

// One table-driven case: a frame, the trace line it must produce, the expected journal and a check
// of the component's state afterwards.
struct Case {
    const char* what;
    std::string frame;
    std::string line;                  // the trace line, DebugTime false
    std::vector<std::string> journal;  // "trace" marks where the line is written
    Check check;
};

// Each case runs on a fresh Harness, so every check starts from empty tables and a console count
// of 0.
std::vector<Case> Cases() {
    using P = const TVelnWirelessProtocol&;
    return {
        {"measure",
         Frame(0x01, 3, {0x01, 0x2C, 72, 9, 4}),
         "<-3E010305012C480904"
         "0021 Data of console n" +
             kDegree + "3",
         {"measures 3 own table", "trace"},
         [](P p) {
             // The measure table grows to the console id plus one, 4 rows here, and the rows below
             // the frame's console stay default.
             ASSERT_EQ(p.LastMeasure().Items.size(), 4u);
             for (int i = 0; i < 3; ++i) EXPECT_EQ(p.LastMeasure().Items[i], TVelnMeasureItem{});
             const TVelnMeasureItem& m = p.LastMeasure().Items[3];
             EXPECT_EQ(m.ConsoleId, 3);
             // Speed is the first two data bytes, high byte first: 0x01, 0x2C gives 0x012C = 300.
             // HR, Aux and Keys are the next three bytes in turn.
             EXPECT_EQ(m.Speed, 300);
             EXPECT_EQ(m.HR, 72);
             EXPECT_EQ(m.Aux, 9);
             EXPECT_EQ(m.Keys, 4);
             // Distance is not in the frame and stays 0; a measure leaves the console table and
             // the count alone.
             EXPECT_EQ(m.Distance, 0.0);
             EXPECT_TRUE(p.ConsolesInfo().empty());
             EXPECT_EQ(p.ConsoleCount(), 0);
         }},
        {"measure at full speed",
         Frame(0x01, 0, {0xFF, 0xFF, 0, 0, 0}),
         "<-3E010005FFFF0000000021 Data of console n" + kDegree + "0",
         {"measures 0 own table", "trace"},
         [](P p) {
             ASSERT_EQ(p.LastMeasure().Items.size(), 1u);
             // 0xFF, 0xFF reads as 65535, so speed is taken as an unsigned 16-bit value.
             EXPECT_EQ(p.LastMeasure().Items[0].Speed, 65535);
         }},
        {"number of consoles",
         Frame(0x04, 0, {2}),
         "<-3E0400010200"
         "21 Number of Console : 2",
         {"trace"},
         [](P p) {
             // This reply raises no event, so only the trace marks it in the journal; it sets the
             // count to its data byte and CountReplyState to 2.
             EXPECT_EQ(p.ConsoleCount(), 2);
             EXPECT_EQ(p.CountReplyState(), 2);
             NoTableChanged(p);
         }},
        {"NACK 0E",
         Frame(0xFE, 2, {0x0E}),
         "<-3EFE02010E0021 NACK Cmd: 0E  IDConsole: 02",
         {"nack 2 14", "trace"},
         [](P p) {
             // A NACK grows the console table to the frame's id plus one and stores 2 for the
             // NACKed command in that row; the command is the single data byte, reported to OnNAck
             // as 14 for 0x0E.
             ASSERT_EQ(p.ConsolesInfo().size(), 3u);
             TVelnConsoleInfoItem expected;
             expected.AckState0E = 2;
             EXPECT_EQ(p.ConsolesInfo()[2], expected);
             EXPECT_EQ(p.ConsolesInfo()[0], TVelnConsoleInfoItem{});
         }},
        {"NACK 18/19/16/17",
         Frame(0xFE, 1, {0x17}),
         "<-3EFE0101170021 NACK Cmd: 17  IDConsole: 01",
         {"nack 1 23", "trace"},
         [](P p) {
             // The case name groups 0x18, 0x19, 0x16 and 0x17; only 0x17 is sent, and like 0x0E
             // its NACK stores 2.
             ASSERT_EQ(p.ConsolesInfo().size(), 2u);
             TVelnConsoleInfoItem expected;
             expected.AckState17 = 2;
             EXPECT_EQ(p.ConsolesInfo()[1], expected);
         }},
        {"NACK of an untracked command",
         Frame(0xFE, 0xAB, {0x13}),
         "<-3EFEAB01130021 NACK Cmd: 13  IDConsole: AB",
         {"nack 171 19", "trace"},
         NoTableChanged},
        {"ACK 18",
         Frame(0xFF, 1, {0x18}),
         "<-3EFF0101180021 ACK",
         {"ack", "trace"},
         [](P p) {
             // OnAck receives nothing, but the ACKed command is still recorded in the frame's
             // console row: 0x18 gives state 1.
             ASSERT_EQ(p.ConsolesInfo().size(), 2u);
             TVelnConsoleInfoItem expected;
             expected.AckState18 = 1;
             EXPECT_EQ(p.ConsolesInfo()[1], expected);
         }},
        {"ACK 19",
         Frame(0xFF, 0, {0x19}),
         "<-3EFF0001190021 ACK",
         {"ack", "trace"},
         [](P p) {
             ASSERT_EQ(p.ConsolesInfo().size(), 1u);
             EXPECT_EQ(p.ConsolesInfo()[0].AckState19, 1);
             // An ACK of 0x19 leaves the neighbouring 0x16 state at 0.
             EXPECT_EQ(p.ConsolesInfo()[0].AckState16, 0);
         }},
        {"ACK 0E",
         Frame(0xFF, 0, {0x0E}),
         "<-3EFF00010E0021 ACK",
         {"ack", "trace"},
         [](P p) {
             ASSERT_EQ(p.ConsolesInfo().size(), 1u);
             // An ACK of 0x0E stores 5, not 1 as for 0x18 and 0x19, while a NACK of 0x0E stores 2.
             EXPECT_EQ(p.ConsolesInfo()[0].AckState0E, 5);
         }},
        {"ACK of an untracked command",
         Frame(0xFF, 0, {0x13}),
         "<-3EFF0001130021 ACK",
         {"ack", "trace"},
         NoTableChanged},
        {"console add",
         Frame(0x05, 0, {4}),
         "<-3E050001040021 Console Add ID=4",
         {"trace", "add 4"},
         [](P p) {
             // The added console's id comes from the data byte, not the frame's id byte: the count
             // goes to 1 and row 4 gets ConsoleId 4 and Present. Unlike measures, ACKs and NACKs,
             // add and remove write their trace line before they raise their event.
             EXPECT_EQ(p.ConsoleCount(), 1);
             ASSERT_EQ(p.ConsolesInfo().size(), 5u);
             TVelnConsoleInfoItem expected;
             expected.ConsoleId = 4;
             expected.Present = true;
             EXPECT_EQ(p.ConsolesInfo()[4], expected);
             EXPECT_EQ(p.ConsolesInfo()[0], TVelnConsoleInfoItem{})
                 << "the frame's id byte is unused";
         }},
        {"console remove with none counted",
         Frame(0x06, 9, {4}),
         "<-3E060901040021 Console Remove ID=4",
         {"trace", "remove 4"},
         [](P p) {
             // With nothing counted, a remove keeps the count at 0; the table still grows to 5
             // rows, but row 4 stays default.
             EXPECT_EQ(p.ConsoleCount(), 0);
             ASSERT_EQ(p.ConsolesInfo().size(), 5u);
             EXPECT_EQ(p.ConsolesInfo()[4], TVelnConsoleInfoItem{});
         }},
        {"registration reply",
         Frame(0x02, 0, {3}),
         "<-3E020001030021 Open Dongle Cons.Nbr.=3",
         {"trace"},
         [](P p) {
             // Like the number-of-consoles reply, the registration reply sets the count from its
             // data byte, but it leaves CountReplyState at 0.
             EXPECT_EQ(p.ConsoleCount(), 3);
             EXPECT_EQ(p.CountReplyState(), 0);
             NoTableChanged(p);
         }},
        {"serial reply",
         Frame(0x09, 0, {0x00, 0x01, 0x00}),
         "<-3E090003000100"
         "0021 Serial Nbr.= 0x000100 ID = 0",
         {"trace"},
         [](P p) {
             // The serial number is three data bytes, high byte first: 0x00, 0x01, 0x00 gives
             // 0x000100 = 256.
             ASSERT_EQ(p.ConsolesInfo().size(), 1u);
             TVelnConsoleInfoItem expected;
             expected.SerialNumber = 256;
             EXPECT_EQ(p.ConsolesInfo()[0], expected);
         }},
        {"largest serial",
         Frame(0x09, 2, {0xFF, 0xFE, 0xFD}),
         "<-3E090203FFFEFD0021 Serial Nbr.= 0xFFFEFD ID = 2",
         {"trace"},
         [](P p) {
             ASSERT_EQ(p.ConsolesInfo().size(), 3u);
             // 0xFFFEFD comes through whole, so no byte is sign-extended.
             EXPECT_EQ(p.ConsolesInfo()[2].SerialNumber, 0xFFFEFD);
         }},
        {"version reply",
         Frame(0x0A, 0, {0x78}),
         "<-3E0A0001780021 Version Nbr.= 0x78 ID = 0",
         {"trace"},
         [](P p) {
             ASSERT_EQ(p.ConsolesInfo().size(), 1u);
             TVelnConsoleInfoItem expected;
             expected.Version = 0x78;
             EXPECT_EQ(p.ConsolesInfo()[0], expected);
         }},
        {"firmware reply",
         Frame(0x15, 1, {0x02, 0x0A}),
         "<-3E150102020A0021 Firmware Version Nbr.= 0x020A ID = 1",
         {"trace"},
         [](P p) {
             // The first data byte is the major number and the second the minor: 0x02, 0x0A gives
             // 2 and 10, traced together as 0x020A.
             ASSERT_EQ(p.ConsolesInfo().size(), 2u);
             TVelnConsoleInfoItem expected;
             expected.FirmwareMajor = 2;
             expected.FirmwareMinor = 10;
             EXPECT_EQ(p.ConsolesInfo()[1], expected);
         }},
        {"total rolls",
         Frame(0x0B, 2, {0xFF, 0xFF}),
         "<-3E0B0202FFFF0021 Total Rolls.= 2097120 ID = 2",
         {"trace"},
         [](P p) {
             ASSERT_EQ(p.ConsolesInfo().size(), 3u);
             // The two data bytes form a 16-bit value that is multiplied by 32: 0xFFFF is 65535,
             // and 65535 × 32 = 2097120.
             EXPECT_EQ(p.ConsolesInfo()[2].TotalRolls, 2097120);
         }},
        {"data ids",
         Frame(0x0F, 1, {3, 7, 8, 9}),
         "<-3E0F0104030708090021 Data ID=1",
         {"trace"},
         [](P p) {
             // The first data byte is the count and the ids follow it; the row holds 8 ids padded
             // with 0, and a non-empty report sets DataIdState to 1.
             ASSERT_EQ(p.ConsolesInfo().size(), 2u);
             TVelnConsoleInfoItem expected;
             expected.DataIdCount = 3;
             expected.DataIds = {7, 8, 9, 0, 0, 0, 0, 0};
             expected.DataIdState = 1;
             EXPECT_EQ(p.ConsolesInfo()[1], expected);
         }},
        {"unknown code",
         Frame(0x03, 0, {}),
         "<-3E0300000021 ??? unknown message",
         {"trace"},
         [](P p) {
             // An unknown command is traced as unknown and changes no table, count or reply state.
             NoTableChanged(p);
             EXPECT_EQ(p.ConsoleCount(), 0);
             EXPECT_EQ(p.CountReplyState(), 0);
         }},
    };
}

}  // namespace

// Runs each case twice, with and without a trace pane. Without the pane, the "trace" entries are
// dropped from the expected journal and the trace text is skipped, so tables and events must not
// depend on tracing.
TEST(PacketReceived, EachCommandUpdatesTracesAndRaisesInOrder) {
    for (const Case& c : Cases()) {
        for (bool pane : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (pane ? ", trace pane" : ", no trace pane"));
            Harness h(pane);
            // The tick readings bracket the call, and filled measure rows must carry a LastTick
            // taken while the frame was being decoded.
            const std::uint32_t before = GetTickCount();
            h.Receive(c.frame);
            const std::uint32_t after = GetTickCount();
            std::vector<std::string> journal;
            for (const std::string& e : c.journal)
                if (pane || e != "trace") journal.push_back(e);
            EXPECT_EQ(h.Journal, journal);
            if (pane) {
                EXPECT_EQ(h.Trace.Lines(), std::vector<std::string>{c.line});
            }
            c.check(h.P);
            // Only rows the frame filled are checked; untouched rows equal the default item and
            // are skipped.
            for (const TVelnMeasureItem& m : h.P.LastMeasure().Items) {
                if (m == TVelnMeasureItem{}) continue;
                EXPECT_LE(m.LastTick - before, after - before) << "tick read while decoding";
            }
        }
    }
}

// With DebugTime on, each trace line is prefixed with the time in LongTimeFormat; "[T]" makes the
// prefix a fixed string. When timed, the NACK line keeps only "NACK", while the other lines keep
// their full descriptions.
TEST(PacketReceived, TimePrefixWhenDebugTime) {
    FormatOverride fmt;
    fmt->LongTimeFormat = "[T]";
    Harness h(true);
    h.P.SetDebugTime(true);
    h.Receive(Frame(0x0A, 0, {0x78}));
    h.Receive(Frame(0xFE, 2, {0x0E}));  // this line drops its details when timed
    h.Receive(Frame(0x01, 1, {0, 1, 2, 3, 4}));
    h.Receive(Frame(0x03, 0, {}));
    EXPECT_EQ(h.Trace.Lines(), (std::vector<std::string>{
                                   "[T]<-3E0A0001780021 Version Nbr.= 0x78 ID = 0",
                                   "[T]<-3EFE02010E0021 NACK",
                                   "[T]<-3E010105000102030400"
                                   "21 Data of console n" +
                                       kDegree + "1",
                                   "[T]<-3E0300000021 ??? unknown message",
                               }));
}

// With a real format, the prefix must be a valid time of day: eight characters followed by the
// untimed line unchanged. The seconds bound of 61 lets a leap second pass.
TEST(PacketReceived, TimePrefixIsTheLocalTimeOfDay) {
    FormatOverride fmt;
    fmt->LongTimeFormat = "%H:%M:%S";
    Harness h(true);
    h.P.SetDebugTime(true);
    h.Receive(Frame(0xFF, 0, {0x13}));
    ASSERT_EQ(h.Trace.Count(), 1);
    const std::string& line = h.Trace.Line(0);
    ASSERT_EQ(line.size(), 8u + std::string("<-3EFF0001130021 ACK").size());
    EXPECT_EQ(line.substr(8), "<-3EFF0001130021 ACK");
    int hh = -1, mm = -1, ss = -1;
    char c1 = 0, c2 = 0;
    std::istringstream in(line.substr(0, 8));
    in >> hh >> c1 >> mm >> c2 >> ss;
    EXPECT_TRUE(hh >= 0 && hh < 24 && mm >= 0 && mm < 60 && ss >= 0 && ss < 61 && c1 == ':' &&
                c2 == ':')
        << line;
}

// DebugNoData drops only the measure's trace line. Its event, its heart-rate line "ID;console;HR"
// (here ID;2;61) and its decoded speed 0x0064 = 100 all remain, and other commands are still
// traced.
TEST(PacketReceived, DebugNoDataDropsOnlyMeasureLines) {
    Harness h(true);
    TMemo hr;
    h.P.SetDebugHR(&hr);
    h.P.SetDebugNoData(true);
    h.Receive(Frame(0x01, 2, {0, 100, 61, 0, 0}));
    h.Receive(Frame(0x0A, 0, {0x78}));
    EXPECT_EQ(h.Journal, (std::vector<std::string>{"measures 2 own table", "trace"}));
    EXPECT_EQ(h.Trace.Lines(),
              std::vector<std::string>{"<-3E0A0001780021 Version Nbr.= 0x78 ID = 0"});
    EXPECT_EQ(hr.Lines(), std::vector<std::string>{"ID;2;61"});
    EXPECT_EQ(h.P.LastMeasure().Items.at(2).Speed, 100);
}

// The count is a running tally of notices, not of distinct consoles: a repeated add counts twice,
// a remove clears Present and decrements, and the count stops at 0. A registration reply then
// overwrites the tally and raises no event.
TEST(PacketReceived, ConsoleCountFollowsAddAndRemoveNotices) {
    Harness h(false);
    const std::string add4 = Frame(0x05, 0, {4});
    const std::string remove4 = Frame(0x06, 0, {4});
    h.Receive(add4);
    h.Receive(add4);  // a repeated notice counts again
    EXPECT_EQ(h.P.ConsoleCount(), 2);
    h.Receive(remove4);
    EXPECT_EQ(h.P.ConsoleCount(), 1);
    EXPECT_FALSE(h.P.ConsolesInfo()[4].Present);
    h.Receive(remove4);
    h.Receive(remove4);  // never below 0
    EXPECT_EQ(h.P.ConsoleCount(), 0);
    h.Receive(Frame(0x02, 0, {7}));  // the dongle's own figure replaces the count
    EXPECT_EQ(h.P.ConsoleCount(), 7);
    EXPECT_EQ(h.Journal,
              (std::vector<std::string>{"add 4", "add 4", "remove 4", "remove 4", "remove 4"}));
}

// A shorter report overwrites only as many ids as it carries and sets the count to its own length,
// so 1..5 then 9, 8 leaves 9, 8, 3, 4, 5.
TEST(PacketReceived, DataIdReports) {
    Harness h(false);
    h.Receive(Frame(0x0F, 1, {5, 1, 2, 3, 4, 5}));
    h.Receive(Frame(0x0F, 1, {2, 9, 8}));  // shorter report: ids beyond it keep their values
    TVelnConsoleInfoItem expected;
    expected.DataIdState = 1;
    expected.DataIdCount = 2;
    expected.DataIds = {9, 8, 3, 4, 5, 0, 0, 0};
    EXPECT_EQ(h.P.ConsolesInfo().at(1), expected);

    // A count of 0 sets DataIdState to 3 and leaves the count and ids as they were.
    h.Receive(Frame(0x0F, 1, {0}));  // empty report: only the state changes
    expected.DataIdState = 3;
    EXPECT_EQ(h.P.ConsolesInfo().at(1), expected);

    // More than a row holds: the first 8 are kept.
    h.Receive(Frame(0x0F, 1, {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}));
    // The count byte of 10 is clamped to the 8 slots, ids 19 and 20 are dropped, and the table
    // keeps 2 rows.
    expected.DataIdState = 1;
    expected.DataIdCount = 8;
    expected.DataIds = {11, 12, 13, 14, 15, 16, 17, 18};
    EXPECT_EQ(h.P.ConsolesInfo().at(1), expected);
    EXPECT_EQ(h.P.ConsolesInfo().size(), 2u);
}

// A valid frame whose data field is shorter than its message needs: the bytes that are not
// there read as 0, never as the reserved or end byte that follow.
TEST(PacketReceived, MissingDataBytesReadAsZero) {
    // Frame's fourth argument sets the reserved byte. Using 0x55, or a byte that would be a
    // plausible value for the command, shows that reading past the data never picks it up.
    struct ShortCase {
        const char* what;
        std::string frame;
        std::string line;
        Check check;
    };
    using P = const TVelnWirelessProtocol&;
    const ShortCase cases[] = {
        {"measure without data", Frame(0x01, 2, {}, 0x55),
         "<-3E01020055"
         "21 Data of console n" +
             kDegree + "2",
         [](P p) {
             // With no data, the row is the default item apart from ConsoleId and LastTick, which
             // are cleared before the comparison.
             ASSERT_EQ(p.LastMeasure().Items.size(), 3u);
             TVelnMeasureItem m = p.LastMeasure().Items[2];
             EXPECT_EQ(m.ConsoleId, 2);
             m.ConsoleId = 0;
             m.LastTick = 0;
             EXPECT_EQ(m, TVelnMeasureItem{});
         }},
        {"measure with 3 of 5 bytes", Frame(0x01, 0, {0x01, 0x02, 0x03}, 0x55),
         "<-3E010003010203"
         "5521 Data of console n" +
             kDegree + "0",
         [](P p) {
             const TVelnMeasureItem& m = p.LastMeasure().Items.at(0);
             // The three bytes fill Speed with 0x0102 and HR with 3; Aux and Keys read 0 rather
             // than 0x55 or the end byte 0x21.
             EXPECT_EQ(m.Speed, 0x0102);
             EXPECT_EQ(m.HR, 3);
             EXPECT_EQ(m.Aux, 0);
             EXPECT_EQ(m.Keys, 0);
         }},
        {"version without data", Frame(0x0A, 0, {}, 0x78),
         "<-3E0A000078"
         "21 Version Nbr.= 0x00 ID = 0",
         [](P p) { EXPECT_EQ(p.ConsolesInfo().at(0).Version, 0); }},
        {"serial with one byte", Frame(0x09, 0, {0x12}, 0x55),
         "<-3E090001125521 Serial Nbr.= 0x120000 ID = 0",
         [](P p) { EXPECT_EQ(p.ConsolesInfo().at(0).SerialNumber, 0x120000); }},
        {"firmware with one byte", Frame(0x15, 0, {0x03}, 0x55),
         "<-3E150001035521 Firmware Version Nbr.= 0x0300 ID = 0",
         [](P p) { EXPECT_EQ(p.ConsolesInfo().at(0).FirmwareMinor, 0); }},
        {"total rolls with one byte", Frame(0x0B, 0, {0x01}, 0x55),
         "<-3E0B0001015521 Total Rolls.= 8192 ID = 0",
         [](P p) { EXPECT_EQ(p.ConsolesInfo().at(0).TotalRolls, 8192); }},
        {"data ids cut short", Frame(0x0F, 0, {4, 0x42}, 0x55),
         "<-3E0F0002044255"
         "21 Data ID=0",
         [](P p) {
             // The count byte says 4 but only one id follows; the count is kept as sent and the
             // missing ids read 0.
             const TVelnConsoleInfoItem& r = p.ConsolesInfo().at(0);
             EXPECT_EQ(r.DataIdCount, 4);
             EXPECT_EQ(r.DataIds, (std::array<std::uint8_t, 8>{0x42, 0, 0, 0, 0, 0, 0, 0}));
         }},
        {"console add without data", Frame(0x05, 3, {}, 0x55),
         "<-3E05030055"
         "21 Console Add ID=0",
         [](P p) {
             // With its data byte missing, the added id reads 0, so row 0 is marked present even
             // though the frame's id byte is 3.
             ASSERT_EQ(p.ConsolesInfo().size(), 1u);
             EXPECT_TRUE(p.ConsolesInfo()[0].Present);
         }},
        {"number of consoles without data", Frame(0x04, 0, {}, 0x55),
         "<-3E04000055"
         "21 Number of Console : 0",
         [](P p) {
             // An empty reply still counts as a reply: CountReplyState becomes 2 and the count
             // stays 0.
             EXPECT_EQ(p.ConsoleCount(), 0);
             EXPECT_EQ(p.CountReplyState(), 2);
         }},
        {"ACK without data", Frame(0xFF, 0, {}, 0x18), "<-3EFF00001821 ACK", NoTableChanged},
    };
    for (const ShortCase& c : cases) {
        SCOPED_TRACE(c.what);
        Harness h(true);
        h.Receive(c.frame);
        EXPECT_EQ(h.Trace.Lines(), std::vector<std::string>{c.line});
        c.check(h.P);
    }
}

// Malformed frames must be ignored entirely: no event, trace line, heart-rate line, table change
// or count change. The hr pane is shared across cases, so its count of 0 at each step shows that
// no earlier case wrote to it either; the inner 0x21 case shows that the length byte, not an early
// end byte, decides where the frame ends.
TEST(PacketReceived, InvalidFramesHaveNoEffectAtAll) {
    TMemo hr;
    const std::string cases[] = {
        "",
        Bytes({0x3E}),
        Bytes({0x3E, 0x21}),
        Bytes({0x3E, 0x0A, 0x00, 0x01, 0x78}),              // cut short before its end byte
        Bytes({0x3E, 0x05, 0x00, 0x02, 0x04, 0x00, 0x21}),  // length byte says 2, holds 1
        Bytes({0x3E, 0x05, 0x00, 0x00, 0x04, 0x00, 0x21}),  // length byte says 0, holds 1
        Bytes({0x3C, 0x0A, 0x00, 0x01, 0x78, 0x00, 0x21}),  // wrong start byte
        Bytes({0x3E, 0x0A, 0x00, 0x01, 0x78, 0x00, 0x20}),  // wrong end byte
        Bytes({0x3E, 0x01, 0x03, 0x05, 1, 2, 3, 0x21}),     // measure cut at an inner 0x21
    };
    for (const std::string& f : cases) {
        SCOPED_TRACE(BytesToHex(f));
        Harness h(true);
        h.P.SetDebugHR(&hr);
        h.Receive(f);
        EXPECT_TRUE(h.Journal.empty());
        EXPECT_EQ(h.Trace.Count(), 0);
        EXPECT_EQ(hr.Count(), 0);
        NoTableChanged(h.P);
        EXPECT_EQ(h.P.ConsoleCount(), 0);
        EXPECT_EQ(h.P.CountReplyState(), 0);
    }
}

// Handlers may feed further frames into the component (they pump messages); tables grow under
// the outer handler's feet.
TEST(PacketReceived, HandlersMayReEnterAndGrowTheTables) {
    // The outer measure for console 1 makes its handler feed a measure for console 200 and an add
    // for console 250. The inner measure calls the handler again, but id 200 feeds nothing more,
    // so exactly two measures are counted.
    Harness h(true);
    int measures = 0;
    h.P.OnMeasuresReceived = [&](TVelnWirelessConsoleMeasures&, std::uint8_t id) {
        ++measures;
        if (id == 1) {
            h.Receive(Frame(0x01, 200, {0, 5, 0, 0, 0}));
            h.Receive(Frame(0x05, 0, {250}));
        }
    };
    // The NACK handler feeds a data-id report for console 240, growing the console table while the
    // outer NACK is still being handled.
    h.P.OnNAck = [&](std::uint8_t, std::uint8_t) { h.Receive(Frame(0x0F, 240, {1, 7})); };
    h.Receive(Frame(0x01, 1, {0, 9, 0, 0, 0}));
    h.Receive(Frame(0xFE, 0, {0x18}));
    EXPECT_EQ(measures, 2);
    ASSERT_EQ(h.P.LastMeasure().Items.size(), 201u);
    // The outer console's speed of 9 survives the table growing to 201 rows under its own handler.
    EXPECT_EQ(h.P.LastMeasure().Items[1].Speed, 9);
    EXPECT_EQ(h.P.LastMeasure().Items[200].Speed, 5);
    ASSERT_EQ(h.P.ConsolesInfo().size(), 251u);
    // The outer NACK of 0x18 still lands in row 0 after the table has grown to 251 rows.
    EXPECT_EQ(h.P.ConsolesInfo()[0].AckState18, 2);
    EXPECT_EQ(h.P.ConsolesInfo()[240].DataIds[0], 7);
    EXPECT_TRUE(h.P.ConsolesInfo()[250].Present);
    // Five lines, in this order: inner measure, inner add, outer measure, inner data ids, outer
    // NACK.
    ASSERT_EQ(h.Trace.Count(), 5);
    // Inner frames are traced first; the outer line still describes the outer frame.
    EXPECT_EQ(h.Trace.Line(2),
              "<-3E010105000900000000"
              "21 Data of console n" +
                  kDegree + "1");
    EXPECT_EQ(h.Trace.Line(4), "<-3EFE0001180021 NACK Cmd: 18  IDConsole: 00");
}

// Clearing OnAck inside the handler must not end the running closure: the handler reads its
// captured label after the assignment, so the component must keep what it is calling alive until
// it returns. The second ACK then raises nothing.
TEST(PacketReceived, HandlerMayClearItsOwnEvent) {
    Harness h(false);
    const std::string label(64, 'x');  // a closure too large for the function's own buffer
    std::string seen;
    h.P.OnAck = [&h, &seen, label] {
        h.P.OnAck = nullptr;
        seen = label;
    };
    h.Receive(Frame(0xFF, 0, {0x13}));
    h.Receive(Frame(0xFF, 0, {0x13}));
    EXPECT_EQ(seen, label);
    EXPECT_FALSE(h.P.OnAck);
}

// Each test gets its own scratch folder, so file checks start from an empty directory.
class HeartRateLog : public ::testing::Test {
  protected:
    trimora::test::ScratchFolder Scratch{"trimora-hr"};
    const std::filesystem::path Dir = Scratch.Path();
};

// SetDebugHRDir takes the file's full path. Each measure appends "ID;console;HR" to the pane and
// saves the whole pane, earlier lines included, with CRLF line ends; other commands add nothing.
TEST_F(HeartRateLog, EveryMeasureAddsALineAndRewritesTheFile) {
    Harness h(false);
    TMemo hr;
    hr.Add("earlier");
    h.P.SetDebugHR(&hr);
    const auto file = Dir / "hr.txt";
    h.P.SetDebugHRDir(file.string());
    h.Receive(Frame(0x01, 3, {0, 0, 72, 0, 0}));
    EXPECT_EQ(trimora::test::FileText(file), "earlier\r\nID;3;72\r\n");
    // HR 255 is logged as 255, so the byte is read unsigned.
    h.Receive(Frame(0x01, 0, {0, 0, 255, 0, 0}));
    h.Receive(Frame(0x0A, 0, {0x78}));  // only measures are logged
    EXPECT_EQ(hr.Lines(), (std::vector<std::string>{"earlier", "ID;3;72", "ID;0;255"}));
    EXPECT_EQ(trimora::test::FileText(file), "earlier\r\nID;3;72\r\nID;0;255\r\n");
}

// With no file set, the pane still collects lines but nothing is written to the folder.
TEST_F(HeartRateLog, PaneWithoutFileOnlyCollectsLines) {
    Harness h(false);
    TMemo hr;
    h.P.SetDebugHR(&hr);
    h.Receive(Frame(0x01, 1, {0, 0, 60, 0, 0}));
    EXPECT_EQ(hr.Lines(), std::vector<std::string>{"ID;1;60"});
    EXPECT_TRUE(std::filesystem::is_empty(Dir));
}

// Without a pane, the file is never written, and the measure event is the only journal entry.
TEST_F(HeartRateLog, FileWithoutPaneIsNotWritten) {
    Harness h(false);
    const auto file = Dir / "hr.txt";
    h.P.SetDebugHRDir(file.string());
    h.Receive(Frame(0x01, 1, {0, 0, 60, 0, 0}));
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(h.Journal, std::vector<std::string>{"measures 1 own table"});
}

// Saving into a folder that does not exist fails without a trace line or an event. The pane keeps
// its line, so once the folder exists the next save writes both lines.
TEST_F(HeartRateLog, AFailedSaveIsDroppedAndRetriedWithTheNextMeasure) {
    Harness h(true);
    TMemo hr;
    h.P.SetDebugHR(&hr);
    const auto file = Dir / "missing" / "hr.txt";
    h.P.SetDebugHRDir(file.string());
    h.Receive(Frame(0x01, 1, {0, 0, 60, 0, 0}));
    EXPECT_EQ(h.Journal, (std::vector<std::string>{"measures 1 own table", "trace"}));
    EXPECT_EQ(h.Trace.Count(), 1) << "a failed save is not traced";
    EXPECT_FALSE(std::filesystem::exists(file));

    std::filesystem::create_directory(Dir / "missing");
    h.Receive(Frame(0x01, 1, {0, 0, 61, 0, 0}));
    EXPECT_EQ(trimora::test::FileText(file), "ID;1;60\r\nID;1;61\r\n");
}

// OnSerialReceived and OnVersionReceived fire only after the value is stored, since the handlers
// read it back from the table; firmware replies raise neither event.
TEST(PacketReceived, SerialAndVersionRepliesAreAnnouncedOnceStored) {
    TVelnWirelessProtocol p(nullptr);
    std::vector<std::string> journal;
    p.OnSerialReceived = [&](std::int32_t id) {
        journal.push_back("serial " + std::to_string(id) + " = " +
                          std::to_string(p.ConsolesInfo().at(id).SerialNumber));
    };
    p.OnVersionReceived = [&](std::int32_t id) {
        journal.push_back("version " + std::to_string(id) + " = " +
                          std::to_string(p.ConsolesInfo().at(id).Version));
    };
    // 0x00, 0xA0, 0x03 gives 0x00A003 = 40963.
    p.PacketReceived(nullptr, Frame(0x09, 3, {0x00, 0xA0, 0x03}));
    // 0x12 is 18; the next reply stores 0x78 = 120 for console 0, whose row already exists because
    // console 3's row did.
    p.PacketReceived(nullptr, Frame(0x0A, 3, {0x12}));
    p.PacketReceived(nullptr, Frame(0x0A, 0, {0x78}));
    p.PacketReceived(nullptr, Frame(0x15, 3, {0x01, 0x04}));  // firmware: neither
    const std::vector<std::string> expected = {"serial 3 = 40963", "version 3 = 18",
                                               "version 0 = 120"};
    EXPECT_EQ(journal, expected);
}
