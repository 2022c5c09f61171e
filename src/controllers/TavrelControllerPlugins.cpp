/*
 * Installs plug-ins by launching PluginInstaller with the Resolume documents folder and
 * preferences file.
 */
#include "controllers/TavrelController.h"
#include "document/OutputSetupReader.h"
#include "document/PluginInstaller.h"

void TavrelController::installPlugins()
{
    PluginInstaller::launch (getResolumeDocumentsFolder(), getPreferencesFile());
}
