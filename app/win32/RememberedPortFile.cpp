#include <shlobj.h>
#include <windows.h>

#include "app/logic/RememberedPort.h"
#include "runtime/win32/WideText.h"

namespace trimora {

std::string TRememberedPort::DefaultFile() {
    // The user's roaming application data, where Windows programs keep their settings.
    wchar_t folder[MAX_PATH];
    if (SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder) != S_OK)
        return {};
    const std::string text = Utf8FromWide(folder);
    if (text.empty()) return {};
    return text + "\\Trimora\\Trimora.conf";
}

}  // namespace trimora
