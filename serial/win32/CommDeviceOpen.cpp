#include "serial/win32/CommDeviceOpen.h"

#include "runtime/win32/WideText.h"

namespace trimora {

namespace {
const std::string kDevicePrefix = "\\\\.\\";
}  // namespace

std::string CommDevicePath(const std::string& PortName) {
    // "COM3" is the device \\.\COM3 (COM10 and above have no other name); a full device name
    // such as the demo's pipe is taken as it is.
    return PortName.rfind(kDevicePrefix, 0) == 0 ? PortName : kDevicePrefix + PortName;
}

DWORD OpenCommDevice(const std::string& PortName, HANDLE& Device, bool& Pipe) {
    Device = INVALID_HANDLE_VALUE;
    Pipe = false;
    const std::wstring path = WideFromUtf8(CommDevicePath(PortName));
    for (int attempt = 0;; ++attempt) {
        HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                               OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            Device = h;
            Pipe = GetFileType(h) == FILE_TYPE_PIPE;
            return 0;
        }
        const DWORD error = GetLastError();
        // A pipe takes the next open a moment after the last one closed.
        if (error != ERROR_PIPE_BUSY || attempt == 3) return error;
        WaitNamedPipeW(path.c_str(), 500);
    }
}

}  // namespace trimora
