#include "serial/win32/PnpPort.h"

// clang-format off
#include "serial/win32/WindowsApi.h"
#include <initguid.h>
#include <devguid.h>
#include <devpkey.h>
#include <setupapi.h>
// clang-format on

#include <algorithm>
#include <cstdint>
#include <cwctype>
#include <functional>

#include "runtime/win32/WideText.h"
#include "serial/win32/PortName.h"

namespace trimora {

namespace {

// Longer texts are cut: nobody reads more, and a hostile device must not fill the terminal.
constexpr std::size_t kMaxChars = 128;
// Registry texts are read into buffers of this size; a longer one is left out.
constexpr DWORD kBufferChars = 1024;

// Text of at most kMaxChars UTF-16 units up to its first zero (registry data need not hold one),
// never ending inside a surrogate pair, as UTF-8.
std::string Utf8(const wchar_t* Text, std::size_t Chars) {
    const std::size_t zero = std::find(Text, Text + Chars, L'\0') - Text;
    std::size_t n = std::min(zero, kMaxChars);
    if (n > 0 && n < zero && Text[n - 1] >= 0xD800 && Text[n - 1] <= 0xDBFF) --n;
    return Utf8FromWide(std::wstring_view(Text, n));
}

// A text property of the device (the first string of a list); empty when it has none.
std::string Property(HDEVINFO Set, SP_DEVINFO_DATA& Device, DWORD Which) {
    wchar_t text[kBufferChars];
    DWORD type = 0, size = 0;
    if (!SetupDiGetDeviceRegistryPropertyW(Set, &Device, Which, &type,
                                           reinterpret_cast<BYTE*>(text), sizeof text, &size))
        return {};
    if (type != REG_SZ && type != REG_MULTI_SZ) return {};
    return Utf8(text, std::min<std::size_t>(size / sizeof(wchar_t), kBufferChars));
}

// The "PortName" value of the device's own registry key.
std::wstring DevicePortName(HDEVINFO Set, SP_DEVINFO_DATA& Device) {
    HKEY key = SetupDiOpenDevRegKey(Set, &Device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
    if (key == INVALID_HANDLE_VALUE) return {};
    wchar_t name[64];
    DWORD type = 0, size = sizeof name;
    const LONG status =
        RegQueryValueExW(key, L"PortName", nullptr, &type, reinterpret_cast<BYTE*>(name), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || type != REG_SZ) return {};
    const std::size_t chars = size / sizeof(wchar_t);
    return std::wstring(name, std::find(name, name + chars, L'\0'));
}

bool SameName(const std::wstring& A, const std::string& B) {
    return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), [](wchar_t a, char b) {
               return std::towupper(a) == std::towupper(static_cast<unsigned char>(b));
           });
}

// A text property as it is, uncut (for telling devices apart, not for showing).
std::wstring WideProperty(HDEVINFO Set, SP_DEVINFO_DATA& Device, DWORD Which) {
    wchar_t text[kBufferChars];
    DWORD type = 0, size = 0;
    if (!SetupDiGetDeviceRegistryPropertyW(Set, &Device, Which, &type,
                                           reinterpret_cast<BYTE*>(text), sizeof text, &size) ||
        type != REG_SZ)
        return {};
    const std::size_t chars = std::min<std::size_t>(size / sizeof(wchar_t), kBufferChars);
    return std::wstring(text, std::find(text, text + chars, L'\0'));
}

// Of ForDevice on the present Ports-class device whose "PortName" is PortName.
template <typename Result, typename Read>
std::optional<Result> OnPortDevice(const std::string& PortName, Read ForDevice) {
    const std::string bare = BarePortName(PortName);
    if (bare.empty()) return std::nullopt;
    HDEVINFO set = SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
    if (set == INVALID_HANDLE_VALUE) return std::nullopt;
    std::optional<Result> found;
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    for (DWORD i = 0; !found && SetupDiEnumDeviceInfo(set, i, &device); ++i)
        if (SameName(DevicePortName(set, device), bare)) found = ForDevice(set, device);
    SetupDiDestroyDeviceInfoList(set);
    return found;
}

}  // namespace

std::optional<TPnpPort> FindPnpPort(const std::string& PortName) {
    return OnPortDevice<TPnpPort>(PortName, [](HDEVINFO Set, SP_DEVINFO_DATA& Device) {
        return TPnpPort{Property(Set, Device, SPDRP_FRIENDLYNAME),
                        Property(Set, Device, SPDRP_HARDWAREID), Property(Set, Device, SPDRP_MFG),
                        Property(Set, Device, SPDRP_SERVICE)};
    });
}

std::optional<TNodeIdentity> FindPnpPortIdentity(const std::string& PortName) {
    return OnPortDevice<TNodeIdentity>(PortName, [](HDEVINFO Set, SP_DEVINFO_DATA& Device) {
        wchar_t instance[kBufferChars];
        DWORD chars = 0;
        std::wstring id;
        if (SetupDiGetDeviceInstanceIdW(Set, &Device, instance, kBufferChars, &chars))
            id.assign(instance,
                      std::find(instance, instance + std::min(chars, kBufferChars), L'\0'));
        // The arrival: its device object's name, and from Windows 8 on its time.
        std::wstring arrival = WideProperty(Set, Device, SPDRP_PHYSICAL_DEVICE_OBJECT_NAME);
        FILETIME arrived{};
        DEVPROPTYPE type = 0;
        if (SetupDiGetDevicePropertyW(Set, &Device, &DEVPKEY_Device_LastArrivalDate, &type,
                                      reinterpret_cast<BYTE*>(&arrived), sizeof arrived, nullptr,
                                      0) &&
            type == DEVPROP_TYPE_FILETIME)
            arrival +=
                L"@" + std::to_wstring((static_cast<std::uint64_t>(arrived.dwHighDateTime) << 32) |
                                       arrived.dwLowDateTime);
        const std::hash<std::wstring> hash;
        // Never all zero, which would be no identity.
        return TNodeIdentity{hash(id) | 1, arrival.empty() ? 0 : hash(arrival)};
    });
}

}  // namespace trimora
