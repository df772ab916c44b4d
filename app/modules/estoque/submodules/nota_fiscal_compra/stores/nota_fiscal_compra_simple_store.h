#pragma once

#include <memory>
#include <optional>

#include <QDateTime>
#include <QString>

#include "modules/estoque/submodules/nota_fiscal_compra/dtos/nota_fiscal_compra_dto.h"
#include "shared/stores/base_store_fields.h"
#include "shared/stores/observable.h"

// One row of the invoice list. A row on screen takes new values in place (atualizarInstancia)
// rather than being replaced, so its widget follows it.
class NotaFiscalCompraSimpleStore {
public:
    NotaFiscalCompraSimpleStore(std::optional<BaseStoreFields> base, QString nomeFornecedor, double valorTotal,
                                EnumSituacaoNotaFiscalCompra situacao, int serie, int numero, QDate dataEmissao, QTime horaEmissao);
    NotaFiscalCompraSimpleStore(const NotaFiscalCompraSimpleStore&) = delete;
    NotaFiscalCompraSimpleStore& operator=(const NotaFiscalCompraSimpleStore&) = delete;

    Observable<std::optional<BaseStoreFields>> base;
    Observable<QString> nomeFornecedor;
    Observable<double> valorTotal;
    Observable<EnumSituacaoNotaFiscalCompra> situacao;
    Observable<int> serie;
    Observable<int> numero;
    // The issue time as the wall clock shows it, as the list reads it.
    Observable<QDate> dataEmissao;
    Observable<QTime> horaEmissao;

    // The id of the record, empty without one.
    QString id() const;
    // The zoned issue time (NotaFiscalCompraSimpleDto::dataHoraEmissao).
    QDateTime dataHoraEmissao() const;
    NotaFiscalCompraSimpleDto toDto() const;
    void atualizarInstancia(const NotaFiscalCompraSimpleStore& outra);
    QString toString() const;
};

struct NotaFiscalCompraSimpleStoreFactory {
    static std::shared_ptr<NotaFiscalCompraSimpleStore> fromDto(const NotaFiscalCompraSimpleDto& dto);
};
