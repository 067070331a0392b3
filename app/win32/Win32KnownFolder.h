#pragma once

#include <string>

namespace trimora {

// A shell folder of the user (CSIDL_APPDATA, CSIDL_LOCAL_APPDATA, ...) as UTF-8, with `Below`
// appended; empty when Windows does not tell it. CSIDL, not known-folder ids: Windows 7 has both,
// and wine follows the user's shell folders for either.
std::string UserFolder(int Csidl, const std::string& Below);

}  // namespace trimora
