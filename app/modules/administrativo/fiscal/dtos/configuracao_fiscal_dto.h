#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

#include "modules/administrativo/fiscal/dtos/situacao_tributaria_dto.h"
#include "shared/dtos/base_dto_fields.h"

// The default tax settings (one row): what a product that keeps "Utilizar padrão" takes.
// The two percentages only mean something with CSOSN 500 and are stored NULL otherwise.
struct ConfiguracaoFiscalDto {
    BaseDtoFields base;
    const SituacaoTributariaIcmsDto* sitTribIcms = nullptr;
    std::optional<double> pRedBcEfetIcms;
    std::optional<double> pAliqEfetIcms;
    const SituacaoTributariaPisCofinsDto* sitTribPisCofins = nullptr;
};

// The row as the centralised base exchanges it ("configuracoesfiscais"), with the device that
// changed it.
struct ConfiguracaoFiscalContract {
    ConfiguracaoFiscalDto record;
    QString idDispositivo;

    // Keys "id", "dataHoraCriado", "dataHoraDeletado", "idDispositivo", "cstIcms",
    // "pRedBcEfetIcms", "pAliqEfetIcms", "cstPisCofins".
    QByteArray toJson() const;
    // Codes missing or outside the lists fail with the lists' own messages; other malformed
    // answers (no "idDispositivo", an integer for a percentage) with "Configuração fiscal inválida.".
    static ConfiguracaoFiscalContract fromJson(const QByteArray& json);
};
