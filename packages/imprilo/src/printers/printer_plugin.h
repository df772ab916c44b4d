#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QString>

#include "imprilo/src/enums/enum_printer.h"

// One print request: the address in the driver's form ("host:port", a device path, a Bluetooth
// address), every byte to send in order, and whether a device path takes them in one write.
struct PrintParams {
    std::optional<QString> conexao;
    QByteArray bytes;
    bool envioRapido = true;
};

// A printer a driver's listing found.
struct PrinterDevice {
    QString nome;
    QString conexao;
    EnumPrinterType tipo = EnumPrinterType::usbSerial;
    bool operator==(const PrinterDevice&) const = default;
};

// A printer driver. Calls block until the bytes are handed over or fail with a PrinterException,
// so they run on the print thread, never on the UI thread.
class IPrinterPlugin {
public:
    virtual ~IPrinterPlugin() = default;
    virtual void print(const PrintParams& params) = 0;
    virtual std::vector<PrinterDevice> getPrintersDevices() = 0;

    // A new driver for the connection type: bluetooth, usbSerial and network have one; `sdk`
    // printers belong to the terminal library.
    static std::unique_ptr<IPrinterPlugin> getPrinter(EnumPrinterType type);

    // Replaces the driver of a type (tests, other hosts); an empty constructor restores the
    // built-in one. `sdk` cannot be registered.
    using Constructor = std::function<std::unique_ptr<IPrinterPlugin>()>;
    static void registerDriver(EnumPrinterType type, Constructor constructor);
};

namespace imprilo {

// How long a connect, or a write that makes no progress, may take before the job fails with
// the time-out message. 8 s; tests shorten it.
std::chrono::milliseconds tempoLimite();
void setTempoLimite(std::chrono::milliseconds tempo);

}  // namespace imprilo
