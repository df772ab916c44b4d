#include "shared/plugins/plugin_manager.h"

#include "shared/plugins/auto_update_plugin.h"
#include "shared/plugins/beep_plugin.h"
#include "shared/plugins/device_info_plugin.h"
#include "shared/plugins/fullscreen_plugin.h"
#include "shared/plugins/serial_plugin.h"
#include "shared/plugins/share_plugin.h"

PluginManager::PluginManager()
    : beep(BeepPlugin::instance()),
      autoUpdate(AutoUpdatePlugin::instance()),
      serial(SerialPlugin::instance()),
      deviceInfo(DeviceInfoPluginBase::instance()),
      fullscreen(FullscreenPlugin::instance()),
      share(SharePlugin::instance())
{
}

PluginManager& PluginManager::getInstance()
{
    static PluginManager holder;
    return holder;
}
