#include <shlobj.h>

#include "app/logic/RememberedPort.h"
#include "app/win32/Win32KnownFolder.h"

namespace trimora {

std::string TRememberedPort::DefaultFile() {
    // The user's roaming application data, where Windows programs keep their settings.
    return UserFolder(CSIDL_APPDATA, "\\Trimora\\Trimora.conf");
}

}  // namespace trimora
