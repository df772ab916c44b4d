#pragma once

#include <optional>
#include <vector>

#include <QDateTime>
#include <QString>

#include "modules/administrativo/sincronizacao/dtos/sincronizacao_dto.h"
#include "shared/sqflite/sqlite_database.h"

class Batch;
class Transaction;

class ISincronizacaoRepositoryLocal {
public:
    virtual ~ISincronizacaoRepositoryLocal() = default;
    virtual QString getTableName() const = 0;
    virtual QString getIdColumnName() const = 0;
    virtual ColumnValues toMap(const SincronizacaoDto& record) const = 0;
    virtual SincronizacaoDto fromMap(const Row& row) const = 0;
    // Rows in key order (the order they were queued), optionally those of `where` (a condition
    // our code writes, values bound through `whereArgs`).
    virtual std::vector<SincronizacaoDto> getFull(Transaction* txn = nullptr, const QString& where = {},
                                                  const QVariantList& whereArgs = {}) const = 0;
    virtual std::vector<SincronizacaoDto> getByIdEntidade(const QString& idEntidade) const = 0;
    // Appends a row; a record without id takes the next key. Returns the key as text.
    virtual QString save(SincronizacaoDto& record) = 0;
    // Writes the record over its row; fails with "Nenhum registro atualizado" when none matched.
    virtual int update(const SincronizacaoDto& record) = 0;
    // Physical delete by key, in `txn` when given.
    virtual int deleteById(const QString& id, Transaction* txn = nullptr) = 0;
    // Empties the queue, in `txn` when given.
    virtual void deleteAll(Transaction* txn = nullptr) = 0;

    // The rows the initial upload queues, in the caller's transaction, each stamped `agora`.
    virtual void criarSincronizacaoInicialFotos(Transaction& txn, const QDateTime& agora) = 0;
    virtual void criarSincronizacaoInicialContasReceberAvulsas(Transaction& txn, const QDateTime& agora) = 0;
    virtual void criarSincronizacaoInicialVendas(Transaction& txn, const QDateTime& agora) = 0;
    virtual void criarSincronizacaoInicialVinculoVendasNotasFiscais(Transaction& txn, const QDateTime& agora) = 0;
};

// The change queue (table "sincronizacao"): an integer key, none of the timestamp columns,
// rows deleted physically once handled.
class SincronizacaoRepositoryLocal final : public ISincronizacaoRepositoryLocal {
public:
    // CREATE TABLE into the creation batch.
    static void create(Batch& batch);
    // The two queue triggers of `table`; "venda" gives the sale's three.
    static void createTrigger(Batch& batch, const QString& table);

    QString getTableName() const override { return QStringLiteral("sincronizacao"); }
    QString getIdColumnName() const override { return QStringLiteral("id_sincronizacao"); }
    ColumnValues toMap(const SincronizacaoDto& record) const override;
    SincronizacaoDto fromMap(const Row& row) const override;
    std::vector<SincronizacaoDto> getFull(Transaction* txn = nullptr, const QString& where = {},
                                          const QVariantList& whereArgs = {}) const override;
    std::vector<SincronizacaoDto> getByIdEntidade(const QString& idEntidade) const override;
    QString save(SincronizacaoDto& record) override;
    int update(const SincronizacaoDto& record) override;
    int deleteById(const QString& id, Transaction* txn = nullptr) override;
    void deleteAll(Transaction* txn = nullptr) override;
    void criarSincronizacaoInicialFotos(Transaction& txn, const QDateTime& agora) override;
    void criarSincronizacaoInicialContasReceberAvulsas(Transaction& txn, const QDateTime& agora) override;
    void criarSincronizacaoInicialVendas(Transaction& txn, const QDateTime& agora) override;
    void criarSincronizacaoInicialVinculoVendasNotasFiscais(Transaction& txn, const QDateTime& agora) override;
};
