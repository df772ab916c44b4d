/*
 * Maps suppliers to and from their table and reads them joined with their city. The column lists
 * produce the aliases of the SELECT, and fromMap() reads rows by those same aliases, so a new
 * column has to be added to the schema, the list, toMap() and fromMap() together. Reads go through
 * getFull(), which builds the SQL and its arguments side by side; getByCpfCnpj() is a thin query
 * on top of it. Writing stores the city as an id and leaves the city's own row alone.
 */
#include "modules/fornecedor/repositories/fornecedor_repository_local.h"

#include "modules/fornecedor/repositories/fornecedor_schema.h"
#include "shared/sqflite/table_schema.h"

namespace {

// None becomes an invalid QVariant, which stands for NULL in the column map.
QVariant texto(const std::optional<QString>& t) { return t ? QVariant(*t) : QVariant(); }

// A text of spaces counts as missing too.
bool semTexto(const std::optional<QString>& t) { return !t || t->trimmed().isEmpty(); }

const QStringList& colunasFornecedor()
{
    static const QStringList c{QStringLiteral("id_fornecedor"), QStringLiteral("data_hora_criado"),
                               QStringLiteral("data_hora_deletado"), QStringLiteral("data_hora_ultima_alteracao"),
                               QStringLiteral("razao_social"), QStringLiteral("nome_fantasia"),
                               QStringLiteral("cpf_cnpj"), QStringLiteral("inscricao_estadual"),
                               QStringLiteral("fone"), QStringLiteral("logradouro"),
                               QStringLiteral("numero"), QStringLiteral("cep"),
                               QStringLiteral("complemento"), QStringLiteral("bairro"),
                               QStringLiteral("id_cidade")};
    return c;
}

const QStringList& colunasCidade()
{
    static const QStringList c{QStringLiteral("id_cidade"), QStringLiteral("data_hora_criado"),
                               QStringLiteral("data_hora_deletado"), QStringLiteral("data_hora_ultima_alteracao"),
                               QStringLiteral("codigo_cidade"), QStringLiteral("descricao"),
                               QStringLiteral("sigla_estado")};
    return c;
}

// Both tables have id_cidade and the data_hora columns, so each column gets its table's name as a
// prefix: cidade.descricao is read as cidade_descricao. Without the aliases the two sets could not
// be told apart by name.
QString selecao()
{
    QStringList partes;
    for (const QString& c : colunasFornecedor()) partes << QStringLiteral("fornecedor.%1 AS fornecedor_%1").arg(c);
    for (const QString& c : colunasCidade()) partes << QStringLiteral("cidade.%1 AS cidade_%1").arg(c);
    return partes.join(QStringLiteral(", "));
}

}  // namespace

// Makes the table alone; the duplicate checks come from createTrigger(), which has to be called
// separately.
void FornecedorRepositoryLocal::create(Batch& batch) const { fornecedorTable().create(batch); }

void FornecedorRepositoryLocal::createTrigger(Batch& batch) { createFornecedorTriggers(batch); }

ColumnValues FornecedorRepositoryLocal::toMap(const FornecedorDto& r) const
{
    ColumnValues m = baseToMap(r.base);
    m.push_back({QStringLiteral("razao_social"), texto(r.razaoSocial)});
    m.push_back({QStringLiteral("nome_fantasia"), texto(r.nomeFantasia)});
    m.push_back({QStringLiteral("cpf_cnpj"), r.cpfCnpj});
    m.push_back({QStringLiteral("inscricao_estadual"), texto(r.inscricaoEstadual)});
    m.push_back({QStringLiteral("fone"), texto(r.fone)});
    // Without an address the pointer is null and the address columns are still listed, as NULL.
    // The map thus has the same columns for each supplier, and old address values are not silently
    // left out of an update.
    const EnderecoDto* e = r.endereco ? &*r.endereco : nullptr;
    m.push_back({QStringLiteral("logradouro"), e ? texto(e->logradouro) : QVariant()});
    m.push_back({QStringLiteral("numero"), e ? texto(e->numero) : QVariant()});
    m.push_back({QStringLiteral("cep"), e ? texto(e->cep) : QVariant()});
    m.push_back({QStringLiteral("complemento"), e ? texto(e->complemento) : QVariant()});
    m.push_back({QStringLiteral("bairro"), e ? texto(e->bairro) : QVariant()});
    m.push_back({QStringLiteral("id_cidade"), e && e->cidade ? texto(e->cidade->base.id) : QVariant()});
    return m;
}

