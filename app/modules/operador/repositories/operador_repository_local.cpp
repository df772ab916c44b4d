/*
 * Maps operators to rows of the local table and back, validates them and looks them up by login.
 * toMap() and fromMap() mirror each other, encrypting the password on the way in and decrypting it
 * on the way out, so a change to one needs the same change in the other. The reads here go through
 * the inherited getFull(). redefinirSenha() opens its own transaction for the operator and its
 * synchronisation entry.
 */
#include "modules/operador/repositories/operador_repository_local.h"

#include "modules/operador/repositories/operador_schema.h"
#include "shared/exceptions/shared_exceptions.h"
#include "shared/repositories/base_centralizada_context.h"
#include "shared/sqflite/db_time.h"
#include "shared/sqflite/sqflite_helper.h"
#include "shared/sqflite/sqlite_database.h"
#include "shared/sqflite/table_schema.h"
#include "utilvano/utils/encrypt.h"

QString descricaoFuncaoOperador(EnumFuncaoOperador funcao)
{
    switch (funcao) {
    case EnumFuncaoOperador::admin: return QStringLiteral("Administrador");
    case EnumFuncaoOperador::caixa: return QStringLiteral("Caixa");
    case EnumFuncaoOperador::atendente: return QStringLiteral("Atendente");
    }
    // Reached when the value matches none of the cases, as a cast from an integer can produce; the
    // result is a null string.
    return {};
}

std::optional<EnumFuncaoOperador> funcaoOperadorByValue(std::optional<qint64> value)
{
    // Accepts 0 to 2; -1, 3 or no value gives none instead of a cast to a role that does not
    // exist. A new role needs this bound raised and a case in the switch above.
    if (!value || *value < 0 || *value > 2) return std::nullopt;
    return static_cast<EnumFuncaoOperador>(*value);
}

namespace {
bool vazio(const std::optional<QString>& text) { return !text || text->trimmed().isEmpty(); }
}  // namespace

void OperadorRepositoryLocal::create(Batch& batch) const { operadorTable().create(batch); }

void OperadorRepositoryLocal::createTrigger(Batch& batch) { createOperadorTriggers(batch); }

ColumnValues OperadorRepositoryLocal::toMap(const OperadorDto& r) const
{
    ColumnValues m = baseToMap(r.base);
    // A missing name is stored as NULL, not as empty text.
    m.push_back({QStringLiteral("nome"), r.nome ? QVariant(*r.nome) : QVariant()});
    m.push_back({QStringLiteral("login"), r.login});
    m.push_back({QStringLiteral("senha"), Encrypt::encrypt(r.senha)});
    m.push_back({QStringLiteral("funcao"), static_cast<int>(r.funcao)});
    m.push_back({QStringLiteral("comissao_percentual"), r.comissaoPercentual});
    return m;
}

OperadorDto OperadorRepositoryLocal::fromMap(const Row& row) const
{
    OperadorDto o;
    o.base = baseFromMap(row);
    o.nome = row.optText(u"nome");
    o.login = row.text(u"login");
    o.senha = Encrypt::decrypt(row.text(u"senha"));
    // NULL and a number out of range both end in the exception below, so a row with an unknown
    // role is refused instead of being given a default one.
    const std::optional<qint64> valor =
        row.isNull(u"funcao") ? std::nullopt : std::optional<qint64>(row.integer(u"funcao"));
    const std::optional<EnumFuncaoOperador> funcao = funcaoOperadorByValue(valor);
    if (!funcao) throw ErroEnumException(QStringLiteral("EnumFuncaoOperador"), row.text(u"funcao"));
    o.funcao = *funcao;
    o.comissaoPercentual = row.real(u"comissao_percentual", 0);
    return o;
}

// The checks run in order and the first failure is thrown, so one message is reported at a time.
// The commission bounds are inclusive: 0 and 100 pass, 100.5 does not.
void OperadorRepositoryLocal::validate(const OperadorDto& r, bool) const
{
    if (vazio(r.nome)) throw AppException(QStringLiteral("Informe o nome do usuário"));
    if (r.login.trimmed().isEmpty()) throw AppException(QStringLiteral("Informe o login do usuário"));
    if (r.senha.trimmed().isEmpty()) throw AppException(QStringLiteral("Informe a senha do usuário"));
    if (r.comissaoPercentual < 0) throw AppException(QStringLiteral("A comissão não pode ser menor que zero porcento"));
    if (r.comissaoPercentual > 100) throw AppException(QStringLiteral("A comissão não pode ser maior que cem porcento"));
}

std::vector<OperadorDto> OperadorRepositoryLocal::getAll(const QueryOptions& options,
                                                         const std::function<bool(const OperadorDto&)>& test) const
{
    // Works on a copy in which the caller's id, transaction and ordering are replaced, so the list
    // is always sorted by name. Other options, such as where and limit, still apply.
    QueryOptions o = options;
    o.id.reset();
    o.txn = nullptr;
    o.orderBy = QStringLiteral("nome");
    return getFull(o, test);
}

std::optional<OperadorDto> OperadorRepositoryLocal::getByLoginAndSenha(const QString& login, const QString& senha) const
{
    QueryOptions o;
    o.where = QStringLiteral("login = ? AND senha = ?");
    // The column holds encrypted text, so the password is encrypted before the comparison. This
    // relies on Encrypt::encrypt giving the same result for the same input.
    o.whereArgs = {login, Encrypt::encrypt(senha)};
    o.limit = 1;
    auto found = getFull(o);
    if (found.empty()) return std::nullopt;
    return std::move(found.front());
}

std::optional<OperadorDto> OperadorRepositoryLocal::getByLogin(const QString& login) const
{
    QueryOptions o;
    o.where = QStringLiteral("login = ?");
    // The login is passed on as given, without trimming.
    o.whereArgs = {login};
    o.limit = 1;
    auto found = getFull(o);
    if (found.empty()) return std::nullopt;
    return std::move(found.front());
}

void OperadorRepositoryLocal::redefinirSenha(OperadorDto& operador)
{
    const bool ativada = BaseCentralizadaContext::ativada();
    auto db = SQFLiteHelper::getDb();
    // The operator and the synchronisation entry are written in the same transaction, so they
    // become permanent together at commit().
    Transaction txn(*db);
    QString operacao;
    if (operador.base.isNew()) {
        // The new id is written into the caller's object, and the synchronisation entry below
        // needs it too.
        operador.base.id = saveInTransaction(operador, txn);
        operacao = QStringLiteral("insert");
    } else {
        // The triggers run here too: a reset never leaves the table without an administrator.
        updateInTransaction(operador, txn);
        operacao = QStringLiteral("update");
    }
    if (ativada)
        txn.db().execute(QStringLiteral("INSERT INTO sincronizacao (nome_entidade, id_entidade, operacao, data_hora) "
                                        "VALUES (?, ?, ?, ?)"),
                         {QStringLiteral("operador"), operador.base.id.value_or(QString()), operacao, DbTime::nowText()});
    txn.commit();
}

OperadorRepositoryLocal::OperadorRepositoryLocal() = default;
OperadorRepositoryLocal::~OperadorRepositoryLocal() = default;

// Explicit instantiations: the member definitions of these templates are compiled here for
// OperadorDto, so other files can link to them.
template class BaseRepositoryLocal<OperadorDto>;
template class EntityRepositoryLocal<OperadorDto>;
template class SingleTableRepositoryLocal<OperadorDto>;
