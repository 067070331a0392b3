/*
 * Windows storage of the remembered dongle port. The file lives under the roaming application data
 * folder, and Load reads the Dongle/Port key from its INI text. Store rebuilds the whole text with
 * that key set, writes it to a file named after this process and moves that file over the old one.
 * An empty file path or a file that Unreadable rejects gives no port on loading, and such a file's
 * content is not carried into the new file.
 */
#include "app/logic/RememberedPort.h"

#include <shlobj.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/logic/IniText.h"
#include "runtime/TextEncoding.h"
#include "runtime/win32/WideText.h"

namespace trimora {

namespace {

constexpr const char* kPortKey = "Dongle/Port";

// This reads the whole file as raw bytes. A missing or unopenable file gives an empty string.
std::string FileText(const std::string& File) {
    std::ifstream in(PathFromUtf8(File), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

std::string TRememberedPort::DefaultFile() {
    // The user's roaming application data, where Windows programs keep their settings.
    wchar_t folder[MAX_PATH];
    // If the folder lookup fails or converts to empty text, the result is an empty path. Load and
    // Store both treat an empty path as having no file.
    if (SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder) != S_OK)
        return {};
    const std::string text = Utf8FromWide(folder);
    if (text.empty()) return {};
    return text + "\\Trimora\\Trimora.conf";
}

std::string TRememberedPort::Load(std::string* Ignored) const {
    const std::string why = Unreadable();
    if (Ignored != nullptr) *Ignored = why;
    if (!why.empty() || FFile.empty()) return {};
    const std::optional<std::string> value = ReadIniText(FileText(FFile), kPortKey);
    return value ? PlainName(*value) : std::string();
}

bool TRememberedPort::Store(const std::string& Port, std::string& Error) const {
    // Error is filled first, so every failing return leaves the message set. It is cleared only on
    // success.
    Error = "cannot write " + FFile;
    if (FFile.empty()) return false;
    std::error_code ignored;
    // Errors are ignored here: a folder that cannot be made shows up as the write below failing.
    std::filesystem::create_directories(PathFromUtf8(FFile).parent_path(), ignored);
    // What is ignored at loading is not kept: the new file replaces it.
    const std::string old = Unreadable().empty() ? FileText(FFile) : std::string();
    // A reader sees the old file or the new one whole, never one half written.
    const std::wstring file = WideFromUtf8(FFile);
    // The process id in the name keeps two processes that store at the same time from writing the
    // same temporary file.
    const std::wstring fresh = file + L"." + std::to_wstring(GetCurrentProcessId()) + L".new";
    {
        std::ofstream out(std::filesystem::path(fresh), std::ios::binary | std::ios::trunc);
        out << WithIniText(old, kPortKey, Port, "\r\n");
        out.close();
        // This is checked after close(), so a failed flush also counts as a failed write.
        if (!out) {
            DeleteFileW(fresh.c_str());
            return false;
        }
    }
    // MOVEFILE_WRITE_THROUGH makes the call return only once the move is on disk.
    if (!MoveFileExW(fresh.c_str(), file.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileW(fresh.c_str());
        return false;
    }
    Error.clear();
    return true;
}

}  // namespace trimora
