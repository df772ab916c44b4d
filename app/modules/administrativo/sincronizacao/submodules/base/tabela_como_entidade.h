#pragma once

#include <memory>

#include "shared/repositories/single_table_repository_local.h"

// A table whose repository is a child of another (or a plain mapper) read and written on its own,
// with the mapping, rules and creation of that repository: the sync services handle such rows
// one by one.
template <BaseDto T, typename M>
class TabelaComoEntidade final : public SingleTableRepositoryLocal<T> {
public:
    explicit TabelaComoEntidade(std::shared_ptr<M> mapa = std::make_shared<M>()) : mapa_(std::move(mapa)) {}
    QString getTableName() const override { return mapa_->getTableName(); }
    void create(Batch& batch) const override { mapa_->create(batch); }
    ColumnValues toMap(const T& record) const override { return mapa_->toMap(record); }
    T fromMap(const Row& row) const override { return mapa_->fromMap(row); }
    void validate(const T& record, bool sincronizacao) const override { mapa_->validate(record, sincronizacao); }

private:
    std::shared_ptr<M> mapa_;
};
