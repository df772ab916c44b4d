#pragma once

#include <optional>

#include <QString>

#include "imprilo/src/enums/enum_printer.h"
#include "modules/administrativo/impressora_config/impressora_config_enums.h"
#include "shared/dtos/base_dto_fields.h"

// The printer settings of this device, the one row of "impressora_config"; print points build
// one in memory for their network printers. No defaults of its own: the store and the table
// give them.
struct ImpressoraConfigDto {
    BaseDtoFields base;
    std::optional<EnumPrinterType> tipoComunicacaoImpressora;
    std::optional<bool> impressoraHabilitada;  // absent only in a record never stored
    std::optional<bool> gavetaDinheiroHabilitado;
    std::optional<QString> nomeImpressora;
    std::optional<QString> serialImpressora;   // Bluetooth address
    std::optional<QString> portaComunicacao;   // device path, or "fila:<queue>"
    std::optional<QString> ipComunicacao;      // "host:port"
    std::optional<int> numeroColunas;
    std::optional<int> tamanhoBobinaImpressora;  // 58 or 80
    std::optional<EnumPrinterMode> configuracao;
    std::optional<bool> aumentarFonteImpressao;
    bool isElginMiniPdv = false;
    std::optional<EnumGavetaDinheiroImpressora> gavetaModeloImpressora;
    std::optional<QString> gavetaComandoAbertura;

    bool operator==(const ImpressoraConfigDto&) const = default;
};
