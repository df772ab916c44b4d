/*
 * Reads and writes the table that queues changes for synchronisation. Rows arrive from triggers
 * created here on other tables, from save(), and from the criarSincronizacaoInicial methods, which
 * queue existing rows with one INSERT ... SELECT each. Readers get them in key order, and rows
 * leave by deleteById() or deleteAll(). Methods with an optional transaction run on its connection
 * when given one and otherwise on the shared database; save() opens its own.
 */
#include "modules/administrativo/sincronizacao/repositories/sincronizacao_repository_local.h"

#include <stdexcept>

#include "modules/administrativo/sincronizacao/repositories/sincronizacao_schema.h"
#include "shared/exceptions/app_exception.h"
#include "shared/sqflite/db_time.h"
#include "shared/sqflite/sqflite_helper.h"
#include "shared/sqflite/table_schema.h"
#include "utilvano/utils/date_time_utils.h"

void SincronizacaoRepositoryLocal::create(Batch& batch) { sincronizacaoTable().create(batch); }

void SincronizacaoRepositoryLocal::createTrigger(Batch& batch, const QString& table)
{
    createSincronizacaoTriggers(batch, table);
}

ColumnValues SincronizacaoRepositoryLocal::toMap(const SincronizacaoDto& r) const
{
    const auto texto = [](const std::optional<QString>& v) { return v ? QVariant(*v) : QVariant(); };
    // The key has to stay first: save() erases the first entry when the record has no id.
    return {{QStringLiteral("id_sincronizacao"), texto(r.base.id)},
            {QStringLiteral("data_hora"), DbTime::toVariant(r.base.dataHoraCriado)},
            {QStringLiteral("nome_entidade"), texto(r.nomeEntidade)},
            {QStringLiteral("id_entidade"), texto(r.idEntidade)},
            {QStringLiteral("operacao"), texto(r.operacao)}};
}

SincronizacaoDto SincronizacaoRepositoryLocal::fromMap(const Row& row) const
{
    SincronizacaoDto r;
    r.base.id = row.optText(u"id_sincronizacao");
    // The triggers write SQLite's "yyyy-MM-dd HH:MM:SS", the other writers ISO-8601.
    const std::optional<QString> hora = row.optText(u"data_hora");
    // A null time stays null, but text that cannot be parsed stops the whole read: getFull() maps
    // its rows through here, so one bad row makes it throw instead of returning a partial list.
    try {
        r.base.dataHoraCriado = hora ? DateTimeUtils::parseIfNotNull(*hora) : std::nullopt;
    } catch (const std::invalid_argument&) {
        throw AppException(QStringLiteral("Data inválida na fila de sincronização: \"%1\".").arg(*hora));
    }
    r.nomeEntidade = row.optText(u"nome_entidade");
    r.idEntidade = row.optText(u"id_entidade");
    r.operacao = row.optText(u"operacao");
    return r;
}

std::vector<SincronizacaoDto> SincronizacaoRepositoryLocal::getFull(Transaction* txn, const QString& where,
                                                                     const QVariantList& whereArgs) const
{
    // shared keeps the database handle alive until the function ends; with a transaction it stays
    // null and the read sees that transaction's own uncommitted rows.
    auto shared = txn ? nullptr : SQFLiteHelper::getDb();
    Database& db = txn ? txn->db() : *shared;
    std::vector<SincronizacaoDto> out;
    const QString condicao = where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where;
    db.forEachRow(QStringLiteral("SELECT * FROM sincronizacao%1 ORDER BY id_sincronizacao").arg(condicao), whereArgs,
                  [&](const Row& row) { out.push_back(fromMap(row)); });
    return out;
}

std::vector<SincronizacaoDto> SincronizacaoRepositoryLocal::getByIdEntidade(const QString& idEntidade) const
{
    return getFull(nullptr, QStringLiteral("id_entidade = ?"), {idEntidade});
}

void SincronizacaoRepositoryLocal::deleteAll(Transaction* txn)
{
    auto shared = txn ? nullptr : SQFLiteHelper::getDb();
    Database& db = txn ? txn->db() : *shared;
    db.execute(QStringLiteral("DELETE FROM sincronizacao"));
}

namespace {

// One statement per kind of row: the entity name, the operation and the moment are bound.
void enfileirar(Transaction& txn, const QString& entidade, const QString& select, const QDateTime& agora)
{
    // The select must supply its columns in the order of this INSERT and hold three placeholders,
    // bound as entity, operation and moment. For photos, "SELECT ?, id_prod_foto, ?, ?" gives
    // "prod_foto", the photo's id, "insert" and agora.
    txn.db().execute(QStringLiteral("INSERT INTO sincronizacao (nome_entidade, id_entidade, operacao, data_hora) ") + select,
                     {entidade, QStringLiteral("insert"), DbTime::toText(agora)});
}

}  // namespace

