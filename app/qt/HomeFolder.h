#pragma once

#include <string>

namespace trimora {

// The user's home: $HOME, else the password database's, else "/".
std::string HomeFolder();
// An XDG base folder: the variable's value when it is an absolute path (a relative one is to be
// ignored), else Fallback under the home folder.
std::string XdgFolder(const char* Variable, const char* Fallback);

}  // namespace trimora
