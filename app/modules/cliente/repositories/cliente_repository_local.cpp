#include "modules/cliente/repositories/cliente_repository_local.h"

#include <QHash>

#include "modules/cliente/cliente_schema.h"
#include "modules/cliente/repositories/cliente_endereco_repository.h"
#include "shared/sqflite/cursor_time.h"
#include "shared/sqflite/table_schema.h"
#include "utilvano/extensions/string_extension.h"

namespace {

bool clienteBlank(const std::optional<QString>& t) { return !t || isNullOrWhiteSpace(*t); }

QVariant clienteTexto(const std::optional<QString>& t) { return t ? QVariant(*t) : QVariant(); }

// A column by name, looked for first at `hint`; the cursor, which only reads the joined query,
// takes it there.
std::optional<QString> clienteOpt(const Row& row, QStringView coluna, int hint)
{
    const QVariant* v = row.find(coluna, hint);
    if (!v || v->isNull()) return std::nullopt;
    return v->toString();
}

// RowCursor::optText, a stored text converted straight from its bytes.
std::optional<QString> clienteOpt(const RowCursor& row, QStringView, int hint)
{
    const QByteArrayView bytes = row.utf8(hint);
    if (!bytes.isNull()) return QString::fromUtf8(bytes);
    return row.optText(hint);
}

std::optional<QDateTime> clienteHora(const Row& row, QStringView coluna, int hint)
{
    const QVariant* v = row.find(coluna, hint);
    return v ? DbTime::fromVariant(*v) : std::nullopt;
}

std::optional<QDateTime> clienteHora(const RowCursor& row, QStringView, int hint, DbTime::CacheHoras* horas)
{
    return horas ? horas->coluna(row, hint) : DbTime::fromCursor(row, hint);
}

std::optional<QDateTime> clienteHora(const Row& row, QStringView coluna, int hint, DbTime::CacheHoras*)
{
    return clienteHora(row, coluna, hint);
}

// `horas`: the times already read by the same query (a cursor's only).
template <typename Fonte>
void lerCliente(ClienteDto& c, const Fonte& row, DbTime::CacheHoras* horas = nullptr)
{
    c.base.id = clienteOpt(row, u"cliente_id_cliente", 0);
    c.base.dataHoraCriado = clienteHora(row, u"cliente_data_hora_criado", 1, horas);
    c.base.dataHoraDeletado = clienteHora(row, u"cliente_data_hora_deletado", 2, horas);
    c.base.dataHoraUltimaAlteracao = clienteHora(row, u"cliente_data_hora_ultima_alteracao", 3, horas);
    c.nome = clienteOpt(row, u"cliente_nome", 4);
    c.email = clienteOpt(row, u"cliente_email", 5);
    c.cnpj = clienteOpt(row, u"cliente_cnpj", 6);
    c.cpf = clienteOpt(row, u"cliente_cpf", 7);
    c.rg = clienteOpt(row, u"cliente_rg", 8);
    c.fone = clienteOpt(row, u"cliente_fone", 9);
    c.inscricaoEstadual = clienteOpt(row, u"cliente_inscricao_estadual", 10);
}

// A document is complete when it is the punctuated form of its 11 (CPF) or 14 (CNPJ) digits.
bool documentoCompleto(const QString& documento, int digitos)
{
    const QString numeros = StringExtension::extractNumbers(documento);
    return numeros.size() == digitos && documento == StringExtension::formatCpfCnpj(numeros);
}

// The joined query's columns, in this order; fromMap looks for each where it is listed.
const QString& colunasConsulta()
{
    static const QString sql = [] {
        QStringList cols;
        for (const char* c : {"id_cliente", "data_hora_criado", "data_hora_deletado", "data_hora_ultima_alteracao", "nome",
                              "email", "cnpj", "cpf", "rg", "fone", "inscricao_estadual"})
            cols << QStringLiteral("cliente.%1 AS cliente_%1").arg(QLatin1String(c));
        for (const char* c : {"id_cliente_endereco", "data_hora_criado", "data_hora_deletado", "data_hora_ultima_alteracao",
                              "logradouro", "numero", "cep", "complemento", "bairro", "ponto_referencia", "id_cliente",
                              "principal", "nome"})
            cols << QStringLiteral("cliente_endereco.%1 AS cliente_endereco_%1").arg(QLatin1String(c));
        for (const char* c : {"id_cidade", "data_hora_criado", "data_hora_deletado", "data_hora_ultima_alteracao",
                              "codigo_cidade", "descricao", "sigla_estado"})
            cols << QStringLiteral("cidade.%1 AS cidade_%1").arg(QLatin1String(c));
        return cols.join(QStringLiteral(", "));
    }();
    return sql;
}

constexpr int kColIdEndereco = 11;

}  // namespace

