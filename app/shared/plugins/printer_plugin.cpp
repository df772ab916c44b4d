/*
 * Keeps a table of driver constructors by connection type: `registerDriver` fills a slot and
 * `getPrinter` builds a new driver from it. A type must be registered before it is requested, and
 * sdk is refused by both.
 */
#include "shared/plugins/printer_plugin.h"

#include <array>
#include <mutex>

#include "shared/exceptions/app_exception.h"

namespace {

std::mutex driversMutex;
// The enum's numeric value is the slot index; `at()` throws std::out_of_range for a value of 3 or
// more.
std::array<IPrinterPlugin::Constructor, 3>& drivers()
{
    static std::array<IPrinterPlugin::Constructor, 3> table;
    return table;
}

const char* typeName(EnumPrinterType type)
{
    switch (type) {
    case EnumPrinterType::bluetooth: return "bluetooth";
    case EnumPrinterType::usbSerial: return "usbSerial";
    case EnumPrinterType::network: return "network";
    case EnumPrinterType::sdk: return "sdk";
    }
    return "?";
}

}  // namespace

std::unique_ptr<IPrinterPlugin> IPrinterPlugin::getPrinter(EnumPrinterType type)
{
    if (type == EnumPrinterType::sdk) throw AppException(QStringLiteral("Para o tipo SDK, utilize o posquin."));
    Constructor make;
    {
        // The constructor is copied under the lock and called after its release, so a slow driver
        // does not block the table, and one that uses the registry itself cannot deadlock.
        std::lock_guard lock(driversMutex);
        make = drivers().at(static_cast<size_t>(type));
    }
    if (!make)
        throw AppException(QStringLiteral("Driver de impressora não disponível: %1.").arg(QLatin1String(typeName(type))));
    return make();
}

void IPrinterPlugin::registerDriver(EnumPrinterType type, Constructor constructor)
{
    if (type == EnumPrinterType::sdk) throw AppException(QStringLiteral("Para o tipo SDK, utilize o posquin."));
    std::lock_guard lock(driversMutex);
    // Registering a type again replaces its earlier constructor.
    drivers().at(static_cast<size_t>(type)) = std::move(constructor);
}