FornecedorDto FornecedorRepositoryLocal::fromMap(const Row& row) const
{
    FornecedorDto r;
    r.base.id = row.optText(u"fornecedor_id_fornecedor");
    r.base.dataHoraCriado = DbTime::fromVariant(row.value(u"fornecedor_data_hora_criado"));
    r.base.dataHoraDeletado = DbTime::fromVariant(row.value(u"fornecedor_data_hora_deletado"));
    r.base.dataHoraUltimaAlteracao = DbTime::fromVariant(row.value(u"fornecedor_data_hora_ultima_alteracao"));
    r.razaoSocial = row.optText(u"fornecedor_razao_social");
    r.nomeFantasia = row.optText(u"fornecedor_nome_fantasia");
    r.cpfCnpj = row.text(u"fornecedor_cpf_cnpj");
    r.inscricaoEstadual = row.optText(u"fornecedor_inscricao_estadual");
    r.fone = row.optText(u"fornecedor_fone");
    EnderecoDto e;
    e.logradouro = row.optText(u"fornecedor_logradouro");
    e.numero = row.optText(u"fornecedor_numero");
    e.cep = row.optText(u"fornecedor_cep");
    e.complemento = row.optText(u"fornecedor_complemento");
    e.bairro = row.optText(u"fornecedor_bairro");
    // Tests the joined city's key, not the supplier's own id_cidade. The supplier may still hold
    // the id of a deleted city, for which the join returns NULL in these columns.
    if (!row.isNull(u"cidade_id_cidade")) {
        CidadeDto c;
        c.base.id = row.optText(u"cidade_id_cidade");
        c.base.dataHoraCriado = DbTime::fromVariant(row.value(u"cidade_data_hora_criado"));
        c.base.dataHoraDeletado = DbTime::fromVariant(row.value(u"cidade_data_hora_deletado"));
        c.base.dataHoraUltimaAlteracao = DbTime::fromVariant(row.value(u"cidade_data_hora_ultima_alteracao"));
        // Checked for NULL first, so a missing code stays unset instead of being read as a number.
        if (!row.isNull(u"cidade_codigo_cidade")) c.codigoCidade = int(row.integer(u"cidade_codigo_cidade"));
        c.descricao = row.optText(u"cidade_descricao");
        c.siglaEstado = row.optText(u"cidade_sigla_estado");
        e.cidade = std::move(c);
    }
    // The address is set even when all its columns are NULL, so a supplier stored without one
    // comes back with an empty address, not with none.
    r.endereco = std::move(e);
    return r;
}

// The sync flag is ignored: the same rules hold for local and synchronised records. The first rule
// broken throws, so one message is reported at a time.
void FornecedorRepositoryLocal::validate(const FornecedorDto& r, bool) const
{
    if (semTexto(r.nomeFantasia)) throw AppException(QStringLiteral("Informe o nome fantasia do fornecedor."));
    if (semTexto(r.razaoSocial)) throw AppException(QStringLiteral("Informe a razão social do fornecedor."));
    // One digit is enough here: "abc" is refused and "1" passes. The check of the number itself is
    // done by the form's validator.
    if (!std::any_of(r.cpfCnpj.cbegin(), r.cpfCnpj.cend(), [](QChar c) { return c.isDigit(); }))
        throw AppException(QStringLiteral("Informe o CPF/CNPJ do fornecedor."));
}

std::vector<FornecedorDto> FornecedorRepositoryLocal::getFull(const QueryOptions& options,
                                                              const std::function<bool(const FornecedorDto&)>& test) const
{
    QStringList condicoes;
    QVariantList args = options.whereArgs;
    // The brackets keep an OR in the caller's condition from escaping the conditions added below:
    // "a OR b" becomes "(a OR b) AND ...".
    if (!options.where.trimmed().isEmpty()) condicoes << QStringLiteral("(") + options.where + QStringLiteral(")");
    if (!options.deleted) condicoes << QStringLiteral("fornecedor.data_hora_deletado IS NULL");
    if (options.id) {
        condicoes << QStringLiteral("fornecedor.id_fornecedor = ?");
        // Placeholders are filled by position, so arguments are added in the order their marks
        // appear in the SQL: the caller's, then id, limit and offset.
        args << *options.id;
    }
    // The test for a deleted city belongs to the ON clause. In the WHERE clause it would drop the
    // whole supplier when its city is deleted, instead of returning it without a city.
    QString sql = QStringLiteral("SELECT ") + selecao() +
                  QStringLiteral(" FROM fornecedor LEFT JOIN cidade ON fornecedor.id_cidade = cidade.id_cidade "
                                 "AND cidade.data_hora_deletado IS NULL");
    if (!condicoes.isEmpty()) sql += QStringLiteral(" WHERE ") + condicoes.join(QStringLiteral(" AND "));
    sql += QStringLiteral(" ORDER BY fornecedor.data_hora_criado");
    if (options.limit || options.offset) {
        sql += QStringLiteral(" LIMIT ?");
        // SQLite accepts OFFSET only after LIMIT, and a negative limit means no limit. An offset
        // of 20 without a limit binds -1 and 20.
        args << (options.limit ? *options.limit : -1);
        if (options.offset) {
            sql += QStringLiteral(" OFFSET ?");
            args << *options.offset;
        }
    }
    // Inside a transaction its own database is used, so the query sees the writes not yet
    // committed. Otherwise the local pointer holds the shared database for the length of the loop.
    auto shared = options.txn ? nullptr : SQFLiteHelper::getDb();
    Database& db = options.txn ? options.txn->db() : *shared;
    std::vector<FornecedorDto> out;
    db.forEachRow(sql, args, [&](const Row& row) {
        FornecedorDto f = fromMap(row);
        // The test runs on rows the SQL has already limited: with a limit of 10 and 3 matches
        // among them, the result holds 3.
        if (!test || test(f)) out.push_back(std::move(f));
    });
    return out;
}

std::optional<FornecedorDto> FornecedorRepositoryLocal::getByCpfCnpj(const QString& cpfCnpj) const
{
    QueryOptions o;
    o.where = QStringLiteral("fornecedor.cpf_cnpj = ?");
    o.whereArgs = {cpfCnpj};
    // If several suppliers share the number, the ordering by creation time makes this the oldest.
    o.limit = 1;
    auto found = getFull(o);
    if (found.empty()) return std::nullopt;
    return std::move(found.front());
}

FornecedorRepositoryLocal::FornecedorRepositoryLocal() = default;
FornecedorRepositoryLocal::~FornecedorRepositoryLocal() = default;

// These match the extern template lines of the header: other files that include it rely on the
// code generated here, and would fail to link without it.
template class BaseRepositoryLocal<FornecedorDto>;
template class EntityRepositoryLocal<FornecedorDto>;
template class SingleTableRepositoryLocal<FornecedorDto>;
