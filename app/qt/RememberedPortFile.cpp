/*
 * Puts the remembered-port file at Trimora/Trimora.conf beneath the folder that XdgFolder gives
 * for XDG_CONFIG_HOME.
 */
#include "app/logic/RememberedPort.h"
#include "app/qt/HomeFolder.h"

namespace trimora {

std::string TRememberedPort::DefaultFile() {
    return XdgFolder("XDG_CONFIG_HOME", ".config") + "/Trimora/Trimora.conf";
}

}  // namespace trimora
