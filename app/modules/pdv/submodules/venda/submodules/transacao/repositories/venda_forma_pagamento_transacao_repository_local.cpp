/*
 * Stores the card transaction of each payment of a sale, and separately the pending transactions
 * together with their sale as JSON. The first repository works as a child of the sale: getItens
 * collects the transactions from the sale's payments, and the child methods save, update, delete
 * or queue them within the caller's transaction or batch. loadChildren goes the other way and
 * attaches stored rows to the payments. The pending repository opens its own connection use per
 * call, except removerDosPagamentos, which joins the caller's transaction.
 */
#include "modules/pdv/submodules/venda/submodules/transacao/repositories/venda_forma_pagamento_transacao_repository_local.h"

#include "modules/pdv/submodules/venda/submodules/transacao/dtos/enum_pos_valores.h"
#include "modules/pdv/submodules/venda/submodules/transacao/repositories/transacao_pendente_schema.h"
#include "modules/pdv/submodules/venda/submodules/transacao/repositories/venda_forma_pagamento_transacao_schema.h"
#include "shared/exceptions/shared_exceptions.h"
#include "shared/sqflite/table_schema.h"
#include "shared/sqflite/db_time.h"
#include "shared/sqflite/sqflite_helper.h"

namespace {

// Keeps NULL apart from a stored 0, which is a valid terminal model number.
std::optional<int> inteiroTransacao(const Row& row, QStringView coluna)
{
    const QVariant v = row.value(coluna);
    if (v.isNull()) return std::nullopt;
    return static_cast<int>(v.toLongLong());
}

// Reads the columns shared by the three ways of loading a transaction. The prefix applies to the
// time columns alone: with "venda_forma_pagamento_transacao_" the creation time is read from
// "venda_forma_pagamento_transacao_data_hora_criado". The terminal model is left to the callers,
// because they treat unknown values differently.
VendaFormaPagamentoTransacaoDto lerTransacao(const Row& row, const QString& idColumn, const QString& prefixoTempos)
{
    VendaFormaPagamentoTransacaoDto t;
    t.base.id = row.optText(idColumn);
    t.base.dataHoraCriado = DbTime::fromVariant(row.value(QString(prefixoTempos + QStringLiteral("data_hora_criado"))));
    t.base.dataHoraDeletado = DbTime::fromVariant(row.value(QString(prefixoTempos + QStringLiteral("data_hora_deletado"))));
    t.base.dataHoraUltimaAlteracao =
        DbTime::fromVariant(row.value(QString(prefixoTempos + QStringLiteral("data_hora_ultima_alteracao"))));
    t.idTransacao = row.text(u"id_transacao");
    t.codigoAutorizacao = row.text(u"codigo_autorizacao");
    t.codigoTransacao = row.optText(u"codigo_transacao");
    t.nsuTransacao = row.text(u"nsu_transacao");
    // NULL reads as 0, which is no instalment type.
    t.tipoParcelamento = EnumPosValores::parcelamentoByValue(inteiroTransacao(row, u"tipo_parcelamento").value_or(0));
    t.parcela = static_cast<int>(row.integer(u"parcela"));
    t.idVendaFormaPagamento = row.text(u"id_venda_forma_pagamento");
    t.idConfigPagamentoIntegradoPos = row.optText(u"id_config_pagamento_integrado_pos");
    t.serialPagamentoIntegradoAplicativo = row.optText(u"serial_pagamento_integrado_aplicativo");
    t.dataHoraTransacao = DbTime::fromVariant(row.value(u"data_hora_transacao"));
    t.serialDispositivo = row.optText(u"serial_dispositivo");
    return t;
}

}  // namespace

void VendaFormaPagamentoTransacaoRepositoryLocal::create(Batch& batch) const { vendaFormaPagamentoTransacaoTable().create(batch); }

