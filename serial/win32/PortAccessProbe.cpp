#include "serial/win32/PortAccessProbe.h"

#include "runtime/OsFile.h"
#include "runtime/win32/WideText.h"
#include "serial/win32/CommDeviceOpen.h"
#include "serial/win32/PortName.h"

namespace trimora {

namespace {

// NUL and a disk open by the same names as a COM port, but have no line to set.
bool HasLine(HANDLE Device) {
    DCB state{};
    state.DCBlength = sizeof state;
    return GetCommState(Device, &state) != FALSE;
}

// A folder opens as no device at all: Windows refuses it as it refuses a port another program has.
bool IsFolder(const std::string& PortName) {
    const DWORD attributes = GetFileAttributesW(WideFromUtf8(CommDevicePath(PortName)).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

TPortAccess ProbePortAccess(const std::string& PortName, std::string& Reason) {
    if (IsPipeName(PortName))
        return PortDeviceTarget(PortName).empty() ? TPortAccess::paMissing : TPortAccess::paAllowed;
    HANDLE device = INVALID_HANDLE_VALUE;
    bool pipe = false;
    const DWORD error = OpenCommDevice(PortName, device, pipe);
    switch (error) {
        case 0: {
            const bool serial = pipe || HasLine(device);
            CloseHandle(device);
            return serial ? TPortAccess::paAllowed : TPortAccess::paNotSerial;
        }
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
            return IsFolder(PortName) ? TPortAccess::paNotSerial : TPortAccess::paInUse;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return TPortAccess::paMissing;
        default:
            Reason = OsErrorText(static_cast<int>(error));
            return TPortAccess::paUnreachable;
    }
}

}  // namespace trimora
