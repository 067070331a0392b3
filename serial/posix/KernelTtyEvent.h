#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace trimora {

// A terminal device that the kernel announces on its device event socket: a USB adapter plugged
// in or out, a UART registered.
struct TKernelTtyEvent {
    enum class TKind { Added, Removed };
    TKind Kind = TKind::Added;
    // Its node's name under the device folder ("ttyUSB0"): never absolute, never "..".
    std::string NodeName;
    bool operator==(const TKernelTtyEvent&) const = default;
};

// One message as the kernel sends it ("add@/devices/...", then KEY=VALUE fields, each ended by a
// NUL byte), Message holding exactly the bytes received. Nothing for another subsystem's event,
// another action, or a message that is malformed or cut short: a field without its ending NUL
// is not read, since its value may be incomplete.
std::optional<TKernelTtyEvent> ParseKernelTtyEvent(std::string_view Message);

}  // namespace trimora
