/*
 * Stores venda_atendimento rows and answers whether an attendance is open and whether an
 * identifier is free. save and update build their SQL from the child repository's column map and
 * commit a transaction of their own, updateEmFechamento writes directly on the shared connection,
 * and updateVersao joins the caller's transaction. The writes that run their own SQL pass a
 * SqliteException to SQFLiteHelper::throwable with the table, id and operation. Full rows are read
 * through lerAtendimentoDaLinha.
 */
#include "modules/pdv/submodules/venda/submodules/atendimento/repositories/venda_atendimento_repository.h"

#include "modules/pdv/submodules/venda/repositories/venda_filhos_repository_local.h"
#include "shared/exceptions/app_exception.h"
#include "shared/repositories/base_repository_local.h"

namespace {

const VendaAtendimentoChildRepositoryLocal& atendimentoFilhoRepositorio()
{
    static const VendaAtendimentoChildRepositoryLocal repositorio;
    return repositorio;
}

VendaAtendimentoDto lerAtendimentoDaLinha(const Row& row)
{
    VendaAtendimentoDto r;
    r.base.id = row.optText(u"id_venda_atendimento");
    r.base.dataHoraCriado = DbTime::fromVariant(row.value(u"data_hora_criado"));
    r.base.dataHoraDeletado = DbTime::fromVariant(row.value(u"data_hora_deletado"));
    r.base.dataHoraUltimaAlteracao = DbTime::fromVariant(row.value(u"data_hora_ultima_alteracao"));
    r.idVenda = row.optText(u"id_venda");
    r.idMesa = row.optText(u"id_mesa_config");
    r.idComanda = row.optText(u"id_comanda_config");
    const std::optional<QString> identificador = row.optText(u"identificador");
    // The column allows NULL but the field has no empty state, so one such row ends the whole
    // getFull call with this exception.
    if (!identificador) throw AppException(QStringLiteral("Valor nulo na coluna identificador."));
    r.identificador = *identificador;
    // NULL counts as not closing, and so does a number other than 1.
    r.emFechamento = !row.isNull(u"em_fechamento") && row.integer(u"em_fechamento") == 1;
    r.versao = static_cast<int>(row.integer(u"versao", 1));
    return r;
}

}  // namespace

QString VendaAtendimentoRepository::save(VendaAtendimentoDto& record, bool)
{
    // Taken before generateInitialFields changes the record, so that the handler can put the old
    // creation time back. The other fields, the id among them, are not rolled back.
    const BaseDtoFields antes = record.base;
    record.base.generateInitialFields();
    auto db = SQFLiteHelper::getDb();
    try {
        Transaction txn(*db);
        QVariantList args;
        const QString sql = repo_detail::insertSql(getTableName(), atendimentoFilhoRepositorio().toMap(record), args);
        txn.db().execute(sql, args);
        txn.commit();
    } catch (const SqliteException& e) {
        // Still new, so a retry inserts it again.
        record.base.dataHoraCriado = antes.dataHoraCriado;
        SQFLiteHelper::throwable(e, e.stackTrace(), getTableName(), record.base.id, Operacao::Insert);
    }
    // A record without an id yields an empty string, not an error.
    return record.base.id.value_or(QString());
}

void VendaAtendimentoRepository::update(VendaAtendimentoDto& record, bool)
{
    // The new change time is set on the caller's record before the write and stays there even if
    // the write fails.
    record.base.changeDataHoraUltimaAlteracao();
    auto db = SQFLiteHelper::getDb();
    try {
        Transaction txn(*db);
        QVariantList args;
        const QString sql = repo_detail::updateSql(getTableName(), atendimentoFilhoRepositorio().toMap(record), QStringLiteral("id_venda_atendimento"),
                                                   repo_detail::idVariant(record.base.id), args);
        // No row matched the id. Throwing here comes before the commit, so a missing record is
        // reported instead of passing as a successful update.
        if (txn.db().execute(sql, args) == 0) throw AppException(QStringLiteral("Nenhum registro atualizado"));
        // The deletion time has its own statement in the same transaction, so it is committed
        // together with the other columns or not at all. A record without one skips the statement,
        // which therefore never clears a stored deletion time.
        if (record.base.dataHoraDeletado)
            txn.db().execute(QStringLiteral("UPDATE venda_atendimento SET data_hora_deletado = ? WHERE id_venda_atendimento = ?"),
                             {DbTime::toText(*record.base.dataHoraDeletado), repo_detail::idVariant(record.base.id)});
        txn.commit();
    } catch (const SqliteException& e) {
        SQFLiteHelper::throwable(e, e.stackTrace(), getTableName(), record.base.id, Operacao::Update);
    }
}

