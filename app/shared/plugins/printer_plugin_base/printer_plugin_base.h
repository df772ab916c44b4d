#pragma once

#include <memory>
#include <optional>

#include "shared/plugins/printer_plugin.h"
#include "shared/plugins/printer_plugin_base/conexao_impressora.h"

// Where the print pipeline gets its driver. This host has no built-in printer, so the driver
// is always the one of the connection type.
class PrinterPluginBase {
public:
    // "Comunicação com a impressora não suportada." without a type.
    static std::unique_ptr<IPrinterPlugin> getPluginByPrinterType(std::optional<EnumPrinterType> type);
    static void loadInnerPrinter() {}
    static bool hasInnerPrinter() { return false; }
    static std::optional<PrinterDevice> getInnerPrinterDevice() { return std::nullopt; }
    // A new printer for a listed device: its address by type, mode desabilitado, 58 mm paper,
    // 32 columns.
    static ConexaoImpressora parseFromPrinterDevice(const PrinterDevice& device);
};
