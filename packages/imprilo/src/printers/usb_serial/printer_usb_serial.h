#pragma once

#include <QStringList>

#include "imprilo/src/printers/printer_plugin.h"

// A printer reached by its device path (/dev/usb/lp0, /dev/ttyUSB0, /dev/ttyACM0). Only a
// character device (or a FIFO) is opened, for writing, never created or truncated, so a path
// typed by mistake cannot overwrite a file.
class PrinterUsbSerial : public IPrinterPlugin {
public:
    static QString erroNaoIniciada() { return QStringLiteral("A conexão serial não foi iniciada."); }

    // One write with `envioRapido`, one per byte without. A write that makes no progress
    // within the time limit fails with the time-out message.
    void print(const PrintParams& params) override;
    // The connected printers' device paths, each named "Impressora USB".
    std::vector<PrinterDevice> getPrintersDevices() override;

    // The folders and name patterns searched; tests point them elsewhere.
    struct Busca {
        QString pasta;
        QStringList filtros;
    };
    static std::vector<Busca>& buscas();
};
