/*
 * Answers port questions on Windows as the machine's TPortLookup, from Plug and Play and the
 * registry rather than a device tree. Describe joins an open-and-close access probe with the Plug
 * and Play record of the port's device and, when that record's hardware id yields USB ids, the
 * vendor and product. Device is the port's DOS device target. Two names count as one device when
 * their BarePortName forms match, ignoring case.
 */
#include "serial/PortDetails.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "serial/UsbHardwareId.h"
#include "serial/win32/PnpPort.h"
#include "serial/win32/PortAccessProbe.h"
#include "serial/win32/PortName.h"

namespace trimora {

namespace {
// Each byte goes through unsigned char first, since std::toupper takes no negative char values.
std::string Upper(std::string Text) {
    std::transform(Text.begin(), Text.end(), Text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return Text;
}

// Plug and Play and the registry answer for the whole machine; there is no tree to point
// elsewhere.
class TPnpPortLookup final : public TPortLookup {
  public:
    TPortDetails Describe(const std::string& PortName) const override;
    std::string Device(const std::string& PortName) const override;
    std::string StableName(const std::string& PortName) const override;
    bool SameDevice(const std::string& A, const std::string& B) const override;
};

}  // namespace

TPortDetails TPnpPortLookup::Describe(const std::string& PortName) const {
    TPortDetails details;
    details.Path = PortName;
    details.Device = Device(PortName);
    details.Access = ProbePortAccess(PortName, details.Reason);
    // A port that Plug and Play does not list, such as wine's or another class's, keeps only its
    // path, device and access.
    if (const std::optional<TPnpPort> pnp = FindPnpPort(PortName)) {
        details.Description = pnp->FriendlyName;
        details.HardwareId = pnp->HardwareId;
        details.Driver = pnp->Service;
        details.Manufacturer = pnp->Manufacturer;
        // Only a hardware id from which USB ids can be read marks the port as USB.
        if (const std::optional<TUsbIds> usb = UsbIdsOfHardwareId(pnp->HardwareId)) {
            details.Usb = true;
            details.VendorId = usb->VendorId;
            details.ProductId = usb->ProductId;
        }
    }
    return details;
}

std::string TPnpPortLookup::Device(const std::string& PortName) const {
    return PortDeviceTarget(PortName);
}

std::string TPnpPortLookup::StableName(const std::string& PortName) const {
    // A COM name stays with its adapter across replugs.
    return PortName;
}

bool TPnpPortLookup::SameDevice(const std::string& A, const std::string& B) const {
    // Windows port names are not case-sensitive.
    return Upper(BarePortName(A)) == Upper(BarePortName(B));
}

// One shared instance, built on first call.
const TPortLookup& MachinePortLookup() {
    static const TPnpPortLookup machine;
    return machine;
}

}  // namespace trimora
