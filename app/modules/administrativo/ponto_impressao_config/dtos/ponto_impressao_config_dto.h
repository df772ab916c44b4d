#pragma once

#include <optional>

#include <QString>

#include "shared/dtos/base_dto_fields.h"

// A kitchen print point, as the products carry it. The paper width is kept as its stored number
// (58 or 80 mm) until the printer settings bring their enumeration.
struct PontoImpressaoConfigDto {
    static constexpr int kBobina58MM = 58;
    static constexpr int kBobina80MM = 80;

    BaseDtoFields base;
    std::optional<QString> descricao;
    std::optional<QString> servidor;
    std::optional<QString> porta;
    int tamanhoBobinaImpressora = kBobina80MM;
    std::optional<int> numeroColunas;
    bool aumentarFonteImpressao = false;
    bool impressaoHabilitada = false;
    bool monitorKdsHabilitado = false;
    std::optional<QString> monitorKdsIdVinculacao;
};
