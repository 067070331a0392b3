/*
 * Finds the user's home and XDG base folders; XdgFolder falls back on HomeFolder.
 */
#include "app/qt/HomeFolder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace trimora {

std::string HomeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
    if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr)
        return entry->pw_dir;
    return "/";
}

std::string XdgFolder(const char* Variable, const char* Fallback) {
    const char* value = std::getenv(Variable);
    // A missing or relative value falls back, for example "cfg" with Fallback ".config" gives the
    // home folder plus "/.config".
    return value != nullptr && value[0] == '/' ? std::string(value) : HomeFolder() + "/" + Fallback;
}

}  // namespace trimora
