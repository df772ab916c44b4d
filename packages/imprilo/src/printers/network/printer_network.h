#pragma once

#include "imprilo/src/printers/printer_plugin.h"

// Raw TCP to a network printer at "host:port" (usually 9100): connect within the time limit,
// send every byte as it is, read nothing, close.
class PrinterNetwork : public IPrinterPlugin {
public:
    static QString erroComunicacao() { return QStringLiteral("Não foi possível realizar a comunicação com a impressora."); }
    static QString erroRecusou() { return QStringLiteral("A impressora recusou a comunicação. Verifique o IP configurado."); }
    static QString erroTempoLimite() { return QStringLiteral("O tempo limite de conexão foi alcançado. Verifique a sua impressora."); }

    // Failures carry the configured address: "<message>\nIP configurado: \"<conexao>\"".
    void print(const PrintParams& params) override;
    // Network printers are typed in, not discovered.
    std::vector<PrinterDevice> getPrintersDevices() override { return {}; }

    struct Endereco {
        QString host;
        int porta = 0;
    };
    // Splits at ":" and trims; parts after the port are ignored.
    static Endereco parse(const std::optional<QString>& conexao);
};
