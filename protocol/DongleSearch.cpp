#include "protocol/DongleSearch.h"

#include <algorithm>

#include "protocol/WirelessProtocol.h"
#include "runtime/Application.h"
#include "runtime/UiHooks.h"
#include "serial/ComPort.h"
#include "serial/DeviceNodeEvents.h"
#include "serial/PortList.h"
#include "support/ThdTimer.h"

namespace trimora {

namespace {

// The kernel's list, looked at every second: a failure to read it is not worth a message box
// each time; the next look tries again.
std::vector<std::string> QuietPortList() {
    TUiHooks quiet;
    quiet.SetMessageBoxHook([](const std::string&, TMsgDlgType) {});
    return ListSerialPorts(MachinePortList(), quiet);
}

}  // namespace

// Enters Inner, a state within the one the search is in, for the scope, and goes back to that one
// when the scope ends, unless a transition meanwhile (a stop, a find) has left Inner already.
class TDongleSearch::TInnerState {
  public:
    TInnerState(TState& State, TState Inner) : FState(State), FInner(Inner), FOuter(State) {
        FState = Inner;
    }
    ~TInnerState() {
        if (FState == FInner) FState = FOuter;
    }
    TInnerState(const TInnerState&) = delete;
    TInnerState& operator=(const TInnerState&) = delete;

  private:
    TState& FState;
    const TState FInner;
    const TState FOuter;
};

TDongleSearch::TDongleSearch(TComponent* AOwner, TVelnWirelessProtocol& Protocol)
    : TComponent(AOwner), FProtocol(Protocol) {
    PortLister = QuietPortList;
    Sight = SightDeviceNode;
    Now = [] { return TDongleSearchPlan::Clock::now(); };
    FTimer = std::make_unique<TThreadedTimer>(nullptr);
    FTimer->SetEnabled(false);
    FTimer->SetInterval(static_cast<std::uint32_t>(TDongleSearchPlan::kLookInterval.count()));
    FTimer->OnTimer = [this](TObject*) { Poll(); };
    FNodeEvents = std::make_unique<TDeviceNodeEvents>(
        [this] { LookNow(); }, [this](const std::string& Path) { NodeGone(Path); });
}

TDongleSearch::~TDongleSearch() {
    Destroying();
    Stop();
    // A tick may be waiting to run Poll: the timer goes while everything is intact.
    FTimer.reset();
    FNodeEvents.reset();
}

void TDongleSearch::Follow(const std::string& NamedPort) {
    if (FState == TState::Idle) FState = TState::Connected;
    FProtocol.OnDisconnection = [this] { Lost(); };
    if (FProtocol.Connected()) {
        FPlan.SetLastPort(FProtocol.Port() != nullptr ? FProtocol.Port()->Port() : NamedPort);
        FDongleNode = Sight(LastPort());
        return;
    }
    FPlan.SetLastPort(NamedPort);
    FDongleNode.reset();
    StartLooking(std::nullopt);
}

void TDongleSearch::Stop() {
    StopLooking();
    if (FState == TState::Idle) return;
    FState = TState::Idle;
    FProtocol.OnDisconnection = nullptr;
}

void TDongleSearch::Lost() {
    // A probe of the search's own that lost its device fails by itself; a search under way
    // goes on.
    if (FState != TState::Connected) return;
    RaiseEvent(OnLost);
    if (FState == TState::Connected) StartLooking(FDongleNode);
}

void TDongleSearch::StartLooking(const std::optional<TPortSighting>& LostDevice) {
    // A look under way (the dongle lost again as it was found) finishes as it is.
    FState = std::max(FState, TState::Waiting);
    FPlan.Begin(Now(), LastPort(), SightPorts(), SightLast(), LostDevice);
    FNodeEvents->ListenToDevices = DeviceEvents;
    FNodeEvents->Follow(FoldersForPort(NodeFolders, LastPort()));
    if (!FNodeEvents->HearsDevices())
        if (TTraceLog* log = Application::Instance().TraceLog())
            log->WriteLine("dongle search: devices are not heard of; looking every second");
    // Where devices are heard of, the timer brings only the first look (see Poll).
    FTimer->SetEnabled(true);
}

void TDongleSearch::StopLooking() {
    FTimer->SetEnabled(false);
    FNodeEvents->Stop();
}

std::vector<TPortSighting> TDongleSearch::SightPorts() {
    std::vector<TPortSighting> present;
    for (const std::string& path : PortLister ? PortLister() : std::vector<std::string>{})
        if (auto s = Sight(path)) present.push_back(*s);
    return present;
}

std::optional<TPortSighting> TDongleSearch::SightLast() {
    return LastPort().empty() ? std::nullopt : Sight(LastPort());
}

void TDongleSearch::NodeGone(const std::string& Path) {
    FPlan.Gone(Path);
}

void TDongleSearch::LookNow() {
    FPlan.AskLook();
    Poll();
}

void TDongleSearch::Poll() {
    if (FState != TState::Waiting || !FPlan.LookDue(Now())) return;
    const TInnerState looking(FState, TState::Looking);

    const std::vector<std::string> probes = FPlan.Look(Now(), SightPorts(), SightLast());
    // This look has seen what changed before the watches were set (the dongle back already);
    // where devices are heard of, only what they tell brings the next.
    if (FNodeEvents->HearsDevices()) FTimer->SetEnabled(false);
    for (const std::string& path : probes) {
        // Stopped meanwhile (the window closes), or the program is ending.
        if (FState != TState::Looking || Application::Instance().QuitRequested()) return;
        if (Probe(path)) {
            Found();
            return;
        }
        FPlan.Failed(path);
        RaiseEvent(OnFailed, path);
    }
}

bool TDongleSearch::Probe(const std::string& Path) {
    const TInnerState probing(FState, TState::Probing);
    RaiseEvent(OnProbing, Path);
    return FProtocol.TryDongleAt(Path);
}

void TDongleSearch::Found() {
    StopLooking();
    if (FState != TState::Idle) FState = TState::Connected;
    if (FProtocol.Port() != nullptr) FPlan.SetLastPort(FProtocol.Port()->Port());
    FDongleNode = Sight(LastPort());
    // As the start-up search does after a find: the dongle keeps no console from before.
    FProtocol.RemoveAllConsoles();
    // Lost again meanwhile: the search has begun again and says so itself.
    if (FProtocol.Connected()) RaiseEvent(OnFound);
}

}  // namespace trimora
