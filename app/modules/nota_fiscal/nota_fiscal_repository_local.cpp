/*
 * Queries and maintains the "nota_fiscal" table. The period listings share one filter builder:
 * getByFilters loads full records from it, while the summary and row listings stream seven columns
 * through cadaResumo into lerLinha, which reads them by position. Situation codes stand as plain
 * numbers in several SQL texts, so they must stay in step with EnumSituacaoNotaFiscal. Methods use
 * the shared connection from SQFLiteHelper unless the caller hands them a transaction or a
 * connection. The XML purge runs in batches that walk the table by rowid and give freed pages back
 * as it goes.
 */
#include "modules/nota_fiscal/nota_fiscal_repository_local.h"

#include "modules/administrativo/nfe_config/nfe_config_dto.h"
#include "shared/sqflite/cursor_time.h"
#include "shared/sqflite/sqlite_database.h"

namespace {

// A sort direction cannot be a bound argument, so it enters the SQL text only as one of these two
// literals.
QString direcao(bool ascendente) { return ascendente ? QStringLiteral("ASC") : QStringLiteral("DESC"); }

// Runs a query grouped by model and series and maps each group. The SQL must name its columns
// modelo, serie, primeiro_numero and ultimo_numero, and `contagem` must be the alias of its count.
// One group with an unknown model throws, so the caller gets no partial list.
std::vector<NotaFiscalSerieDto> series(Database& db, const QString& sql, const QVariantList& args, const QString& contagem,
                                       bool comCodigoNaMensagem)
{
    std::vector<NotaFiscalSerieDto> out;
    for (const Row& r : db.query(sql, args)) {
        const std::optional<QString> codigo = r.optText(u"modelo");
        const std::optional<EnumModelo> modelo = Modelo::getByModelo(codigo);
        if (!modelo)
            throw AppException(comCodigoNaMensagem ? QStringLiteral("Modelo \"%1\" não encontrado.").arg(codigo.value_or(QString()))
                                                   : QStringLiteral("Modelo não encontrado"));
        NotaFiscalSerieDto s;
        s.modelo = *modelo;
        s.serie = static_cast<int>(r.integer(u"serie"));
        s.quantidadeNotas = static_cast<int>(r.integer(contagem));
        s.primeiroNumero = static_cast<int>(r.integer(u"primeiro_numero"));
        s.ultimoNumero = static_cast<int>(r.integer(u"ultimo_numero"));
        out.push_back(s);
    }
    return out;
}

// Notes whose life at the tax authority is over and that still hold any XML. Notes not sent,
// in processing or undefined keep theirs: they may still be sent or queried.
QString condicaoLimpavel()
{
    // The codes are autorizada, denegada and cancelada. The parentheses around the OR group matter
    // because callers join this text to rowid bounds with AND. Asking for some XML left also keeps
    // cleared notes out of the count, so a second purge finds nothing to do.
    return QStringLiteral("situacao IN (1, 2, 3) AND (xml_enviado_autorizacao IS NOT NULL OR "
                          "xml_retornado_autorizacao IS NOT NULL OR xml_enviado_cancelamento IS NOT NULL OR "
                          "xml_retornado_cancelamento IS NOT NULL)");
}

}  // namespace

