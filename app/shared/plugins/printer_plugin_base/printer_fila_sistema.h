#pragma once

#include <functional>
#include <memory>

#include <QStringList>

#include "shared/plugins/printer_plugin.h"

class QPrinter;

// The system print queue (CUPS through Qt), offered beside the device paths as "fila:<name>".
// It prints the picture receipt; the queue holds the job while its printer is away.
class PrinterFilaSistema : public IPrinterPlugin {
public:
    static QString prefixo() { return QStringLiteral("fila:"); }
    static bool isFila(const std::optional<QString>& conexao);

    void print(const PrintParams& params) override;
    std::vector<PrinterDevice> getPrintersDevices() override;

    // The queues of the system, and the printer of one; tests aim them at a PDF file.
    static std::function<QStringList()>& filas();
    static std::function<std::unique_ptr<QPrinter>(const QString& fila)>& criarPrinter();
};

// The USB driver of this host: device paths and, with the "fila:" prefix, the system queues.
class PrinterUsbOuFila : public IPrinterPlugin {
public:
    PrinterUsbOuFila();
    ~PrinterUsbOuFila() override;
    void print(const PrintParams& params) override;
    std::vector<PrinterDevice> getPrintersDevices() override;

private:
    std::unique_ptr<IPrinterPlugin> usb_;
    PrinterFilaSistema fila_;
};
