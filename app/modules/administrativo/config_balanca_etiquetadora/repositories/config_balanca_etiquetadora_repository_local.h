/*
 * Declares the local repository that keeps the label scale's settings in a table of its own,
 * adding the table name, its creation and the row mapping to a shared single-table base.
 */
#pragma once

#include "modules/administrativo/config_balanca_etiquetadora/dtos/config_balanca_etiquetadora_dto.h"
#include "shared/repositories/single_table_repository_local.h"

// Keeps each including source from instantiating these bases implicitly; the matching definitions
// stand in the .cpp file.
extern template class BaseRepositoryLocal<ConfigBalancaEtiquetadoraDto>;
extern template class EntityRepositoryLocal<ConfigBalancaEtiquetadoraDto>;
extern template class SingleTableRepositoryLocal<ConfigBalancaEtiquetadoraDto>;

// The label scale's settings row.
class IConfigBalancaEtiquetadoraRepositoryLocal : public SingleTableRepositoryLocal<ConfigBalancaEtiquetadoraDto> {};

class ConfigBalancaEtiquetadoraRepositoryLocal final : public IConfigBalancaEtiquetadoraRepositoryLocal {
public:
    ConfigBalancaEtiquetadoraRepositoryLocal();
    ~ConfigBalancaEtiquetadoraRepositoryLocal() override;
    QString getTableName() const override { return QStringLiteral("config_balanca_etiquetadora"); }
    void create(Batch& batch) const override;
    ColumnValues toMap(const ConfigBalancaEtiquetadoraDto& record) const override;
    ConfigBalancaEtiquetadoraDto fromMap(const Row& row) const override;
};
