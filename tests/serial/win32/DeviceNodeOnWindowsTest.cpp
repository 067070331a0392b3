// Which device a listed COM port is on Windows: the Plug and Play device behind it, told apart
// from every other; a port Plug and Play has no device for (as wine's) is no known device, so
// that the dongle search never takes one such port for another. Writing the machine's list of
// ports and making devices need an administrator (wine has no such limit).
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>

#include "serial/DeviceNode.h"
#include "serial/PortList.h"
#include "tests/serial/win32/PortsClassDevice.h"

using namespace trimora;

namespace {

// Ports of their own in SERIALCOMM, gone again with the object.
struct ListedPorts {
    ListedPorts() {
        const std::string list = MachinePortList();
        if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, list.substr(list.find('\\') + 1).c_str(), 0,
                            nullptr, REG_OPTION_VOLATILE, KEY_SET_VALUE, nullptr, &Key,
                            nullptr) != ERROR_SUCCESS)
            Key = nullptr;
    }
    ~ListedPorts() {
        if (Key == nullptr) return;
        for (const char* name : {kFirst, kSecond}) RegDeleteValueA(Key, name);
        RegCloseKey(Key);
    }
    bool List(const char* Name, const std::string& Port) {
        return RegSetValueExA(Key, Name, 0, REG_SZ, reinterpret_cast<const BYTE*>(Port.c_str()),
                              static_cast<DWORD>(Port.size() + 1)) == ERROR_SUCCESS;
    }
    static constexpr const char* kFirst = "\\Device\\TrimoraNodeTest41";
    static constexpr const char* kSecond = "\\Device\\TrimoraNodeTest42";
    HKEY Key = nullptr;
};

TNodeIdentity IdentityOf(const std::string& Port) {
    const std::optional<TPortSighting> s = SightDeviceNode(Port);
    EXPECT_TRUE(s.has_value()) << Port << " is listed";
    return s ? s->Identity : TNodeIdentity{};
}

}  // namespace

TEST(DeviceNodeOnWindows, EachListedPortIsTheDeviceBehindItOrNoKnownDevice) {
    ListedPorts listed;
    if (listed.Key == nullptr) GTEST_SKIP() << "the machine's list of ports cannot be written here";
    ASSERT_TRUE(listed.List(ListedPorts::kFirst, "COM41"));
    ASSERT_TRUE(listed.List(ListedPorts::kSecond, "COM42"));

    // Without a device: nothing known, which matches nothing.
    const TNodeIdentity bare41 = IdentityOf("COM41"), bare42 = IdentityOf("COM42");
    EXPECT_FALSE(bare41.Known());
    EXPECT_FALSE(bare41.SameDeviceAs(bare42));
    EXPECT_FALSE(bare41.SameDeviceAs(IdentityOf("COM41")));

    test::PortsClassDevice first({L"COM41", L"USB Serial Port (COM41)",
                                  L"FTDIBUS\\COMPORT&VID_0403&PID_6001", L"FTDI", L"FTDIBUS"});
    test::PortsClassDevice second({L"com42", L"USB Serial Device (COM42)",
                                   L"USB\\VID_2341&PID_0043&REV_0001", L"Arduino", L"usbser"});
    ASSERT_TRUE(first.Made()) << first.Error();
    ASSERT_TRUE(second.Made()) << second.Error();
    const TNodeIdentity dev41 = IdentityOf("COM41"), dev42 = IdentityOf("\\\\.\\COM42");
    EXPECT_TRUE(dev41.Known());
    EXPECT_TRUE(dev42.Known());
    EXPECT_FALSE(dev41.SameDeviceAs(dev42)) << "two adapters are two devices";
    EXPECT_TRUE(dev41.SameDeviceAs(IdentityOf("\\\\.\\com41"))) << "one device, looked at again";

    // The same adapter plugged in again, as Windows 8 and later record its arrival: the dongle
    // behind it is new to the search even when the port never left the list.
    if (!first.Arrive(133'000'000'000'000'000ULL))
        GTEST_SKIP() << "this system keeps no arrival time of its own";
    const TNodeIdentity arrived = IdentityOf("COM41");
    ASSERT_TRUE(first.Arrive(133'000'000'100'000'000ULL));
    const TNodeIdentity again = IdentityOf("COM41");
    EXPECT_TRUE(arrived.Known());
    EXPECT_FALSE(again.SameDeviceAs(arrived));
    EXPECT_FALSE(again.SameDeviceAs(dev42));
}
