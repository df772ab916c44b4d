#pragma once

#include <memory>
#include <optional>

#include "modules/administrativo/impressora_config/impressora_config_dto.h"
#include "shared/plugins/printer_plugin.h"

// Where the print pipeline gets its driver. This host has no built-in printer, so the driver
// is always the one of the connection type.
class PrinterPluginBase {
public:
    // "Comunicação com a impressora não suportada." without a type.
    static std::unique_ptr<IPrinterPlugin> getPluginByPrinterType(std::optional<EnumPrinterType> type);
    static void loadInnerPrinter() {}
    static bool hasInnerPrinter() { return false; }
    static std::optional<PrinterDevice> getInnerPrinterDevice() { return std::nullopt; }
    // A new settings record for a listed device: its address by type, mode desabilitado, 58 mm
    // paper, 32 columns.
    static ImpressoraConfigDto parseFromPrinterDevice(const PrinterDevice& device);
};
