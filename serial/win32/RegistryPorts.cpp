/*
 * Reads the data of every value under a registry key given as text into UTF-8 port names. The key
 * is opened, and its values are enumerated by index until Windows reports no more. The list is
 * kept only when the enumeration ran to that end; any other stop clears it.
 */
#include "serial/win32/RegistryPorts.h"

#include <cwchar>

#include "runtime/win32/WideText.h"
#include "serial/win32/WindowsApi.h"

namespace trimora {

namespace {

constexpr DWORD kNameChars = 256;
constexpr DWORD kDataBytes = 256;

// "HKLM\sub\key" or "HKCU\sub\key" as a root key and the path under it.
bool SplitKey(const std::string& Key, HKEY& Root, std::string& Path) {
    // Only the first backslash splits, so "HKLM\a\b" gives the root "HKLM" and the path "a\b". A
    // key with no backslash is refused.
    const std::size_t slash = Key.find('\\');
    if (slash == std::string::npos) return false;
    const std::string root = Key.substr(0, slash);
    Path = Key.substr(slash + 1);
    if (root == "HKLM" || root == "HKEY_LOCAL_MACHINE")
        Root = HKEY_LOCAL_MACHINE;
    else if (root == "HKCU" || root == "HKEY_CURRENT_USER")
        Root = HKEY_CURRENT_USER;
    else
        return false;
    return true;
}

}  // namespace

TRegistryRead ReadRegistryPortNames(const std::string& Key, std::vector<std::string>& Names) {
    // Emptied first, so every outcome other than rrDone leaves the list empty.
    Names.clear();
    HKEY root = nullptr;
    std::string path;
    HKEY key = nullptr;
    if (!SplitKey(Key, root, path) ||
        RegOpenKeyExW(root, WideFromUtf8(path).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return TRegistryRead::rrNoKey;
    LONG status = ERROR_SUCCESS;
    for (DWORD index = 0;; ++index) {
        // Fresh buffers for every value.
        wchar_t name[kNameChars];
        // 256 bytes hold at most 128 wide characters. A longer value, or a name past 255
        // characters, makes RegEnumValueW fail with ERROR_MORE_DATA, and the whole read becomes
        // rrUnreadable.
        alignas(wchar_t) BYTE data[kDataBytes];
        DWORD nameLength = kNameChars;
        DWORD dataLength = kDataBytes;
        DWORD type = 0;
        status = RegEnumValueW(key, index, name, &nameLength, nullptr, &type, data, &dataLength);
        if (status != ERROR_SUCCESS) break;
        // The port's name, without the terminating zero the data usually holds.
        const auto* text = reinterpret_cast<const wchar_t*>(data);
        // wcsnlen stops at the first zero or after dataLength / 2 characters, so 10 bytes holding
        // "COM3" and its zero give "COM3".
        Names.push_back(Utf8FromWide({text, wcsnlen(text, dataLength / sizeof(wchar_t))}));
    }
    RegCloseKey(key);
    if (status != ERROR_NO_MORE_ITEMS) {
        Names.clear();
        return TRegistryRead::rrUnreadable;
    }
    return TRegistryRead::rrDone;
}

}  // namespace trimora
