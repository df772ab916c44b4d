#pragma once

#include <optional>

#include <QDateTime>
#include <QString>

#include "modules/nota_fiscal/dtos/nota_fiscal_dto.h"
#include "shared/dtos/base_dto_fields.h"
#include "shared/exceptions/app_exception.h"

// One range of numbers of a model and series that the tax authority accepted as never to be
// used. `autorizacao` holds the signed request, the authority's answer and its protocol.
struct NotaFiscalInutilizacaoDto : ISincTriggerDto {
    BaseDtoFields base;
    int numeracaoInicial = 0;
    int numeracaoFinal = 0;
    EnumModelo modelo = EnumModelo::NFCe;
    int serie = 0;
    QString justificativa;
    std::optional<QDateTime> dataInutilizacao;
    std::optional<QDateTime> dataRecebimento;
    std::optional<DadosEnvioNotaFiscal> autorizacao;
};

class NenhumaNotaEmitidaException : public AppException {
public:
    NenhumaNotaEmitidaException() : AppException(QStringLiteral("Nenhuma nota emitida.")) {}
};
