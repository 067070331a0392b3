/*
 * Windows versions of the runtime's file helpers, with the same calls as the POSIX ones but
 * returning GetLastError codes, which this file's OsErrorText formats. A file is a HANDLE carried
 * in an intptr_t. Paths arrive as UTF-8 and reach the wide-character API through WideFromUtf8.
 * ReplaceFileContent writes and flushes a sibling named after the process, then moves it over the
 * target.
 */
#include "runtime/OsFile.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <system_error>

#include "runtime/win32/WideText.h"

namespace trimora {

namespace {

HANDLE AsHandle(std::intptr_t File) {
    return reinterpret_cast<HANDLE>(File);
}

}  // namespace

int OpenForAppend(const std::string& Path, std::intptr_t& File) {
    // Others may read the file while it grows (a viewer following the trace).
    HANDLE h = CreateFileW(WideFromUtf8(Path).c_str(), FILE_APPEND_DATA,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return static_cast<int>(GetLastError());
    File = reinterpret_cast<std::intptr_t>(h);
    return 0;
}

int AppendBytes(std::intptr_t File, const char* Data, std::size_t Count) {
    for (std::size_t done = 0; done < Count;) {
        DWORD written = 0;
        // WriteFile takes a DWORD count, so the data goes out in pieces of at most 1 GiB: a 3 GiB
        // buffer takes three calls.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(Count - done, 1u << 30));
        if (!WriteFile(AsHandle(File), Data + done, chunk, &written, nullptr))
            return static_cast<int>(GetLastError());
        // A call that writes nothing yet does not fail would never end the loop, so it is reported
        // as a full disk.
        if (written == 0) return ERROR_DISK_FULL;
        done += written;
    }
    return 0;
}

int FlushToDisk(std::intptr_t File) {
    if (!FlushFileBuffers(AsHandle(File))) return static_cast<int>(GetLastError());
    return 0;
}

void CloseOsFile(std::intptr_t File) {
    if (File != NoOsFile) CloseHandle(AsHandle(File));
}

int ReplaceFileContent(const std::string& Path, std::string_view Content) {
    const std::wstring file = WideFromUtf8(Path);
    const std::wstring fresh = file + L"." + std::to_wstring(GetCurrentProcessId()) + L".new";
    HANDLE h = CreateFileW(fresh.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return static_cast<int>(GetLastError());
    const auto handle = reinterpret_cast<std::intptr_t>(h);
    int error = AppendBytes(handle, Content.data(), Content.size());
    if (error == 0) error = FlushToDisk(handle);
    // The handle is closed before the move because the file was opened with no sharing.
    CloseOsFile(handle);
    // With WRITE_THROUGH the call returns only after the move has reached the disk.
    if (error == 0 && !MoveFileExW(fresh.c_str(), file.c_str(),
                                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        error = static_cast<int>(GetLastError());
    if (error != 0) DeleteFileW(fresh.c_str());
    return error;
}

std::FILE* OpenStdioFile(const std::string& Path, const char* Mode) {
    return _wfopen(WideFromUtf8(Path).c_str(), WideFromUtf8(Mode).c_str());
}

std::string OsErrorText(int Error) {
    // In the user's language, which the ANSI code page may lack.
    wchar_t* text = nullptr;
    const DWORD size = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(Error), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    // size counts the characters written, without the terminator. On failure it is 0, and message
    // starts empty.
    std::wstring message(text != nullptr ? text : L"", size);
    if (text != nullptr) LocalFree(text);
    // System texts end in a period and a line break: "Access is denied.\r\n" becomes "Access is
    // denied".
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                                message.back() == L' ' || message.back() == L'.'))
        message.pop_back();
    // A code with no system text falls back to the standard library's wording.
    if (message.empty()) return std::system_category().message(Error);
    return Utf8FromWide(message);
}

std::string LocalTimeOfDayStamp() {
    SYSTEMTIME local{};
    GetLocalTime(&local);
    char text[32];
    // The stamp has the same shape as the POSIX one: hours through milliseconds, then a trailing
    // space.
    std::snprintf(text, sizeof text, "%02u:%02u:%02u.%03u ", local.wHour, local.wMinute,
                  local.wSecond, local.wMilliseconds);
    return text;
}

}  // namespace trimora
