/*
 * Stores purchase invoices in the nota_fiscal_compra table and reads them back. Full records are
 * translated by toMap and fromMap, while filtrar runs its own narrower SELECT, read by column
 * position, which leaves the stored XML out. Both ways of reading turn the state number into the
 * enum through situacaoDe, which throws on an unknown value instead of picking a default. The
 * lookups by access key and by pending manifestation only build a condition and leave the query to
 * the inherited getAll.
 */
#include "modules/estoque/submodules/nota_fiscal_compra/repositories/nota_fiscal_compra_repository_local.h"

#include <atomic>

#include "modules/estoque/submodules/nota_fiscal_compra/repositories/nota_fiscal_compra_schema.h"
#include "shared/sqflite/cursor_reader.h"
#include "shared/sqflite/cursor_time.h"
#include "shared/sqflite/table_schema.h"

namespace {

// The last listing's size: the same filter run again takes its room at once instead of growing
// the list through a dozen moves of every row.
std::atomic<size_t> tamanhoUltimaListagem{0};

EnumSituacaoNotaFiscalCompra situacaoDe(std::optional<qint64> valor)
{
    const auto s = situacaoNotaFiscalCompraByValue(valor);
    if (!s)
        throw AppException(QStringLiteral("Situação da nota fiscal de compra desconhecida: %1").arg(valor ? QString::number(*valor) : QString()));
    return *s;
}

EnumSituacaoNotaFiscalCompra situacaoDe(const QVariant& v)
{
    // NULL has to be split off first: toLongLong on a null QVariant gives 0, which would then be
    // looked up as if state 0 had been stored.
    const auto s = situacaoNotaFiscalCompraByValue(v.isNull() ? std::nullopt : std::optional<qint64>(v.toLongLong()));
    if (!s) throw AppException(QStringLiteral("Situação da nota fiscal de compra desconhecida: %1").arg(v.toString()));
    return *s;
}

QDateTime emissaoDe(const Row& row)
{
    return DbTime::fromVariant(row.value(u"data_hora_emissao")).value_or(QDateTime());
}

}  // namespace

void NotaFiscalCompraRepositoryLocal::create(Batch& batch) const { notaFiscalCompraTable().create(batch); }

// Must run after create, since SQLite refuses a trigger on a table that does not exist yet.
void NotaFiscalCompraRepositoryLocal::createTrigger(Batch& batch) { createNotaFiscalCompraTriggers(batch); }

ColumnValues NotaFiscalCompraRepositoryLocal::toMap(const NotaFiscalCompraDto& r) const
{
    ColumnValues m = baseToMap(r.base);
    // Written by position, so it relies on baseToMap placing the creation time second. A record
    // that already has one keeps it.
    if (!r.base.dataHoraCriado) m[1].second = DbTime::nowText();
    m.push_back({QStringLiteral("nome_fornecedor"), r.nomeFornecedor});
    m.push_back({QStringLiteral("cpf_cnpj_fornecedor"), r.cpfCnpjFornecedor});
    m.push_back({QStringLiteral("chave_acesso"), r.chaveAcesso});
    m.push_back({QStringLiteral("serie"), r.serie});
    m.push_back({QStringLiteral("numero"), r.numero});
    m.push_back({QStringLiteral("data_hora_emissao"), DbTime::toText(r.dataHoraEmissao)});
    // No XML is bound as NULL, which fromMap turns back into an unset optional, so "no XML" stays
    // distinct from an empty one.
    m.push_back({QStringLiteral("xml_compactado"), r.xmlCompactado ? QVariant(*r.xmlCompactado) : QVariant()});
    m.push_back({QStringLiteral("situacao"), static_cast<int>(r.situacao)});
    m.push_back({QStringLiteral("valor_total"), r.valorTotal});
    m.push_back({QStringLiteral("manifestacao_realizada"), r.manifestacaoRealizada ? 1 : 0});
    return m;
}

NotaFiscalCompraDto NotaFiscalCompraRepositoryLocal::fromMap(const Row& row) const
{
    NotaFiscalCompraDto n;
    n.base = baseFromMap(row);
    n.nomeFornecedor = row.text(u"nome_fornecedor");
    n.cpfCnpjFornecedor = row.text(u"cpf_cnpj_fornecedor");
    n.chaveAcesso = row.text(u"chave_acesso");
    n.serie = static_cast<int>(row.integer(u"serie"));
    n.numero = static_cast<int>(row.integer(u"numero"));
    n.dataHoraEmissao = emissaoDe(row);
    const QVariant xml = row.value(u"xml_compactado");
    if (!xml.isNull()) n.xmlCompactado = xml.toByteArray();
    n.situacao = situacaoDe(row.value(u"situacao"));
    n.valorTotal = row.real(u"valor_total");
    // Only a stored 1 counts as done; NULL or another number reads as false.
    n.manifestacaoRealizada = !row.isNull(u"manifestacao_realizada") && row.integer(u"manifestacao_realizada") == 1;
    return n;
}