namespace {

// Builds the WHERE and ORDER BY of the period listings. Placeholders are matched by position, so
// each condition must be added in the same order as its arguments. An absent bound or model adds
// no condition.
QueryOptions opcoesDoFiltro(const std::optional<QDateTime>& inicio, const std::optional<QDateTime>& fim,
                            const std::vector<EnumSituacaoNotaFiscal>& situacoes, std::optional<EnumModelo> modelo,
                            EnumOrdenacaoNotaFiscal ordenacao, bool ascendente, bool ignorarXmlsExcluidos, bool fimExclusivo)
{
    QStringList condicoes;
    QueryOptions o;
    if (inicio) {
        condicoes << QStringLiteral("data_hora_emissao >= ?");
        o.whereArgs << DbTime::toText(*inicio);
    }
    if (fim) {
        condicoes << (fimExclusivo ? QStringLiteral("data_hora_emissao < ?") : QStringLiteral("data_hora_emissao <= ?"));
        o.whereArgs << DbTime::toText(*fim);
    }
    if (modelo) {
        condicoes << QStringLiteral("modelo = ?");
        o.whereArgs << Modelo::codigo(*modelo);
    }
    // An empty list means any situation, not none. With autorizada and cancelada the text becomes
    // "situacao IN(?, ?)" and the arguments 1 and 3.
    if (!situacoes.empty()) {
        QStringList marcas;
        for (EnumSituacaoNotaFiscal s : situacoes) {
            marcas << QStringLiteral("?");
            o.whereArgs << SituacaoNotaFiscal::valor(s);
        }
        condicoes << QStringLiteral("situacao IN(%1)").arg(marcas.join(QStringLiteral(", ")));
    }
    // Both authorisation XMLs must be there, so this drops purged notes and also those that never
    // got an answer.
    if (ignorarXmlsExcluidos)
        condicoes << QStringLiteral("xml_enviado_autorizacao IS NOT NULL AND xml_retornado_autorizacao IS NOT NULL");
    o.where = condicoes.join(QStringLiteral(" AND "));
    // The single arg call fills both %1 marks, so series and number sort the same way: "serie
    // DESC, numero DESC".
    o.orderBy = ordenacao == EnumOrdenacaoNotaFiscal::porData
                    ? QStringLiteral("data_hora_emissao ") + direcao(ascendente)
                    : QStringLiteral("serie %1, numero %1").arg(direcao(ascendente));
    return o;
}

}  // namespace

std::vector<NotaFiscalDto> NotaFiscalRepositoryLocal::getByFilters(const std::optional<QDateTime>& inicio,
                                                                   const std::optional<QDateTime>& fim,
                                                                   const std::vector<EnumSituacaoNotaFiscal>& situacoes,
                                                                   std::optional<EnumModelo> modelo, EnumOrdenacaoNotaFiscal ordenacao,
                                                                   bool ascendente, bool ignorarXmlsExcluidos,
                                                                   bool fimExclusivo) const
{
    return getFull(opcoesDoFiltro(inicio, fim, situacoes, modelo, ordenacao, ascendente, ignorarXmlsExcluidos, fimExclusivo));
}

namespace {

// The shown columns of the filtered notes, in the filter's order: id, modelo, serie, numero,
// data_hora_emissao, valor_total, situacao.
void cadaResumo(const QueryOptions& o, const std::function<void(const RowCursor&)>& linha)
{
    // The query is built as for a full read, then its "SELECT *" is swapped for the short column
    // list, so filter and order stay those of the options. The eight characters replaced are
    // exactly that text; the space after it stays and separates the list from what follows. The
    // assert guards this only in builds with assertions on.
    BuiltQuery q = buildSelect(QStringLiteral("nota_fiscal"), QStringLiteral("id_nota_fiscal"), o, tableColumnNames(QStringLiteral("nota_fiscal")));
    Q_ASSERT(q.sql.startsWith(QStringLiteral("SELECT * ")));
    q.sql.replace(0, 8, QStringLiteral("SELECT id_nota_fiscal, modelo, serie, numero, data_hora_emissao, valor_total, situacao"));
    SQFLiteHelper::getDb()->forEachCursor(q.sql, q.args, linha);
}

// Reads one row by the column positions cadaResumo selects, 1 to 6; position 0, the id, has no
// field in the row record and is left to the caller. Reordering that column list means changing
// these indexes too.
NotaFiscalLinhaDto lerLinha(const RowCursor& r)
{
    NotaFiscalLinhaDto l;
    // The two stored codes without building a text per row.
    const QByteArrayView codigo = r.utf8(1);
    if (codigo == "65") l.modelo = EnumModelo::NFCe;
    else if (codigo == "55") l.modelo = EnumModelo::NFe;
    else {
        // Any other code goes through the general lookup, and one it does not know stops the whole
        // listing with an exception.
        const auto m = Modelo::getByModelo(r.optText(1));
        if (!m) throw AppException(QStringLiteral("Modelo \"%1\" não encontrado.").arg(r.text(1)));
        l.modelo = *m;
    }
    l.serie = static_cast<int>(r.integer(2));
    l.numero = static_cast<int>(r.integer(3));
    // The date is reset on failure because an invalid date is the mark of an unreadable time.
    if (!DbTime::wallClockFromCursor(r, 4, l.dataEmissao, l.horaEmissao)) l.dataEmissao = QDate();
    l.valorTotal = r.real(5);
    // A NULL and a code outside the enum, such as 7, both leave the situation absent.
    if (!r.isNull(6)) l.situacao = SituacaoNotaFiscal::getByValue(std::optional<qint64>(r.integer(6)));
    return l;
}

}  // namespace

