/*
 * Runs the window-free TForm1 logic against TRecordingView, which keeps each request made to the
 * window, and against an emulated dongle reached through the port search. Frames fed straight into
 * the protocol's packet handler carry consoles joining, leaving and measuring. The frames the
 * logic sends are read back from the emulated dongle in order. The tests cover the start and
 * no-dongle states, point stepping and buttons, number text, stale measures, the shut-down
 * sequence and the point records handed to OnPointRecord.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/logic/CalibrationView.h"
#include "app/logic/DecimalText.h"
#include "app/logic/Form1.h"
#include "tests/app/DongleTestSupport.h"
#include "tests/common/FormatOverride.h"

using namespace trimora;
using namespace trimora::test;
using namespace std::chrono_literals;

namespace {

// Keeps what the logic last asked the window to show, and every request in order.
class TRecordingView : public TCalibrationView {
  public:
    std::string Caption, SpeedText = "Speed:", TargetText, Status;
    bool Bold = false, ArrowVisible = true, Mph = false;
    // These stay empty until the logic first asks for them, so a test can tell that nothing was
    // shown yet.
    std::optional<double> ArrowSpeed, ZoneCentre, ZoneWidth;
    std::optional<int> OuterHeight, FocusedPoint;
    // Every request as "what: value", in order, so a test can compare whole sequences or check
    // that nothing more was asked.
    std::vector<std::string> Calls;

    // The assignment yields the stored caption, which is then recorded.
    void SetCaption(const std::string& Text) override { Record("caption", Caption = Text); }
    void ShowSpeed(const std::string& Text, bool OnTarget) override {
        SpeedText = Text;
        Bold = OnTarget;
        Record("speed", Text);
    }
    void ShowTarget(const std::string& Text) override { Record("target", TargetText = Text); }
    // The arrow and zone entries are logged with one decimal through FormatOneDecimal, kept apart
    // from the program's own number text.
    void ShowArrowAt(double Speed) override {
        ArrowSpeed = Speed;
        Record("arrow", FormatOneDecimal(Speed));
    }
    void SetArrowVisible(bool Visible) override {
        ArrowVisible = Visible;
        Record("arrow visible", Visible ? "yes" : "no");
    }
    void ShowTargetZone(double Centre, double Width) override {
        ZoneCentre = Centre;
        ZoneWidth = Width;
        Record("zone", FormatOneDecimal(Centre));
    }
    void ShowStatus(const std::string& Text) override { Record("status", Status = Text); }
    void SetOuterHeight(int Value) override {
        OuterHeight = Value;
        Record("height", std::to_string(Value));
    }
    void FocusPointButton(int Point) override {
        FocusedPoint = Point;
        Record("focus", std::to_string(Point));
    }
    // The logic reads the unit from here, so a test sets Mph before the call it should affect.
    bool MphChecked() const override { return Mph; }
    static std::string FormatOneDecimal(double Value) {
        char text[32];
        std::snprintf(text, sizeof text, "%.1f", Value);
        return text;
    }

  private:
    void Record(const char* What, const std::string& Value) {
        Calls.push_back(std::string(What) + ": " + Value);
    }
};

// Frames the logic sends the dongle on shut-down, as hex text compared with what the emulated
// dongle received.
const char* const kStopMeasures = "3E130001000021";
const char* const kCloseRegistration = "3E0300000021";
const char* const kRemoveAll = "3E06FF000021";

// The logic on an emulated dongle, with no window: the search finds it on its port only.
struct LogicOnDongle {
    // Declared first so that the number format is in place before the form is built. Members are
    // destroyed in reverse order, so the form goes before the view and the dongle it uses.
    trimora::testing::FormatOverride Formats;  // '.' below, whatever the machine's locale
    sim::DongleSim Dongle{QuietDongle()};
    TRecordingView View;
    std::unique_ptr<TForm1> Form;

    LogicOnDongle() {
        Formats->DecimalSeparator = '.';
        // If the emulated dongle cannot start, Form stays null, and each test checks for that
        // before use.
        if (!Dongle.Start()) return;
        const std::string port = Dongle.PortPath();
        // The port path is copied into the set-up function, which points the protocol at the
        // emulated port and gives it an empty port list, so the search tries that port alone.
        Form = std::make_unique<TForm1>(View, [port](TVelnWirelessProtocol& Protocol) {
            Protocol.SetPortDef(port);
            Protocol.PortLister = [] { return std::vector<std::string>{}; };
        });
        // The search's own port list is emptied as well.
        Form->Search()->PortLister = [] { return std::vector<std::string>{}; };
    }
    // Console Id joins, as the dongle announces it.
    void Join(std::uint8_t Id) {
        Form->Protocol()->PacketReceived(
            nullptr, sim::MakeFrame(sim::cmd::kConsoleAdd, sim::kDongleId, sim::Byte(Id)));
    }
    // Console Id leaves, as the dongle announces it.
    void Leave(std::uint8_t Id) {
        Form->Protocol()->PacketReceived(
            nullptr, sim::MakeFrame(sim::cmd::kRemoveConsole, sim::kDongleId, sim::Byte(Id)));
    }
    void Measure(std::uint16_t RawSpeed, std::uint8_t Keys = 0, std::uint8_t Id = 1) {
        Form->Protocol()->PacketReceived(nullptr, MeasureFrame(Id, RawSpeed, Keys));
    }
    // The level of the first entry in the protocol's resistance table; at throws when the table is
    // empty.
    int Level() const { return Form->Protocol()->Resistances().at(0).Level; }
};

}  // namespace

// A new logic asks for the small 164 height first and, until a point is applied, shows neither
// zone nor arrow.
TEST(Form1Logic, StartsSmallWaitingForAConsole) {
    LogicOnDongle f;
    ASSERT_TRUE(f.Form && f.Form->Protocol()->Connected());
    EXPECT_EQ(f.View.OuterHeight, 164);
    EXPECT_EQ(f.View.Calls.front(), "height: 164") << "before the search";
    EXPECT_EQ(f.View.Status,
              "Dongle on " + f.Dongle.PortPath() + ": waiting for a console to join");
    EXPECT_EQ(f.Form->StatusText(), f.View.Status);
    EXPECT_FALSE(f.View.ZoneCentre.has_value()) << "no point applied yet";
    EXPECT_FALSE(f.View.ArrowSpeed.has_value());

    f.Join(1);
    EXPECT_EQ(f.View.Caption, "Trimora: Connected");
    EXPECT_EQ(f.View.Status, "Console 1 joined; dongle on " + f.Dongle.PortPath());
}

// With no port that opens and nothing listed, the logic stays unconnected with the arrow hidden;
// ShutDown runs before the view goes out of scope.
TEST(Form1Logic, WithoutADongleNoArrowAndTheStatusSaysWhatIsAwaited) {
    TRecordingView view;
    TForm1 form(view, [](TVelnWirelessProtocol& Protocol) {
        Protocol.SetPortDef("/nonexistent/trimora-test-port");
        Protocol.PortLister = [] { return std::vector<std::string>{}; };
    });
    form.Search()->PortLister = [] { return std::vector<std::string>{}; };
    EXPECT_FALSE(form.Protocol()->Connected());
    EXPECT_FALSE(view.ArrowVisible) << "no speed to point at";
    EXPECT_EQ(view.Status.rfind("No dongle found: waiting for ", 0), 0u) << view.Status;
    form.ShutDown();
}

// One console's measures in sequence: its keys step the point, every measure applies the point
// (focus, zone, target text, level) and shows the speed, bold within half a km/h of the target.
TEST(Form1Logic, MeasuresStepThePointAndShowTheSpeedInTheChosenUnit) {
    LogicOnDongle f;
    ASSERT_TRUE(f.Form && f.Form->Protocol()->Connected());
    f.Join(1);
    // Each row gives the point after the measure's keys, and bold is judged against that point's
    // target. In the fourth row, 20.0 km/h would be on target for P1 but is not once key 4 moves
    // to P2 and its 30 km/h. The levels show each point's resistance: 100, 60 and 0. Raw 2400 is
    // 20.357 km/h, within half a km/h of the target, while 2417 is 20.501, just past it.
    struct Case {
        std::uint16_t raw;  // 2358 is 20.0 km/h
        std::uint8_t keys;
        bool mph;
        int point;
        const char* speedText;
        bool bold;
        const char* targetText;
        int level;
    } cases[] = {
        {2358, 0, false, 0, "Speed: 20.0 km/h", true, "Target speed: 20.0 km/h", 100},
        {2417, 0, false, 0, "Speed: 20.5 km/h", false, "Target speed: 20.0 km/h", 100},
        {2400, 0, false, 0, "Speed: 20.4 km/h", true, "Target speed: 20.0 km/h", 100},
        {2358, 4, false, 1, "Speed: 20.0 km/h", false, "Target speed: 30.0 km/h", 60},
        {3537, 4, false, 2, "Speed: 30.0 km/h", false, "Target speed: 40.0 km/h", 0},
        {4716, 0, false, 2, "Speed: 40.0 km/h", true, "Target speed: 40.0 km/h", 0},
        {4716, 4, false, 0, "Speed: 40.0 km/h", false, "Target speed: 20.0 km/h", 100},  // wraps
        {4716, 1, false, 2, "Speed: 40.0 km/h", true, "Target speed: 40.0 km/h", 0},     // back
        {4716, 1, false, 1, "Speed: 40.0 km/h", false, "Target speed: 30.0 km/h", 60},
        {4716, 5, false, 1, "Speed: 40.0 km/h", false, "Target speed: 30.0 km/h", 60},  // no step
        // Bold is judged in km/h whatever the unit shown.
        {3537, 0, true, 1, "Speed: 18.6 mph", true, "Target speed: 18.6 mph", 60},
        {0, 1, true, 0, "Speed: 0.0 mph", false, "Target speed: 12.4 mph", 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.raw << " keys " << int(c.keys));
        f.View.Mph = c.mph;
        // Cleared first, so the check below shows that this measure set the focus.
        f.View.FocusedPoint.reset();
        f.Measure(c.raw, c.keys);
        EXPECT_EQ(f.Form->CurrentPoint(), c.point);
        EXPECT_EQ(f.View.FocusedPoint, c.point);
        EXPECT_EQ(f.View.SpeedText, c.speedText);
        EXPECT_EQ(f.View.Bold, c.bold);
        EXPECT_EQ(f.View.TargetText, c.targetText);
        EXPECT_DOUBLE_EQ(*f.View.ZoneCentre, 20.0 + 10 * c.point);
        EXPECT_DOUBLE_EQ(*f.View.ZoneWidth, 2.0);
        // The arrow stays in km/h, raw times 0.008482, even while mph is shown.
        EXPECT_NEAR(*f.View.ArrowSpeed, c.raw * 0.008482, 1e-9);
        EXPECT_EQ(f.Level(), c.level);
    }

    // Another rider in range, and an id beyond the component's table, change nothing.
    const std::vector<std::string> before = f.View.Calls;
    // Console 2 never joined and the empty table has nothing at index 7, so neither may add a
    // single request.
    f.Measure(2358, 4, 2);
    TVelnWirelessConsoleMeasures empty;
    f.Form->tmpMeasureRecieved(empty, 7);
    EXPECT_EQ(f.View.Calls, before);
}

// The buttons apply their point without moving the focus and leave the speed text alone; the
// mph box takes effect at the next click.
TEST(Form1Logic, ButtonsApplyTheirPointAndLevel) {
    LogicOnDongle f;
    ASSERT_TRUE(f.Form && f.Form->Protocol()->Connected());
    f.Join(1);
    f.Measure(2358);
    struct Case {
        // The click handler to call, through a member pointer with a null sender.
        void (TForm1::*click)(TObject*);
        bool mph;
        int point;
        const char* targetText;
        int level;
    } cases[] = {
        {&TForm1::Btn_P2Click, false, 1, "Target speed: 30.0 km/h", 60},
        {&TForm1::Btn_P3Click, false, 2, "Target speed: 40.0 km/h", 0},
        {&TForm1::Btn_P1Click, true, 0, "Target speed: 12.4 mph", 100},
        {&TForm1::Btn_P3Click, true, 2, "Target speed: 24.9 mph", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.targetText);
        f.View.Mph = c.mph;
        f.View.FocusedPoint.reset();
        (f.Form.get()->*c.click)(nullptr);
        EXPECT_EQ(f.Form->CurrentPoint(), c.point);
        EXPECT_DOUBLE_EQ(f.Form->TargetSpeed(), 20.0 + 10 * c.point);
        EXPECT_EQ(f.View.TargetText, c.targetText);
        EXPECT_DOUBLE_EQ(*f.View.ZoneCentre, 20.0 + 10 * c.point);
        EXPECT_EQ(f.Level(), c.level);
        // Unlike a console key, a button never moves the focus.
        EXPECT_FALSE(f.View.FocusedPoint.has_value());
        // The speed text still shows the measure taken before the loop.
        EXPECT_EQ(f.View.SpeedText, "Speed: 20.0 km/h");
    }
}

// Both views write numbers this way; only the separator is theirs. Halves round to even on the
// binary value, as the trace writes them.
TEST(Form1Logic, OneDecimalTextTakesOnlyTheSeparatorFromTheUser) {
    const struct {
        double value;
        const char* separator;
        const char* text;
    } cases[] = {
        {1234.56, ".", "1234.6"},
        {1234.56, ",", "1234,6"},
        {20.000556, ",", "20,0"},
        {0.25, ".", "0.2"},
        {0.35, ".", "0.3"},
        {12.0, "\xD9\xAB",
         "12\xD9\xAB"
         "0"},
        {1e7, ".", "10000000.0"},
        {0.0, ",", "0,0"},
    };
    // 0.25 is exact in binary and ties to the even 0.2, while 0.35 is stored just under its value
    // and rounds down to 0.3. A separator of more than one byte goes in whole, and large values
    // get no digit grouping.
    for (const auto& c : cases)
        EXPECT_EQ(OneDecimalText(c.value, c.separator), c.text) << c.value << c.separator;
}

// Both views hand a button's number over: 1..3 run their point, anything else is no button.
TEST(Form1Logic, PointButtonNumbersRunTheirPoint) {
    LogicOnDongle f;
    ASSERT_TRUE(f.Form && f.Form->Protocol()->Connected());
    f.Join(1);
    // Buttons count from 1 while CurrentPoint counts from 0; button 1 gives 10 + 10 = 20 km/h.
    for (int button : {3, 1, 2}) {
        f.Form->PointButtonClick(button);
        EXPECT_EQ(f.Form->CurrentPoint(), button - 1);
        EXPECT_DOUBLE_EQ(f.Form->TargetSpeed(), 10.0 + 10 * button);
    }
    // Numbers outside 1 to 3 leave P2, set by the last valid button, in place.
    for (int notAButton : {0, 4, -1}) {
        f.Form->PointButtonClick(notAButton);
        EXPECT_EQ(f.Form->CurrentPoint(), 1) << notAButton;
    }
}

TEST(Form1Logic, OnlyLowerCaseDShowsTheTextPane) {
    LogicOnDongle f;
    ASSERT_TRUE(f.Form);
    // Only lower-case d grows the window from 164 to 400; the upper case, other keys and Enter
    // leave it as it is.
    for (char key : {'D', 'x', '4', '\r'}) {
        f.Form->FormKeyPress(nullptr, key);
        EXPECT_EQ(f.View.OuterHeight, 164) << key;
    }
    f.Form->FormKeyPress(nullptr, 'd');
    EXPECT_EQ(f.View.OuterHeight, 400);
}

// Two seconds without a measure: no speed is claimed until the next one. A lost dongle shows the
// same at once and says where it is waited for.
TEST(Form1Logic, SilenceAndLossShowNoSpeed) {
    LogicOnDongle f;
    ASSERT_TRUE(f.Form && f.Form->Protocol()->Connected());
    f.Join(1);
    const std::string port = f.Dongle.PortPath();

    // Waits past the stale limit before any measure, because staleness starts only after a first
    // measure.
    PumpFor(std::chrono::milliseconds(TForm1::StaleAfterMs + 300));
    EXPECT_FALSE(f.Form->MeasuresStale()) << "before the first measure nothing is stale";
    EXPECT_EQ(f.View.SpeedText, "Speed:");

    f.View.Mph = true;
    // Taken in mph so that the stale text below keeps the unit, with "--" in place of the number.
    f.Measure(2358);
    ASSERT_TRUE(f.View.ArrowVisible);
    ASSERT_TRUE(PumpUntil([&] { return f.Form->MeasuresStale(); }, 5s));
    EXPECT_EQ(f.View.SpeedText, "Speed: -- mph");
    EXPECT_FALSE(f.View.Bold);
    EXPECT_FALSE(f.View.ArrowVisible);
    // Staleness changes the status only; the caption still reports the connection.
    EXPECT_EQ(f.View.Status, "Console 1 stopped sending: out of range or battery flat?");
    EXPECT_EQ(f.View.Caption, "Trimora: Connected") << "the dongle is still there";

    f.View.Mph = false;
    // A fresh measure ends the stale state and brings back the joined status.
    f.Measure(2358);
    EXPECT_FALSE(f.Form->MeasuresStale());
    EXPECT_TRUE(f.View.ArrowVisible);
    EXPECT_EQ(f.View.SpeedText, "Speed: 20.0 km/h");
    EXPECT_EQ(f.View.Status, "Console 1 joined; dongle on " + port);

    // Only the console followed leaving counts; its next measure is shown again.
    f.Leave(2);
    EXPECT_FALSE(f.Form->MeasuresStale());
    // Console 1 leaving makes the measures stale at once, without waiting for the timer.
    f.Leave(1);
    EXPECT_TRUE(f.Form->MeasuresStale());
    EXPECT_FALSE(f.View.ArrowVisible);
    EXPECT_EQ(f.View.Status, "Console 1 left; dongle on " + port);
    f.Measure(2358);
    EXPECT_TRUE(f.View.ArrowVisible);
    EXPECT_EQ(f.View.SpeedText, "Speed: 20.0 km/h");

    // HangUp drops the emulated dongle's end; the logic then shows not connected, stale measures
    // in km/h and a status that begins with the lost port.
    ASSERT_TRUE(f.Dongle.HangUp());
    ASSERT_TRUE(PumpUntil([&] { return f.View.Caption == "Trimora: not connected!"; }, 5s));
    EXPECT_TRUE(f.Form->MeasuresStale());
    EXPECT_EQ(f.View.SpeedText, "Speed: -- km/h");
    EXPECT_FALSE(f.View.ArrowVisible);
    EXPECT_EQ(f.View.Status.rfind("Dongle lost from " + port, 0), 0u) << f.View.Status;
}

// The shut-down says goodbye to the console that joined, once, and then shows nothing more: a
// loss during or after it is no news to a window that is going away.
TEST(Form1Logic, ShutDownSendsTheGoodbyeOnceAndThenShowsNothing) {
    LogicOnDongle f;
    ASSERT_TRUE(f.Form && f.Form->Protocol()->Connected());
    f.Join(1);
    f.Measure(2358);

    // The sequence number marks where the shut-down's frames begin, so older frames are left out.
    // WaitForHostFrame's result is dropped because SentInOrder does the check.
    const std::uint64_t closing = f.Dongle.NextHostFrameSequence();
    f.Form->ShutDown();
    static_cast<void>(f.Dongle.WaitForHostFrame(kRemoveAll, 2s, closing));
    EXPECT_TRUE(SentInOrder(SentSince(f.Dongle, closing),
                            {kStopMeasures, "3E0601000021", kCloseRegistration, kRemoveAll}));
    EXPECT_FALSE(f.Form->Protocol()->Connected());

    // A second ShutDown must send nothing and show nothing, and neither the stale timer nor
    // destroying the form may add a request.
    const std::vector<std::string> shown = f.View.Calls;
    const std::uint64_t after = f.Dongle.NextHostFrameSequence();
    f.Form->ShutDown();
    PumpFor(std::chrono::milliseconds(TForm1::StaleAfterMs + 300));  // no stale display either
    f.Form.reset();
    EXPECT_EQ(f.View.Calls, shown);
    EXPECT_TRUE(SentSince(f.Dongle, after).empty());
}

namespace {

// A reply of console Id (0: the dongle) to a serial or version request.
void Reply(TForm1& Form, std::uint8_t Command, std::uint8_t Id, const std::string& Data) {
    // Hands the logic one reply frame from the given console, or from the dongle for Id 0.
    Form.Protocol()->PacketReceived(nullptr, sim::MakeFrame(Command, Id, Data));
}

}  // namespace

TEST(Form1Logic, AJoiningConsoleIsAskedWhoItIsAndEachVisitIsRecorded) {
    LogicOnDongle f;
    ASSERT_TRUE(f.Form && f.Form->Protocol()->Connected());
    std::vector<TPointRecord> records;
    // Keeps each record handed over; the empty string returned means it was written.
    f.Form->OnPointRecord = [&records](const TPointRecord& Record) {
        records.push_back(Record);
        return std::string();
    };
    // The emulated dongle said who it is during the search.
    ASSERT_TRUE(PumpUntil([&] { return f.Form->DongleIdentity().Serial.has_value(); }, 2s));
    EXPECT_EQ(f.Form->DongleIdentity().Serial, 0x0A0B0C);
    EXPECT_EQ(f.Form->DongleIdentity().Version, 0x78);

    const std::uint64_t joined = f.Dongle.NextHostFrameSequence();
    f.Join(1);
    // The test waits for the third request, then checks that all three came in this order.
    static_cast<void>(f.Dongle.WaitForHostFrame("3E0A01000021", 2s, joined));
    EXPECT_TRUE(SentInOrder(SentSince(f.Dongle, joined),
                            {"3E130001010021", "3E0901000021", "3E0A01000021"}))
        << "measures start first; nothing waits for the answers";
    // The serial bytes come high byte first: 0x00, 0xA0, 0x01 read as 0x00A001.
    Reply(*f.Form, sim::cmd::kSerial, 1, sim::Byte(0x00) + sim::Byte(0xA0) + sim::Byte(0x01));
    Reply(*f.Form, sim::cmd::kVersion, 1, sim::Byte(0x12));
    EXPECT_EQ(f.Form->Protocol()->ConsolesInfo().at(1).SerialNumber, 0x00A001);

    // P1 on target until held; the status line says so, nothing else changes meanwhile.
    f.Measure(2358);
    const auto shownAfterFirst = f.View.Calls.size();
    // One measure on target, then 35 more about 100 ms apart, roughly 3.5 s in all, long enough
    // for P1 to be held.
    for (int i = 0; i < 35; ++i) {
        PumpFor(100ms);
        f.Measure(2358);
    }
    EXPECT_EQ(f.View.Status.rfind(
                  "Console 1 joined; dongle on " + f.Dongle.PortPath() + ". P1 held: ", 0),
              0u)
        << f.View.Status;
    // While P1 is held, only these kinds of request may follow the first measure: status, P1's
    // focus, zone and target, the arrow and the speed.
    for (std::size_t i = shownAfterFirst; i < f.View.Calls.size(); ++i)
        EXPECT_TRUE(f.View.Calls[i].rfind("status: ", 0) == 0 || f.View.Calls[i] == "focus: 0" ||
                    f.View.Calls[i] == "zone: 20.0" || f.View.Calls[i].rfind("target: ", 0) == 0 ||
                    f.View.Calls[i].rfind("arrow", 0) == 0 ||
                    f.View.Calls[i].rfind("speed: ", 0) == 0)
            << f.View.Calls[i];
    EXPECT_TRUE(records.empty()) << "the visit goes on";

    // The console's key moves it on: the P1 visit is kept, whole.
    f.Measure(3537, 4);
    // Key 4 on a 30 km/h measure moves to P2, which closes the P1 visit: 36 measures, the first
    // plus 35, with Point counted from 1 in the record.
    ASSERT_EQ(records.size(), 1u);
    const TPointRecord& p1 = records[0];
    EXPECT_EQ(p1.Point, 1);
    EXPECT_EQ(p1.Level, 100);
    EXPECT_DOUBLE_EQ(p1.TargetKmh, 20.0);
    EXPECT_EQ(p1.ConsoleId, 1);
    EXPECT_EQ(p1.Console.Serial, 0x00A001);
    EXPECT_EQ(p1.Console.Version, 0x12);
    EXPECT_EQ(p1.Dongle.Serial, 0x0A0B0C);
    EXPECT_EQ(p1.Port, f.Dongle.PortPath());
    EXPECT_EQ(p1.Figures.Measures, 36);
    EXPECT_TRUE(p1.Figures.Held);
    EXPECT_GT(p1.Figures.LongestStretch, 3.0);
    EXPECT_LE(p1.Figures.LongestStretch, p1.Figures.SecondsAtPoint);
    // Every measure was raw 2358, so the mean is that one speed.
    EXPECT_NEAR(p1.Figures.MeanKmh, 2358 * 0.008482, 1e-9);

    // The console leaving ends the P2 visit; closing has nothing left to keep.
    f.Leave(1);
    // The key-4 measure opened P2, so its record holds that single measure; ShutDown after the
    // leave finds no visit open.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].Point, 2);
    EXPECT_EQ(records[1].Figures.Measures, 1);
    EXPECT_FALSE(records[1].Figures.Held);
    f.Form->ShutDown();
    EXPECT_EQ(records.size(), 2u);
}

TEST(Form1Logic, AConsoleThatNeverSaysWhoItIsIsRecordedAllTheSame) {
    LogicOnDongle f;
    ASSERT_TRUE(f.Form && f.Form->Protocol()->Connected());
    std::vector<TPointRecord> records;
    f.Form->OnPointRecord = [&records](const TPointRecord& Record) {
        records.push_back(Record);
        // The callback reports a failed write, and the logic shows its message as the status.
        return std::string("cannot write the calibration record here");
    };
    f.Join(2);
    // Raw 4700 is about 39.9 km/h, far from P1's 20 km/h, so no zone time builds up and no held
    // note joins the status.
    f.Measure(4700, 0, 2);  // P1, off target
    PumpFor(200ms);
    f.Measure(4700, 0, 2);
    EXPECT_EQ(f.View.Status, "Console 2 joined; dongle on " + f.Dongle.PortPath());

    f.Form->ShutDown();  // the window closes mid-visit
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].ConsoleId, 2);
    // A console that never answered leaves its serial and version unset, and its record is still
    // handed over.
    EXPECT_FALSE(records[0].Console.Serial.has_value());
    EXPECT_FALSE(records[0].Console.Version.has_value());
    EXPECT_EQ(records[0].Figures.Measures, 2);
    EXPECT_DOUBLE_EQ(records[0].Figures.SecondsInZone, 0);
    EXPECT_EQ(f.View.Status, "cannot write the calibration record here");
}
