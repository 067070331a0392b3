#include "app/win32/Win32SingleInstance.h"

#include "app/win32/Win32ShowRequest.h"
#include "runtime/win32/WideText.h"

namespace trimora {

TWin32SingleInstance::TWin32SingleInstance(std::string Name) : FName(std::move(Name)) {}

TWin32SingleInstance::~TWin32SingleInstance() {
    if (FMutex != nullptr) CloseHandle(FMutex);
}

std::string TWin32SingleInstance::DefaultName() {
    // UTF-8: two users whose names differ only in letters the code page lacks are not one.
    wchar_t user[257] = L"";
    DWORD size = sizeof user / sizeof user[0];
    if (!GetUserNameW(user, &size)) user[0] = L'\0';
    std::string name = std::string("Local\\Trimora-") + Utf8FromWide(user);
    // A backslash would name a namespace.
    for (std::size_t i = 6; i < name.size(); ++i)
        if (name[i] == '\\') name[i] = '_';
    return name;
}

bool TWin32SingleInstance::Claim() {
    if (FMutex != nullptr) return true;
    HANDLE mutex = CreateMutexW(nullptr, FALSE, WideFromUtf8(FName).c_str());
    const DWORD error = GetLastError();
    if (mutex != nullptr && error == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        return false;
    }
    // Made by a process of other rights under this name: an instance runs.
    if (mutex == nullptr) return error != ERROR_ACCESS_DENIED;
    FMutex = mutex;
    return true;
}

bool TWin32SingleInstance::AskToShow(std::chrono::milliseconds Timeout) const {
    return AskRunningWindowToFront(Timeout);
}

}  // namespace trimora
