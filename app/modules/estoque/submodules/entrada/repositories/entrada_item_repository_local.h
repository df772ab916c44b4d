#pragma once

#include "modules/estoque/submodules/entrada/dtos/entrada_dto.h"
#include "shared/repositories/child_table_repository_local.h"

extern template class BaseRepositoryLocal<EntradaItemDto>;
extern template class ChildTableRepositoryLocal<EntradaItemDto, EntradaDto>;

class IEntradaItemRepositoryLocal : public ChildTableRepositoryLocal<EntradaItemDto, EntradaDto> {};

// The items of an entry, written and soft-deleted with it.
class EntradaItemRepositoryLocal final : public IEntradaItemRepositoryLocal {
public:
    EntradaItemRepositoryLocal();
    ~EntradaItemRepositoryLocal() override;
    QString getTableName() const override { return QStringLiteral("entrada_item"); }
    QString getParentIdColumnName() const override { return QStringLiteral("id_entrada"); }
    std::vector<EntradaItemDto>& getItens(EntradaDto& parent) const override { return parent.itens; }
    void create(Batch& batch) const override;
    ColumnValues toMap(const EntradaItemDto& record) const override;
    // Columns read under "entrada_item_<column>" first, as the entry query names them.
    EntradaItemDto fromMap(const Row& row) const override;
    // A product must be linked, with a quantity above zero.
    void validate(const EntradaItemDto& record, bool sincronizacao) const override;
};
