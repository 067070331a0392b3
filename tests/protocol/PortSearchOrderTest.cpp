/*
 * Checks how the serial port search picks its first port and orders the rest, against a fake
 * device tree rather than the real one. ChooseFirstPort takes a given name, a remembered name and
 * the tree's lookup, and returns the port to try first with its source. PortSearchOrder expands
 * that choice into the full list tried, using the fixture's port list and the same lookup.
 * WorthRemembering is then checked on a real pseudo-terminal and a symbolic link to it.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "protocol/PortSearchOrder.h"
#include "tests/common/PseudoTerminal.h"
#include "tests/common/ScratchFolder.h"
#include "tests/serial/FakeDeviceTree.h"

using namespace trimora;
using trimora::test::FakeDeviceTree;

namespace {

// A machine with a UART (COM1) and two USB adapters, one of them with its by-id link.
class PortSearchOrderTest : public ::testing::Test {
  protected:
    // Each device is registered and then given its node. Only ttyUSB0 gets a by-id link, and its
    // path is kept in ById so the cases can name it.
    PortSearchOrderTest() {
        T.Uart("ttyS0", "00:04", "serial");
        T.Node("ttyS0");
        T.UsbPort("ttyUSB0", "1-2", "ftdi_sio", {"0403", "6001", "FTDI", "FT232R", "A5"});
        T.Node("ttyUSB0");
        ById = T.SerialLink("by-id", "usb-FTDI_FT232R_A5-if00-port0", "ttyUSB0");
        T.UsbPort("ttyACM0", "1-3", "cdc_acm", {"2341", "0043", "", "", ""});
        T.Node("ttyACM0");
    }
    FakeDeviceTree T;
    std::string ById;
    // As the port list gives them: sorted, under /dev.
    const std::vector<std::string> Machine = {"/dev/ttyACM0", "/dev/ttyS0", "/dev/ttyUSB0"};
};

}  // namespace

// A given name wins even over a remembered one. A remembered name counts only while the lookup
// still finds its device; otherwise the result falls back to an empty name with fpDefault.
TEST_F(PortSearchOrderTest, TheGivenPortWinsThenARememberedOneWhileItsDeviceIsThere) {
    struct Case {
        const char* Name;
        std::string Given, Remembered;
        TFirstPort Want;
    };
    const std::vector<Case> cases = {
        {"nothing", "", "", {"", TFirstPort::fpDefault}},
        {"given", "ttyUSB3", ById, {"ttyUSB3", TFirstPort::fpGiven}},
        {"remembered", "", ById, {ById, TFirstPort::fpRemembered}},
        {"remembered by its node", "", "/dev/ttyACM0", {"/dev/ttyACM0", TFirstPort::fpRemembered}},
        {"remembered, unplugged",
         "",
         "/dev/serial/by-id/usb-gone-if00",
         {"", TFirstPort::fpDefault}},
    };
    for (const Case& c : cases) {
        const TFirstPort got = ChooseFirstPort(c.Given, c.Remembered, T.Lookup());
        EXPECT_EQ(got.Name, c.Want.Name) << c.Name;
        EXPECT_EQ(got.Source, c.Want.Source) << c.Name;
    }
}

// The expected lists show duplicates removed by device. With no first port, COM1 stands for ttyS0,
// so /dev/ttyS0 is left out. A remembered ById resolves to ttyUSB0, so /dev/ttyUSB0 is dropped
// after it. An unknown given COM7 removes nothing.
TEST_F(PortSearchOrderTest, EachDeviceOnceInTheOrderTheSearchTriesThem) {
    struct Case {
        const char* Name;
        TFirstPort First;
        std::vector<std::string> Want;
    };
    const std::vector<Case> cases = {
        {"COM1 then the list", {}, {"COM1", "/dev/ttyACM0", "/dev/ttyUSB0"}},
        {"a given port then the list",
         {"/dev/ttyUSB0", TFirstPort::fpGiven},
         {"/dev/ttyUSB0", "/dev/ttyACM0", "/dev/ttyS0"}},
        {"a given port that is not there",
         {"COM7", TFirstPort::fpGiven},
         {"COM7", "/dev/ttyACM0", "/dev/ttyS0", "/dev/ttyUSB0"}},
        {"the remembered port, COM1, then the list",
         {ById, TFirstPort::fpRemembered},
         {ById, "COM1", "/dev/ttyACM0"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PortSearchOrder(c.First, Machine, T.Lookup()), c.Want) << c.Name;
}

// A pseudo-terminal's number goes to the next terminal someone opens: the program must not open
// that terminal at its next start and write frames into it.
TEST(RememberedPseudoTerminal, IsNeitherKeptNorTriedFirst) {
    // The link points at the pseudo-terminal's slave, so both names reach the same terminal. Only
    // the raw pseudo-terminal path is rejected.
    test::PseudoTerminal pty;
    test::ScratchFolder dir("trimora-remember");
    const std::string link = dir.Path() + "/ttyDONGLE";
    ASSERT_EQ(::symlink(pty.SlavePath().c_str(), link.c_str()), 0);

    EXPECT_FALSE(WorthRemembering(pty.SlavePath()));
    EXPECT_TRUE(WorthRemembering(link)) << "a link of its own, such as the emulator's, is kept";
    EXPECT_TRUE(WorthRemembering("/dev/ttyUSB0"));
    EXPECT_EQ(ChooseFirstPort("", pty.SlavePath()).Source, TFirstPort::fpDefault)
        << "remembered by an earlier version";
    EXPECT_EQ(ChooseFirstPort(pty.SlavePath(), "").Source, TFirstPort::fpGiven)
        << "named by the user, it is tried";
}
