#pragma once

#include <functional>
#include <memory>

#include <QByteArray>
#include <QStringList>

// How a receipt printer is reached.
enum class EnumPrinterType { bluetooth = 0, usbSerial = 1, network = 2, sdk = 3 };

// A printer driver: prints a job and lists the printers it can reach.
class IPrinterPlugin {
public:
    virtual ~IPrinterPlugin() = default;
    virtual void print(const QByteArray& job) = 0;
    virtual QStringList printers() = 0;

    // A new driver for the connection type. `sdk` printers belong to the terminal library.
    static std::unique_ptr<IPrinterPlugin> getPrinter(EnumPrinterType type);

    // Each driver registers its constructor (bluetooth, usbSerial, network); `sdk` cannot be
    // registered.
    using Constructor = std::function<std::unique_ptr<IPrinterPlugin>()>;
    static void registerDriver(EnumPrinterType type, Constructor constructor);
};