std::vector<VendaAtendimentoDto> VendaAtendimentoRepository::getFull(const QueryOptions& options,
                                                                     const std::function<bool(const VendaAtendimentoDto&)>& test) const
{
    QueryOptions o = options;
    // An order asked for by the caller is dropped; the copy is needed because options is const.
    o.orderBy.clear();
    const BuiltQuery q = buildSelect(getTableName(), QStringLiteral("id_venda_atendimento"), o, {});
    // With a transaction given, the read goes through its connection and so sees its uncommitted
    // writes. Otherwise shared keeps the connection alive for as long as db refers to it.
    auto shared = o.txn ? nullptr : SQFLiteHelper::getDb();
    Database& db = o.txn ? o.txn->db() : *shared;
    std::vector<VendaAtendimentoDto> out;
    db.forEachRow(q.sql, q.args, [&](const Row& row) {
        VendaAtendimentoDto r = lerAtendimentoDaLinha(row);
        // The test runs in memory on the converted row, after the SQL conditions; an empty
        // function accepts the row.
        if (!test || test(r)) out.push_back(std::move(r));
    });
    return out;
}

// Touches only the flag and the version, not the change time, and returns the record as it was
// passed in, without reading the row again.
VendaAtendimentoDto VendaAtendimentoRepository::updateEmFechamento(const VendaAtendimentoDto& record)
{
    try {
        SQFLiteHelper::getDb()->execute(
            QStringLiteral("UPDATE venda_atendimento SET em_fechamento = ?, versao = ? WHERE id_venda_atendimento = ?"),
            {record.emFechamento ? 1 : 0, record.versao, repo_detail::idVariant(record.base.id)});
    } catch (const SqliteException& e) {
        SQFLiteHelper::throwable(e, e.stackTrace(), getTableName(), record.base.id, Operacao::Update);
    }
    return record;
}

// Nothing is committed here: the new version becomes permanent only when the caller commits txn.
void VendaAtendimentoRepository::updateVersao(const VendaAtendimentoDto& record, Transaction& txn)
{
    VendaAtendimentoChildRepositoryLocal repositorio;
    repositorio.updateVersao(record, txn);
}

bool VendaAtendimentoRepository::existsAtendimentoAberto(bool avulsos) const
{
    QString sql = QStringLiteral(
        "SELECT EXISTS(SELECT 1 FROM venda_atendimento INNER JOIN venda ON venda.id_venda = venda_atendimento.id_venda "
        "WHERE venda.data_hora_finalizada IS NULL AND venda.data_hora_deletado IS NULL");
    // The EXISTS parenthesis is still open at this point, so the extra condition lands inside the
    // subquery; it is closed just below.
    if (!avulsos)
        sql += QStringLiteral(" AND (venda_atendimento.id_mesa_config IS NOT NULL OR venda_atendimento.id_comanda_config IS NOT NULL)");
    sql += QStringLiteral(") AS foo");
    return SQFLiteHelper::getDb()->scalar(sql).toLongLong() == 1;
}

bool VendaAtendimentoRepository::verificaIdentificadorDisponivelAtendimentoAvulso(const QString& identificador) const
{
    // toLongLong would also accept a sign or surrounding spaces, so the characters are checked
    // first. "12" gives 12, while "A12", "+5", an empty text and a run of digits too long for 64
    // bits all give 0.
    bool soDigitos = !identificador.isEmpty();
    for (const QChar c : identificador) soDigitos = soDigitos && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    bool ok = false;
    const qint64 numero = soDigitos ? identificador.toLongLong(&ok) : 0;
    const qint64 n = ok ? numero : 0;
    const QString t = identificador.toUpper().trimmed();
    // The number is compared with tables only if a config_mesas_comandas row has tipo_atendimento
    // 0, and with tabs only if one has 1, so numbers of a kind not in use do not block an
    // identifier. The arguments follow the placeholders: table number, tab number, then text.
    const QVariant foo = SQFLiteHelper::getDb()->scalar(
        QStringLiteral(
            "SELECT (EXISTS(SELECT 1 FROM mesa_config WHERE mesa_config.numero = ? AND mesa_config.data_hora_deletado IS NULL "
            "AND EXISTS(SELECT 1 FROM config_mesas_comandas WHERE config_mesas_comandas.tipo_atendimento = 0)) "
            "OR EXISTS(SELECT 1 FROM comanda_config WHERE comanda_config.numero = ? AND comanda_config.data_hora_deletado IS NULL "
            "AND EXISTS(SELECT 1 FROM config_mesas_comandas WHERE config_mesas_comandas.tipo_atendimento = 1)) "
            "OR EXISTS(SELECT 1 FROM venda_atendimento INNER JOIN venda ON venda.id_venda = venda_atendimento.id_venda "
            "WHERE TRIM(UPPER(venda_atendimento.identificador)) = ? AND venda_atendimento.data_hora_deletado IS NULL "
            "AND venda.data_hora_finalizada IS NULL AND venda.data_hora_deletado IS NULL)) AS foo"),
        {n, n, t});
    // The three checks are joined by OR, so 0 means that none of them found a match.
    return foo.toLongLong() == 0;
}
