#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "modules/estoque/submodules/nota_fiscal_compra/dtos/nota_fiscal_compra_dto.h"
#include "shared/repositories/single_table_repository_local.h"

// Named arguments of the invoice list filter.
struct FiltroNotaFiscalCompra {
    std::optional<QDateTime> dataHoraInicial;
    std::optional<QDateTime> dataHoraFinal;
    std::vector<EnumSituacaoNotaFiscalCompra> situacoes;
    bool deleted = false;
    std::optional<QString> id;
};

extern template class BaseRepositoryLocal<NotaFiscalCompraDto>;
extern template class EntityRepositoryLocal<NotaFiscalCompraDto>;
extern template class SingleTableRepositoryLocal<NotaFiscalCompraDto>;

class INotaFiscalCompraRepositoryLocal : public SingleTableRepositoryLocal<NotaFiscalCompraDto> {
public:
    // List rows newest issue first; "Data inicial deve ser menor ou igual a data final." when
    // the period is reversed.
    virtual std::vector<NotaFiscalCompraSimpleDto> filtrar(const FiltroNotaFiscalCompra& filtro) const = 0;
    // The live invoice of exactly this key (no trimming).
    virtual std::optional<NotaFiscalCompraDto> getByChaveAcesso(const QString& chaveAcesso) const = 0;
    // Live summaries still waiting for their manifestation.
    virtual std::vector<NotaFiscalCompraDto> getAllNotasSemManifestacao() const = 0;
    // Writes that one column of the row, nothing else.
    virtual void updateManifestacaoRealizada(const QString& id, Transaction& txn, bool manifestacaoRealizada) = 0;
};

// Purchase invoices; the table keeps one live row per access key (its triggers).
class NotaFiscalCompraRepositoryLocal final : public INotaFiscalCompraRepositoryLocal {
public:
    NotaFiscalCompraRepositoryLocal();
    ~NotaFiscalCompraRepositoryLocal() override;
    QString getTableName() const override { return QStringLiteral("nota_fiscal_compra"); }
    void create(Batch& batch) const override;
    static void createTrigger(Batch& batch);
    ColumnValues toMap(const NotaFiscalCompraDto& record) const override;
    NotaFiscalCompraDto fromMap(const Row& row) const override;

    std::vector<NotaFiscalCompraSimpleDto> filtrar(const FiltroNotaFiscalCompra& filtro) const override;
    std::optional<NotaFiscalCompraDto> getByChaveAcesso(const QString& chaveAcesso) const override;
    std::vector<NotaFiscalCompraDto> getAllNotasSemManifestacao() const override;
    void updateManifestacaoRealizada(const QString& id, Transaction& txn, bool manifestacaoRealizada) override;
};
