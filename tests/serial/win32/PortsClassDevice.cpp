/*
 * Creates a device of the Ports class in Plug and Play's records through SetupAPI, and removes it
 * again when the object goes. The constructor builds a device information set, adds a device with
 * a generated id, sets its text properties, registers it, and writes PortName into its device key.
 * It stops at the first failing step and keeps the reason in FError, which Made() and Error()
 * read. The set's handle and the device's SP_DEVINFO_DATA stay in FSet and FDevice, so that Arrive
 * can later set the arrival date and the destructor can remove the device and free the set.
 */
#include "tests/serial/win32/PortsClassDevice.h"

// clang-format off
#include <windows.h>
#include <initguid.h>
#include <devguid.h>
#include <devpkey.h>
#include <setupapi.h>
// clang-format on

#include <cstring>

// setupapi exports it (Vista and later); mingw-w64's header leaves it out.
extern "C" WINBOOL WINAPI SetupDiSetDevicePropertyW(HDEVINFO, PSP_DEVINFO_DATA, const DEVPROPKEY*,
                                                    DEVPROPTYPE, const BYTE*, DWORD, DWORD);

namespace trimora::test {

namespace {

// A text property; a list (the hardware ids) ends with a second zero.
bool SetText(HDEVINFO Set, SP_DEVINFO_DATA& Device, DWORD Which, const std::wstring& Text,
             bool List = false) {
    // An empty value sets nothing and counts as success, so a field left empty in Properties never
    // fails the construction.
    if (Text.empty()) return true;
    // The size passed below counts the terminating zero. A list such as the hardware ids needs a
    // second zero after its last entry, so L"X" is sent as X, 0, 0.
    std::wstring data = Text + L'\0';
    if (List) data += L'\0';
    // The size is in bytes: every wchar_t of data, the added zeros included, times
    // sizeof(wchar_t).
    return SetupDiSetDeviceRegistryPropertyW(Set, &Device, Which,
                                             reinterpret_cast<const BYTE*>(data.c_str()),
                                             static_cast<DWORD>(data.size() * sizeof(wchar_t)));
}

}  // namespace

PortsClassDevice::PortsClassDevice(const Properties& Device) {
    // The header holds the SP_DEVINFO_DATA as 64 raw bytes, and this check fails the build if the
    // structure ever outgrows them.
    static_assert(sizeof(SP_DEVINFO_DATA) <= sizeof FDevice);
    HDEVINFO set = SetupDiCreateDeviceInfoList(&GUID_DEVCLASS_PORTS, nullptr);
    if (set == INVALID_HANDLE_VALUE) {
        FError = "SetupDiCreateDeviceInfoList failed: " + std::to_string(GetLastError());
        return;
    }
    // The set is kept before any later step can fail, so the destructor frees it even when the
    // construction stops early.
    FSet = set;
    SP_DEVINFO_DATA data{};
    data.cbSize = sizeof data;
    // DICD_GENERATE_ID has SetupAPI add a unique instance number to the name TRIMORATEST, so
    // several of these devices can exist at once.
    if (!SetupDiCreateDeviceInfoW(set, L"TRIMORATEST", &GUID_DEVCLASS_PORTS, nullptr, nullptr,
                                  DICD_GENERATE_ID, &data)) {
        FError = "SetupDiCreateDeviceInfo failed: " + std::to_string(GetLastError());
        return;
    }
    // The copy is made only once the device exists. A nonzero cbSize in FDevice is what tells the
    // destructor that there is a device to remove.
    std::memcpy(FDevice, &data, sizeof data);
    if (!SetText(set, data, SPDRP_FRIENDLYNAME, Device.FriendlyName) ||
        !SetText(set, data, SPDRP_HARDWAREID, Device.HardwareId, true) ||
        !SetText(set, data, SPDRP_MFG, Device.Manufacturer) ||
        !SetText(set, data, SPDRP_SERVICE, Device.Service)) {
        FError = "a device property was refused: " + std::to_string(GetLastError());
        return;
    }
    // Registering puts the device into Plug and Play's records; before this step it exists only in
    // the set.
    if (!SetupDiRegisterDeviceInfo(set, &data, 0, nullptr, nullptr, nullptr)) {
        FError = "SetupDiRegisterDeviceInfo failed: " + std::to_string(GetLastError());
        return;
    }
    // DIREG_DEV opens the device's hardware key, where the port lookups read PortName.
    HKEY key =
        SetupDiCreateDevRegKeyW(set, &data, DICS_FLAG_GLOBAL, 0, DIREG_DEV, nullptr, nullptr);
    if (key == INVALID_HANDLE_VALUE) {
        FError = "SetupDiCreateDevRegKey failed: " + std::to_string(GetLastError());
        return;
    }
    // The terminating zero is counted in the REG_SZ data's size, in bytes.
    const std::wstring name = Device.PortName + L'\0';
    RegSetValueExW(key, L"PortName", 0, REG_SZ, reinterpret_cast<const BYTE*>(name.c_str()),
                   static_cast<DWORD>(name.size() * sizeof(wchar_t)));
    RegCloseKey(key);
}

bool PortsClassDevice::Arrive(unsigned long long FileTime) {
    // With no set there is no device to mark.
    if (FSet == nullptr) return false;
    // FILETIME's first field holds the low 32 bits and its second field the high 32 bits of the
    // count.
    FILETIME time{static_cast<DWORD>(FileTime), static_cast<DWORD>(FileTime >> 32)};
    // FDevice is read back as the SP_DEVINFO_DATA that the constructor copied into it, and the
    // arrival is stored as a FILETIME-typed property.
    return SetupDiSetDevicePropertyW(FSet, reinterpret_cast<SP_DEVINFO_DATA*>(FDevice),
                                     &DEVPKEY_Device_LastArrivalDate, DEVPROP_TYPE_FILETIME,
                                     reinterpret_cast<const BYTE*>(&time), sizeof time, 0) != FALSE;
}

PortsClassDevice::~PortsClassDevice() {
    if (FSet == nullptr) return;
    auto* data = reinterpret_cast<SP_DEVINFO_DATA*>(FDevice);
    // cbSize is still zero unless the constructor got as far as creating the device, so a set
    // without a device is only destroyed.
    if (data->cbSize != 0) SetupDiRemoveDevice(FSet, data);
    SetupDiDestroyDeviceInfoList(FSet);
}

}  // namespace trimora::test