ColumnValues VendaFormaPagamentoTransacaoRepositoryLocal::toMap(const VendaFormaPagamentoTransacaoDto& r) const
{
    ColumnValues m = baseToMap(r.base);
    // An empty optional becomes an invalid QVariant, which is written as NULL rather than as an
    // empty text.
    auto opt = [](const std::optional<QString>& v) { return v ? QVariant(*v) : QVariant(); };
    m.push_back({QStringLiteral("id_transacao"), r.idTransacao});
    m.push_back({QStringLiteral("codigo_autorizacao"), r.codigoAutorizacao});
    m.push_back({QStringLiteral("codigo_transacao"), opt(r.codigoTransacao)});
    m.push_back({QStringLiteral("nsu_transacao"), r.nsuTransacao});
    m.push_back({QStringLiteral("tipo_parcelamento"),
                 r.tipoParcelamento ? QVariant(EnumPosValores::valor(*r.tipoParcelamento)) : QVariant()});
    m.push_back({QStringLiteral("parcela"), r.parcela});
    m.push_back({QStringLiteral("modelo_pos"), r.modeloPos ? QVariant(EnumPosValores::valor(*r.modeloPos)) : QVariant()});
    m.push_back({QStringLiteral("id_venda_forma_pagamento"), r.idVendaFormaPagamento});
    m.push_back({QStringLiteral("id_config_pagamento_integrado_pos"), opt(r.idConfigPagamentoIntegradoPos)});
    m.push_back({QStringLiteral("serial_pagamento_integrado_aplicativo"), opt(r.serialPagamentoIntegradoAplicativo)});
    m.push_back({QStringLiteral("data_hora_transacao"), DbTime::toVariant(r.dataHoraTransacao)});
    m.push_back({QStringLiteral("serial_dispositivo"), opt(r.serialDispositivo)});
    return m;
}

VendaFormaPagamentoTransacaoDto VendaFormaPagamentoTransacaoRepositoryLocal::fromMap(const Row& row) const
{
    VendaFormaPagamentoTransacaoDto t = lerTransacao(row, getIdColumnName(), QString());
    const auto valor = inteiroTransacao(row, u"modelo_pos");
    t.modeloPos = EnumPosValores::modeloByValue(valor);
    // Strict reading: a NULL or unknown model fails, and the error carries the stored number, such
    // as "8", or "null".
    if (!t.modeloPos)
        throw ErroEnumException(QStringLiteral("EnumModeloPOS"), valor ? QString::number(*valor) : QStringLiteral("null"));
    return t;
}

// Reads a transaction from a row joined with its payment, hence the prefixed time columns. Unlike
// fromMap, an unknown model leaves modeloPos empty instead of failing, so it does not prevent the
// payment from being read.
VendaFormaPagamentoTransacaoDto VendaFormaPagamentoTransacaoRepositoryLocal::fromMapVendaFormaPagamento(const Row& row) const
{
    VendaFormaPagamentoTransacaoDto t =
        lerTransacao(row, getIdColumnName(), QStringLiteral("venda_forma_pagamento_transacao_"));
    t.modeloPos = EnumPosValores::modeloByValue(inteiroTransacao(row, u"modelo_pos"));
    return t;
}

// Payments without a transaction are skipped. The pointers lead into the sale itself, so changes
// through them reach it, and they hold only while formasPagamento is not resized and the
// transactions are not reset.
std::vector<VendaFormaPagamentoTransacaoDto*> VendaFormaPagamentoTransacaoRepositoryLocal::getItens(VendaDto& venda) const
{
    std::vector<VendaFormaPagamentoTransacaoDto*> out;
    for (auto& f : venda.pagamento.formasPagamento)
        if (f.transacao) out.push_back(&*f.transacao);
    return out;
}

QString VendaFormaPagamentoTransacaoRepositoryLocal::saveInTransaction(VendaFormaPagamentoTransacaoDto& record,
                                                                       Transaction& txn, bool sincronizacao)
{
    record.setParentId(record.idVendaFormaPagamento);
    // Copied before the initial fields are generated, so a rollback brings back the state of a
    // record not yet stored.
    const BaseDtoFields before = record.base;
    // Registered before the insert: a refused row leaves the record new for the retry.
    repo_detail::restoreOnRollback(txn, record.base, before);
    record.base.generateInitialFields();
    return insertRow(record, txn.db(), sincronizacao);
}

QString VendaFormaPagamentoTransacaoRepositoryLocal::updateInTransaction(VendaFormaPagamentoTransacaoDto& record,
                                                                         Transaction& txn, bool sincronizacao)
{
    record.setParentId(record.idVendaFormaPagamento);
    // A record marked as deleted takes the delete path, without validation or a new change time.
    if (record.base.isDeleted()) {
        deleteInTransaction(record, txn);
        return record.base.id.value_or(QString());
    }
    // Validation comes before the time stamp, so a rejected record keeps its previous change time.
    validate(record, sincronizacao);
    const BaseDtoFields before = record.base;
    record.base.changeDataHoraUltimaAlteracao();
    // `before` was taken ahead of the stamp, so a rollback also undoes the new change time in
    // memory.
    repo_detail::restoreOnRollback(txn, record.base, before);
    updateRow(record, txn.db());
    return record.base.id.value_or(QString());
}

