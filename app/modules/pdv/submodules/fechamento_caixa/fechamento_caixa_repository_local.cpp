/*
 * Stores cash sessions and their totals per form of payment in SQLite, and answers which session
 * is current, previous, next or left open. Most lookups first find one id with a narrow indexed
 * query and then read that session whole by id. Two times play different parts: the creation time
 * orders sessions for lists and navigation, while the opening time decides which session follows
 * another when old ones are closed. A session is open as long as its closing time is NULL. The
 * running total has two sources: the stored totals for a closed session, the sales payments for an
 * open one.
 */
#include "modules/pdv/submodules/fechamento_caixa/fechamento_caixa_repository_local.h"

#include "modules/pdv/submodules/fechamento_caixa/fechamento_caixa_schema.h"
#include "shared/repositories/base_centralizada_context.h"
#include "shared/sqflite/db_time.h"
#include "shared/sqflite/table_schema.h"

namespace {

// A missing or blank id means this device. Any other id is returned as given, surrounding spaces
// included.
QString dispositivoOuEste(const std::optional<QString>& id)
{
    if (!id || id->trimmed().isEmpty()) return BaseCentralizadaContext::idDispositivo();
    return *id;
}

// The aliased column of the joined query when the row has it, else the plain one.
QVariant colunaForma(const Row& row, const QString& coluna)
{
    // The prefixed name must be tried first: in the joined row the plain data_hora_criado and its
    // like exist too, but they belong to the session.
    if (const QVariant* v = row.find(QStringLiteral("fechamento_caixa_forma_pagamento_") + coluna)) return *v;
    return row.value(coluna);
}

}  // namespace

// ---- per-form totals ----

void FechamentoCaixaFormaPagamentoRepositoryLocal::create(Batch& batch) const { fechamentoCaixaFormaPagamentoTable().create(batch); }

ColumnValues FechamentoCaixaFormaPagamentoRepositoryLocal::toMap(const FechamentoCaixaFormaPagamentoDto& r) const
{
    ColumnValues m = baseToMap(r.base);
    m.push_back({QStringLiteral("id_fechamento_caixa"), r.idFechamentoCaixa});
    // Stored as the numeric code that fromMap turns back into the enum.
    m.push_back({QStringLiteral("forma_pagamento"), FormaPagamento::value(r.formaPagamento)});
    m.push_back({QStringLiteral("valor"), r.valor});
    m.push_back({QStringLiteral("id_dispositivo"), r.idDispositivo});
    return m;
}

// Reads two row shapes: a plain row of the per-form table, and a row of getFull's join, where this
// table's columns carry a prefix.
FechamentoCaixaFormaPagamentoDto FechamentoCaixaFormaPagamentoRepositoryLocal::fromMap(const Row& row) const
{
    FechamentoCaixaFormaPagamentoDto d;
    // Needs no prefix, because the session table has no column of this name and the join selects
    // it as it is.
    d.base.id = row.optText(u"id_fechamento_caixa_forma_pagamento");
    d.base.dataHoraCriado = DbTime::fromVariant(colunaForma(row, QStringLiteral("data_hora_criado")));
    d.base.dataHoraDeletado = DbTime::fromVariant(colunaForma(row, QStringLiteral("data_hora_deletado")));
    d.base.dataHoraUltimaAlteracao = DbTime::fromVariant(colunaForma(row, QStringLiteral("data_hora_ultima_alteracao")));
    const QVariant forma = colunaForma(row, QStringLiteral("forma_pagamento"));
    // A NULL or unknown code stops the read with an exception, so an amount is not shown under the
    // wrong form of payment.
    const auto f = forma.isNull() ? std::nullopt : FormaPagamento::getByValue(forma.toLongLong());
    if (!f) throw AppException(QStringLiteral("Forma de pagamento desconhecida no fechamento de caixa: %1").arg(forma.toString()));
    d.formaPagamento = *f;
    d.valor = colunaForma(row, QStringLiteral("valor")).toDouble();
    d.idFechamentoCaixa = colunaForma(row, QStringLiteral("id_fechamento_caixa")).toString();
    d.idDispositivo = row.text(u"id_dispositivo");
    return d;
}

