/*
 * Gathers the services into one object of references, which owns none of them. The first
 * `getInstance()` runs the constructor, which calls each service's `instance()`; later calls
 * return the same holder.
 */
#include "shared/plugins/plugin_manager.h"

#include "shared/plugins/auto_update_plugin.h"
#include "shared/plugins/beep_plugin.h"
#include "shared/plugins/device_info_plugin.h"
#include "shared/plugins/fullscreen_plugin.h"
#include "shared/plugins/platform_services.h"
#include "pesolino/src/serial/serial_plugin.h"
#include "shared/plugins/share_plugin.h"

// The initialisers run in the order the members are declared in the header, whatever the order
// here, so a change of order must be made there.
PluginManager::PluginManager()
    : serial(SerialPlugin::instance()),
      usbSerial(UsbSerialPlugin::instance()),
      fullscreen(FullscreenPlugin::instance()),
      audio(AudioPlugin::instance()),
      permission(PermissionPlugin::instance()),
      certificate(CertificateProviderPlugin::instance()),
      share(SharePlugin::instance()),
      urlLauncher(UrlLauncherPlugin::instance()),
      beep(BeepPlugin::instance()),
      autoUpdate(AutoUpdatePlugin::instance()),
      deviceInfo(DeviceInfoPluginBase::instance())
{
}

PluginManager& PluginManager::getInstance()
{
    static PluginManager holder;
    return holder;
}