std::vector<NotaFiscalDto> NotaFiscalRepositoryLocal::getResumoByFilters(const std::optional<QDateTime>& inicio,
                                                                         const std::optional<QDateTime>& fim,
                                                                         const std::vector<EnumSituacaoNotaFiscal>& situacoes,
                                                                         std::optional<EnumModelo> modelo,
                                                                         EnumOrdenacaoNotaFiscal ordenacao, bool ascendente) const
{
    std::vector<NotaFiscalDto> out;
    // The two false arguments keep notes whose XML was purged and make the end bound inclusive.
    cadaResumo(opcoesDoFiltro(inicio, fim, situacoes, modelo, ordenacao, ascendente, false, false), [&](const RowCursor& r) {
        out.push_back(lerLinha(r).nota());
        // The id is set on the finished note, since the row it was built from does not hold one.
        out.back().base.id = r.optText(0);
    });
    return out;
}

std::vector<NotaFiscalLinhaDto> NotaFiscalRepositoryLocal::getLinhasByFilters(const std::optional<QDateTime>& inicio,
                                                                              const std::optional<QDateTime>& fim,
                                                                              const std::vector<EnumSituacaoNotaFiscal>& situacoes,
                                                                              std::optional<EnumModelo> modelo,
                                                                              EnumOrdenacaoNotaFiscal ordenacao, bool ascendente) const
{
    // Small trivially copied records: growing the vector costs less than counting the rows first.
    std::vector<NotaFiscalLinhaDto> out;
    // Same filter as getResumoByFilters, but the rows stay small and carry no id.
    cadaResumo(opcoesDoFiltro(inicio, fim, situacoes, modelo, ordenacao, ascendente, false, false),
               [&](const RowCursor& r) { out.push_back(lerLinha(r)); });
    return out;
}

std::vector<NotaFiscalDto> NotaFiscalRepositoryLocal::getPendentes(const QString& idDispositivo, const std::optional<QDateTime>& fim,
                                                                   const std::optional<QDateTime>& inicio, std::optional<bool> arquivada,
                                                                   std::optional<int> serie) const
{
    // An online note left in processing is pending too: listed so that its query is not lost.
    QStringList c{QStringLiteral("is_pendente = 1"),
                  QStringLiteral("(situacao IN (9, 0) OR (situacao = 4 AND COALESCE(is_offline, 0) = 0))"),
                  QStringLiteral("id_dispositivo = ?")};
    QueryOptions o;
    // The device is the last of the fixed conditions and the only one with a placeholder, so its
    // argument goes in before those of the optional filters.
    o.whereArgs << idDispositivo;
    if (inicio && fim) {
        // BETWEEN includes both ends, matching the >= and <= used when only one bound is given.
        c << QStringLiteral("nota_fiscal.data_hora_criado BETWEEN ? and ?");
        o.whereArgs << DbTime::toText(*inicio) << DbTime::toText(*fim);
    } else if (inicio) {
        c << QStringLiteral("nota_fiscal.data_hora_criado >= ?");
        o.whereArgs << DbTime::toText(*inicio);
    } else if (fim) {
        c << QStringLiteral("nota_fiscal.data_hora_criado <= ?");
        o.whereArgs << DbTime::toText(*fim);
    }
    if (serie) {
        c << QStringLiteral("serie = ?");
        o.whereArgs << *serie;
    }
    // Without a value, archived and unarchived notes are both listed.
    if (arquivada) c << (*arquivada ? QStringLiteral("is_arquivada = 1") : QStringLiteral("is_arquivada = 0"));
    o.where = c.join(QStringLiteral(" AND "));
    return getFull(o);
}

std::vector<NotaFiscalSerieDto> NotaFiscalRepositoryLocal::getSeriesComNotasPendentes(const QString& idDispositivo) const
{
    // Counts offline notes of this device that are undefined or not sent, neither deleted nor
    // archived; a NULL is_arquivada counts as not archived. getQuantidadeNotasOfflines uses the
    // same conditions, so its total equals the sum of these groups, and the two must change
    // together.
    return series(*SQFLiteHelper::getDb(),
                  QStringLiteral("SELECT modelo, serie, COUNT(*) AS qtd_notas, COALESCE(MIN(numero), 0) AS primeiro_numero, "
                                 "COALESCE(MAX(numero), 0) AS ultimo_numero FROM nota_fiscal WHERE data_hora_deletado IS NULL "
                                 "AND is_offline = 1 AND COALESCE(is_arquivada, 0) = 0 AND id_dispositivo = ? AND situacao IN (9, 0) "
                                 "GROUP BY modelo, serie"),
                  {idDispositivo}, QStringLiteral("qtd_notas"), false);
}

