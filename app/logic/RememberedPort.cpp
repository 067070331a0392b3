#include "app/logic/RememberedPort.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

#include "app/logic/IniText.h"
#include "protocol/PortSearchOrder.h"
#include "protocol/WirelessProtocol.h"
#include "runtime/OsFile.h"
#include "runtime/TextEncoding.h"
#include "serial/ComPort.h"
#include "serial/PortDetails.h"

// Where the file lives is each platform's own (DefaultFile); everything else is here.
namespace trimora {

namespace {

// Far beyond what this program writes there; parsing a larger file took seconds per 10 MB.
constexpr std::uintmax_t kMaxFileBytes = 64 * 1024;

constexpr const char* kPortKey = "Dongle/Port";

std::string FileText(const std::string& File) {
    std::ifstream in(PathFromUtf8(File), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

TRememberedPort::TRememberedPort(std::string File, std::string LineEnd)
    : FFile(std::move(File)), FLineEnd(std::move(LineEnd)) {}

std::string TRememberedPort::Load(std::string* Ignored) const {
    const std::string why = Unreadable();
    if (Ignored != nullptr) *Ignored = why;
    if (!why.empty() || FFile.empty()) return {};
    const std::optional<std::string> value = ReadIniText(FileText(FFile), kPortKey);
    return value ? PlainName(*value) : std::string();
}

bool TRememberedPort::Store(const std::string& Port, std::string& Error) const {
    Error = "cannot write " + FFile;
    if (FFile.empty()) return false;
    std::error_code ignored;
    std::filesystem::create_directories(PathFromUtf8(FFile).parent_path(), ignored);
    // What is ignored at loading is not kept: the new file replaces it. Nothing waits on a lock:
    // the replace is whole, and two programs storing at once leave one's file or the other's.
    const std::string old = Unreadable().empty() ? FileText(FFile) : std::string();
    if (ReplaceFileContent(FFile, WithIniText(old, kPortKey, Port, FLineEnd)) != 0) return false;
    Error.clear();
    return true;
}

std::string TRememberedPort::Unreadable() const {
    // A FIFO would hold the start-up for good, a device such as /dev/zero never end.
    std::error_code error;
    const std::filesystem::path file = PathFromUtf8(FFile);
    const std::filesystem::file_status status = std::filesystem::status(file, error);
    if (error || !std::filesystem::exists(status)) return {};
    if (!std::filesystem::is_regular_file(status)) return FFile + " is not a plain file: ignored";
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (!error && size > kMaxFileBytes)
        return FFile + " is larger than " + std::to_string(kMaxFileBytes / 1024) + " KiB: ignored";
    return {};
}

std::string TRememberedPort::PlainName(std::string Value) {
    // A NUL would cut the name short where it is opened.
    return Value.find('\0') == std::string::npos ? Value : std::string();
}

void RememberFoundPort(const TVelnWirelessProtocol& Protocol, const TRememberedPort& Memory) {
    if (!Protocol.Connected() || Protocol.Port() == nullptr) return;
    const std::string port = MachinePortLookup().StableName(Protocol.Port()->Port());
    if (!WorthRemembering(port) || port == Memory.Load()) return;
    std::string error;
    if (!Memory.Store(port, error))
        std::fprintf(stderr, "trimora: %s: the port is not remembered\n", error.c_str());
}

}  // namespace trimora
