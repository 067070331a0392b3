#pragma once

#include <optional>
#include <string>

#include "serial/DeviceNode.h"

namespace trimora {

// What Plug and Play says of the device behind a COM port. Each text is as the driver's
// installation wrote it (UTF-8 here), cut to a bounded length: a device names itself.
struct TPnpPort {
    std::string FriendlyName;  // "USB Serial Port (COM3)"
    std::string HardwareId;    // the first of its hardware ids
    std::string Manufacturer;  // the driver package's manufacturer
    std::string Service;       // the driver's service ("FTDIBUS", "usbser", "Serial")
};

// The present device of the Ports class whose device key's "PortName" is PortName (COM3 and
// \\.\COM3 alike, in any case); nothing when no such device is listed, as for a port that
// another device class provides or that wine maps to a Unix device.
std::optional<TPnpPort> FindPnpPort(const std::string& PortName);

// Which device that is, and which of its arrivals: its device instance (the same across replugs
// of one adapter), the name of its physical device object, which the bus driver makes anew at
// each arrival ("\Device\USBPDO-12"), and the time of its last arrival where Windows keeps it
// (8 and later). Nothing when Plug and Play lists no device for the port.
std::optional<TNodeIdentity> FindPnpPortIdentity(const std::string& PortName);

}  // namespace trimora
