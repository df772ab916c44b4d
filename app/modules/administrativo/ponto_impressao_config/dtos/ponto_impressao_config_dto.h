#pragma once

#include <optional>

#include <QMetaType>
#include <QString>

#include "modules/administrativo/impressora_config/impressora_config_enums.h"
#include "shared/dtos/base_dto_fields.h"

struct ImpressoraConfigDto;

// A kitchen or bar print point: a named network printer that receives the order items of the
// products bound to it.
struct PontoImpressaoConfigDto {
    BaseDtoFields base;
    std::optional<QString> descricao;
    std::optional<QString> servidor;
    std::optional<QString> porta;
    EnumTamanhoBobinaImpressora tamanhoBobinaImpressora = EnumTamanhoBobinaImpressora::bobina80MM;
    bool aumentarFonteImpressao = false;
    std::optional<int> numeroColunas;
    bool impressaoHabilitada = false;
    bool monitorKdsHabilitado = false;
    std::optional<QString> monitorKdsIdVinculacao;

    // The printer settings the print pipeline prints this point through: network, enabled, no
    // drawer, a fresh id on every call; never stored.
    ImpressoraConfigDto toImpressoraConfig() const;
    // A stored width number other than 58 or 80 (or none) reads as 80 mm.
    static EnumTamanhoBobinaImpressora bobinaDoNumero(std::optional<qint64> numero);

    bool operator==(const PontoImpressaoConfigDto&) const = default;
};
