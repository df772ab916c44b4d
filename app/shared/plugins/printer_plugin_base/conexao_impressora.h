#pragma once

#include <optional>

#include <QString>

#include "imprilo/src/enums/enum_printer.h"
#include "shared/dtos/base_dto_fields.h"

// A listed printer in the terms of the printer settings: a new record's id, its address in the
// field of its connection type and the defaults of a new printer. The settings module turns it
// into its own record.
struct ConexaoImpressora {
    BaseDtoFields base;
    std::optional<EnumPrinterType> tipoComunicacaoImpressora;
    std::optional<QString> nomeImpressora;
    std::optional<QString> serialImpressora;   // Bluetooth address
    std::optional<QString> portaComunicacao;   // device path, or "fila:<queue>"
    std::optional<QString> ipComunicacao;      // "host:port"
    std::optional<int> numeroColunas;
    std::optional<int> tamanhoBobinaImpressora;  // 58 or 80
    std::optional<EnumPrinterMode> configuracao;
    bool isElginMiniPdv = false;
};