void VendaFormaPagamentoTransacaoRepositoryLocal::insertChildren(VendaDto& parent, const QString&, Transaction& txn,
                                                                 bool sincronizacao)
{
    // The id returned by the insert is written back into the sale's own transaction.
    for (auto* t : getItens(parent)) t->base.id = saveInTransaction(*t, txn, sincronizacao);
}

void VendaFormaPagamentoTransacaoRepositoryLocal::saveOrUpdateChildren(VendaDto& parent, const QString&, Transaction& txn,
                                                                       bool sincronizacao)
{
    for (auto* t : getItens(parent)) {
        // An id alone does not prove that a row exists: a record may carry one and still be absent
        // from this database. Such a record is inserted, because an update would find no row to
        // change. The lookup is given the open transaction, so it belongs to the same unit of
        // work.
        const bool stored = !t->base.isNew() && t->base.id && dataExists(t->base.id, &txn);
        if (stored) updateInTransaction(*t, txn, sincronizacao);
        else t->base.id = saveInTransaction(*t, txn, sincronizacao);
    }
}

void VendaFormaPagamentoTransacaoRepositoryLocal::deleteStoredChildren(VendaDto& parent, Transaction& txn)
{
    // New transactions have no stored row, so there is nothing to delete for them.
    for (auto* t : getItens(parent))
        if (!t->base.isNew()) deleteInTransaction(*t, txn);
}

void VendaFormaPagamentoTransacaoRepositoryLocal::appendChildrenToBatch(VendaDto& parent, const QString&, Batch& batch)
{
    for (auto* t : getItens(parent)) appendBatchInsert(*t, batch);
}

// Sets the deletion time on the objects in memory; it writes nothing to the database.
void VendaFormaPagamentoTransacaoRepositoryLocal::stampChildrenDeleted(VendaDto& parent, const QDateTime& time)
{
    for (auto* t : getItens(parent)) t->base.dataHoraDeletado = time;
}

void VendaFormaPagamentoTransacaoRepositoryLocal::loadChildren(const std::vector<VendaDto*>& parents,
                                                               const ChildLoadOptions& options) const
{
    // Maps payment ids to the payments inside the parents, so each row found can be attached
    // directly. The parents' payment lists must not be resized while this map is in use.
    QHash<QString, VendaFormaPagamentoDto*> porPagamento;
    for (VendaDto* v : parents)
        for (auto& f : v->pagamento.formasPagamento) {
            // Cleared first, so a payment whose row no longer exists does not keep an old
            // transaction after a reload.
            f.transacao.reset();
            if (f.base.id) porPagamento.insert(*f.base.id, &f);
        }
    if (porPagamento.isEmpty()) return;
    // Without a transaction, `shared` owns the connection for as long as the reference below is
    // used; with one, the reads go through the transaction's own connection.
    auto shared = options.txn ? nullptr : SQFLiteHelper::getDb();
    Database& db = options.txn ? options.txn->db() : *shared;
    const QStringList ids = porPagamento.keys();
    // SQLite limits the parameters of a statement, so ids are queried in blocks of 500: 1200 ids
    // take three queries, of 500, 500 and 200.
    for (qsizetype from = 0; from < ids.size(); from += 500) {
        const qsizetype n = std::min<qsizetype>(500, ids.size() - from);
        // Builds one marker per id; the first has no comma, so three ids give "?,?,?".
        QString marks = QStringLiteral("?");
        for (qsizetype i = 1; i < n; ++i) marks += QStringLiteral(",?");
        QVariantList args;
        for (qsizetype i = 0; i < n; ++i) args << ids[from + i];
        // Cancelled transactions (deleted time set) stay attached to their payments.
        const QString sql =
            QStringLiteral("SELECT * FROM %1 WHERE id_venda_forma_pagamento IN (%2)").arg(getTableName(), marks);
        db.forEachRow(sql, args, [&](const Row& row) {
            if (auto* f = porPagamento.value(row.text(u"id_venda_forma_pagamento"))) {
                VendaFormaPagamentoTransacaoDto t = lerTransacao(row, getIdColumnName(), QString());
                // As in fromMapVendaFormaPagamento, an unknown model stays empty, so one such row
                // does not stop the whole load.
                t.modeloPos = EnumPosValores::modeloByValue(inteiroTransacao(row, u"modelo_pos"));
                // If several rows name the same payment, the one read last remains.
                f->transacao = t;
            }
        });
    }
}

void TransacaoPendenteRepositoryLocal::create(Batch& batch) const { transacaoPendenteTable().create(batch); }