std::vector<NotaFiscalSerieDto> NotaFiscalRepositoryLocal::getSeriesComNotasEmitidas() const
{
    // There is no WHERE clause: deleted notes, unsent ones and those of other devices are counted
    // too.
    return series(*SQFLiteHelper::getDb(),
                  QStringLiteral("SELECT modelo, serie, COUNT(*) AS notas, COALESCE(MIN(numero), 0) AS primeiro_numero, "
                                 "COALESCE(MAX(numero), 0) AS ultimo_numero FROM nota_fiscal GROUP BY modelo, serie"),
                  {}, QStringLiteral("notas"), true);
}

// Given a transaction, the query runs on its connection and so sees numbers written there but not
// yet committed.
int NotaFiscalRepositoryLocal::getUltimoNumeroBySerieModelo(int serie, EnumModelo modelo, Transaction* txn) const
{
    // This local keeps the shared connection's handle for as long as the reference below is in
    // use.
    auto shared = txn ? nullptr : SQFLiteHelper::getDb();
    Database& db = txn ? txn->db() : *shared;
    // Served by the index on (serie, modelo, numero).
    const QVariant v = db.scalar(QStringLiteral("SELECT MAX(numero) FROM nota_fiscal WHERE serie = ? AND modelo = ? AND "
                                                "data_hora_deletado IS NULL"),
                                 {serie, Modelo::codigo(modelo)});
    // MAX over no rows still returns one row, holding NULL, which becomes 0.
    return v.isNull() ? 0 : v.toInt();
}

std::optional<NotaFiscalDto> NotaFiscalRepositoryLocal::getByIdNotaFiscalReferenciada(const QString& id) const
{
    QueryOptions o;
    // Only notes that are authorised, cancelled or in processing count as a reference. When
    // several point to the same note, the most recently created one is returned.
    o.where = QStringLiteral("id_nota_fiscal_referenciada = ? AND situacao IN (1, 3, 4)");
    o.whereArgs = {id};
    o.orderBy = QStringLiteral("data_hora_criado DESC");
    o.limit = 1;
    auto found = getFull(o);
    if (found.empty()) return std::nullopt;
    return std::move(found.front());
}

std::optional<NotaFiscalDto> NotaFiscalRepositoryLocal::getByChaveAcesso(const QString& chave) const
{
    if (chave.size() != 44) return std::nullopt;
    // The key holds model, series and number: the lookup goes through their index.
    QueryOptions o;
    o.where = QStringLiteral("serie = ? AND modelo = ? AND numero = ? AND chave_acesso = ? AND data_hora_deletado IS NULL");
    // In the 44-character key, offset 20 holds the model (2 characters), 22 the series (3) and 25
    // the number (9): "65", "001" and "000001234" look up model 65, series 1, number 1234. The
    // whole key is compared as well, because the same series and number can occur with another
    // key.
    o.whereArgs = {chave.mid(22, 3).toInt(), chave.mid(20, 2), chave.mid(25, 9).toInt(), chave};
    o.limit = 1;
    auto found = getFull(o);
    if (found.empty()) return std::nullopt;
    return std::move(found.front());
}

// Each unlinked sale is marked as changed: its version goes up by one, say from 7 to 8, and its
// change time becomes now. Running in the caller's transaction ties the unlinking to the deletion,
// so both take effect or neither does.
void NotaFiscalRepositoryLocal::desvincularVendas(const QString& idNotaFiscal, Transaction& txn)
{
    txn.db().execute(QStringLiteral("UPDATE venda SET id_nota_fiscal = NULL, versao = versao + 1, data_hora_ultima_alteracao = ? "
                                    "WHERE id_nota_fiscal = ?"),
                     {DbTime::nowText(), idNotaFiscal});
}

