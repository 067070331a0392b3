#include "serial/DeviceNode.h"

#include <algorithm>

#include "serial/PortList.h"
#include "serial/win32/PnpPort.h"
#include "serial/win32/PortName.h"
#include "serial/win32/RegistryPorts.h"

namespace trimora {

// A COM port is there while the registry's list of ports names it (an adapter pulled out leaves
// it), or, for a name the list does not hold, while its DOS device exists. Which device it is
// comes from Plug and Play; a port without a device there (wine's, some virtual ports) has no
// identity.
std::optional<TPortSighting> SightDeviceNode(const std::string& Path) {
    std::vector<std::string> listed;
    ReadRegistryPortNames(MachinePortList(), listed);
    const bool present = std::any_of(listed.begin(), listed.end(),
                                     [&](const auto& n) { return SamePortName(n, Path); });
    if (!present && PortDeviceTarget(Path).empty()) return std::nullopt;
    TPortSighting s;
    s.Path = Path;
    if (const std::optional<TNodeIdentity> device = FindPnpPortIdentity(Path)) s.Identity = *device;
    return s;
}

bool IsPseudoTerminalSlave(const std::string& /*Path*/) {
    return false;
}

}  // namespace trimora
