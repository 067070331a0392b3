#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/Application.h"

namespace trimora {

// Tells, on the GUI thread, what happens to the entries of a few folders (/dev, the folder of a
// port's link): a device node that appears is looked at at once instead of at the next periodic
// look, and one that goes is known to be gone even when the same node is back before the next
// look. Folders that do not exist are left out; nothing is told where the system cannot watch
// (the periodic look still finds everything). On Linux the kernel's own announcements of
// terminal devices coming and going are told as well: with them every serial device is heard of
// and no periodic look is needed. On Windows, where ports have no folder, a change of the
// registry's list of ports is the change told, and a name gone from it is a removal.
// GUI thread only.
class TDeviceNodeEvents {
  public:
    // OnRemoved gets the path of each entry that went (deleted or moved away); OnChange follows
    // once for every batch of events, removals included.
    explicit TDeviceNodeEvents(std::function<void()> OnChange,
                               std::function<void(const std::string& Path)> OnRemoved = {});
    ~TDeviceNodeEvents();
    TDeviceNodeEvents(const TDeviceNodeEvents&) = delete;
    TDeviceNodeEvents& operator=(const TDeviceNodeEvents&) = delete;

    // Watches these folders from now on, in place of the ones before.
    void Follow(const std::vector<std::string>& Folders);
    void Stop();
    bool Following() const { return FWatch != 0; }
    // Since the last Follow, every serial device that comes or goes is told, not only the
    // folders' entries, and every folder that exists is watched: nothing needs looking for on a
    // timer.
    bool HearsDevices() const { return FHearsDevices; }
    // Whether Follow listens to the devices' own events (tests that want the folders alone
    // switch it off).
    bool ListenToDevices = true;

  private:
    void Drain();
    void DrainDevices();

    std::function<void()> FOnChange;
    std::function<void(const std::string&)> FOnRemoved;
    Application::TWatchId FWatch = 0;
    Application::TWatchId FDeviceWatch = 0;
    bool FHearsDevices = false;
    struct TImpl;  // the operating system's watch
    std::unique_ptr<TImpl> FImpl;
};

// The folders where this machine's serial ports come and go: on Linux /dev and its links by id;
// none on Windows, where ports have no folder.
std::vector<std::string> MachineNodeFolders();
// Folders and the folder of Port's own node where it is elsewhere (a link of the user's own).
std::vector<std::string> FoldersForPort(std::vector<std::string> Folders, const std::string& Port);

}  // namespace trimora
