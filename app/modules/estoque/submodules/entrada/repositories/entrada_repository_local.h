#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "modules/estoque/submodules/entrada/dtos/entrada_dto.h"
#include "shared/repositories/parent_table_repository_local.h"

class EntradaItemRepositoryLocal;
class FornecedorRepositoryLocal;
class NotaFiscalCompraRepositoryLocal;
class ProdutoRepositoryLocal;

extern template class BaseRepositoryLocal<EntradaDto>;
extern template class EntityRepositoryLocal<EntradaDto>;
extern template class ParentTableRepositoryLocal<EntradaDto>;

class IEntradaRepositoryLocal : public ParentTableRepositoryLocal<EntradaDto> {
public:
    // The live entry made from the invoice.
    virtual std::optional<EntradaDto> getByIdNotaFiscal(const QString& idNotaFiscal, Transaction* txn = nullptr) const = 0;
    // List rows of live entries with a supplier, newest first; the dates are inclusive bounds.
    virtual std::vector<EntradaSimpleDto> getEntradasSimple(const std::optional<QDateTime>& dataInicial,
                                                            const std::optional<QDateTime>& dataFinal,
                                                            const std::optional<QString>& idFornecedor,
                                                            EnumTipoEntrada tipoEntrada) const = 0;
};

// Stock entries with their items. Loads come whole: supplier, invoice and products (deleted ones
// included) replace the ids the rows hold.
class EntradaRepositoryLocal final : public IEntradaRepositoryLocal {
public:
    // References per query when they are loaded, far below SQLite's limit on bound values.
    static constexpr int kIdsPorConsulta = 500;

    EntradaRepositoryLocal();
    ~EntradaRepositoryLocal() override;

    QString getTableName() const override { return QStringLiteral("entrada"); }
    void create(Batch& batch) const override;
    ColumnValues toMap(const EntradaDto& record) const override;
    // Columns read under "entrada_<column>" first, as getFull names them.
    EntradaDto fromMap(const Row& row) const override;
    void validate(const EntradaDto& record, bool sincronizacao) const override;

    // `limit` and `offset` count entries; the caller's `where` applies to the joined rows after
    // the paging. Without `deleted`, an entry whose items are all deleted is not returned.
    std::vector<EntradaDto> getFull(const QueryOptions& options = {},
                                    const std::function<bool(const EntradaDto&)>& test = {}) const override;
    std::optional<EntradaDto> getByIdNotaFiscal(const QString& idNotaFiscal, Transaction* txn = nullptr) const override;
    std::vector<EntradaSimpleDto> getEntradasSimple(const std::optional<QDateTime>& dataInicial,
                                                    const std::optional<QDateTime>& dataFinal,
                                                    const std::optional<QString>& idFornecedor,
                                                    EnumTipoEntrada tipoEntrada) const override;

private:
    void carregarReferencias(std::vector<EntradaDto>& entradas, Transaction* txn) const;

    std::shared_ptr<EntradaItemRepositoryLocal> itens_;
    std::shared_ptr<NotaFiscalCompraRepositoryLocal> notas_;
    std::shared_ptr<FornecedorRepositoryLocal> fornecedores_;
    std::shared_ptr<ProdutoRepositoryLocal> produtos_;
};
