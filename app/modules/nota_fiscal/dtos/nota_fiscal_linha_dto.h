#pragma once

#include <optional>

#include <QDate>
#include <QDateTime>
#include <QTime>

#include "modules/nota_fiscal/dtos/nota_fiscal_dto.h"

// One note as a list of a period's notes shows it: a small record, so that a year of them is
// read and handed over in a few megabytes. The issue time is kept as stored (the wall clock), the
// zoned time built only for the rows that are shown or exported.
struct NotaFiscalLinhaDto {
    EnumModelo modelo = EnumModelo::NFCe;
    int serie = 0;
    int numero = 0;
    QDate dataEmissao;  // invalid when the stored time is unreadable
    QTime horaEmissao;
    double valorTotal = 0;
    std::optional<EnumSituacaoNotaFiscal> situacao;

    static NotaFiscalLinhaDto daNota(const NotaFiscalDto& nota);
    // As the note's own record reads it: absent when unreadable, invalid in a daylight-saving gap.
    std::optional<QDateTime> dataHoraEmissao() const;
    // The note's record with these fields, where a note is wanted.
    NotaFiscalDto nota() const;
    operator NotaFiscalDto() const { return nota(); }  // NOLINT: a row is read as the note it lists
    // "NFC-e Nro. 000001234 Série 1".
    QString numeroSerieDisplay() const { return nota().numeroSerieDisplay(); }
};
