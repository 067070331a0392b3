// The kernel's device event messages: which ones announce a terminal device, and that a message
// cut anywhere, or one made up, is never read beyond its bytes nor taken for another device.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "serial/posix/KernelTtyEvent.h"

using namespace trimora;

namespace {

using std::string_literals::operator""s;
using TKind = TKernelTtyEvent::TKind;

struct Case {
    const char* Name;
    std::string Message;
    std::optional<TKernelTtyEvent> Expected;
};

// Parsed from a buffer of exactly the message's size, so that a read past it is a read past the
// allocation (which the sanitizer builds report).
std::optional<TKernelTtyEvent> ParseExactly(const std::string& Message) {
    const std::vector<char> bytes(Message.begin(), Message.end());
    return ParseKernelTtyEvent(std::string_view(bytes.data(), bytes.size()));
}

const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        // As received here from `echo add > /sys/class/tty/tty63/uevent`.
        {"synthetic add of a virtual terminal",
         "add@/devices/virtual/tty/tty63\0ACTION=add\0DEVPATH=/devices/virtual/tty/tty63\0"
         "SUBSYSTEM=tty\0SYNTH_UUID=0\0MAJOR=4\0MINOR=63\0DEVNAME=tty63\0SEQNUM=847\0"s,
         TKernelTtyEvent{TKind::Added, "tty63"}},
        {"remove of a USB adapter's port",
         "remove@/devices/pci0000:00/0000:00:01.2/usb1/1-1/1-1:1.0/ttyUSB0/tty/ttyUSB0\0"
         "ACTION=remove\0DEVPATH=/devices/pci0000:00/0000:00:01.2/usb1/1-1/1-1:1.0/ttyUSB0/tty/"
         "ttyUSB0\0SUBSYSTEM=tty\0MAJOR=188\0MINOR=0\0DEVNAME=ttyUSB0\0SEQNUM=2071\0"s,
         TKernelTtyEvent{TKind::Removed, "ttyUSB0"}},
        {"add of a CDC ACM port",
         "add@/devices/pci0000:00/0000:00:14.0/usb3/3-2/3-2:1.0/tty/ttyACM0\0ACTION=add\0"
         "DEVPATH=/devices/pci0000:00/0000:00:14.0/usb3/3-2/3-2:1.0/tty/ttyACM0\0SUBSYSTEM=tty\0"
         "MAJOR=166\0MINOR=0\0DEVNAME=ttyACM0\0SEQNUM=3\0"s,
         TKernelTtyEvent{TKind::Added, "ttyACM0"}},
        {"the adapter's USB serial device, not its terminal",
         "add@/devices/pci0000:00/0000:00:01.2/usb1/1-1/1-1:1.0/ttyUSB0\0ACTION=add\0"
         "DEVPATH=/devices/pci0000:00/0000:00:01.2/usb1/1-1/1-1:1.0/ttyUSB0\0"
         "SUBSYSTEM=usb-serial\0SEQNUM=2065\0"s,
         std::nullopt},
        {"a block device",
         "add@/devices/virtual/block/loop0\0ACTION=add\0DEVPATH=/devices/virtual/block/loop0\0"
         "SUBSYSTEM=block\0MAJOR=7\0MINOR=0\0DEVNAME=loop0\0DEVTYPE=disk\0SEQNUM=9\0"s,
         std::nullopt},
        {"a change of a terminal",
         "change@/devices/virtual/tty/tty63\0ACTION=change\0DEVPATH=/devices/virtual/tty/tty63\0"
         "SUBSYSTEM=tty\0DEVNAME=tty63\0SEQNUM=850\0"s,
         std::nullopt},
        {"udev's own message format", "libudev\0\xfe\xed\xca\xfe(\0\0\0(\0\0\0"s, std::nullopt},
        {"the header's action differs from the field",
         "add@/devices/virtual/tty/tty63\0ACTION=remove\0SUBSYSTEM=tty\0DEVNAME=tty63\0"s,
         std::nullopt},
        {"no header", "ACTION=add\0SUBSYSTEM=tty\0DEVNAME=tty63\0"s, std::nullopt},
        {"no name", "add@/x\0ACTION=add\0SUBSYSTEM=tty\0SEQNUM=1\0"s, std::nullopt},
        {"an empty name", "add@/x\0ACTION=add\0SUBSYSTEM=tty\0DEVNAME=\0"s, std::nullopt},
        {"a name that leaves the device folder",
         "remove@/x\0ACTION=remove\0SUBSYSTEM=tty\0DEVNAME=../etc/passwd\0"s, std::nullopt},
        {"an absolute name", "remove@/x\0ACTION=remove\0SUBSYSTEM=tty\0DEVNAME=/etc/passwd\0"s,
         std::nullopt},
        {"a name with an empty part", "add@/x\0ACTION=add\0SUBSYSTEM=tty\0DEVNAME=a//b\0"s,
         std::nullopt},
        {"a name in a subfolder", "add@/x\0ACTION=add\0SUBSYSTEM=tty\0DEVNAME=tts/0\0"s,
         TKernelTtyEvent{TKind::Added, "tts/0"}},
        {"fields in another order, one without '='",
         "add@/x\0DEVNAME=ttyS4\0junk\0SUBSYSTEM=tty\0ACTION=add\0"s,
         TKernelTtyEvent{TKind::Added, "ttyS4"}},
        {"the name's last field without its NUL",
         "add@/x\0ACTION=add\0SUBSYSTEM=tty\0DEVNAME=ttyUSB1"s, std::nullopt},
        {"no NUL at all", "add@/devices/virtual/tty/tty63"s, std::nullopt},
        {"empty", ""s, std::nullopt},
        {"NUL bytes only", "\0\0\0\0"s, std::nullopt},
    };
    return cases;
}

}  // namespace

TEST(KernelTtyEvent, ParsesTheTerminalsAddsAndRemovesOnly) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ParseExactly(c.Message), c.Expected);
    }
}

// A message cut at any byte reads nothing beyond the cut and never names another device: it is
// either the whole message's event (the cut fell after its name's NUL) or none.
TEST(KernelTtyEvent, AMessageCutAnywhereIsNeverMisread) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.Name);
        for (std::size_t size = 0; size < c.Message.size(); ++size) {
            const std::optional<TKernelTtyEvent> cut = ParseExactly(c.Message.substr(0, size));
            if (cut) {
                EXPECT_EQ(cut, c.Expected) << "cut after " << size << " bytes";
            }
        }
    }
}
