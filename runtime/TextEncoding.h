#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace trimora {

// Text for a file of ours, which is UTF-8: text that is UTF-8 already (a port's path) as it is,
// anything else with each byte taken as Latin-1, the encoding of the program's own texts ("n°").
std::string AsUtf8(std::string_view Text);

// A path of ours (UTF-8) for the standard library's files, and back: on Windows a path built from
// the bytes themselves would read them in the system's code page.
std::filesystem::path PathFromUtf8(std::string_view Path);
std::string Utf8FromPath(const std::filesystem::path& Path);

}  // namespace trimora
