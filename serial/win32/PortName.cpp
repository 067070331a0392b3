/*
 * Strips the "\\.\" device prefix from Windows port names, so comparing names, spotting pipes and
 * looking up devices all work on the bare name. Only PortDeviceTarget asks Windows anything: a
 * pipe is probed with WaitNamedPipeW, and a COM name is resolved through QueryDosDeviceW.
 */
#include "serial/win32/PortName.h"

#include <algorithm>
#include <cctype>

#include "runtime/win32/WideText.h"
#include "serial/win32/WindowsApi.h"

namespace trimora {

namespace {
const std::string kDevicePrefix = "\\\\.\\";
const std::string kPipePrefix = "pipe\\";
}  // namespace

std::string BarePortName(const std::string& PortName) {
    // Searching with rfind from position 0 matches only at the start, so a name without a leading
    // prefix comes back unchanged.
    return PortName.rfind(kDevicePrefix, 0) == 0 ? PortName.substr(kDevicePrefix.size()) : PortName;
}

bool SamePortName(const std::string& A, const std::string& B) {
    const std::string a = BarePortName(A), b = BarePortName(B);
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) ==
                      std::toupper(static_cast<unsigned char>(y));
           });
}

bool IsPipeName(const std::string& PortName) {
    return BarePortName(PortName).rfind(kPipePrefix, 0) == 0;
}

std::string PortDeviceTarget(const std::string& PortName) {
    const std::string bare = BarePortName(PortName);
    if (bare.empty()) return {};
    if (IsPipeName(PortName)) {
        // Busy (another client has it) is still there.
        const std::string full = kDevicePrefix + bare;
        // The 1 ms wait only asks whether an instance exists. A timeout means every instance is
        // taken. Any other failure, such as a missing pipe, gives empty.
        if (WaitNamedPipeW(WideFromUtf8(full).c_str(), 1) || GetLastError() == ERROR_SEM_TIMEOUT)
            return full;
        return {};
    }
    wchar_t target[1024];
    const DWORD length = QueryDosDeviceW(WideFromUtf8(bare).c_str(), target, 1024);
    // A zero length covers both a name with no DOS device and a failed query.
    if (length == 0) return {};
    return Utf8FromWide(target);  // the first of its targets
}

}  // namespace trimora