ClienteRepositoryLocal::ClienteRepositoryLocal() : enderecos_(std::make_shared<ClienteEnderecoRepository>())
{
    children_.push_back(enderecos_);
}

void ClienteRepositoryLocal::create(Batch& batch) const { clienteTable().create(batch); }

void ClienteRepositoryLocal::createTrigger(Batch& batch) { createClienteTriggers(batch); }

void ClienteRepositoryLocal::validate(const ClienteDto& r, bool sincronizacao) const
{
    if (clienteBlank(r.nome)) throw AppException(QStringLiteral("Informe o nome do cliente."));
    if (!clienteBlank(r.cnpj) && !clienteBlank(r.rg)) throw AppException(QStringLiteral("Pessoa jurídica não pode possuir RG."));
    // Documents are looked up by their exact punctuated text, so an incomplete or unpunctuated
    // one would never be found again. What the centralised base already accepted is stored.
    if (sincronizacao) return;
    if (!clienteBlank(r.cpf) && !documentoCompleto(*r.cpf, 11)) throw AppException(QStringLiteral("CPF/CNPJ inválido"));
    if (!clienteBlank(r.cnpj) && !documentoCompleto(*r.cnpj, 14)) throw AppException(QStringLiteral("CPF/CNPJ inválido"));
}

ColumnValues ClienteRepositoryLocal::toMap(const ClienteDto& r) const
{
    ColumnValues m = baseToMap(r.base);
    m.reserve(m.size() + 7);
    m.push_back({QStringLiteral("nome"), clienteTexto(r.nome)});
    m.push_back({QStringLiteral("email"), clienteTexto(r.email)});
    m.push_back({QStringLiteral("cnpj"), clienteTexto(r.cnpj)});
    m.push_back({QStringLiteral("cpf"), clienteTexto(r.cpf)});
    m.push_back({QStringLiteral("inscricao_estadual"), clienteTexto(r.inscricaoEstadual)});
    m.push_back({QStringLiteral("rg"), clienteTexto(r.rg)});
    m.push_back({QStringLiteral("fone"), clienteTexto(r.fone)});
    return m;
}

ClienteDto ClienteRepositoryLocal::fromMap(const Row& row) const
{
    ClienteDto c;
    lerCliente(c, row);
    return c;
}

std::vector<ClienteDto> ClienteRepositoryLocal::getFull(const QueryOptions& options,
                                                        const std::function<bool(const ClienteDto&)>& test) const
{
    QStringList condicoes;
    QVariantList args = options.whereArgs;
    if (!options.where.trimmed().isEmpty()) condicoes << QStringLiteral("(") + options.where + QStringLiteral(")");
    if (!options.deleted) condicoes << QStringLiteral("cliente.data_hora_deletado IS NULL");
    if (options.id) {
        condicoes << QStringLiteral("cliente.id_cliente = ?");
        args << *options.id;
    }
    QString interna = QStringLiteral("SELECT * FROM cliente");
    if (!condicoes.isEmpty()) interna += QStringLiteral(" WHERE ") + condicoes.join(QStringLiteral(" AND "));
    if (options.limit || options.offset) {
        interna += QStringLiteral(" LIMIT ?");
        args << (options.limit ? *options.limit : -1);
        if (options.offset) {
            interna += QStringLiteral(" OFFSET ?");
            args << *options.offset;
        }
    }
    const QString filtroEndereco = options.deleted ? QString() : QStringLiteral(" AND cliente_endereco.data_hora_deletado IS NULL");
    const QString filtroCidade = options.deleted ? QString() : QStringLiteral(" AND cidade.data_hora_deletado IS NULL");
    // The id after the name keeps one customer's rows together when two share a name. The join is
    // left open to an index on the addresses' customer (one customer then costs a lookup, not a
    // scan of every address); without one it costs about what a scan does. Reading the addresses
    // apart, one query per chunk of customer ids, measured about twice as slow as this join.
    const QString sql = QStringLiteral("SELECT ") + colunasConsulta() + QStringLiteral(" FROM (") + interna +
                        QStringLiteral(") AS cliente LEFT JOIN cliente_endereco ON cliente_endereco.id_cliente = cliente.id_cliente") +
                        filtroEndereco + QStringLiteral(" LEFT JOIN cidade ON cidade.id_cidade = cliente_endereco.id_cidade") +
                        filtroCidade +
                        QStringLiteral(" ORDER BY cliente_nome, cliente_id_cliente, cliente_endereco_principal = 0, "
                                       "cliente_endereco_nome");

    std::vector<ClienteDto> out;
    ClienteEnderecoRepository::Leitura leitura;
    auto shared = options.txn ? nullptr : SQFLiteHelper::getDb();
    Database& db = options.txn ? options.txn->db() : *shared;
    // A read of the whole list makes room for every customer first: moving thousands of built
    // records as the list grows cost more than this count. A filtered read would run its
    // conditions twice for a few rows.
    if (options.where.trimmed().isEmpty() && !options.id)
        out.reserve(static_cast<size_t>(
            db.scalar(QStringLiteral("SELECT COUNT(*) FROM (") + interna + QLatin1Char(')'), args).toLongLong()));
    // Ordered by name and then id, one customer's rows come one after another: a row belongs to
    // the last customer built or starts the next one, with no lookup among those built. The ids
    // are compared as stored, so a customer's second row costs no text.
    std::string ultimo;
    bool primeiro = true;
    // By position straight from the statement: the columns are those of colunasConsulta, in order.
    db.forEachCursor(sql, args, [&](const RowCursor& row) {
        QByteArrayView id = row.utf8(0);
        QByteArray comoTexto;  // an id stored as another type compares by its text
        if (id.isNull()) {
            comoTexto = row.text(0).toUtf8();
            id = comoTexto;
        }
        if (primeiro || id != QByteArrayView(ultimo.data(), qsizetype(ultimo.size()))) {
            lerCliente(out.emplace_back(), row, &leitura.horas);
            ultimo.assign(id.data(), size_t(id.size()));
            primeiro = false;
        }
        if (row.isNull(kColIdEndereco)) return;
        ClienteDto& cliente = out.back();
        leitura.idCliente = &cliente.base.id;
        leitura.idClienteLido = row.utf8(0);
        std::vector<ClienteEnderecoDto>& enderecos = cliente.clienteEnderecos;
        if (enderecos.empty()) enderecos.reserve(2);  // most have one or two: no move of the first
        enderecos.push_back(enderecos_->fromCursor(row, leitura));
    });
    if (test) std::erase_if(out, [&](const ClienteDto& c) { return !test(c); });
    return out;
}

