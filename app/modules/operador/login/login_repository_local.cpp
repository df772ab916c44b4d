/*
 * Stores the logins remembered on this device and turns rows into LoginDto objects. The password
 * is encrypted in toMap() and decrypted in fromMap(), so the objects hold it in plain form and the
 * table does not. fromMap() serves two row shapes: a plain row of the login table, and the join
 * with operador built by buscarOperadores(). LoginService sits on top and wraps each save in its
 * own transaction.
 */
#include "modules/operador/login/login_repository_local.h"

#include <QUuid>

#include "modules/operador/repositories/login_schema.h"
#include "shared/exceptions/shared_exceptions.h"
#include "shared/repositories/base_service.h"
#include "shared/sqflite/table_schema.h"
#include "utilvano/utils/encrypt.h"

// The id is made here, as 36 characters with hyphens and no braces. The operator is copied whole,
// while the other base fields keep their defaults.
LoginDto LoginDto::novo(const OperadorDto& operador)
{
    LoginDto d;
    d.base.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    d.operador = operador;
    return d;
}

void LoginRepositoryLocal::create(Batch& batch) const { loginTable().create(batch); }

// Of the operator only the id and the password are written; name, login and role come from
// operador through the join.
ColumnValues LoginRepositoryLocal::toMap(const LoginDto& r) const
{
    ColumnValues m = baseToMap(r.base);
    m.push_back({QStringLiteral("id_operador"), r.operador.base.id ? QVariant(*r.operador.base.id) : QVariant()});
    m.push_back({QStringLiteral("senha"), Encrypt::encrypt(r.operador.senha)});
    return m;
}

LoginDto LoginRepositoryLocal::fromMap(const Row& row) const
{
    LoginDto d;
    d.base = baseFromMap(row);
    OperadorDto& o = d.operador;
    o.base.id = row.optText(u"id_operador");
    o.senha = Encrypt::decrypt(row.text(u"senha"));
    // Tests whether the column exists, not its value: a joined row with a null nome still takes
    // the full path below.
    if (!row.contains(u"nome")) {
        // A plain read of the table: only the operator's id and the remembered password are known.
        o.funcao = EnumFuncaoOperador::admin;
        o.nome = QString();
        return d;
    }
    // The operator's dates have aliases in the join because the login table has columns of the
    // same names, which fill d.base.
    o.base.dataHoraCriado = DbTime::fromVariant(row.value(u"data_hora_criado_operador"));
    o.base.dataHoraUltimaAlteracao = DbTime::fromVariant(row.value(u"data_hora_ultima_alteracao_operador"));
    o.base.dataHoraDeletado = DbTime::fromVariant(row.value(u"data_hora_deletado_operador"));
    o.nome = row.optText(u"nome");
    o.login = row.text(u"login");
    const auto funcao = funcaoOperadorByValue(row.isNull(u"funcao") ? std::nullopt : std::optional<qint64>(row.integer(u"funcao")));
    // An unknown role stops the read instead of falling back to some role.
    if (!funcao) throw ErroEnumException(QStringLiteral("EnumFuncaoOperador"), row.text(u"funcao"));
    o.funcao = *funcao;
    return d;
}

void LoginRepositoryLocal::validate(const LoginDto& r, bool) const
{
    if (!r.operador.base.id || r.operador.base.id->isEmpty()) throw AppException(QStringLiteral("É obrigatório ter um usuário."));
}

// The password comparison is made on the stored text of both tables, without decrypting, so both
// must store a password in the same form. Rows deleted on either side are left out, and without an
// ORDER BY the order is not fixed.
std::vector<LoginDto> LoginRepositoryLocal::buscarOperadores() const
{
    std::vector<LoginDto> out;
    SQFLiteHelper::getDb()->forEachRow(
        QStringLiteral("SELECT login.id_login, login.data_hora_criado, login.data_hora_ultima_alteracao, login.data_hora_deletado, "
                       "operador.id_operador, operador.data_hora_criado AS data_hora_criado_operador, "
                       "operador.data_hora_ultima_alteracao AS data_hora_ultima_alteracao_operador, "
                       "operador.data_hora_deletado AS data_hora_deletado_operador, operador.nome, operador.login, "
                       "operador.senha, operador.funcao FROM operador, login "
                       "WHERE operador.id_operador = login.id_operador AND operador.senha = login.senha "
                       "AND operador.data_hora_deletado IS NULL AND login.data_hora_deletado IS NULL"),
        {}, [&](const Row& row) { out.push_back(fromMap(row)); });
    return out;
}

std::optional<LoginDto> LoginRepositoryLocal::getByIdOperador(const QString& idOperador) const
{
    QueryOptions o;
    o.where = QStringLiteral("id_operador = ?");
    o.whereArgs = {idOperador};
    o.limit = 1;
    auto found = getFull(o);
    if (found.empty()) return std::nullopt;
    return std::move(found.front());
}

// Without a repository the service creates the local one, so repository_ is never null after
// construction.
LoginService::LoginService(std::shared_ptr<ILoginRepositoryLocal> repository)
    : repository_(repository ? std::move(repository) : std::make_shared<LoginRepositoryLocal>())
{
}

LoginDto LoginService::saveOrUpdate(LoginDto& record)
{
    // Remembered logins never leave the device, whatever the centralised base does.
    auto db = SQFLiteHelper::getDb();
    // Declared after db, so it is destroyed first while the database is still held. An exception
    // in the write skips the commit.
    Transaction txn(*db);
    // A new record gets its id written back, so the caller's object can be saved again as an
    // update.
    if (record.base.isNew()) record.base.id = repository_->saveInTransaction(record, txn);
    else repository_->updateInTransaction(record, txn);
    txn.commit();
    return record;
}

void LoginService::deleteRecord(LoginDto& record) { repository_->deleteRecord(record); }

LoginRepositoryLocal::LoginRepositoryLocal() = default;
LoginRepositoryLocal::~LoginRepositoryLocal() = default;

// Matches the extern template lines in the header: other units that include it rely on these
// instantiations when linking.
template class BaseRepositoryLocal<LoginDto>;
template class EntityRepositoryLocal<LoginDto>;
template class SingleTableRepositoryLocal<LoginDto>;
