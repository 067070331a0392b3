#include <shlobj.h>
#include <windows.h>

#include "app/logic/RecordFolder.h"

namespace trimora {

std::string TRecordFolder::DefaultFolder() {
    // The user's local application data: records belong to this machine's bench.
    wchar_t folder[MAX_PATH];
    if (SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder) != S_OK)
        return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, folder, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) return {};
    std::string text(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, folder, -1, text.data(), size, nullptr, nullptr);
    text.resize(static_cast<std::size_t>(size - 1));
    return text + "\\Trimora\\records";
}

}  // namespace trimora