std::vector<ClienteSimplesDto> ClienteRepositoryLocal::getAllSimple() const
{
    std::vector<ClienteSimplesDto> out;
    SQFLiteHelper::getDb()->forEachRow(
        QStringLiteral("SELECT id_cliente AS cliente_id_cliente, data_hora_criado AS cliente_data_hora_criado, "
                       "data_hora_deletado AS cliente_data_hora_deletado, "
                       "data_hora_ultima_alteracao AS cliente_data_hora_ultima_alteracao, nome AS cliente_nome, "
                       "cnpj AS cliente_cnpj, cpf AS cliente_cpf, fone AS cliente_fone FROM cliente "
                       "WHERE cliente.data_hora_deletado IS NULL ORDER BY nome"),
        {}, [&](const Row& row) {
            ClienteSimplesDto s;
            s.base.id = clienteOpt(row, u"cliente_id_cliente", 0);
            s.base.dataHoraCriado = clienteHora(row, u"cliente_data_hora_criado", 1);
            s.base.dataHoraDeletado = clienteHora(row, u"cliente_data_hora_deletado", 2);
            s.base.dataHoraUltimaAlteracao = clienteHora(row, u"cliente_data_hora_ultima_alteracao", 3);
            s.nome = clienteOpt(row, u"cliente_nome", 4);
            s.cnpj = clienteOpt(row, u"cliente_cnpj", 5);
            s.cpf = clienteOpt(row, u"cliente_cpf", 6);
            s.fone = clienteOpt(row, u"cliente_fone", 7);
            out.push_back(std::move(s));
        });
    return out;
}

std::vector<ClienteDto> ClienteRepositoryLocal::getByTelefone(const std::optional<QString>& fone) const
{
    // Only digits reach the pattern, bound, so nothing of the typed text is SQL or a wildcard.
    const QString digitos = fone ? StringExtension::extractNumbers(*fone) : QString();
    QueryOptions o;
    o.where = QStringLiteral(
        "REPLACE(REPLACE(REPLACE(REPLACE(cliente.fone, '(', ''), ')', ''), '-', ''), ' ', '') LIKE ? ESCAPE '\\'");
    o.whereArgs = {QStringLiteral("%") + digitos + QStringLiteral("%")};
    o.limit = kLimiteBuscaTelefone;
    return getFull(o);
}

ClienteRepositoryLocal::~ClienteRepositoryLocal() = default;

template class BaseRepositoryLocal<ClienteDto>;
template class EntityRepositoryLocal<ClienteDto>;
template class ParentTableRepositoryLocal<ClienteDto>;
