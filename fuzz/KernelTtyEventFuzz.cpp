// The kernel's device event messages with arbitrary bytes: nothing reads beyond the message, and
// an event found names a node inside the device folder and was spelled out, whole, in the message.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "serial/posix/KernelTtyEvent.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    using namespace trimora;
    const std::string_view message(reinterpret_cast<const char*>(Data), Size);
    const auto event = ParseKernelTtyEvent(message);
    if (!event) return 0;
    const std::string& name = event->NodeName;
    // Every part of the name is a plain name: no root, no empty part, no "." or "..".
    const std::string framed = "/" + name + "/";
    FUZZ_CHECK(!name.empty());
    FUZZ_CHECK(framed.find("//") == std::string::npos);
    FUZZ_CHECK(framed.find("/./") == std::string::npos);
    FUZZ_CHECK(framed.find("/../") == std::string::npos);
    FUZZ_CHECK(message.find(std::string("DEVNAME=") + name + '\0') != std::string_view::npos);
    FUZZ_CHECK(message.find("SUBSYSTEM=tty" + std::string(1, '\0')) != std::string_view::npos);
    return 0;
}