void SincronizacaoRepositoryLocal::criarSincronizacaoInicialFotos(Transaction& txn, const QDateTime& agora)
{
    enfileirar(txn, QStringLiteral("prod_foto"),
               QStringLiteral("SELECT ?, id_prod_foto, ?, ? FROM prod_foto WHERE data_hora_deletado IS NULL"), agora);
}

// Takes only accounts with no sale behind them; one tied to a sale is not queued here.
void SincronizacaoRepositoryLocal::criarSincronizacaoInicialContasReceberAvulsas(Transaction& txn, const QDateTime& agora)
{
    enfileirar(txn, QStringLiteral("conta_pagar_receber"),
               QStringLiteral("SELECT ?, id_conta_pagar_receber, ?, ? FROM conta_pagar_receber WHERE id_venda IS NULL"), agora);
}

// tipo_venda IS NOT 2 is also true for a null type, which <> 2 would drop. A finished sale of type
// 1 is queued whatever its delivery_status; one of type 2 is queued with status 6 and skipped with
// 5 or null.
void SincronizacaoRepositoryLocal::criarSincronizacaoInicialVendas(Transaction& txn, const QDateTime& agora)
{
    // Finished deliveries (status 6) and every other finished sale, deleted ones included.
    enfileirar(txn, QStringLiteral("venda"),
               QStringLiteral("SELECT ?, id_venda, ?, ? FROM venda WHERE data_hora_finalizada IS NOT NULL "
                              "AND (tipo_venda IS NOT 2 OR delivery_status = 6)"),
               agora);
}

void SincronizacaoRepositoryLocal::criarSincronizacaoInicialVinculoVendasNotasFiscais(Transaction& txn, const QDateTime& agora)
{
    enfileirar(txn, QStringLiteral("vincular_venda_nota_fiscal"),
               QStringLiteral("SELECT ?, id_venda, ?, ? FROM venda WHERE data_hora_finalizada IS NOT NULL "
                              "AND id_nota_fiscal IS NOT NULL"),
               agora);
}

QString SincronizacaoRepositoryLocal::save(SincronizacaoDto& record)
{
    auto db = SQFLiteHelper::getDb();
    ColumnValues map = toMap(record);
    // Leaving the column out lets SQLite assign the key; the statement then has four columns and
    // "?,?,?,?" instead of five.
    if (!record.base.id) map.erase(map.begin());
    QString cols, marks;
    QVariantList args;
    for (const auto& [name, value] : map) {
        cols += (cols.isEmpty() ? QString() : QStringLiteral(",")) + name;
        marks += marks.isEmpty() ? QStringLiteral("?") : QStringLiteral(",?");
        args << value;
    }
    try {
        // One transaction, so the key read back is this insert's and not another thread's.
        Transaction txn(*db);
        txn.db().execute(QStringLiteral("INSERT INTO sincronizacao (%1) VALUES (%2)").arg(cols, marks), args);
        const qint64 key = txn.db().lastInsertRowId();
        txn.commit();
        // Set after the commit, so a failed insert leaves the caller's record without an id.
        if (!record.base.id) record.base.id = QString::number(key);
    } catch (const SqliteException& e) {
        SQFLiteHelper::throwable(e, e.stackTrace(), getTableName(), record.base.id, Operacao::Insert);
    }
    return *record.base.id;
}

int SincronizacaoRepositoryLocal::update(const SincronizacaoDto& record)
{
    const ColumnValues map = toMap(record);
    QString sets;
    QVariantList args;
    for (const auto& [name, value] : map) {
        sets += (sets.isEmpty() ? QString() : QStringLiteral(",")) + name + QStringLiteral(" = ?");
        args << value;
    }
    // Bound as text: the column's integer affinity turns it back into the number.
    args << (record.base.id ? QVariant(*record.base.id) : QVariant());
    // With no id the condition compares to NULL, which matches no row, so the call ends in the
    // exception below and the queue is untouched.
    int n = 0;
    try {
        n = SQFLiteHelper::getDb()->execute(
            QStringLiteral("UPDATE sincronizacao SET %1 WHERE id_sincronizacao = ?").arg(sets), args);
    } catch (const SqliteException& e) {
        SQFLiteHelper::throwable(e, e.stackTrace(), getTableName(), record.base.id, Operacao::Update);
    }
    if (n == 0) throw AppException(QStringLiteral("Nenhum registro atualizado"));
    return n;
}

// Returns the number of rows removed; an unknown id gives 0 and, unlike in update(), is not an
// error.
int SincronizacaoRepositoryLocal::deleteById(const QString& id, Transaction* txn)
{
    try {
        auto shared = txn ? nullptr : SQFLiteHelper::getDb();
        Database& db = txn ? txn->db() : *shared;
        return db.execute(QStringLiteral("DELETE FROM sincronizacao WHERE id_sincronizacao = ?"), {id});
    } catch (const SqliteException& e) {
        SQFLiteHelper::throwable(e, e.stackTrace(), getTableName(), id, Operacao::Delete);
    }
}
