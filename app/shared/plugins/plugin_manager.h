#pragma once

class AutoUpdatePlugin;
class BeepPlugin;
class DeviceInfoPluginBase;
class FullscreenPlugin;
class SerialPlugin;
class SharePlugin;

// The platform services of the process, one implementation each, made on first use and kept
// until the process ends. Screens and services reach them only through `plugin()`.
class PluginManager {
public:
    static PluginManager& getInstance();

    BeepPlugin& beep;
    AutoUpdatePlugin& autoUpdate;
    SerialPlugin& serial;
    DeviceInfoPluginBase& deviceInfo;
    FullscreenPlugin& fullscreen;
    SharePlugin& share;

    PluginManager(const PluginManager&) = delete;
    PluginManager& operator=(const PluginManager&) = delete;

private:
    PluginManager();
};

// The holder the application entry creates first.
inline PluginManager& plugin() { return PluginManager::getInstance(); }
