/*
 * Reads cities from the local table and guards what is written to it, on two levels. validate
 * checks a single record in C++, while the triggers check it against other rows inside SQLite,
 * where a failed check aborts the statement with its message. The list lookups only build a
 * QueryOptions and go through getFull, which maps columns by position. The search by description
 * compares names in C++ row by row, and the lookup inside a transaction queries that transaction's
 * own connection.
 */
#include "modules/cidade/cidade_repository_local.h"

#include "shared/sqflite/cursor_reader.h"
#include "utilvano/extensions/string_extension.h"

namespace {

// Nothing is trimmed: a text of spaces counts as filled.
bool notEmpty(const std::optional<QString>& text) { return text && !text->isEmpty(); }

// An absent text is bound as SQL NULL, and "id_cidade = NULL" matches no row, so a record without
// an id ends in "Cidade não encontrada".
QVariant optionalVariant(const std::optional<QString>& text) { return text ? QVariant(*text) : QVariant(); }

}  // namespace

void CidadeRepositoryLocal::createTrigger(Batch& batch)
{
    // Both "%1" marks take the same extra condition, empty for the insert trigger. TRIM makes "
    // Campinas" collide with "Campinas" in the same state, but case and accents still tell names
    // apart. Deleted rows are left out, so their names and codes can be used again.
    const QString unicidade = QStringLiteral(
        "SELECT RAISE(ABORT, 'Já existe uma cidade cadastrada com esta descrição para este estado.') "
        "WHERE EXISTS (SELECT 1 FROM cidade WHERE cidade.data_hora_deletado IS NULL%1 "
        "AND TRIM(cidade.descricao) = TRIM(new.descricao) AND cidade.sigla_estado = new.sigla_estado); "
        "SELECT RAISE(ABORT, 'Já existe uma cidade cadastrada com este código IBGE.') "
        "WHERE EXISTS (SELECT 1 FROM cidade WHERE cidade.data_hora_deletado IS NULL%1 "
        "AND cidade.codigo_cidade = new.codigo_cidade); ");
    // Before the insert the new row is not in the table yet, so a match is always another row.
    batch.add(QStringLiteral("CREATE TRIGGER cidade_insert_validate BEFORE INSERT ON cidade "
                             "WHEN new.data_hora_deletado IS NULL BEGIN ") +
              unicidade.arg(QString()) + QStringLiteral("END"));
    // After the update the row already holds its new values and would match itself, hence the
    // condition on id_cidade. Clearing data_hora_deletado also fires this trigger, so a restored
    // city is checked against the live ones.
    batch.add(QStringLiteral("CREATE TRIGGER cidade_update_validate AFTER UPDATE ON cidade "
                             "WHEN new.data_hora_deletado IS NULL BEGIN ") +
              unicidade.arg(QStringLiteral(" AND cidade.id_cidade <> new.id_cidade")) + QStringLiteral("END"));

    // Only references from rows that are not deleted block the deletion.
    const QString emUso = QStringLiteral(
        "SELECT RAISE(ABORT, 'Há cliente(s) utilizando esta cidade.') "
        "WHERE EXISTS (SELECT 1 FROM cliente_endereco WHERE "
        "cliente_endereco.data_hora_deletado IS NULL AND cliente_endereco.id_cidade = new.id_cidade); "
        "SELECT RAISE(ABORT, 'A empresa está utilizando esta cidade.') "
        "WHERE EXISTS (SELECT 1 FROM dados_empresa WHERE "
        "dados_empresa.data_hora_deletado IS NULL AND dados_empresa.id_cidade = new.id_cidade); "
        // A supplier would otherwise be read without its city and lose it at its next save.
        "SELECT RAISE(ABORT, 'Há fornecedor(es) utilizando esta cidade.') "
        "WHERE EXISTS (SELECT 1 FROM fornecedor WHERE "
        "fornecedor.data_hora_deletado IS NULL AND fornecedor.id_cidade = new.id_cidade); ");
    // Deleting a city here means setting data_hora_deletado, so the check hangs on an update of
    // that column and not on DELETE. RAISE(ABORT) undoes the update, and the city stays live.
    batch.add(QStringLiteral("CREATE TRIGGER cidade_delete_validate AFTER UPDATE OF data_hora_deletado ON cidade "
                             "WHEN new.data_hora_deletado IS NOT NULL BEGIN ") +
              emUso + QStringLiteral("END"));
}

void CidadeRepositoryLocal::validate(const CidadeDto& r, bool) const
{
    // An absent code becomes 0 and fails the range check with the same message. Only seven digits
    // pass: 999999 and 10000000 are refused, 1000000 and 9999999 accepted.
    const int codigo = r.codigoCidade.value_or(0);
    if (codigo <= 999999 || codigo > 9999999) throw AppException(QStringLiteral("Código IBGE inválido"));
    if (!notEmpty(r.descricao)) throw AppException(QStringLiteral("Descrição da cidade inválida"));
    if (!notEmpty(r.siglaEstado)) throw AppException(QStringLiteral("UF inválida"));
}

