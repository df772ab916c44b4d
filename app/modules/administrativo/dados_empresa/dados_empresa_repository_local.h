/*
 * Declares local storage for the company record: it maps DadosEmpresaDto to the dados_empresa
 * table on top of the shared single-table repository. Callers work with the interface, which also
 * hands out the city repository, so a company and its city can be read through one object.
 */
#pragma once

#include <memory>

#include "modules/administrativo/dados_empresa/dados_empresa_dto.h"
#include "modules/cidade/cidade_repository_local.h"
#include "shared/repositories/single_table_repository_local.h"

// These keep each including file from instantiating the templates again; one source file must hold
// the matching explicit instantiations or linking fails.
extern template class BaseRepositoryLocal<DadosEmpresaDto>;
extern template class EntityRepositoryLocal<DadosEmpresaDto>;
extern template class SingleTableRepositoryLocal<DadosEmpresaDto>;

class IDadosEmpresaRepositoryLocal : public SingleTableRepositoryLocal<DadosEmpresaDto> {
public:
    // DadosEmpresaService uses this to look a city up inside a transaction it already holds.
    virtual ICidadeRepositoryLocal& cidades() const = 0;
};

// Reading a list completes each record's city; reading one by id leaves only the city's id.
class DadosEmpresaRepositoryLocal final : public IDadosEmpresaRepositoryLocal {
public:
    ~DadosEmpresaRepositoryLocal() override;
    explicit DadosEmpresaRepositoryLocal(std::shared_ptr<ICidadeRepositoryLocal> cidades = std::make_shared<CidadeRepositoryLocal>());

    QString getTableName() const override { return QStringLiteral("dados_empresa"); }
    void create(Batch& batch) const override;
    ColumnValues toMap(const DadosEmpresaDto& record) const override;
    DadosEmpresaDto fromMap(const Row& row) const override;
    void validate(const DadosEmpresaDto& record, bool sincronizacao) const override;
    std::vector<DadosEmpresaDto> getAll(const QueryOptions& options = {},
                                        const std::function<bool(const DadosEmpresaDto&)>& test = {}) const override;
    ICidadeRepositoryLocal& cidades() const override { return *cidades_; }

private:
    // Must not be null, since cidades() dereferences it unchecked. The reference handed out stays
    // valid while this repository lives.
    std::shared_ptr<ICidadeRepositoryLocal> cidades_;
};
