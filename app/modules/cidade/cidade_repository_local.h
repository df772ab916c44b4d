#pragma once

#include "modules/cidade/cidade_schema.h"
#include "shared/repositories/single_table_repository_local.h"

extern template class BaseRepositoryLocal<CidadeDto>;
extern template class EntityRepositoryLocal<CidadeDto>;
extern template class SingleTableRepositoryLocal<CidadeDto>;

// The lookups other parts of the system rely on; each reads only cities not deleted, except
// getByIdInTransaction. Lists come in the table's order.
class ICidadeRepositoryLocal : public SingleTableRepositoryLocal<CidadeDto> {
public:
    virtual std::optional<CidadeDto> getByCodigoCidade(int codigoCidade) const = 0;
    // Names compared without accents, apostrophes and case; among all states when `siglaEstado`
    // is empty.
    virtual std::optional<CidadeDto> getByDescription(const QString& descricao,
                                                      const std::optional<QString>& siglaEstado) const = 0;
    // Exact name and state, each only when given; every city when both are empty.
    virtual std::vector<CidadeDto> getByFilters(const std::optional<QString>& descricao,
                                                const std::optional<QString>& siglaEstado) const = 0;
    // Cities whose code contains the digits of `numero` anywhere.
    virtual std::vector<CidadeDto> getContainsCodigoCidade(int numero) const = 0;
    // The whole row, deleted or not, as the transaction sees it; "Cidade não encontrada" when absent.
    virtual CidadeDto getByIdInTransaction(const CidadeDto& cidade, Transaction& txn) const = 0;
};

class CidadeRepositoryLocal final : public ICidadeRepositoryLocal {
public:
    CidadeRepositoryLocal();
    ~CidadeRepositoryLocal() override;
    const schema::Bound<CidadeDto>* boundTable() const override { return &CidadeSchema::table(); }
    static void createTrigger(Batch& batch);
    void validate(const CidadeDto& record, bool sincronizacao) const override;
    // The list reads every city at once: columns by position, not a named row per city.
    std::vector<CidadeDto> getFull(const QueryOptions& options = {},
                                   const std::function<bool(const CidadeDto&)>& test = {}) const override;

    std::optional<CidadeDto> getByCodigoCidade(int codigoCidade) const override;
    std::optional<CidadeDto> getByDescription(const QString& descricao,
                                              const std::optional<QString>& siglaEstado) const override;
    std::vector<CidadeDto> getByFilters(const std::optional<QString>& descricao,
                                        const std::optional<QString>& siglaEstado) const override;
    std::vector<CidadeDto> getContainsCodigoCidade(int numero) const override;
    CidadeDto getByIdInTransaction(const CidadeDto& cidade, Transaction& txn) const override;

    // Accents and apostrophes out, lower case: how getByDescription compares names.
    static QString normalizarDescricao(const QString& descricao);
};
