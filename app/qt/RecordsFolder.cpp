/*
 * Builds the records folder as Trimora/records beneath the folder that XdgFolder gives for
 * XDG_DATA_HOME.
 */
#include "app/logic/RecordFolder.h"
#include "app/qt/HomeFolder.h"

namespace trimora {

std::string TRecordFolder::DefaultFolder() {
    return XdgFolder("XDG_DATA_HOME", ".local/share") + "/Trimora/records";
}

}  // namespace trimora
