#include <shlobj.h>

#include "app/logic/RecordFolder.h"
#include "app/win32/Win32KnownFolder.h"

namespace trimora {

std::string TRecordFolder::DefaultFolder() {
    // The user's local application data: records belong to this machine's bench.
    return UserFolder(CSIDL_LOCAL_APPDATA, "\\Trimora\\records");
}

}  // namespace trimora
