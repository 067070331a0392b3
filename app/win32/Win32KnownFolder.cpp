/*
 * Returns the shell folder's current path as UTF-8 with Below appended; a failed lookup or an
 * empty conversion returns empty, never Below alone.
 */
#include "app/win32/Win32KnownFolder.h"

#include <shlobj.h>
#include <windows.h>

#include "runtime/win32/WideText.h"

namespace trimora {

std::string UserFolder(int Csidl, const std::string& Below) {
    wchar_t folder[MAX_PATH];
    if (SHGetFolderPathW(nullptr, Csidl, nullptr, SHGFP_TYPE_CURRENT, folder) != S_OK) return {};
    const std::string text = Utf8FromWide(folder);
    if (text.empty()) return {};
    return text + Below;
}

}  // namespace trimora
