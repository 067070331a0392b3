/*
 * Decides where the dongle search starts and which ports follow. ChooseFirstPort picks the
 * operator's port, else a remembered port whose device is still present; PortSearchOrder lists
 * that start and then the other ports, one name per device; StartSearchAt hands the start to the
 * protocol as PortDef and, for a remembered start, installs the remaining order as its PortLister.
 */
#include "protocol/PortSearchOrder.h"

#include "protocol/WirelessProtocol.h"
#include "serial/ComPort.h"
#include "serial/DeviceNode.h"
#include "serial/PortList.h"

namespace trimora {

bool WorthRemembering(const std::string& Port) {
    return !Port.empty() && !IsPseudoTerminalSlave(Port);
}

TFirstPort ChooseFirstPort(const std::string& Given, const std::string& Remembered,
                           const TPortLookup& Lookup) {
    if (!Given.empty()) return {Given, TFirstPort::fpGiven};
    // A device that is gone is not waited for: its stable name went with it. A terminal that an
    // earlier version remembered is not opened.
    if (WorthRemembering(Remembered) && !Lookup.Device(Remembered).empty())
        return {Remembered, TFirstPort::fpRemembered};
    return {};
}

std::vector<std::string> PortSearchOrder(const TFirstPort& First,
                                         const std::vector<std::string>& MachinePorts,
                                         const TPortLookup& Lookup) {
    std::vector<std::string> order;
    auto add = [&](const std::string& Name) {
        // A name whose device matches any name already listed is skipped, so a device reachable
        // under two names is tried once.
        for (const std::string& known : order)
            if (Lookup.SameDevice(known, Name)) return;
        order.push_back(Name);
    };
    add(First.Source == TFirstPort::fpDefault ? std::string(kDefaultPortName) : First.Name);
    if (First.Source == TFirstPort::fpRemembered) add(kDefaultPortName);
    for (const std::string& name : MachinePorts) add(name);
    return order;
}

void StartSearchAt(TVelnWirelessProtocol& Protocol, const TFirstPort& First) {
    if (First.Source == TFirstPort::fpDefault) return;
    Protocol.SetPortDef(First.Name);
    if (First.Source != TFirstPort::fpRemembered) return;
    // First is captured by copy, so the lister keeps working after the caller's value is gone.
    Protocol.PortLister = [First] {
        std::vector<std::string> order = PortSearchOrder(First, ListSerialPorts());
        // Order is never empty: the first add always lands on an empty list.
        order.erase(order.begin());  // the first attempt has tried it
        return order;
    };
}

}  // namespace trimora