namespace {
TransacaoPendenteDto lerPendente(const Row& r)
{
    TransacaoPendenteDto d;
    d.id = r.integer(u"id_transacao_pendente");
    d.idVendaFormaPagamento = r.text(u"id_venda_forma_pagamento");
    d.vendaJson = r.text(u"venda_json");
    d.dataHoraCriado = DbTime::fromVariant(r.value(u"data_hora_criado"));
    return d;
}
}  // namespace

// Keeps one pending row per payment: it updates the existing row or inserts a new one, and returns
// the row's id either way.
qint64 TransacaoPendenteRepositoryLocal::registrar(const QString& idVendaFormaPagamento, const QString& vendaJson)
{
    auto db = SQFLiteHelper::getDb();
    // An immediate transaction takes SQLite's write lock before the lookup, so no other connection
    // can insert a row for the same payment between the SELECT and the write.
    Transaction txn(*db, Transaction::Kind::Immediate);
    const QVariant existente =
        db->scalar(QStringLiteral("SELECT id_transacao_pendente FROM transacao_pendente WHERE id_venda_forma_pagamento = ?"), {idVendaFormaPagamento});
    qint64 id = 0;
    if (!existente.isNull()) {
        id = existente.toLongLong();
        // Replaces the sale's JSON alone; the id and the creation time stay those of the first
        // registration.
        db->execute(QStringLiteral("UPDATE transacao_pendente SET venda_json = ? WHERE id_transacao_pendente = ?"), {vendaJson, id});
    } else {
        db->execute(QStringLiteral("INSERT INTO transacao_pendente (data_hora_criado, id_venda_forma_pagamento, venda_json) VALUES (?, ?, ?)"),
                    {DbTime::nowText(), idVendaFormaPagamento, vendaJson});
        // Read on the same connection and before the commit, so it is the id of the row just
        // inserted.
        id = db->lastInsertRowId();
    }
    txn.commit();
    return id;
}

// An id without a row changes nothing and raises no error.
void TransacaoPendenteRepositoryLocal::atualizarVenda(qint64 id, const QString& vendaJson)
{
    SQFLiteHelper::getDb()->execute(QStringLiteral("UPDATE transacao_pendente SET venda_json = ? WHERE id_transacao_pendente = ?"), {vendaJson, id});
}

// Removing an id that is already gone has no effect.
void TransacaoPendenteRepositoryLocal::remover(qint64 id)
{
    SQFLiteHelper::getDb()->execute(QStringLiteral("DELETE FROM transacao_pendente WHERE id_transacao_pendente = ?"), {id});
}

void TransacaoPendenteRepositoryLocal::removerDosPagamentos(const QStringList& ids, Transaction& txn)
{
    // With no payments there is nothing to remove, so no statement is run.
    if (ids.isEmpty()) return;
    QStringList marcas;
    QVariantList args;
    for (const QString& id : ids) {
        marcas << QStringLiteral("?");
        args << id;
    }
    // One marker per id, so three payments give "IN (?,?,?)". Running in the caller's transaction
    // means the pending rows disappear only if the rest of that work is committed.
    txn.db().execute(QStringLiteral("DELETE FROM transacao_pendente WHERE id_venda_forma_pagamento IN (%1)").arg(marcas.join(QLatin1Char(','))), args);
}

std::optional<TransacaoPendenteDto> TransacaoPendenteRepositoryLocal::getByPagamento(const QString& idVendaFormaPagamento)
{
    const auto linhas = SQFLiteHelper::getDb()->query(QStringLiteral("SELECT * FROM transacao_pendente WHERE id_venda_forma_pagamento = ?"),
                                                      {idVendaFormaPagamento});
    // No pending row is a normal result, given as an empty optional. Taking the first row is
    // enough, since registrar keeps one per payment.
    if (linhas.empty()) return std::nullopt;
    return lerPendente(linhas.front());
}

std::vector<TransacaoPendenteDto> TransacaoPendenteRepositoryLocal::getAll()
{
    std::vector<TransacaoPendenteDto> r;
    // SQLite assigns increasing ids here, so the result runs from the earliest registration to the
    // latest; updating a row does not move it.
    for (const Row& l : SQFLiteHelper::getDb()->query(QStringLiteral("SELECT * FROM transacao_pendente ORDER BY id_transacao_pendente")))
        r.push_back(lerPendente(l));
    return r;
}

VendaFormaPagamentoTransacaoRepositoryLocal::VendaFormaPagamentoTransacaoRepositoryLocal() = default;
VendaFormaPagamentoTransacaoRepositoryLocal::~VendaFormaPagamentoTransacaoRepositoryLocal() = default;

// Explicit instantiation: the base template's members for this record type are compiled here.
template class BaseRepositoryLocal<VendaFormaPagamentoTransacaoDto>;
