#pragma once

#include "utilvano/exceptions/app_exception.h"

// A printing failure; its text is the message shown. The screens' printer error dialog tells
// the kinds apart by their exact class.
class PrinterException : public AppException {
public:
    using AppException::AppException;
};

// The printer could not be reached.
class PrinterCommunicationErrorException : public PrinterException {
public:
    using PrinterException::PrinterException;
};

// No open connection when writing.
class PrinterNoConnectionException : public PrinterException {
public:
    using PrinterException::PrinterException;
};

// Printing is switched off in the settings; raised by the print pipeline, never by a driver.
class PrinterDisabledException : public PrinterException {
public:
    PrinterDisabledException() : PrinterException(QStringLiteral("Impressora não habilitada.")) {}
};

// There is no printer settings row; raised by the print pipeline, never by a driver.
class PrinterNotConfiguredException : public PrinterException {
public:
    PrinterNotConfiguredException() : PrinterException(QStringLiteral("Impressora não configurada.")) {}
};

// The drawer of an enabled printer is switched off.
class GavetaDinheiroNaoHabilitadaException : public AppException {
public:
    GavetaDinheiroNaoHabilitadaException() : AppException(QStringLiteral("Gaveta de dinheiro não habilitada")) {}
};
