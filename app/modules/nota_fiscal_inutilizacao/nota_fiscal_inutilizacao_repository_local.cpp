/*
 * Stores voids in SQLite and answers which numbers are still free. A void is written first with
 * its signed request alone and completed later with the authority's answer; the columns
 * xml_enviado and xml_retornado together tell the two states apart. Range checks come in two
 * kinds: numeracoesNaoUtilizadas() looks at one environment, while jaInutilizada() ignores the
 * environment because the unique keys do too. The pending queries and the deletion share one
 * condition, so they agree on what pending means.
 */
#include "modules/nota_fiscal_inutilizacao/nota_fiscal_inutilizacao_repository_local.h"

// The second argument is ignored, so records that arrive by synchronisation must meet the same
// rules as typed ones.
void NotaFiscalInutilizacaoRepositoryLocal::validate(const NotaFiscalInutilizacaoDto& r, bool) const
{
    if (r.modelo != EnumModelo::NFCe && r.modelo != EnumModelo::NFe)
        throw AppException(QStringLiteral("A inutilização para o modelo \"%1\" não foi implementada.").arg(static_cast<int>(r.modelo)));
    if (r.justificativa.size() < 15) throw AppException(QStringLiteral("A justificativa deve conter no mínimo 15 caracteres."));
    if (r.numeracaoInicial > r.numeracaoFinal)
        throw AppException(QStringLiteral("A numeração inicial não deve ser maior que a numeração final."));
}

// Both times are turned into text by DbTime and compared as text. The exclusive end lets periods
// follow each other without overlap: a void stamped exactly at the border falls only in the later
// one.
std::vector<NotaFiscalInutilizacaoDto> NotaFiscalInutilizacaoRepositoryLocal::getByFilters(const QDateTime& inicio, const QDateTime& fim,
                                                                                           bool fimExclusivo) const
{
    QueryOptions o;
    o.where = fimExclusivo ? QStringLiteral("data_inutilizacao >= ? AND data_inutilizacao < ?")
                           : QStringLiteral("data_inutilizacao >= ? AND data_inutilizacao <= ?");
    o.whereArgs = {DbTime::toText(inicio), DbTime::toText(fim)};
    return getFull(o);
}

std::vector<int> NotaFiscalInutilizacaoRepositoryLocal::numeracoesNaoUtilizadas(EnumModelo modelo, int serie, int inicial, int final,
                                                                                bool producao) const
{
    return numeracoesNaoUtilizadas(*SQFLiteHelper::getDb(), modelo, serie, inicial, final, producao);
}

// The recursive part starts at `inicial` and adds 1 while below `final`, so 5 to 3 still yields 5;
// numbers below 1 are dropped. With 1 to 5 asked, a note numbered 2 and a void of 3 to 4, the
// result is 1 and 5. A note frees its number only when its situacao is 4 and it is also marked
// deleted.
std::vector<int> NotaFiscalInutilizacaoRepositoryLocal::numeracoesNaoUtilizadas(Database& db, EnumModelo modelo, int serie, int inicial,
                                                                                int final, bool producao)
{
    // A void counts for the environment of its request; one stored without its request counts
    // for both, so a number it may cover is never offered again.
    static const QString sql = QStringLiteral(
        "WITH RECURSIVE numeracao(x) AS (SELECT ? UNION ALL SELECT x + 1 FROM numeracao WHERE x < ?) "
        "SELECT x AS numero FROM numeracao "
        "WHERE x > 0 "
        "AND NOT EXISTS (SELECT 1 FROM nota_fiscal_inutilizacao i WHERE i.serie = ? AND i.modelo = ? "
        "AND i.numeracao_inicial <= x AND i.numeracao_final >= x AND i.data_hora_deletado IS NULL "
        "AND (i.xml_enviado IS NULL OR instr(CAST(i.xml_enviado AS TEXT), ?) > 0)) "
        "AND NOT EXISTS (SELECT 1 FROM nota_fiscal n WHERE n.serie = ? AND n.modelo = ? AND n.numero = x "
        "AND n.is_ambiente_producao = ? AND (n.situacao <> 4 OR n.data_hora_deletado IS NULL)) "
        "ORDER BY x");
    // The environment of a void is looked up as this exact piece of text inside its stored
    // request, so the element must be stored without a prefix or inner spaces to match.
    const QString tpAmb = QStringLiteral("<tpAmb>%1</tpAmb>").arg(producao ? 1 : 2);
    // The order follows the question marks in the text above. The model is bound twice in
    // different forms: its value for the table of voids, its code for the table of notes.
    const std::vector<Row> rows = db.query(
        sql, {inicial, final, serie, Modelo::valor(modelo), tpAmb, serie, Modelo::codigo(modelo), producao ? 1 : 0});
    std::vector<int> out;
    out.reserve(rows.size());
    for (const Row& r : rows) out.push_back(static_cast<int>(r.integer(u"numero")));
    return out;
}

