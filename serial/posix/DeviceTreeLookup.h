#pragma once

#include <string>
#include <utility>

#include "serial/PortDetails.h"

namespace trimora {

// Where a POSIX machine's ports are looked up: the kernel's sysfs and the device folder.
struct TDeviceRoots {
    std::string Sysfs = "/sys";
    std::string Dev = "/dev";
};

// Port questions answered from the device tree at Roots; the machine's own by default, a tree
// of a test's own otherwise.
class TDeviceTreeLookup final : public TPortLookup {
  public:
    explicit TDeviceTreeLookup(TDeviceRoots Roots = {}) : FRoots(std::move(Roots)) {}

    TPortDetails Describe(const std::string& PortName) const override;
    std::string Device(const std::string& PortName) const override;
    std::string StableName(const std::string& PortName) const override;
    bool SameDevice(const std::string& A, const std::string& B) const override;

    const TDeviceRoots& Roots() const { return FRoots; }

  private:
    std::string UnderDevRoot(const std::string& PortName) const;

    TDeviceRoots FRoots;
};

}  // namespace trimora