int NotaFiscalRepositoryLocal::getQuantidadeNotasOfflines(const QString& idDispositivo) const
{
    return SQFLiteHelper::getDb()
        ->scalar(QStringLiteral("SELECT COUNT(*) FROM nota_fiscal WHERE data_hora_deletado IS NULL AND is_offline = 1 AND "
                                "COALESCE(is_arquivada, 0) = 0 AND id_dispositivo = ? AND situacao IN (9, 0)"),
                 {idDispositivo})
        .toInt();
}

void NotaFiscalRepositoryLocal::vincularNotaSubstituta(const QString& id, const QString& idSubstituta)
{
    // Only the link column is written; an id that matches no row changes nothing and is not an
    // error.
    SQFLiteHelper::getDb()->execute(QStringLiteral("UPDATE nota_fiscal SET id_nota_fiscal_substituta = ? WHERE id_nota_fiscal = ?"),
                                    {idSubstituta, id});
}

int NotaFiscalRepositoryLocal::limparXmls(const Progresso& progresso) { return limparXmls(*SQFLiteHelper::getDb(), progresso); }

// Repeats three steps: find the rowid where the next batch ends, clear the eligible notes up to
// it, release free pages. It returns the number of notes cleared, and 0 without calling
// `progresso` when there are none.
int NotaFiscalRepositoryLocal::limparXmls(Database& db, const Progresso& progresso, int lote)
{
    // Freed pages go back to the file system only in incremental mode.
    if (SQFLiteHelper::getAutoVacuum(db) != AutoVacuum::incremental) SQFLiteHelper::changeDbAutoVacuumToIncremental(db);

    const QString condicao = condicaoLimpavel();
    const int total = db.scalar(QStringLiteral("SELECT COUNT(*) FROM nota_fiscal WHERE %1;").arg(condicao)).toInt();
    if (total == 0) return 0;

    // Each batch is its own statement: an error keeps what was cleared before it. The batches
    // walk the table by rowid, so none reads again the rows an earlier one already cleared.
    const QString fim = QStringLiteral(
                            "SELECT MAX(rowid) FROM (SELECT rowid FROM nota_fiscal WHERE rowid > ? AND %1 "
                            "ORDER BY rowid LIMIT %2);")
                            .arg(condicao)
                            .arg(lote);
    // The condition is repeated here because a rowid range also spans notes that must keep their
    // XML. The lower bound is exclusive and the upper inclusive, so consecutive batches neither
    // overlap nor leave a gap.
    const QString update = QStringLiteral(
                               "UPDATE nota_fiscal SET xml_enviado_autorizacao = NULL, xml_retornado_autorizacao = NULL, "
                               "xml_enviado_cancelamento = NULL, xml_retornado_cancelamento = NULL "
                               "WHERE rowid > ? AND rowid <= ? AND %1;")
                               .arg(condicao);
    int limpas = 0;
    qint64 ultimo = 0;
    while (true) {
        // Called before each batch and once more before the loop finds nothing left. With 450
        // notes in batches of 200 it reports 0, 200, 400 and then 450 of 450.
        if (progresso) progresso(QStringLiteral("Excluindo notas fiscais\n%1 de %2").arg(limpas).arg(total));
        // The inner query takes the next `lote` eligible rowids and MAX gives the last; applied
        // directly to MAX, the LIMIT would cut nothing. If that rowid is 350, this batch covers 1
        // to 350 and the next starts above 350. NULL means no eligible note remains.
        const QVariant ate = db.scalar(fim, {ultimo});
        if (ate.isNull()) break;
        const int alteradas = db.execute(update, {ultimo, ate.toLongLong()});
        ultimo = ate.toLongLong();
        // Releases at most 4000 free pages per batch, which spreads the file shrinking over the
        // run.
        db.executeScript(QStringLiteral("PRAGMA incremental_vacuum(4000);"));
        limpas += alteradas;
    }
    return limpas;
}

std::optional<NotaFiscalDto> NotaFiscalLeitura::getById(const QString& id) { return NotaFiscalRepositoryLocal().getById(id); }

NotaFiscalRepositoryLocal::NotaFiscalRepositoryLocal() = default;
NotaFiscalRepositoryLocal::~NotaFiscalRepositoryLocal() = default;

// These match the extern template declarations in the header, which stop other translation units
// from instantiating the bases themselves. Dropping one can leave them with unresolved symbols at
// link time.
template class BaseRepositoryLocal<NotaFiscalDto>;
template class EntityRepositoryLocal<NotaFiscalDto>;
template class SingleTableRepositoryLocal<NotaFiscalDto>;
