#pragma once

#include "imprilo/src/printers/printer_plugin.h"

// The Bluetooth serial driver. This host registers no Bluetooth serial service, so every listing,
// connection and print ends with "Este dispositivo não possui hardware para bluetooth.".
class PrinterBluetooth : public IPrinterPlugin {
public:
    static QString semHardware() { return QStringLiteral("Este dispositivo não possui hardware para bluetooth."); }

    void print(const PrintParams& params) override;
    std::vector<PrinterDevice> getPrintersDevices() override;
    void enable();
    void connect(const PrintParams& params);
    // Nothing is ever connected here.
    void disconnect() {}
    std::vector<PrinterDevice> getBoundedDevices();
};
