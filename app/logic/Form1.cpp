#include "app/logic/Form1.h"

#include <cmath>
#include <ctime>

#include "app/logic/CalibrationGeometry.h"
#include "app/logic/CalibrationLook.h"
#include "app/logic/DecimalText.h"
#include "runtime/Application.h"
#include "runtime/TickClock.h"
#include "serial/ComPort.h"
#include "support/ThdTimer.h"

namespace trimora {

namespace {

constexpr double PointZoneWidth = 2.0;  // km/h
constexpr double KmhPerMph = 1.609;
constexpr double KmhPerSpeedUnit = 0.008482;  // a measure's raw speed
constexpr double OnTargetTolerance = 0.5;     // km/h
constexpr std::uint8_t NextPointKey = 4, PreviousPointKey = 1;

}  // namespace

TForm1::TForm1(TCalibrationView& View, ProtocolSetup Setup)
    : FView(View), FSetup(std::move(Setup)) {
    FStaleTimer = std::make_unique<TThreadedTimer>(nullptr);
    FStaleTimer->SetInterval(StaleAfterMs);
    FStaleTimer->OnTimer = [this](TObject*) {
        FStaleTimer->SetEnabled(false);  // once per silence
        FTracker.Break();
        MeasuresStopped();
    };
    FormCreate(nullptr);
    FollowDongle();
}

TForm1::~TForm1() {
    ShutDown();
    FSearch.reset();
    // Nothing the component still delivers may reach a window that is going away.
    FProtocol->OnMeasuresReceived = nullptr;
    FProtocol->OnConsoleAdd = nullptr;
    FProtocol->OnConsoleRemove = nullptr;
    FProtocol->OnSerialReceived = nullptr;
    FProtocol->OnVersionReceived = nullptr;
    FProtocol.reset();
}

void TForm1::ShutDown() {
    if (FShutDown) return;
    FShutDown = true;
    FStaleTimer->SetEnabled(false);
    if (FSearch) FSearch->Stop();
    FinishPoint();
    FormDestroy(nullptr);
}

void TForm1::FormCreate(TObject*) {
    // The text pane stays out of view.
    FView.SetOuterHeight(CalibrationGeometry::SmallOuterHeight);
    FProtocol = std::make_unique<TVelnWirelessProtocol>(nullptr);
    if (FSetup) FSetup(*FProtocol);
    FProtocol->SetDisplayMessage(true);
    // Attached before any communication: events raised while the search below waits reach us.
    FProtocol->OnMeasuresReceived = [this](TVelnWirelessConsoleMeasures& val,
                                           std::uint8_t id_console) {
        tmpMeasureRecieved(val, id_console);
    };
    FProtocol->OnConsoleAdd = [this](std::int32_t id) { TmpConsoleAdd(id); };
    FProtocol->OnConsoleRemove = [this](std::int32_t id) { ConsoleLeft(id); };
    FollowIdentities();
    // Runs the whole search; the window opens whatever its outcome.
    if (!FProtocol->Connected()) FProtocol->Connect();
    FProtocol->SetResistanceInterval(1000);
    FPointSpeeds = {20.0, 30.0, 40.0};
    FPointLevels = {100, 60, 0};
    FCurrentPoint = 0;
    FProtocol->OpenRegistration();
}

void TForm1::FormDestroy(TObject*) {
    FProtocol->SetDebugMemo(nullptr);
    FProtocol->DisableResistanceTimer();
    FProtocol->SetMeasures(false);
    FProtocol->RemoveConsole(static_cast<std::uint8_t>(FConsoleId));
    FProtocol->Disconnect();
}

void TForm1::FormKeyPress(TObject*, char Key) {
    // Only lower-case d; the text pane below comes into view.
    if (Key == 'd') FView.SetOuterHeight(CalibrationGeometry::LargeOuterHeight);
}

void TForm1::Btn_P1Click(TObject*) {
    ApplyPoint(1);
}
void TForm1::Btn_P2Click(TObject*) {
    ApplyPoint(2);
}
void TForm1::Btn_P3Click(TObject*) {
    ApplyPoint(3);
}
void TForm1::PointButtonClick(int Point) {
    if (Point == 1) Btn_P1Click(nullptr);
    if (Point == 2) Btn_P2Click(nullptr);
    if (Point == 3) Btn_P3Click(nullptr);
}

std::string TForm1::InUnit(double Kmh) const {
    using namespace CalibrationLook;
    const TFormatSettings& formats = Application::Instance().FormatSettings();
    if (FView.MphChecked()) return OneDecimalText(Kmh / KmhPerMph, formats) + " " + MphUnit;
    return OneDecimalText(Kmh, formats) + " " + KmhUnit;
}

void TForm1::ApplyPoint(int Point) {
    const double speed = FPointSpeeds[Point - 1];
    FView.ShowTargetZone(speed, PointZoneWidth);
    FView.ShowTarget(std::string(CalibrationLook::TargetLabel) + " " + InUnit(speed));
    FTargetSpeed = speed;
    if (Point != FTrackedPoint) FinishPoint();
    FTrackedPoint = Point;
    FProtocol->SetConsoleResistance(FConsoleId, static_cast<std::uint8_t>(FPointLevels[Point - 1]),
                                    0, 0);
    FCurrentPoint = Point - 1;
}

void TForm1::tmpMeasureRecieved(TVelnWirelessConsoleMeasures& val, std::uint8_t id_console) {
    // The component grows its table before it reports a measure; an id beyond it is ignored.
    if (id_console >= val.Items.size()) return;
    // Once a console has joined, another rider in range neither shows his speed nor steps the
    // point with his keys.
    if (FConsoleId != 0 && id_console != FConsoleId) return;
    const TVelnMeasureItem& measure = val.Items[id_console];
    const double speed = measure.Speed * KmhPerSpeedUnit;
    const std::uint8_t keys = measure.Keys;

    // The console's keys step the point; no memory of earlier measures' keys is kept.
    if (keys == NextPointKey)
        FCurrentPoint = (FCurrentPoint + 1) % 3;
    else if (keys == PreviousPointKey)
        FCurrentPoint = FCurrentPoint == 0 ? 2 : FCurrentPoint - 1;

    // Every measure re-applies the point, as a click on its button: the target text follows the
    // mph box and the level is written again.
    FView.FocusPointButton(FCurrentPoint);
    ApplyPoint(FCurrentPoint + 1);

    if (!FProtocol->Connected()) return;
    const bool onTarget = std::fabs(speed - FTargetSpeed) < OnTargetTolerance;  // always in km/h
    FollowPoint(speed, onTarget);
    MeasureFresh();
    FView.ShowArrowAt(speed);
    FView.ShowSpeed(std::string(CalibrationLook::SpeedLabel) + " " + InUnit(speed), onTarget);
}

void TForm1::TmpConsoleAdd(std::int32_t id) {
    FView.SetCaption(CalibrationLook::CaptionConnected);
    FinishPoint();    // a visit of the console followed so far, or of this one before it rejoined
    FConsoleId = id;  // resistances go to the console that joined last
    FProtocol->SetMeasures(true);
    FProtocol->EnableResistanceTimer();
    // For the record; the answers are stored as they come, and nothing waits for them.
    FConsoleIdentity = {};
    FProtocol->RequestSerial(id);
    FProtocol->RequestVersion(id);
    ShowStatus(ConsoleJoinedText());
}

// ---- The dongle coming and going

void TForm1::FollowDongle() {
    FSearch = std::make_unique<TDongleSearch>(nullptr, *FProtocol);
    FSearch->OnLost = [this] { DongleLost(); };
    FSearch->OnFound = [this] { DongleFound(); };
    FSearch->OnProbing = [this](const std::string& Port) {
        ShowStatus((FDongleSeen ? "Dongle lost: trying " : "No dongle yet: trying ") + Port);
    };
    FSearch->OnFailed = [this](const std::string& Port) { ProbeFailed(Port); };
    // After the start-up search, whose own attempts are no loss.
    FSearch->Follow(FProtocol->PortDef());
    FDongleSeen = FProtocol->Connected();
    if (FDongleSeen) {
        ShowStatus(WaitingForConsoleText());
        return;
    }
    // No speed to point at.
    FView.SetArrowVisible(false);
    ShowStatus(WaitingForDongleText());
}

void TForm1::DongleLost() {
    if (FShutDown) return;
    FinishPoint();
    FDongleIdentity = {};  // another dongle may come
    FView.SetCaption(CalibrationLook::CaptionNotConnected);
    FStaleTimer->SetEnabled(false);
    ShowStale();
    ShowStatus(WaitingForDongleText());
}

void TForm1::ProbeFailed(const std::string& Port) {
    if (FShutDown) return;
    // The attempt is over: what is true again, and what failed.
    ShowStatus("No dongle on " + Port + ". " + WaitingForDongleText());
}

void TForm1::ConsoleLeft(std::int32_t Id) {
    // Only the console followed matters. The display does not move to another console that
    // still sends (another rider's speed would pass for this one's); the next one to join is
    // followed, as always.
    if (FShutDown || Id != FConsoleId) return;
    FinishPoint();
    FStaleTimer->SetEnabled(false);
    ShowStale();
    ShowStatus("Console " + std::to_string(Id) + " left; dongle on " + DonglePlace());
}

void TForm1::DongleFound() {
    if (FShutDown) return;
    FDongleSeen = true;
    // The rest of the start-up sequence; the point, its level and the mph box stay as they are.
    FProtocol->SetResistanceInterval(1000);
    FProtocol->OpenRegistration();
    ShowStatus(WaitingForConsoleText());
    if (OnDongleFound) OnDongleFound();
}

void TForm1::MeasureFresh() {
    FMeasured = true;
    // Enabling again starts a full period.
    FStaleTimer->SetEnabled(false);
    FStaleTimer->SetEnabled(true);
    // Hidden while there was no speed to show: stale, or no dongle at the start.
    FView.SetArrowVisible(true);
    if (!FStale && FStatusText.rfind(ConsoleJoinedText(), 0) != 0) return;
    FStale = false;
    if (const std::string text = MeasuringText(); text != FStatusText) ShowStatus(text);
}

void TForm1::MeasuresStopped() {
    ShowStale();
    if (FProtocol->Connected())
        ShowStatus("Console " + std::to_string(FConsoleId) +
                   " stopped sending: out of range or battery flat?");
}

void TForm1::ShowStale() {
    FTracker.Break();
    // Before the first measure the window stays as it was laid out.
    if (!FMeasured || FStale) return;
    FStale = true;
    using namespace CalibrationLook;
    FView.ShowSpeed(std::string(SpeedLabel) + " -- " + (FView.MphChecked() ? MphUnit : KmhUnit),
                    false);
    FView.SetArrowVisible(false);  // an arrow would claim a speed
}

void TForm1::ShowStatus(const std::string& Text) {
    FStatusText = Text;
    FView.ShowStatus(Text);
}

std::string TForm1::DonglePlace() const {
    if (FProtocol->Port() != nullptr) return FProtocol->Port()->Port();
    return FSearch ? FSearch->LastPort() : FProtocol->PortDef();
}

std::string TForm1::WaitingForConsoleText() const {
    if (FConsoleId == 0) return "Dongle on " + DonglePlace() + ": waiting for a console to join";
    return "Dongle on " + DonglePlace() + ": waiting for console " + std::to_string(FConsoleId) +
           " to join again";
}

std::string TForm1::WaitingForDongleText() const {
    const std::string last = FSearch ? FSearch->LastPort() : std::string();
    if (FDongleSeen && last.empty()) return "Dongle lost: waiting for a new serial port";
    if (FDongleSeen) return "Dongle lost from " + last + ": waiting for it or a new port";
    return last.empty() ? "No dongle found: waiting for one to be plugged in"
                        : "No dongle found: waiting for " + last + " or a new serial port";
}

std::string TForm1::ConsoleJoinedText() const {
    return "Console " + std::to_string(FConsoleId) + " joined; dongle on " + DonglePlace();
}

std::string TForm1::MeasuringText() const {
    const TPointFigures& f = FTracker.Figures();
    const long inZone = std::lround(std::floor(f.SecondsInZone));
    if (inZone < 1 && !f.Held) return ConsoleJoinedText();
    return ConsoleJoinedText() + ". P" + std::to_string(FTrackedPoint) +
           (f.Held ? " held: " : ": ") + std::to_string(inZone) + " s in the zone";
}

// ---- The calibration record

void TForm1::FollowIdentities() {
    FProtocol->OnSerialReceived = [this](std::int32_t Id) {
        const TVelnConsolesInformation& info = FProtocol->ConsolesInfo();
        if (Id >= static_cast<std::int32_t>(info.size())) return;
        if (Id == 0) FDongleIdentity.Serial = info[0].SerialNumber;
        if (Id != 0 && Id == FConsoleId) FConsoleIdentity.Serial = info[Id].SerialNumber;
    };
    FProtocol->OnVersionReceived = [this](std::int32_t Id) {
        const TVelnConsolesInformation& info = FProtocol->ConsolesInfo();
        if (Id >= static_cast<std::int32_t>(info.size())) return;
        if (Id == 0) FDongleIdentity.Version = info[0].Version;
        if (Id != 0 && Id == FConsoleId) FConsoleIdentity.Version = info[Id].Version;
    };
}

void TForm1::FollowPoint(double Speed, bool OnTarget) {
    // Only the console followed has measures shown; no console joined, no record.
    if (FConsoleId == 0) return;
    if (!FTracker.Visited()) FPointBegun = std::time(nullptr);
    const auto now =
        std::chrono::duration_cast<std::chrono::milliseconds>(TTickClock::now().time_since_epoch());
    FTracker.Measure(now.count(), Speed, OnTarget);
}

void TForm1::FinishPoint() {
    if (!FTracker.Visited()) return;
    TPointRecord record;
    record.Begun = FPointBegun;
    record.ConsoleId = FConsoleId;
    record.Console = FConsoleIdentity;
    record.Dongle = FDongleIdentity;
    record.Port = DonglePlace();
    record.Point = FTrackedPoint;
    record.Level = FPointLevels[FTrackedPoint - 1];
    record.TargetKmh = FPointSpeeds[FTrackedPoint - 1];
    record.Figures = FTracker.Figures();
    FTracker.Reset();
    if (!OnPointRecord) return;
    if (const std::string problem = OnPointRecord(record); !problem.empty()) ShowStatus(problem);
}

}  // namespace trimora