std::vector<NotaFiscalCompraSimpleDto> NotaFiscalCompraRepositoryLocal::filtrar(const FiltroNotaFiscalCompra& f) const
{
    // Checked only when both ends are given, as either may be left open. Equal ends pass, and
    // since both comparisons below are inclusive they select that exact instant.
    if (f.dataHoraInicial && f.dataHoraFinal && *f.dataHoraInicial > *f.dataHoraFinal)
        throw AppException(QStringLiteral("Data inicial deve ser menor ou igual a data final."));
    // Conditions and arguments grow together because the placeholders are matched by position. A
    // start date plus two states gives "data_hora_emissao >= ? AND situacao IN (?, ?)" with three
    // arguments: the date, then the states in their given order.
    QStringList where;
    QVariantList args;
    if (f.dataHoraInicial) {
        where << QStringLiteral("data_hora_emissao >= ?");
        // The column is TEXT, so SQLite compares characters; the bounds must be written in the
        // same sortable form as the stored times, hence the same toText as in toMap.
        args << DbTime::toText(*f.dataHoraInicial);
    }
    if (f.dataHoraFinal) {
        where << QStringLiteral("data_hora_emissao <= ?");
        args << DbTime::toText(*f.dataHoraFinal);
    }
    // An empty list means every state. Without this test the SQL would hold "IN ()", which matches
    // no row in SQLite.
    if (!f.situacoes.empty()) {
        QStringList marks;
        for (EnumSituacaoNotaFiscalCompra s : f.situacoes) {
            marks << QStringLiteral("?");
            args << static_cast<int>(s);
        }
        where << QStringLiteral("situacao IN (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    if (f.id && !f.id->trimmed().isEmpty()) {
        where << QStringLiteral("id_nota_fiscal_compra = ?");
        args << *f.id;
    }
    // Setting deleted adds the soft-deleted rows to the live ones; it does not select them alone.
    if (!f.deleted) where << QStringLiteral("data_hora_deletado IS NULL");
    // The callback below reads by index, so a column added, removed or moved here shifts the
    // numbers there: 0 to 3 are the base fields, 4 to 9 the invoice's own.
    QString sql = QStringLiteral(
        "SELECT id_nota_fiscal_compra, data_hora_criado, data_hora_deletado, data_hora_ultima_alteracao, nome_fornecedor, "
        "valor_total, situacao, serie, numero, data_hora_emissao FROM nota_fiscal_compra");
    if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    sql += QStringLiteral(" ORDER BY data_hora_emissao DESC");
    std::vector<NotaFiscalCompraSimpleDto> out;
    out.reserve(tamanhoUltimaListagem.load(std::memory_order_relaxed));
    HorasDaBase horas;
    // By position, in the order of the SELECT: the list is read whole on every filter.
    SQFLiteHelper::getDb()->forEachCursor(sql, args, [&](const RowCursor& row) {
        // Built in its place: a failed row fails the whole read.
        NotaFiscalCompraSimpleDto& s = out.emplace_back();
        s.base = CursorReader(row, 0, &horas).base();
        s.nomeFornecedor = row.text(4);
        s.valorTotal = row.real(5);
        s.situacao = situacaoDe(row.isNull(6) ? std::nullopt : std::optional<qint64>(row.integer(6)));
        s.serie = static_cast<int>(row.integer(7));
        s.numero = static_cast<int>(row.integer(8));
        // The wall clock only: a zoned time per distinct issue time is a third of the read. The
        // rare text it does not take (unreadable, or another form in a daylight-saving gap) is
        // read whole, so the row shows what the record does.
        if (!DbTime::wallClockFromCursor(row, 9, s.dataEmissao, s.horaEmissao))
            s.setDataHoraEmissao(DbTime::fromCursor(row, 9).value_or(QDateTime()));
    });
    // Reached only after a complete read, so a failed one leaves the former hint. Relaxed order is
    // enough, as the number only sizes a reservation and a stale value costs no correctness. With
    // room reserved for 1000 rows, a result of 400 is below 500 and gives the spare memory back,
    // while 600 keeps it.
    tamanhoUltimaListagem.store(out.size(), std::memory_order_relaxed);
    if (out.size() < out.capacity() / 2) out.shrink_to_fit();
    return out;
}

std::optional<NotaFiscalCompraDto> NotaFiscalCompraRepositoryLocal::getByChaveAcesso(const QString& chaveAcesso) const
{
    QueryOptions o;
    o.where = QStringLiteral("chave_acesso = ?");
    o.whereArgs = {chaveAcesso};
    o.limit = 1;
    auto found = getAll(o);
    if (found.empty()) return std::nullopt;
    // front() is an lvalue, so without the move the whole record, XML included, would be copied
    // into the optional.
    return std::move(found.front());
}

std::vector<NotaFiscalCompraDto> NotaFiscalCompraRepositoryLocal::getAllNotasSemManifestacao() const
{
    QueryOptions o;
    o.where = QStringLiteral("situacao = ? AND manifestacao_realizada = 0");
    o.whereArgs = {static_cast<int>(EnumSituacaoNotaFiscalCompra::aguardandoXml)};
    return getAll(o);
}

void NotaFiscalCompraRepositoryLocal::updateManifestacaoRealizada(const QString& id, Transaction& txn, bool manifestacaoRealizada)
{
    try {
        // Runs on the transaction's own connection, so it is committed or rolled back with the
        // caller's other writes. On a live row the table's update trigger still checks for a
        // duplicate key, although the key does not change.
        txn.db().execute(QStringLiteral("UPDATE nota_fiscal_compra SET manifestacao_realizada = ? WHERE id_nota_fiscal_compra = ?"),
                         {manifestacaoRealizada ? 1 : 0, id});
    } catch (const SqliteException& e) {
        SQFLiteHelper::throwable(e, e.stackTrace(), getTableName(), id, Operacao::Update);
    }
}

NotaFiscalCompraRepositoryLocal::NotaFiscalCompraRepositoryLocal() = default;
NotaFiscalCompraRepositoryLocal::~NotaFiscalCompraRepositoryLocal() = default;

// The header declares these three as extern templates, so other units including it rely on the
// code generated here; dropping a line would leave them with unresolved symbols at link time.
template class BaseRepositoryLocal<NotaFiscalCompraDto>;
template class EntityRepositoryLocal<NotaFiscalCompraDto>;
template class SingleTableRepositoryLocal<NotaFiscalCompraDto>;
