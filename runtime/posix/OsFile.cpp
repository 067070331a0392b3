/*
 * POSIX versions of the runtime's file helpers, each returning 0 or an errno value that
 * OsErrorText turns into text. OpenForAppend yields a descriptor, carried as an intptr_t, that
 * AppendBytes, FlushToDisk and CloseOsFile take. ReplaceFileContent combines them to write a
 * sibling file in full and then rename it over the target.
 */
#include "runtime/OsFile.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace trimora {

int OpenForAppend(const std::string& Path, std::intptr_t& File) {
    const int fd = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return errno;
    File = fd;
    return 0;
}

int AppendBytes(std::intptr_t File, const char* Data, std::size_t Count) {
    for (std::size_t done = 0; done < Count;) {
        const ssize_t n = ::write(static_cast<int>(File), Data + done, Count - done);
        if (n < 0 && errno == EINTR) continue;
        // A write of zero bytes with no error would make this loop spin forever, so it is reported
        // as a full device instead.
        if (n <= 0) return n < 0 ? errno : ENOSPC;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

int FlushToDisk(std::intptr_t File) {
    while (::fsync(static_cast<int>(File)) != 0)
        if (errno != EINTR) return errno;
    return 0;
}

void CloseOsFile(std::intptr_t File) {
    if (File >= 0) ::close(static_cast<int>(File));
}

int ReplaceFileContent(const std::string& Path, std::string_view Content) {
    // The process id in the name keeps two processes replacing the same file from sharing one
    // temporary file.
    const std::string fresh = Path + "." + std::to_string(::getpid()) + ".new";
    const int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return errno;
    int error = AppendBytes(fd, Content.data(), Content.size());
    // Without it a crash soon after could leave the new name on a file still empty.
    if (error == 0) error = FlushToDisk(fd);
    if (::close(fd) != 0 && error == 0) error = errno;
    // rename swaps Path in one step, so a reader sees the whole old content or the whole new
    // content, never a part.
    if (error == 0 && ::rename(fresh.c_str(), Path.c_str()) != 0) error = errno;
    if (error != 0) ::unlink(fresh.c_str());
    return error;
}

std::FILE* OpenStdioFile(const std::string& Path, const char* Mode) {
    return std::fopen(Path.c_str(), Mode);
}

std::string OsErrorText(int Error) {
    return std::strerror(Error);
}

std::string LocalTimeOfDayStamp() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    ::localtime_r(&now.tv_sec, &local);
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03ld ", local.tm_hour, local.tm_min,
                  local.tm_sec, now.tv_nsec / 1000000);
    return text;
}

}  // namespace trimora
