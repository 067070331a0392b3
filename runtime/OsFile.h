#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace trimora {

// The few file operations the runtime needs, on the operating system's own calls. A file is
// its descriptor (POSIX) or HANDLE (Windows); errors are the system's codes.

inline constexpr std::intptr_t NoOsFile = -1;

// Opens Path for appending, creating it when missing. Returns 0 or the error.
int OpenForAppend(const std::string& Path, std::intptr_t& File);
// Writes all of Data at the end. Returns 0 or the error.
int AppendBytes(std::intptr_t File, const char* Data, std::size_t Count);
// Waits until what was written has reached the disk itself, past the system's caches. Returns 0
// or the error.
int FlushToDisk(std::intptr_t File);
void CloseOsFile(std::intptr_t File);
// Makes Content the whole of Path: written to a file of this process's own beside it, flushed to
// the disk, then moved over Path in one step. A reader, or another process storing at the same
// time, sees the old file or a new one whole, never one half written. Returns 0 or the error.
int ReplaceFileContent(const std::string& Path, std::string_view Content);
// fopen for a path of ours (UTF-8), which Windows' fopen would read in the ANSI code page.
std::FILE* OpenStdioFile(const std::string& Path, const char* Mode);
// The system's text for one of its error codes.
std::string OsErrorText(int Error);
// The time of day in local time, to the millisecond: "14:02:33.125 ".
std::string LocalTimeOfDayStamp();

}  // namespace trimora