// ---- sessions ----

FechamentoCaixaRepositoryLocal::FechamentoCaixaRepositoryLocal()
    : formas_(std::make_shared<FechamentoCaixaFormaPagamentoRepositoryLocal>())
{
    // The same object serves as registered child table and as the reader of the joined rows in
    // getFull.
    children_.push_back(formas_);
}

void FechamentoCaixaRepositoryLocal::create(Batch& batch) const { fechamentoCaixaTable().create(batch); }

ColumnValues FechamentoCaixaRepositoryLocal::toMap(const FechamentoCaixaDto& r) const
{
    ColumnValues m = baseToMap(r.base);
    m.push_back({QStringLiteral("data_abertura"), DbTime::toText(r.dataAbertura)});
    // NULL here is what marks the session as open; the queries below test for it.
    m.push_back({QStringLiteral("data_fechamento"), DbTime::toVariant(r.dataFechamento)});
    m.push_back({QStringLiteral("id_dispositivo"), r.idDispositivo});
    return m;
}

FechamentoCaixaDto FechamentoCaixaRepositoryLocal::fromMap(const Row& row) const
{
    FechamentoCaixaDto d;
    d.base = baseFromMap(row);
    // An absent opening becomes an invalid QDateTime, which the report prints as a dash.
    d.dataAbertura = DbTime::fromVariant(row.value(u"data_abertura")).value_or(QDateTime());
    d.dataFechamento = DbTime::fromVariant(row.value(u"data_fechamento"));
    d.idDispositivo = row.text(u"id_dispositivo");
    return d;
}

