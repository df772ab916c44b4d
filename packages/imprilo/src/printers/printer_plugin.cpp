/*
 * Picks the driver for a connection type and holds the process-wide time limit shared by the
 * drivers. getPrinter looks first in a table of constructors that registerDriver fills, one slot
 * per type, and falls back to the built-in class when the slot is empty. A mutex guards the
 * table's slots, and the limit is an atomic, so both can be used from different threads.
 */
#include "imprilo/src/printers/printer_plugin.h"

#include <array>
#include <atomic>
#include <mutex>

#include "imprilo/src/exceptions/printer_exception.h"
#include "imprilo/src/printers/bluetooth/printer_bluetooth.h"
#include "imprilo/src/printers/network/printer_network.h"
#include "imprilo/src/printers/usb_serial/printer_usb_serial.h"

namespace {

std::mutex registeredMutex;
std::array<IPrinterPlugin::Constructor, 3>& registered()
{
    static std::array<IPrinterPlugin::Constructor, 3> table;
    return table;
}

std::atomic<long long> tempoLimiteMs{8000};

}  // namespace

std::unique_ptr<IPrinterPlugin> IPrinterPlugin::getPrinter(EnumPrinterType type)
{
    if (type == EnumPrinterType::sdk) throw PrinterException(QStringLiteral("Para o tipo SDK, utilize o posquin."));
    const auto index = static_cast<size_t>(type);
    // The enum's number is the slot index; a negative value turns into a huge size_t and is
    // refused here too.
    if (index >= registered().size()) throw PrinterException(QStringLiteral("Comunicação com a impressora não suportada."));
    Constructor make;
    {
        // The constructor is copied under the lock and called after it is released, so one that
        // itself calls registerDriver or getPrinter does not deadlock.
        std::lock_guard lock(registeredMutex);
        make = registered()[index];
    }
    if (make) return make();
    switch (type) {
    case EnumPrinterType::bluetooth: return std::make_unique<PrinterBluetooth>();
    case EnumPrinterType::usbSerial: return std::make_unique<PrinterUsbSerial>();
    case EnumPrinterType::network: return std::make_unique<PrinterNetwork>();
    case EnumPrinterType::sdk: break;
    }
    throw PrinterException(QStringLiteral("Comunicação com a impressora não suportada."));
}

void IPrinterPlugin::registerDriver(EnumPrinterType type, Constructor constructor)
{
    if (type == EnumPrinterType::sdk) throw PrinterException(QStringLiteral("Para o tipo SDK, utilize o posquin."));
    const auto index = static_cast<size_t>(type);
    if (index >= registered().size()) throw PrinterException(QStringLiteral("Comunicação com a impressora não suportada."));
    std::lock_guard lock(registeredMutex);
    registered()[index] = std::move(constructor);
}

namespace imprilo {

std::chrono::milliseconds tempoLimite() { return std::chrono::milliseconds(tempoLimiteMs.load()); }
void setTempoLimite(std::chrono::milliseconds tempo) { tempoLimiteMs.store(tempo.count()); }

}  // namespace imprilo
