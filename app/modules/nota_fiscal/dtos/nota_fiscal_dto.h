#pragma once

#include <optional>

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include "modules/pdv/components/nota_fiscal_erros.h"
#include "shared/dtos/base_dto_fields.h"

// A fiscal note as the receipts read it from "nota_fiscal": model, number, series and what came
// back from the authority.
struct NotaFiscalDto {
    BaseDtoFields base;
    EnumModelo modelo = EnumModelo::NFCe;
    int numero = 0;
    int serie = 0;
    std::optional<int> situacao;
    std::optional<QDateTime> dataHoraEmissao;
    std::optional<QByteArray> xmlEnviadoAutorizacao;
    std::optional<QByteArray> xmlRetornadoAutorizacao;
    std::optional<qint64> protocoloAutorizacao;
    std::optional<QString> xMsg;

    // "NFC-e Nro. 000001234 Série 1".
    QString numeroSerieDisplay() const;
};

namespace NotaFiscalLeitura {
// The live note with that id; none when it does not exist.
std::optional<NotaFiscalDto> getById(const QString& id);
}  // namespace NotaFiscalLeitura
