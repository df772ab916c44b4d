#pragma once

#include "modules/administrativo/base_centralizada/dtos/base_centralizada_dto.h"
#include "shared/repositories/single_table_repository_local.h"

extern template class BaseRepositoryLocal<BaseCentralizadaDto>;
extern template class EntityRepositoryLocal<BaseCentralizadaDto>;
extern template class SingleTableRepositoryLocal<BaseCentralizadaDto>;

// The single row of base_centralizada.
class IBaseCentralizadaRepository : public SingleTableRepositoryLocal<BaseCentralizadaDto> {
public:
    // One UPDATE of the row, in the caller's transaction.
    virtual void atualizaAmbienteServidorCloud(EnumAmbienteServidorCloud ambiente, const std::optional<QString>& ip,
                                               Transaction& txn) = 0;
    // The synchronisation's progress alone (cursor, last data update, error text), in the
    // caller's transaction: written with the change it follows, and without touching what a
    // screen may be changing in the same row meanwhile.
    virtual void gravarProgresso(qint64 ultimoIdSincronizado, const std::optional<QDateTime>& dataUltimaSincronizacao,
                                 const std::optional<QString>& mensagemErro, Transaction& txn) = 0;
};

class BaseCentralizadaRepositoryLocal final : public IBaseCentralizadaRepository {
public:
    BaseCentralizadaRepositoryLocal();
    ~BaseCentralizadaRepositoryLocal() override;
    QString getTableName() const override { return QStringLiteral("base_centralizada"); }
    void create(Batch& batch) const override;
    ColumnValues toMap(const BaseCentralizadaDto& record) const override;
    BaseCentralizadaDto fromMap(const Row& row) const override;
    void atualizaAmbienteServidorCloud(EnumAmbienteServidorCloud ambiente, const std::optional<QString>& ip,
                                       Transaction& txn) override;
    void gravarProgresso(qint64 ultimoIdSincronizado, const std::optional<QDateTime>& dataUltimaSincronizacao,
                         const std::optional<QString>& mensagemErro, Transaction& txn) override;
};
