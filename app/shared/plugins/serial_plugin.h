#pragma once

#include <chrono>
#include <memory>

#include <QByteArray>
#include <QString>
#include <QStringList>

// An open serial device; closed when destroyed.
class SerialConnection {
public:
    virtual ~SerialConnection() = default;
    virtual void write(const QByteArray& bytes, std::chrono::milliseconds timeout) = 0;
    // Up to `maxBytes`, whatever arrived within the time-out (possibly nothing).
    virtual QByteArray read(int maxBytes, std::chrono::milliseconds timeout) = 0;
};

struct SerialSettings {
    int baudRate = 9600;
    int dataBits = 8;
    enum class Parity { none, odd, even } parity = Parity::none;
    int stopBits = 1;
};

// The serial ports of the machine (checkout scales).
class SerialPlugin {
public:
    virtual ~SerialPlugin() = default;
    virtual QStringList availablePorts() = 0;
    // Throws AppException when the port cannot be opened.
    virtual std::unique_ptr<SerialConnection> open(const QString& port, const SerialSettings& settings) = 0;
    static SerialPlugin& instance();

private:
    static std::unique_ptr<SerialPlugin> setPlatform();
};

// libserialport does the native work on Windows and Linux alike.
class SerialPluginImpl : public SerialPlugin {
public:
    QStringList availablePorts() override;
    std::unique_ptr<SerialConnection> open(const QString& port, const SerialSettings& settings) override;
};
