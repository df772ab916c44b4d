#pragma once

#include <memory>

#include <QList>
#include <QString>

class QByteArray;
class QUrl;
struct Certificate;

// A serial device on USB (receipt printers behind a USB-serial adapter).
struct UsbSerialDevice {
    QString port;         // "/dev/ttyUSB0", "COM3"
    QString description;
    int vendorId = 0;
    int productId = 0;
};

class UsbSerialPlugin {
public:
    virtual ~UsbSerialPlugin() = default;
    virtual QList<UsbSerialDevice> devices() = 0;
    static UsbSerialPlugin& instance();
};

// Plays a short sound file (the new-order sound); failures are only logged.
class AudioPlugin {
public:
    virtual ~AudioPlugin() = default;
    virtual void play(const QString& file) = 0;
    static AudioPlugin& instance();
};

enum class PermissionKind { contacts };
enum class PermissionStatus { granted, denied };

// Access rights the system would ask the user for; a desktop grants them all.
class PermissionPlugin {
public:
    virtual ~PermissionPlugin() = default;
    virtual PermissionStatus status(PermissionKind kind) = 0;
    virtual PermissionStatus request(PermissionKind kind) = 0;
    static PermissionPlugin& instance();
};

// Opens the company's A1 certificate (PKCS#12 bytes and password) for the fiscal signer.
class CertificateProviderPlugin {
public:
    virtual ~CertificateProviderPlugin() = default;
    // Throws CertificateException with the reader's message.
    virtual Certificate open(const QByteArray& pfx, const QString& password) = 0;
    static CertificateProviderPlugin& instance();
};

// Opens files, e-mail, messaging and web addresses in the user's applications.
class UrlLauncherPlugin {
public:
    virtual ~UrlLauncherPlugin() = default;
    virtual bool open(const QUrl& url) = 0;
    static UrlLauncherPlugin& instance();
};
