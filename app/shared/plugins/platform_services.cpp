/*
 * Implements the desktop side of several service interfaces: USB serial listing, sound,
 * permissions, certificates and opening addresses. The classes are hidden here, and callers reach
 * them through each interface's `instance()`, which builds a function-local static on first use.
 * Most are thin forwards to a library; the serial listing filters what libserialport reports, and
 * the audio class keeps its effect object between calls.
 */
#include "shared/plugins/platform_services.h"

#include <libserialport.h>

#include <QDesktopServices>
#include <QFileInfo>
#include <QSoundEffect>
#include <QUrl>

#include "certano/src/certificate.h"
#include "shared/services/logger.h"

namespace {

class LibSerialUsbPlugin : public UsbSerialPlugin {
public:
    QList<UsbSerialDevice> devices() override
    {
        QList<UsbSerialDevice> out;
        sp_port** ports = nullptr;
        if (sp_list_ports(&ports) != SP_OK) return out;
        // The list ends with a null pointer and carries no count. Each name and description is
        // copied into a QString, because `sp_free_port_list` below frees the ports that own the
        // text.
        for (int i = 0; ports[i]; ++i) {
            sp_port* port = ports[i];
            if (sp_get_port_transport(port) != SP_TRANSPORT_USB) continue;
            UsbSerialDevice d;
            d.port = QString::fromLocal8Bit(sp_get_port_name(port));
#ifndef Q_OS_WIN
            // Outside Windows a USB port must also carry one of these two name prefixes:
            // "/dev/ttyACM0" passes, and a USB port under another name is left out.
            if (!d.port.startsWith(QLatin1String("/dev/ttyUSB")) && !d.port.startsWith(QLatin1String("/dev/ttyACM")))
                continue;
#endif
            if (const char* text = sp_get_port_description(port)) d.description = QString::fromLocal8Bit(text);
            int vid = 0, pid = 0;
            // When the ids cannot be read, both stay 0 and the device is still listed.
            if (sp_get_port_usb_vid_pid(port, &vid, &pid) == SP_OK) {
                d.vendorId = vid;
                d.productId = pid;
            }
            out << d;
        }
        sp_free_port_list(ports);
        return out;
    }
};

class QtAudioPlugin : public AudioPlugin {
public:
    void play(const QString& file) override
    {
        if (!QFileInfo::exists(file)) {
            Logger::saveLogFile(QStringLiteral("Som não encontrado: ") + file, {}, true);
            return;
        }
        // Playback goes on after `play` returns, so the effect is a member and not a local. It is
        // made at the first existing file and reused with a new source afterwards.
        if (!effect_) effect_ = std::make_unique<QSoundEffect>();
        effect_->setSource(QUrl::fromLocalFile(file));
        effect_->play();
    }

private:
    std::unique_ptr<QSoundEffect> effect_;
};

class DesktopPermissionPlugin : public PermissionPlugin {
public:
    PermissionStatus status(PermissionKind) override { return PermissionStatus::granted; }
    PermissionStatus request(PermissionKind) override { return PermissionStatus::granted; }
};

class OpenSslCertificateProvider : public CertificateProviderPlugin {
public:
    Certificate open(const QByteArray& pfx, const QString& password) override { return Certificate::load(pfx, password); }
};

class DesktopUrlLauncher : public UrlLauncherPlugin {
public:
    bool open(const QUrl& url) override { return QDesktopServices::openUrl(url); }
};

}  // namespace

UsbSerialPlugin& UsbSerialPlugin::instance()
{
    static LibSerialUsbPlugin one;
    return one;
}

AudioPlugin& AudioPlugin::instance()
{
    static QtAudioPlugin one;
    return one;
}

PermissionPlugin& PermissionPlugin::instance()
{
    static DesktopPermissionPlugin one;
    return one;
}

CertificateProviderPlugin& CertificateProviderPlugin::instance()
{
    static OpenSslCertificateProvider one;
    return one;
}

UrlLauncherPlugin& UrlLauncherPlugin::instance()
{
    static DesktopUrlLauncher one;
    return one;
}