// Reads sessions with their per-form totals in one query. The inner select picks and pages the
// sessions, the outer one joins the totals, so the limit counts sessions and not joined rows: a
// limit of 10 with four forms each gives 10 sessions out of 40 rows.
std::vector<FechamentoCaixaDto> FechamentoCaixaRepositoryLocal::getFull(const QueryOptions& o,
                                                                       const std::optional<QString>& idDispositivo,
                                                                       const std::function<bool(const FechamentoCaixaDto&)>& test) const
{
    // Conditions of the inner select and of the outer one.
    QStringList interno, externo;
    // Placeholders are bound by position, so values must be added in the order their conditions
    // appear in the final SQL: the inner ones first, then the outer ones. That is why the device
    // is added twice.
    QVariantList args;
    if (!o.deleted) interno << QStringLiteral("fechamento_caixa.data_hora_deletado IS NULL");
    if (idDispositivo) {
        interno << QStringLiteral("fechamento_caixa.id_dispositivo = ?");
        args << *idDispositivo;
    }
    // The parentheses keep an OR in the caller's condition from escaping the ANDs around it. The
    // condition runs on the joined rows, so it can name fp columns, but also after the page is
    // cut: a filtered page may hold fewer sessions than its limit.
    if (!o.where.trimmed().isEmpty()) {
        externo << QStringLiteral("(") + o.where + QStringLiteral(")");
        args << o.whereArgs;
    }
    if (!o.deleted)
        externo << QStringLiteral("fechamento_caixa.data_hora_deletado IS NULL AND fp.data_hora_deletado IS NULL");
    if (o.id) {
        externo << QStringLiteral("fechamento_caixa.id_fechamento_caixa = ?");
        args << *o.id;
    }
    if (idDispositivo) {
        externo << QStringLiteral("fechamento_caixa.id_dispositivo = ?");
        args << *idDispositivo;
    }
    // Ids are time-based UUIDs, whose text does not sort by time: pages and lists go by creation
    // time, the id only breaking ties, so a page is the same rows each time it is asked for.
    const bool crescente = o.limit && o.offset;
    // With limit and offset together the pages run from the oldest on, and an offset of 0 counts
    // as set. A limit alone gives the newest sessions.
    const QString direcao = crescente ? QStringLiteral("ASC") : QStringLiteral("DESC");
    // Used both inside and outside, which works because the inner select is aliased with the
    // table's own name. The outer query has to repeat it, as a join does not promise to keep the
    // order of its source.
    const QString ordem = QStringLiteral("ORDER BY fechamento_caixa.data_hora_criado %1, fechamento_caixa.id_fechamento_caixa %1").arg(direcao);
    QString sub = QStringLiteral("SELECT * FROM fechamento_caixa");
    // A device's page walks its sessions in creation order, not all of them sorted.
    if (idDispositivo && (o.limit || o.offset)) sub += QStringLiteral(" INDEXED BY idx_fechamento_caixa_id_dispositivo_data_hora_criado");
    // The device condition in here is what lets the index named above be used. SQLite refuses a
    // statement whose INDEXED BY index is missing or unusable, so index names and conditions must
    // change together with the schema.
    if (!interno.isEmpty()) sub += QStringLiteral(" WHERE ") + interno.join(QStringLiteral(" AND "));
    if (o.limit || o.offset) {
        sub += QLatin1Char(' ') + ordem;
        // SQLite accepts OFFSET only after a LIMIT, and a negative limit means none, so an offset
        // alone becomes LIMIT -1.
        sub += QStringLiteral(" LIMIT %1").arg(o.limit.value_or(-1));
        if (o.offset) sub += QStringLiteral(" OFFSET %1").arg(*o.offset);
    }
    // The per-form columns are aliased because the session has columns of the same names. The
    // prefix must match the one colunaForma looks for.
    QString sql = QStringLiteral(
                      "SELECT fechamento_caixa.*, fp.id_fechamento_caixa_forma_pagamento, "
                      "fp.data_hora_criado AS fechamento_caixa_forma_pagamento_data_hora_criado, "
                      "fp.data_hora_deletado AS fechamento_caixa_forma_pagamento_data_hora_deletado, "
                      "fp.data_hora_ultima_alteracao AS fechamento_caixa_forma_pagamento_data_hora_ultima_alteracao, "
                      "fp.forma_pagamento AS fechamento_caixa_forma_pagamento_forma_pagamento, "
                      "fp.valor AS fechamento_caixa_forma_pagamento_valor, "
                      "fp.id_fechamento_caixa AS fechamento_caixa_forma_pagamento_id_fechamento_caixa "
                      "FROM (%1) AS fechamento_caixa LEFT JOIN fechamento_caixa_forma_pagamento fp "
                      "ON fp.id_fechamento_caixa = fechamento_caixa.id_fechamento_caixa")
                      .arg(sub);
    if (!externo.isEmpty()) sql += QStringLiteral(" WHERE ") + externo.join(QStringLiteral(" AND "));
    // The last sort key puts the forms of a session in the order of their codes.
    sql += QLatin1Char(' ') + ordem + QStringLiteral(", fp.forma_pagamento");

    // Inside a transaction the query runs on its connection and so sees its uncommitted writes.
    // Otherwise the local pointer holds the database while the reference below is in use.
    auto shared = o.txn ? nullptr : SQFLiteHelper::getDb();
    Database& db = o.txn ? o.txn->db() : *shared;
    std::vector<FechamentoCaixaDto> out;
    // Maps a session id to its position in out. Positions stay valid when the vector grows, which
    // pointers to its elements would not.
    QHash<QString, size_t> indice;
    db.forEachRow(sql, args, [&](const Row& row) {
        const QString id = row.text(u"id_fechamento_caixa");
        auto it = indice.find(id);
        // The first row of a session creates it; the following rows just add their form of
        // payment. The size is taken before the push, so it is the index of the new element.
        if (it == indice.end()) {
            it = indice.insert(id, out.size());
            out.push_back(fromMap(row));
        }
        // The left join gives a session without per-form totals one row with NULLs: the session is
        // kept, with an empty list.
        if (row.isNull(u"id_fechamento_caixa_forma_pagamento")) return;
        FechamentoCaixaDto& sessao = out[*it];
        FechamentoCaixaFormaPagamentoDto forma = formas_->fromMap(row);
        // The joined row's device is the session's.
        const bool repetida = std::any_of(sessao.fechamentoCaixaFormaPagamentos.begin(), sessao.fechamentoCaixaFormaPagamentos.end(),
                                          [&](const auto& f) { return f.base.id == forma.base.id; });
        if (!repetida) sessao.fechamentoCaixaFormaPagamentos.push_back(std::move(forma));
    });
    // Runs on complete sessions, after the limit was applied, so it too can shorten a page.
    if (test) std::erase_if(out, [&](const FechamentoCaixaDto& s) { return !test(s); });
    return out;
}

