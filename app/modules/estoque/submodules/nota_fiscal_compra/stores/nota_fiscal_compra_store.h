/*
 * Declares the store that holds one complete purchase invoice, with read-only getters over private
 * observable fields. The invoice comes in through the constructor or the factory and leaves
 * through toDto, and there are no setters for the observable fields. Replacing the invoice
 * therefore means making a new store.
 */
#pragma once

#include <memory>
#include <optional>

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include "modules/estoque/submodules/nota_fiscal_compra/dtos/nota_fiscal_compra_dto.h"
#include "shared/stores/base_store_fields.h"
#include "shared/stores/observable.h"

// The invoice of an invoice-based entry. Given whole at construction and only read afterwards.
class NotaFiscalCompraStore {
public:
    explicit NotaFiscalCompraStore(const NotaFiscalCompraDto& dto);
    NotaFiscalCompraStore(const NotaFiscalCompraStore&) = delete;
    NotaFiscalCompraStore& operator=(const NotaFiscalCompraStore&) = delete;

    // The one field open to writing from outside; toDto reads it at the time of the call, so a
    // change made here ends up in the DTO.
    BaseStoreFields base;

    // The getters for text, date and XML return references, so a caller that needs the value
    // beyond the store's lifetime must copy it.
    const QString& nomeFornecedor() const { return nomeFornecedor_(); }
    const QString& cpfCnpjFornecedor() const { return cpfCnpjFornecedor_(); }
    const QString& chaveAcesso() const { return chaveAcesso_(); }
    int serie() const { return serie_(); }
    int numero() const { return numero_(); }
    const QDateTime& dataHoraEmissao() const { return dataHoraEmissao_(); }
    // The stored ZIP form.
    const std::optional<QByteArray>& xml() const { return xml_(); }
    EnumSituacaoNotaFiscalCompra situacao() const { return situacao_(); }
    double valorTotal() const { return valorTotal_(); }
    bool manifestacaoRealizada() const { return manifestacaoRealizada_(); }

    NotaFiscalCompraDto toDto() const;
    QString toString() const;

private:
    Observable<QString> nomeFornecedor_;
    Observable<QString> cpfCnpjFornecedor_;
    Observable<QString> chaveAcesso_;
    Observable<int> serie_;
    Observable<int> numero_;
    Observable<QDateTime> dataHoraEmissao_;
    Observable<std::optional<QByteArray>> xml_;
    Observable<EnumSituacaoNotaFiscalCompra> situacao_;
    Observable<double> valorTotal_;
    Observable<bool> manifestacaoRealizada_;
};

struct NotaFiscalCompraFactory {
    // Shared ownership lets several holders use one store, which cannot be copied.
    static std::shared_ptr<NotaFiscalCompraStore> fromDto(const NotaFiscalCompraDto& dto);
};
