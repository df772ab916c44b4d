#pragma once

class AutoUpdatePlugin;
class BeepPlugin;
class DeviceInfoPluginBase;
class FullscreenPlugin;
class SerialPluginImpl;
class SharePlugin;
class UsbSerialPlugin;
class AudioPlugin;
class PermissionPlugin;
class CertificateProviderPlugin;
class UrlLauncherPlugin;

// The platform services of the process, one implementation each, made on first use and kept
// until the process ends. Screens and services reach them only through `plugin()`.
class PluginManager {
public:
    static PluginManager& getInstance();

    // Made in this order: the host's native services first, then the application's own.
    // The checkout scales' ports (pesolino's one instance).
    SerialPluginImpl& serial;
    UsbSerialPlugin& usbSerial;
    FullscreenPlugin& fullscreen;
    AudioPlugin& audio;
    PermissionPlugin& permission;
    CertificateProviderPlugin& certificate;
    SharePlugin& share;
    UrlLauncherPlugin& urlLauncher;
    BeepPlugin& beep;
    AutoUpdatePlugin& autoUpdate;
    DeviceInfoPluginBase& deviceInfo;

    PluginManager(const PluginManager&) = delete;
    PluginManager& operator=(const PluginManager&) = delete;

private:
    PluginManager();
};

// The holder the application entry creates first.
inline PluginManager& plugin() { return PluginManager::getInstance(); }
