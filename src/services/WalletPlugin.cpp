#include "WalletPlugin.h"

std::unique_ptr<WalletPlugin> WalletPlugin::find(const std::string& name) {
    // Only an Android wallet build links a plugin; desktop and web builds have none.
    (void)name;
    return nullptr;
}
