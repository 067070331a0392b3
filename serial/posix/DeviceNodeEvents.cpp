#include "serial/DeviceNodeEvents.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>

#include "serial/posix/KernelEventSocket.h"

namespace trimora {

namespace {

// Where the kernel's device events put a terminal's node.
const std::string kDeviceFolder = "/dev";

void Trace(const std::string& Line) {
    if (TTraceLog* log = Application::Instance().TraceLog()) log->WriteLine(Line);
}

// The periodic look still finds every device; support should know why it is slower.
void TraceCannotWatch(const std::string& What, int Errno) {
    Trace("device events: cannot watch " + What + ": " + std::strerror(Errno));
}

}  // namespace

std::vector<std::string> MachineNodeFolders() {
    return {kDeviceFolder, kDeviceFolder + "/serial/by-id"};
}

std::vector<std::string> FoldersForPort(std::vector<std::string> Folders, const std::string& Port) {
    const std::size_t slash = Port.rfind('/');
    if (slash != std::string::npos && slash > 0) Folders.push_back(Port.substr(0, slash));
    return Folders;
}

struct TDeviceNodeEvents::TImpl {
    int Fd = -1;
    std::map<int, std::string> Folders;  // by watch descriptor
    TKernelEventSocket Kernel;
};

TDeviceNodeEvents::TDeviceNodeEvents(std::function<void()> OnChange,
                                     std::function<void(const std::string&)> OnRemoved)
    : FOnChange(std::move(OnChange)),
      FOnRemoved(std::move(OnRemoved)),
      FImpl(std::make_unique<TImpl>()) {}

TDeviceNodeEvents::~TDeviceNodeEvents() {
    Stop();
}

void TDeviceNodeEvents::Follow(const std::vector<std::string>& Folders) {
    Stop();
    if (ListenToDevices) {
        if (const int error = FImpl->Kernel.Open(); error != 0) {
            TraceCannotWatch("the kernel's device events", error);
        } else {
            Trace("device events: heard from the kernel");
            FDeviceWatch =
                Application::Instance().Watch(FImpl->Kernel.Fd(), [this] { DrainDevices(); });
        }
    }
    // A folder the system cannot watch leaves the periodic look to find what comes there.
    bool everyFolder = true;
    FImpl->Fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (FImpl->Fd < 0) {
        TraceCannotWatch("any folder", errno);
        return;
    }
    // A node created or removed, a link made or moved in or away, permissions set once udev has
    // seen the device.
    constexpr std::uint32_t kMask = IN_CREATE | IN_MOVED_TO | IN_ATTRIB | IN_DELETE | IN_MOVED_FROM;
    for (const std::string& folder : Folders) {
        const int wd = ::inotify_add_watch(FImpl->Fd, folder.c_str(), kMask);
        if (wd >= 0)
            FImpl->Folders[wd] = folder;
        else if (errno != ENOENT && errno != ENOTDIR) {
            TraceCannotWatch(folder, errno);
            everyFolder = false;
        }
    }
    FHearsDevices = FDeviceWatch != 0 && everyFolder;
    if (FImpl->Folders.empty()) {
        ::close(FImpl->Fd);
        FImpl->Fd = -1;
        return;
    }
    FWatch = Application::Instance().Watch(FImpl->Fd, [this] { Drain(); });
}

void TDeviceNodeEvents::Stop() {
    if (FWatch != 0) Application::Instance().Unwatch(FWatch);
    FWatch = 0;
    if (FDeviceWatch != 0) Application::Instance().Unwatch(FDeviceWatch);
    FDeviceWatch = 0;
    FHearsDevices = false;
    FImpl->Kernel.Close();
    if (FImpl->Fd >= 0) ::close(FImpl->Fd);
    FImpl->Fd = -1;
    FImpl->Folders.clear();
}

void TDeviceNodeEvents::Drain() {
    alignas(inotify_event) char buffer[4096];
    bool changed = false;
    std::vector<std::string> removed;
    for (;;) {
        const ssize_t n = ::read(FImpl->Fd, buffer, sizeof buffer);
        if (n <= 0) break;
        changed = true;
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
            inotify_event event;
            std::memcpy(&event, buffer + at, sizeof event);
            const char* name = buffer + at + sizeof(inotify_event);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
            if ((event.mask & (IN_DELETE | IN_MOVED_FROM)) == 0 || event.len == 0) continue;
            auto folder = FImpl->Folders.find(event.wd);
            if (folder != FImpl->Folders.end())
                removed.push_back(folder->second + "/" +
                                  std::string(name, ::strnlen(name, event.len)));
        }
    }
    // The handlers may follow other folders or stop: nothing of this object is used after them.
    if (FOnRemoved)
        for (const std::string& path : removed) FOnRemoved(path);
    if (changed && FOnChange) FOnChange();
}

void TDeviceNodeEvents::DrainDevices() {
    TKernelEventSocket::TReceived received = FImpl->Kernel.ReceiveAll();
    // Lost messages may have told of a device: a look finds out.
    if (received.Events.empty() && !received.Missed) return;
    std::vector<std::string> removed;
    for (const TKernelTtyEvent& event : received.Events)
        if (event.Kind == TKernelTtyEvent::TKind::Removed)
            removed.push_back(kDeviceFolder + "/" + event.NodeName);
    // The handlers may follow other folders or stop: nothing of this object is used after them.
    if (FOnRemoved)
        for (const std::string& path : removed) FOnRemoved(path);
    if (FOnChange) FOnChange();
}

}  // namespace trimora
