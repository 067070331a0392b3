#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/wine/WineSession.h"
#include "tools/dongle_sim/DongleSim.h"
#include "tools/dongle_sim/SpeedModel.h"

namespace trimora::test {

// The emulator's settings for a dongle that is wine's COM<Port>: its slave is re-pointed at each
// replug and gone while unplugged. With a rider, console 1 joins after 300 ms and rides at P1's
// target speed under P1's level.
inline sim::SimConfig DongleOnCom(const WineSession& Wine, int Port, bool RiderAtP1) {
    sim::SimConfig config;
    config.LinkPath = Wine.Prefix() + "/dosdevices/com" + std::to_string(Port);
    if (!RiderAtP1) return config;
    config.ResistanceLagMs = 0;
    sim::ConsoleConfig console;
    console.Id = 1;
    console.JoinDelayMs = 300;
    console.Profile = sim::SpeedProfile::Constant(20.0 / sim::ResistanceFactor(100));
    config.Consoles = {console};
    return config;
}

// Starts Dongle and plugs it in as wine's COM<Port>.
inline void PlugDongle(WineSession& Wine, sim::DongleSim& Dongle, int Port) {
    std::string error;
    ASSERT_TRUE(Dongle.Start(&error)) << error;
    ASSERT_TRUE(Wine.PlugComPort(Port, Dongle.SlavePath(), error)) << error;
}

}  // namespace trimora::test
