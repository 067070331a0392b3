#include "serial/posix/KernelTtyEvent.h"

#include <algorithm>

namespace trimora {

namespace {

// A name the node's path is built from: relative, and no part of it leaves the device folder.
bool SafeNodeName(std::string_view Name) {
    if (Name.empty() || Name.size() > 255) return false;
    for (std::size_t at = 0; at <= Name.size();) {
        const std::size_t end = std::min(Name.find('/', at), Name.size());
        const std::string_view part = Name.substr(at, end - at);
        if (part.empty() || part == "." || part == "..") return false;
        at = end + 1;
    }
    return true;
}

}  // namespace

std::optional<TKernelTtyEvent> ParseKernelTtyEvent(std::string_view Message) {
    // The header, "ACTION@DEVPATH": udev's own messages (which begin "libudev") have none.
    std::size_t end = Message.find('\0');
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view header = Message.substr(0, end);
    const std::size_t at = header.find('@');
    if (at == std::string_view::npos || at == 0) return std::nullopt;

    std::optional<std::string_view> action, subsystem, name;
    for (std::size_t from = end + 1; from < Message.size(); from = end + 1) {
        end = Message.find('\0', from);
        if (end == std::string_view::npos) break;  // cut short
        const std::string_view field = Message.substr(from, end - from);
        const std::size_t eq = field.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view key = field.substr(0, eq), value = field.substr(eq + 1);
        // The first of each counts, as the kernel never repeats one.
        if (key == "ACTION" && !action)
            action = value;
        else if (key == "SUBSYSTEM" && !subsystem)
            subsystem = value;
        else if (key == "DEVNAME" && !name)
            name = value;
    }
    if (!action || !subsystem || !name || *subsystem != "tty") return std::nullopt;
    if (header.substr(0, at) != *action || !SafeNodeName(*name)) return std::nullopt;
    TKernelTtyEvent event;
    if (*action == "add")
        event.Kind = TKernelTtyEvent::TKind::Added;
    else if (*action == "remove")
        event.Kind = TKernelTtyEvent::TKind::Removed;
    else
        return std::nullopt;
    event.NodeName = std::string(*name);
    return event;
}

}  // namespace trimora
