#include "serial/DeviceNodeEvents.h"

#include <algorithm>

#include "runtime/OsFile.h"
#include "serial/PortList.h"
#include "serial/win32/PortName.h"
#include "serial/win32/RegistryPorts.h"
#include "serial/win32/WindowsApi.h"

namespace trimora {

namespace {

// The periodic look still finds every port; support should know why it is slower.
void TraceCannotWatch(const std::string& What, DWORD Error) {
    if (TTraceLog* log = Application::Instance().TraceLog())
        log->WriteLine("device events: cannot watch " + What + ": " +
                       OsErrorText(static_cast<int>(Error)));
}

// The ports the list names now, as it names them; empty when it cannot be read.
std::vector<std::string> ListedPorts(const std::string& List) {
    std::vector<std::string> names;
    if (ReadRegistryPortNames(List, names) != TRegistryRead::rrDone) return {};
    return names;
}

}  // namespace

std::vector<std::string> MachineNodeFolders() {
    return {};
}

// A port is a name, not a node in a folder.
std::vector<std::string> FoldersForPort(std::vector<std::string> Folders,
                                        const std::string& /*Port*/) {
    return Folders;
}

// The registry's list of ports changes when an adapter comes or goes: a notification on its key
// brings the next look forward, and a name gone from the list is a port removed.
struct TDeviceNodeEvents::TImpl {
    HKEY Key = nullptr;
    HANDLE Changed = nullptr;
    std::string List;
    std::vector<std::string> Listed;  // at the last notification

    DWORD Arm() {
        return static_cast<DWORD>(RegNotifyChangeKeyValue(
            Key, FALSE, REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET, Changed, TRUE));
    }
};

TDeviceNodeEvents::TDeviceNodeEvents(std::function<void()> OnChange,
                                     std::function<void(const std::string&)> OnRemoved)
    : FOnChange(std::move(OnChange)),
      FOnRemoved(std::move(OnRemoved)),
      FImpl(std::make_unique<TImpl>()) {}

TDeviceNodeEvents::~TDeviceNodeEvents() {
    Stop();
}

void TDeviceNodeEvents::Follow(const std::vector<std::string>& /*Folders*/) {
    Stop();
    TImpl& d = *FImpl;
    d.List = MachinePortList();
    const std::string path = d.List.substr(d.List.find('\\') + 1);
    if (const LONG e = RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_NOTIFY, &d.Key);
        e != ERROR_SUCCESS) {
        d.Key = nullptr;
        TraceCannotWatch(d.List, static_cast<DWORD>(e));
        return;
    }
    d.Changed = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    const DWORD e = d.Changed == nullptr ? GetLastError() : d.Arm();
    if (e != ERROR_SUCCESS) {
        TraceCannotWatch(d.List, e);
        Stop();
        return;
    }
    d.Listed = ListedPorts(d.List);
    FWatch = Application::Instance().Watch(reinterpret_cast<std::intptr_t>(d.Changed),
                                           [this] { Drain(); });
}

void TDeviceNodeEvents::Stop() {
    if (FWatch != 0) Application::Instance().Unwatch(FWatch);
    FWatch = 0;
    if (FImpl->Key != nullptr) RegCloseKey(FImpl->Key);  // ends the notification
    FImpl->Key = nullptr;
    if (FImpl->Changed != nullptr) CloseHandle(FImpl->Changed);
    FImpl->Changed = nullptr;
    FImpl->Listed.clear();
}

void TDeviceNodeEvents::Drain() {
    TImpl& d = *FImpl;
    ResetEvent(d.Changed);
    // A notification tells one change: ask for the next before looking.
    if (const DWORD e = d.Arm(); e != ERROR_SUCCESS) {
        TraceCannotWatch(d.List, e);
        Stop();
        return;
    }
    std::vector<std::string> listed = ListedPorts(d.List);
    std::vector<std::string> removed;
    for (const std::string& name : d.Listed)
        if (std::none_of(listed.begin(), listed.end(),
                         [&](const std::string& n) { return SamePortName(n, name); }))
            removed.push_back(name);
    d.Listed = std::move(listed);
    // The handlers may follow again or stop: nothing of this object is used after them.
    const auto onRemoved = FOnRemoved;
    const auto onChange = FOnChange;
    if (onRemoved)
        for (const std::string& name : removed) onRemoved(name);
    if (onChange) onChange();
}

}  // namespace trimora