// The session created last on the device, whether open or closed; equal creation times are settled
// by id.
std::optional<FechamentoCaixaDto> FechamentoCaixaRepositoryLocal::getCurrent(const std::optional<QString>& idDispositivo) const
{
    const QVariant id = SQFLiteHelper::getDb()->scalar(
        QStringLiteral("SELECT id_fechamento_caixa FROM fechamento_caixa INDEXED BY idx_fechamento_caixa_id_dispositivo_data_hora_criado WHERE id_dispositivo = ? "
                       "ORDER BY data_hora_criado DESC, id_fechamento_caixa DESC LIMIT 1"),
        {dispositivoOuEste(idDispositivo)});
    // No row was found: the device has no session yet.
    if (id.isNull()) return std::nullopt;
    return getById(id.toString());
}

// Finds the session created just before or just after the given one on the same device. With
// sessions created at 08:00, 12:00 and 18:00, the previous of 18:00 is 12:00, since the descending
// order puts the nearest earlier one first.
std::optional<FechamentoCaixaDto> FechamentoCaixaRepositoryLocal::vizinho(const QString& idFechamentoCaixa,
                                                                         const QString& idDispositivo, bool anterior) const
{
    const auto referencia = getById(idFechamentoCaixa);
    // An unknown session, or one without creation time, leaves this NULL. A comparison with NULL
    // is not true in SQL, so no neighbour is found.
    const QVariant criado = referencia && referencia->base.dataHoraCriado ? QVariant(DbTime::toText(*referencia->base.dataHoraCriado))
                                                                         : QVariant();
    // The strict comparisons keep the session from being its own neighbour; others created at the
    // very same instant are passed over as well.
    const QString sql = anterior ? QStringLiteral("SELECT id_fechamento_caixa AS id FROM fechamento_caixa INDEXED BY idx_fechamento_caixa_id_dispositivo_data_hora_criado "
                                                  "WHERE id_dispositivo = ? AND data_hora_criado < ? ORDER BY data_hora_criado DESC LIMIT 1")
                                 : QStringLiteral("SELECT id_fechamento_caixa AS id FROM fechamento_caixa INDEXED BY idx_fechamento_caixa_id_dispositivo_data_hora_criado "
                                                  "WHERE id_dispositivo = ? AND data_hora_criado > ? ORDER BY data_hora_criado ASC LIMIT 1");
    const QVariant id = SQFLiteHelper::getDb()->scalar(sql, {dispositivoOuEste(idDispositivo), criado});
    if (id.isNull()) return std::nullopt;
    return getById(id.toString());
}

std::optional<FechamentoCaixaDto> FechamentoCaixaRepositoryLocal::getPrevious(const QString& id, const QString& idDispositivo) const
{
    return vizinho(id, idDispositivo, true);
}

std::optional<FechamentoCaixaDto> FechamentoCaixaRepositoryLocal::getNext(const QString& id, const QString& idDispositivo) const
{
    return vizinho(id, idDispositivo, false);
}