// Two ranges meet when each starts no later than the other ends: a live 120 to 125 blocks 125 to
// 130, as 120 <= 130 and 125 >= 125. A deleted 120 to 125 still blocks 120 to 122, whose first
// number is taken in the unique key, but not 121 to 124.
bool NotaFiscalInutilizacaoRepositoryLocal::jaInutilizada(EnumModelo modelo, int serie, int inicial, int final) const
{
    const QVariant v = SQFLiteHelper::getDb()->scalar(
        QStringLiteral("SELECT EXISTS(SELECT 1 FROM nota_fiscal_inutilizacao WHERE serie = ? AND modelo = ? AND "
                       "((data_hora_deletado IS NULL AND numeracao_inicial <= ? AND numeracao_final >= ?) "
                       "OR numeracao_inicial = ? OR numeracao_final = ?))"),
        {serie, Modelo::valor(modelo), final, inicial, inicial, final});
    return v.toInt() == 1;
}

namespace {
// Pending is derived from the columns, with no status of its own: saving the answer is what ends
// it.
const QString kPendente = QStringLiteral("data_hora_deletado IS NULL AND xml_enviado IS NOT NULL AND xml_retornado IS NULL");
}

// Limited to one device, so each device resolves the requests it sent itself and not those
// received from others.
std::vector<NotaFiscalInutilizacaoDto> INotaFiscalInutilizacaoRepositoryLocal::pendentes(const QString& idDispositivo) const
{
    QueryOptions o;
    o.where = kPendente + QStringLiteral(" AND id_dispositivo = ?");
    o.whereArgs = {idDispositivo};
    return getFull(o);
}

// Matches the exact range only: a pending 120 to 125 is not found when 120 to 124 is asked. The
// unique keys leave at most one such row, so the first is the answer.
std::optional<NotaFiscalInutilizacaoDto> INotaFiscalInutilizacaoRepositoryLocal::pendente(EnumModelo modelo, int serie, int inicial,
                                                                                        int final) const
{
    QueryOptions o;
    o.where = kPendente + QStringLiteral(" AND modelo = ? AND serie = ? AND numeracao_inicial = ? AND numeracao_final = ?");
    o.whereArgs = {Modelo::valor(modelo), serie, inicial, final};
    std::vector<NotaFiscalInutilizacaoDto> r = getFull(o);
    if (r.empty()) return std::nullopt;
    return std::move(r.front());
}

void INotaFiscalInutilizacaoRepositoryLocal::apagarPendente(const NotaFiscalInutilizacaoDto& record) const
{
    if (!record.base.id) return;
    // The pending condition is repeated in the deletion, so a row that has received its answer in
    // the meantime survives. The row is really removed, because one merely marked deleted would
    // still occupy the unique keys.
    SQFLiteHelper::getDb()->execute(QStringLiteral("DELETE FROM nota_fiscal_inutilizacao WHERE id_nota_fiscal_inutilizacao = ? AND ") + kPendente,
                                    {*record.base.id});
}

NotaFiscalInutilizacaoRepositoryLocal::NotaFiscalInutilizacaoRepositoryLocal() = default;
NotaFiscalInutilizacaoRepositoryLocal::~NotaFiscalInutilizacaoRepositoryLocal() = default;

// These match the extern template declarations in the header: the base class code is generated
// here once, and other units link to it.
template class BaseRepositoryLocal<NotaFiscalInutilizacaoDto>;
template class EntityRepositoryLocal<NotaFiscalInutilizacaoDto>;
template class SingleTableRepositoryLocal<NotaFiscalInutilizacaoDto>;
