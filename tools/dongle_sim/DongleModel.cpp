/*
 * Plays the dongle's side of the protocol. It decodes host frames and keeps the registration
 * state, whether measures are running, and a map of consoles keyed by id, sending frames through
 * the FrameSink tagged as reply, notification or measure. Time comes in as NowNs: the caller runs
 * Tick once NextDueNs has passed, and in flood mode pulls frames from NextFloodMeasure instead.
 * Consoles from the configuration exist from the start, and JoinConsole can add more. Each byte of
 * the data this class builds is passed through AvoidEndByte before framing.
 */
#include "tools/dongle_sim/DongleModel.h"

#include <algorithm>

#include "tools/dongle_sim/DeviceFrames.h"
#include "tools/dongle_sim/MonotonicClock.h"

namespace trimora::sim {

DongleModel::DongleModel(const SimConfig& Config, FrameSink Output)
    : FConfig(Config), FOutput(std::move(Output)), FVersion(Config.Version) {
    // The end byte is avoided inside data unless the InnerEndByte fault is on.
    FAvoidEnd = !Config.Faults.InnerEndByte;
    FFlood = Config.Faults.Flood;
    for (const ConsoleConfig& c : Config.Consoles) FConsoles.emplace(c.Id, SimConsole(c));
}

// Data is taken by value so each byte can be rewritten in place before MakeFrame adds the header
// and end. Without a sink, the frame is dropped.
void DongleModel::Send(std::uint8_t Command, std::uint8_t Id, std::string Data, FrameKind Kind) {
    for (char& c : Data)
        c = static_cast<char>(AvoidEndByte(static_cast<std::uint8_t>(c), FAvoidEnd));
    if (FOutput) FOutput(MakeFrame(Command, Id, Data), Kind);
}

// Big-endian, three bytes: 0x0A0B0C gives 0A 0B 0C, and any bits above 24 are dropped.
std::string DongleModel::Serial3(std::uint32_t Serial) const {
    return Byte(static_cast<std::uint8_t>(Serial >> 16)) +
           Byte(static_cast<std::uint8_t>(Serial >> 8)) + Byte(static_cast<std::uint8_t>(Serial));
}

std::uint8_t DongleModel::JoinedCount() const {
    std::uint8_t n = 0;
    for (const auto& [id, console] : FConsoles)
        if (console.Joined()) ++n;
    return n;
}

// An unknown id gets a console with ConsoleConfig defaults other than its id, so JoinConsole also
// works for ids that were not configured.
SimConsole& DongleModel::ConsoleFor(std::uint8_t Id) {
    auto it = FConsoles.find(Id);
    if (it == FConsoles.end()) {
        ConsoleConfig c;
        c.Id = Id;
        it = FConsoles.emplace(Id, SimConsole(c)).first;
    }
    return it->second;
}

// The frame must hold at least four bytes: [1] command, [2] id, [3] data length, then the data.
// substr clamps the data to the bytes actually present.
void DongleModel::HandleHostFrame(const std::string& Frame, std::uint64_t NowNs) {
    const auto command = static_cast<std::uint8_t>(Frame[1]);
    const auto id = static_cast<std::uint8_t>(Frame[2]);
    const std::string data = Frame.substr(4, static_cast<std::uint8_t>(Frame[3]));
    switch (command) {
        case cmd::kVersion:
            OnVersionRequest(id);
            break;
        case cmd::kSerial:
            OnSerialRequest(id);
            break;
        // Only the dongle's own id gets a firmware reply; a request addressed to a console goes
        // unanswered.
        case cmd::kFirmware:
            if (id == kDongleId)
                Send(cmd::kFirmware, kDongleId,
                     Byte(FConfig.FirmwareMajor) + Byte(FConfig.FirmwareMinor), FrameKind::Reply);
            break;
        case cmd::kConsoleCount:
            Send(cmd::kConsoleCount, kDongleId, Byte(JoinedCount()), FrameKind::Reply);
            break;
        case cmd::kOpenRegistration:
        case cmd::kCloseRegistration:
            // Both open and close are answered with the open code and the number of joined
            // consoles.
            OnRegistration(command == cmd::kOpenRegistration, NowNs);
            break;
        case cmd::kRemoveConsole:
            OnRemove(id);
            break;
        case cmd::kResistance:
            OnResistances(data);
            break;
        case cmd::kMeasures:
            // Empty data is ignored; a nonzero first byte starts measures and zero stops them.
            if (!data.empty()) SetMeasuresRunning(data[0] != 0, NowNs);
            break;
        default:
            break;  // a command this dongle does not know goes unanswered
    }
}

void DongleModel::OnVersionRequest(std::uint8_t Id) {
    if (Id == kDongleId) {
        Send(cmd::kVersion, kDongleId, Byte(FVersion), FrameKind::Reply);
        return;
    }
    auto it = FConsoles.find(Id);
    // A console answers only if it is known, joined, and AnswersIdentity is set; otherwise it
    // stays silent.
    if (it != FConsoles.end() && it->second.Joined() && it->second.Config().AnswersIdentity)
        Send(cmd::kVersion, Id, Byte(it->second.Config().Version), FrameKind::Reply);
}

void DongleModel::OnSerialRequest(std::uint8_t Id) {
    if (Id == kDongleId) {
        Send(cmd::kSerial, kDongleId, Serial3(FConfig.Serial), FrameKind::Reply);
        return;
    }
    auto it = FConsoles.find(Id);
    if (it != FConsoles.end() && it->second.Joined() && it->second.Config().AnswersIdentity)
        Send(cmd::kSerial, Id, Serial3(it->second.Config().Serial), FrameKind::Reply);
}

// On open, each console that has not joined and has no pending time gets one: opening at 1 s with
// a 500 ms delay joins it at 1.5 s. A repeated open keeps the earlier time. Close clears pending
// times, and joined consoles are left alone.
void DongleModel::OnRegistration(bool Open, std::uint64_t NowNs) {
    FRegistrationOpen = Open;
    for (auto& [id, console] : FConsoles) {
        if (console.Joined()) continue;
        if (!Open)
            console.SetJoinAtNs(std::nullopt);
        else if (!console.JoinAtNs())
            console.SetJoinAtNs(NowNs + std::uint64_t{console.Config().JoinDelayMs} * kNsPerMs);
    }
    Send(cmd::kOpenRegistration, kDongleId, Byte(JoinedCount()), FrameKind::Reply);
}

// kAllConsoles removes every joined console, each with its own notification; an unjoined or
// unknown id sends nothing.
void DongleModel::OnRemove(std::uint8_t Id) {
    for (auto& [id, console] : FConsoles)
        if (console.Joined() && (Id == kAllConsoles || Id == id)) Forget(console);
}

// Ids that are not in the map are skipped, not created. For example, data {x, 10, 200} sets
// console 1 to 10 and console 2 to 200.
void DongleModel::OnResistances(const std::string& Levels) {
    // Data byte k is the level of console k; byte 0 stands for the dongle.
    for (std::size_t k = 1; k < Levels.size() && k < 255; ++k) {
        auto it = FConsoles.find(static_cast<std::uint8_t>(k));
        if (it != FConsoles.end())
            it->second.SetResistanceLevel(static_cast<std::uint8_t>(Levels[k]));
    }
}

// The join is announced from the dongle's id with the console's id as data. If measures are
// already running, the new console starts streaming at once.
void DongleModel::Join(SimConsole& Console, std::uint64_t NowNs) {
    Console.SetJoined(true);
    Send(cmd::kConsoleAdd, kDongleId, Byte(Console.Id()), FrameKind::Notification);
    if (FMeasuresRunning) Console.StartStream(NowNs);
}

void DongleModel::Forget(SimConsole& Console) {
    Console.SetJoined(false);
    // Notifications come from the dongle itself; the console's id travels in D0.
    Send(cmd::kRemoveConsole, kDongleId, Byte(Console.Id()), FrameKind::Notification);
}

// Consoles that are due join first, so they can stream within the same tick. Each streaming
// console then sends at most one measure per tick, however late the tick is.
void DongleModel::Tick(std::uint64_t NowNs) {
    for (auto& [id, console] : FConsoles) {
        if (!console.Joined() && FRegistrationOpen && console.JoinAtNs() &&
            *console.JoinAtNs() <= NowNs)
            Join(console, NowNs);
    }
    if (FFlood) return;
    for (auto& [id, console] : FConsoles) {
        if (console.Streaming() && console.NextMeasureNs() <= NowNs && FOutput)
            FOutput(console.TakeMeasure(NowNs, FConfig.MeasureIntervalMs, FConfig.ResistanceLagMs,
                                        FAvoidEnd),
                    FrameKind::Measure);
    }
}

// Returns kNever when nothing is pending. Join times count only while registration is open, and
// measure times are left out in flood mode.
std::uint64_t DongleModel::NextDueNs() const {
    std::uint64_t due = kNever;
    for (const auto& [id, console] : FConsoles) {
        if (!console.Joined() && FRegistrationOpen && console.JoinAtNs())
            due = std::min(due, *console.JoinAtNs());
        if (!FFlood && console.Streaming()) due = std::min(due, console.NextMeasureNs());
    }
    return due;
}

// Moves round-robin through the console ids; 256 tries cover every possible id once. It returns an
// empty string when no console is streaming.
std::string DongleModel::NextFloodMeasure(std::uint64_t NowNs) {
    for (int tries = 0; tries < 256; ++tries) {
        ++FFloodCursor;
        auto it = FConsoles.find(FFloodCursor);
        if (it != FConsoles.end() && it->second.Streaming())
            return it->second.TakeMeasure(NowNs, FConfig.MeasureIntervalMs, FConfig.ResistanceLagMs,
                                          FAvoidEnd);
    }
    return {};
}

bool DongleModel::Streaming() const {
    for (const auto& [id, console] : FConsoles)
        if (console.Streaming()) return true;
    return false;
}

// Consoles stay in the map with their settings; they are only marked as not joined.
void DongleModel::Reset() {
    FRegistrationOpen = false;
    FMeasuresRunning = false;
    for (auto& [id, console] : FConsoles) console.SetJoined(false);
}

// Joins at once, whether or not registration is open. It returns false for an unusable id or a
// console that has already joined.
bool DongleModel::JoinConsole(std::uint8_t Id, std::uint64_t NowNs) {
    if (!IsUsableConsoleId(Id)) return false;
    SimConsole& console = ConsoleFor(Id);
    if (console.Joined()) return false;
    Join(console, NowNs);
    return true;
}

bool DongleModel::LeaveConsole(std::uint8_t Id) {
    auto it = FConsoles.find(Id);
    if (it == FConsoles.end() || !it->second.Joined()) return false;
    Forget(it->second);
    return true;
}

// Id 0 addresses every console in the map, joined or not.
void DongleModel::PressKey(std::uint8_t Key, std::uint8_t Id) {
    for (auto& [id, console] : FConsoles)
        if (Id == 0 || Id == id) console.PressKey(Key);
}

void DongleModel::SetSpeed(double Kmh, std::uint8_t Id) {
    for (auto& [id, console] : FConsoles)
        if (Id == 0 || Id == id) console.SetSpeed(Kmh);
}

void DongleModel::SetProfile(const SpeedProfile& Profile, std::uint8_t Id) {
    for (auto& [id, console] : FConsoles)
        if (Id == 0 || Id == id) console.SetProfile(Profile);
}

// Stopping reaches every console. Starting begins streams only for joined consoles that are not
// already streaming.
void DongleModel::SetMeasuresRunning(bool Value, std::uint64_t NowNs) {
    FMeasuresRunning = Value;
    for (auto& [id, console] : FConsoles) {
        if (!Value)
            console.StopStream();
        else if (console.Joined() && !console.Streaming())
            // A console already streaming keeps its profile time and key script.
            console.StartStream(NowNs);
    }
}

std::vector<std::uint8_t> DongleModel::JoinedConsoles() const {
    std::vector<std::uint8_t> ids;
    for (const auto& [id, console] : FConsoles)
        if (console.Joined()) ids.push_back(id);
    return ids;
}

// An unknown id reports level 0, and ConsoleSpeedKmh likewise reports 0.0.
std::uint8_t DongleModel::ResistanceLevel(std::uint8_t Id) const {
    auto it = FConsoles.find(Id);
    return it == FConsoles.end() ? 0 : it->second.ResistanceLevel();
}

double DongleModel::ConsoleSpeedKmh(std::uint8_t Id) const {
    auto it = FConsoles.find(Id);
    return it == FConsoles.end() ? 0.0 : it->second.SpeedKmh();
}

}  // namespace trimora::sim