// With openings at 08:00 and 12:00, both still open, this returns the 08:00 one; with just the
// 12:00 one open it returns nothing. The id is used as given, without falling back to this device
// when blank.
std::optional<FechamentoCaixaDto> FechamentoCaixaRepositoryLocal::getCaixaAberto(const QString& idDispositivo) const
{
    // The latest created of the device's open sessions that is not its latest opening, found
    // among the open ones only, then read whole by id.
    const QVariant id = SQFLiteHelper::getDb()->scalar(
        QStringLiteral("SELECT id_fechamento_caixa FROM fechamento_caixa INDEXED BY idx_fechamento_caixa_aberto WHERE id_dispositivo = ? "
                       "AND data_fechamento IS NULL AND data_hora_deletado IS NULL AND data_abertura <> "
                       "(SELECT MAX(f2.data_abertura) FROM fechamento_caixa f2 INDEXED BY idx_fechamento_caixa_id_dispositivo_data_abertura WHERE f2.id_dispositivo = ?) "
                       "ORDER BY data_hora_criado DESC, id_fechamento_caixa DESC LIMIT 1"),
        {idDispositivo, idDispositivo});
    if (id.isNull()) return std::nullopt;
    return getById(id.toString());
}

// Closes sessions left open, giving each the opening time of the next one on the device. Openings
// at 08:00, 12:00 and 18:00, all open, end as closed at 12:00, closed at 18:00 and still open,
// because the minimum over no later opening is NULL. The subquery reads only opening times, which
// the update does not change, so the order in which rows are updated does not matter.
void FechamentoCaixaRepositoryLocal::verificarCaixasAbertos(const QString& idDispositivo)
{
    auto db = SQFLiteHelper::getDb();
    // Checked first so that the database is not written to when nothing but the latest session is
    // open.
    const QVariant existe = db->scalar(
        QStringLiteral("SELECT EXISTS(SELECT 1 FROM fechamento_caixa INDEXED BY idx_fechamento_caixa_aberto WHERE id_dispositivo = ? "
                       "AND data_fechamento IS NULL AND data_abertura <> (SELECT MAX(f2.data_abertura) FROM fechamento_caixa f2 "
                       "INDEXED BY idx_fechamento_caixa_id_dispositivo_data_abertura WHERE f2.id_dispositivo = ?))"),
        {idDispositivo, idDispositivo});
    if (existe.toInt() != 1) return;
    // The latest session has no later opening: it stays open.
    db->execute(QStringLiteral("UPDATE fechamento_caixa INDEXED BY idx_fechamento_caixa_aberto SET data_fechamento = (SELECT MIN(f2.data_abertura) "
                               "FROM fechamento_caixa f2 INDEXED BY idx_fechamento_caixa_id_dispositivo_data_abertura WHERE f2.id_dispositivo = fechamento_caixa.id_dispositivo AND f2.data_abertura > fechamento_caixa.data_abertura) "
                               "WHERE id_dispositivo = ? AND data_fechamento IS NULL"),
                {idDispositivo});
}

TotaisCaixaAtual FechamentoCaixaRepositoryLocal::getTotaisCaixaAtual() const
{
    auto db = SQFLiteHelper::getDb();
    return totaisCaixaAtual(*db, BaseCentralizadaContext::idDispositivo());
}

