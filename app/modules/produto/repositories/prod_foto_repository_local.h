#pragma once

#include "modules/produto/dtos/prod_foto_dto.h"
#include "shared/repositories/single_table_repository_local.h"

extern template class BaseRepositoryLocal<ProdFotoDto>;
extern template class EntityRepositoryLocal<ProdFotoDto>;
extern template class SingleTableRepositoryLocal<ProdFotoDto>;

// The photos of products, the picture bytes stored unchanged. A deleted photo loses its picture.
class ProdFotoRepositoryLocal : public SingleTableRepositoryLocal<ProdFotoDto> {
public:
    ProdFotoRepositoryLocal();
    ~ProdFotoRepositoryLocal() override;
    QString getTableName() const override { return QStringLiteral("prod_foto"); }
    void create(Batch& batch) const override;
    ColumnValues toMap(const ProdFotoDto& record) const override;
    ProdFotoDto fromMap(const Row& row) const override;
    void validate(const ProdFotoDto& record, bool sincronizacao) const override;
    int deleteInTransaction(const ProdFotoDto& record, Transaction& txn) override;

    // The product's live photos that have a picture, the principal one first.
    std::vector<ProdFotoDto> getAllByIdProduto(const QString& idProduto) const;
};