std::vector<CidadeDto> CidadeRepositoryLocal::getFull(const QueryOptions& options,
                                                      const std::function<bool(const CidadeDto&)>& test) const
{
    // The order of these columns is a contract with the reader below: base fields first, then
    // code, name and state. A column added or moved here must be added or moved there too.
    static const QString colunas = baseColumns(QStringLiteral("cidade")) + QStringLiteral(", codigo_cidade, descricao, sigla_estado");
    TextoRepetido uf;  // the seeded cities come state by state
    return lerPorPosicao<CidadeDto>(getTableName(), getIdColumnName(), colunas, options, test, [&uf](CursorReader& r) {
        CidadeDto c;
        c.base = r.base();
        // Each read advances the position, so the statements cannot be reordered.
        r >> c.codigoCidade >> c.descricao;
        c.siglaEstado = uf.ler(r.row(), r.next());
        return c;
    });
}

std::optional<CidadeDto> CidadeRepositoryLocal::getByCodigoCidade(int codigoCidade) const
{
    QueryOptions o;
    o.where = QStringLiteral("codigo_cidade = ?");
    o.whereArgs = {codigoCidade};
    o.limit = 1;
    auto found = getFull(o);
    if (found.empty()) return std::nullopt;
    return std::move(found.front());
}

QString CidadeRepositoryLocal::normalizarDescricao(const QString& descricao)
{
    // "Olho d'Água" and "OLHO DAGUA" both become "olho dagua". Both sides of a comparison must
    // pass through here.
    return removerAcentos(descricao).remove(QLatin1Char('\'')).toLower();
}

std::optional<CidadeDto> CidadeRepositoryLocal::getByDescription(const QString& descricao,
                                                                  const std::optional<QString>& siglaEstado) const
{
    QueryOptions o;
    // The state narrows the rows in SQL and is compared exactly; only the name gets the loose
    // comparison.
    if (notEmpty(siglaEstado)) {
        o.where = QStringLiteral("sigla_estado = ?");
        o.whereArgs = {*siglaEstado};
    }
    const QString procurado = normalizarDescricao(descricao);
    std::optional<CidadeDto> found;
    // Streams the rows and stops looking at the first match instead of mapping the whole table.
    const BuiltQuery q = buildSelect(getTableName(), getIdColumnName(), o, {});
    SQFLiteHelper::getDb()->forEachRow(q.sql, q.args, [&](const Row& row) {
        // Once a match is held, later rows return here without being normalised or mapped, so the
        // first match in row order wins.
        if (found) return;
        if (normalizarDescricao(row.text(u"descricao")) == procurado) found = fromMap(row);
    });
    return found;
}

std::vector<CidadeDto> CidadeRepositoryLocal::getByFilters(const std::optional<QString>& descricao,
                                                           const std::optional<QString>& siglaEstado) const
{
    QStringList conditions;
    QueryOptions o;
    // Each condition is added together with its argument, which keeps the "?" marks and the values
    // in the same order. With both given the text is "descricao = ? AND sigla_estado = ?"; with
    // neither it is empty and nothing is filtered.
    if (notEmpty(descricao)) {
        conditions << QStringLiteral("descricao = ?");
        o.whereArgs << *descricao;
    }
    if (notEmpty(siglaEstado)) {
        conditions << QStringLiteral("sigla_estado = ?");
        o.whereArgs << *siglaEstado;
    }
    o.where = conditions.join(QStringLiteral(" AND "));
    return getFull(o);
}

std::vector<CidadeDto> CidadeRepositoryLocal::getContainsCodigoCidade(int numero) const
{
    QueryOptions o;
    // Only digits (and perhaps a minus sign) go into the pattern, so nothing needs escaping.
    o.where = QStringLiteral("codigo_cidade LIKE ?");
    // LIKE compares the code as text: 355 gives "%355%", which finds 3550308.
    o.whereArgs = {QLatin1Char('%') + QString::number(numero) + QLatin1Char('%')};
    return getFull(o);
}

CidadeDto CidadeRepositoryLocal::getByIdInTransaction(const CidadeDto& cidade, Transaction& txn) const
{
    // Queried through the transaction's connection, so changes it has not committed yet are seen;
    // there is no condition on data_hora_deletado.
    const auto rows = txn.db().query(QStringLiteral("SELECT * FROM cidade WHERE id_cidade = ?;"),
                                     {optionalVariant(cidade.base.id)});
    if (rows.empty()) throw AppException(QStringLiteral("Cidade não encontrada"));
    return fromMap(rows.front());
}

CidadeRepositoryLocal::CidadeRepositoryLocal() = default;
CidadeRepositoryLocal::~CidadeRepositoryLocal() = default;

// The header declares these templates extern, so files including it do not instantiate them and
// rely on the definitions produced here; removing one breaks the link.
template class BaseRepositoryLocal<CidadeDto>;
template class EntityRepositoryLocal<CidadeDto>;
template class SingleTableRepositoryLocal<CidadeDto>;