// Works on the connection it is given. The session is found first, and its closing time then
// decides where the total comes from.
TotaisCaixaAtual FechamentoCaixaRepositoryLocal::totaisCaixaAtual(Database& db, const QString& dispositivo)
{
    // A deleted per-form row must not hide its session: the condition sits in the join.
    // The latest session is chosen first, then only its totals are summed.
    const auto rows = db.query(QStringLiteral("SELECT fc.data_abertura, fc.data_fechamento, COALESCE(SUM(fp.valor), 0.0) AS valor_total "
                                              "FROM (SELECT id_fechamento_caixa, data_abertura, data_fechamento FROM fechamento_caixa "
                                              "INDEXED BY idx_fechamento_caixa_id_dispositivo_data_hora_criado WHERE id_dispositivo = ? AND data_hora_deletado IS NULL "
                                              "ORDER BY data_hora_criado DESC, id_fechamento_caixa DESC LIMIT 1) fc "
                                              "LEFT JOIN fechamento_caixa_forma_pagamento fp "
                                              "ON fp.id_fechamento_caixa = fc.id_fechamento_caixa AND fp.data_hora_deletado IS NULL "
                                              "GROUP BY fc.id_fechamento_caixa"),
                               {dispositivo});
    TotaisCaixaAtual t;
    // A device without sessions gets the default totals.
    if (rows.empty()) return t;
    const Row& row = rows.front();
    t.dataAbertura = DbTime::fromVariant(row.value(u"data_abertura"));
    t.dataFechamento = DbTime::fromVariant(row.value(u"data_fechamento"));
    // Closed: the stored totals per form, summed by the query above, are final, and the sales are
    // not read.
    if (t.dataFechamento) {
        t.valorTotal = row.real(u"valor_total");
        return t;
    }
    // Open: what the sales took in since the opening, less the change they gave; deposits and
    // withdrawals are not counted. One pass over the payments, then each of their sales by key.
    QString periodo = QStringLiteral("id_dispositivo = ? AND data_hora_deletado IS NULL");
    // The values follow the order of the placeholders in periodo, the device first and then the
    // opening time.
    QVariantList args{dispositivo};
    // A payment made at the very instant of the opening is counted. Without an opening time the
    // period has no lower bound and takes in the device's payments from the start.
    if (t.dataAbertura) {
        periodo += QStringLiteral(" AND data_hora_criado >= ?");
        args << DbTime::toText(*t.dataAbertura);
    }
    // An amount stored as infinity (before amounts were bounded) counts as 0, as in the session's totals.
    // The session's payments by device and time, whatever the statistics say of the device column.
    const auto totais = db.query(QStringLiteral("SELECT COALESCE(SUM(p.recebido), 0.0) AS recebido, "
                                                "COALESCE(SUM(CASE WHEN ABS(v.valor_troco) <= 1.7976931348623157e308 THEN v.valor_troco END), 0.0) AS troco "
                                                "FROM (SELECT id_venda, SUM(CASE WHEN ABS(valor) <= 1.7976931348623157e308 THEN valor ELSE 0 END) AS recebido "
                                                "FROM venda_forma_pagamento INDEXED BY idx_venda_forma_pagamento_id_dispositivo_data_hora_criado WHERE ") +
                                     periodo +
                                     QStringLiteral(" GROUP BY id_venda) p JOIN venda v ON v.id_venda = p.id_venda WHERE v.data_hora_deletado IS NULL"),
                                 args);
    // Payments are grouped by sale before the join, so a sale's change is subtracted once however
    // many payments it has. A sale paid with 50 and 60 and giving 10 in change counts 110 - 10 =
    // 100; joined payment by payment, the change would be taken off twice, leaving 90.
    if (!totais.empty()) t.valorTotal = totais.front().real(u"recebido") - totais.front().real(u"troco");
    return t;
}

FechamentoCaixaRepositoryLocal::~FechamentoCaixaRepositoryLocal() = default;

// Explicit instantiations compile the members of these base templates for the session DTO in this
// file, so the template definitions must be visible here.
template class BaseRepositoryLocal<FechamentoCaixaDto>;
template class EntityRepositoryLocal<FechamentoCaixaDto>;
template class ParentTableRepositoryLocal<FechamentoCaixaDto>;

FechamentoCaixaFormaPagamentoRepositoryLocal::FechamentoCaixaFormaPagamentoRepositoryLocal() = default;
FechamentoCaixaFormaPagamentoRepositoryLocal::~FechamentoCaixaFormaPagamentoRepositoryLocal() = default;
// The same for the per-form DTO, whose child-table template also takes the parent's type.
template class BaseRepositoryLocal<FechamentoCaixaFormaPagamentoDto>;
template class ChildTableRepositoryLocal<FechamentoCaixaFormaPagamentoDto, FechamentoCaixaDto>;
