#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace trimora {

// Which device a node is: its device number and its inode, as they are (on Windows: the Plug and
// Play device behind the port and its device object, which each arrival makes anew). A replugged
// USB device gets a new node; a pseudo-terminal's number and inode come back with the next
// terminal, so a removal is noticed by TDeviceNodeEvents rather than told from these. All zero:
// nothing tells which device it is (a COM port without a Plug and Play device).
struct TNodeIdentity {
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    bool operator==(const TNodeIdentity&) const = default;

    bool Known() const { return Device != 0 || Inode != 0; }
    // Both are known and the same device: an unknown identity matches nothing, itself included.
    bool SameDeviceAs(const TNodeIdentity& Other) const { return Known() && *this == Other; }
};

// One device node as a look at the machine found it.
struct TPortSighting {
    std::string Path;
    TNodeIdentity Identity;
    // The node exists but may not be opened yet (its permissions are still being set up).
    bool Accessible = true;
    // Path itself is a pseudo-terminal's slave, whose number goes to the next terminal opened.
    bool PseudoTerminal = false;
    bool operator==(const TPortSighting&) const = default;
};

// The node at Path (a link followed for its identity), or nothing when there is none.
std::optional<TPortSighting> SightDeviceNode(const std::string& Path);

// Path itself, not a link to it, is a pseudo-terminal's slave.
bool IsPseudoTerminalSlave(const std::string& Path);

}  // namespace trimora
