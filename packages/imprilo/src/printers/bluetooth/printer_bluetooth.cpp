/*
 * Printing goes through connect and device listing through enable, and both paths end by throwing
 * PrinterException.
 */
#include "imprilo/src/printers/bluetooth/printer_bluetooth.h"

#include "imprilo/src/exceptions/printer_exception.h"

void PrinterBluetooth::print(const PrintParams& params)
{
    connect(params);
}

std::vector<PrinterDevice> PrinterBluetooth::getPrintersDevices()
{
    enable();
    return getBoundedDevices();
}

void PrinterBluetooth::enable() { throw PrinterException(semHardware()); }

void PrinterBluetooth::connect(const PrintParams& params)
{
    // Tested first, so a missing connection gets its own message and only a given one gets the
    // hardware message.
    if (!params.conexao) throw PrinterException(QStringLiteral("Conexão bluetooth não informado."));
    throw PrinterException(semHardware());
}

std::vector<PrinterDevice> PrinterBluetooth::getBoundedDevices() { throw PrinterException(semHardware()); }
