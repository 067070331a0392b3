#include <shlobj.h>
#include <windows.h>

#include "app/logic/RecordFolder.h"
#include "runtime/win32/WideText.h"

namespace trimora {

std::string TRecordFolder::DefaultFolder() {
    // The user's local application data: records belong to this machine's bench.
    wchar_t folder[MAX_PATH];
    if (SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder) != S_OK)
        return {};
    const std::string text = Utf8FromWide(folder);
    if (text.empty()) return {};
    return text + "\\Trimora\\records";
}

}  // namespace trimora
