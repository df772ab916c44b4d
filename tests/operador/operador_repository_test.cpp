/*
 * Checks the operator and permission services against a test database on two levels: raw SQL that
 * meets just the table's rules, and service calls that add validation, password encryption and
 * lookups on top. Refusals at both levels are turned into plain text, with an empty string meaning
 * the step was accepted, so a test can compare one expected message per case. Tests that mix the
 * levels use raw SQL to set up or inspect states the services would not produce or reveal, such as
 * an unknown role number or the encrypted password.
 */
#include <gtest/gtest.h>

#include "db_test.h"
#include "modules/operador/repositories/operador_repository_local.h"
#include "modules/operador/repositories/permissoes_repository_local.h"
#include "modules/operador/services/operador_service.h"
#include "modules/operador/services/permissoes_service.h"
#include "shared/exceptions/app_exception.h"
#include "shared/sqflite/sqlite_database.h"
#include "utilvano/utils/encrypt.h"

namespace {

// These are compared in full with the text the database raises, so a change of wording in the
// triggers must be repeated here.
const QString kLoginRepetido = QStringLiteral("Já existe um usuário com esse login.");
const QString kPrimeiro = QStringLiteral("O primeiro usuário deve ser administrador.");
const QString kUmAdmin = QStringLiteral("Pelo menos um dos usuários cadastrados deve ser administrador.");

OperadorDto operador(const QString& nome, const QString& login, const QString& senha, EnumFuncaoOperador funcao,
                     double comissao = 0)
{
    OperadorDto o;
    o.nome = nome;
    o.login = login;
    o.senha = senha;
    o.funcao = funcao;
    o.comissaoPercentual = comissao;
    return o;
}

// Runs f and gives back the message of the AppException it throws, or an empty string if it
// returns normally. An exception of another type is not caught here and fails the test instead of
// passing as a refusal.
template <typename F>
QString falha(F&& f)
{
    try {
        f();
        return {};
    } catch (const AppException& e) {
        return e.message();
    }
}

class OperadorTest : public DbTest {
protected:
    // One SQL statement straight to the table: the triggers alone decide.
    QString sql(const QString& statement)
    {
        return falha([&] {
            // falha catches just AppException, so the database error is rethrown as one with the
            // same message. Without this step a trigger's refusal would escape the helper and end
            // the test.
            try {
                db().execute(statement);
            } catch (const SqliteException& e) {
                throw AppException(e.message());
            }
        });
    }
    OperadorService service;
    OperadorRepositoryLocal repo;
};

// Builds the statement as text with no escaping, so id and login must not contain a quote. The
// role is a bare number: 0 administrator, 1 cashier, 2 attendant. The password is stored as a
// plain 'x', not in the encrypted form the service writes, so a row meant to be read through the
// service needs its password replaced first.
QString insert(const QString& id, const QString& login, int funcao, bool deletado = false)
{
    return QStringLiteral("INSERT INTO operador (id_operador, nome, login, senha, funcao, data_hora_deletado) "
                          "VALUES ('%1', 'N', '%2', 'x', %3, %4)")
        .arg(id, login, QString::number(funcao), deletado ? QStringLiteral("'2026-01-01T00:00:00'") : QStringLiteral("NULL"));
}

TEST_F(OperadorTest, TriggersKeepLoginsUniqueAndAnAdministratorAlways)
{
    // The statements in antes prepare the table and must all be accepted; comando is the one being
    // judged.
    struct Caso {
        const char* nome;
        QStringList antes;
        QString comando;
        QString erro;  // empty: accepted
    };
    // Deletion here is a timestamp on a row that stays in the table, which is why the triggers
    // have to tell active rows from deleted ones.
    const QString del = QStringLiteral("UPDATE operador SET data_hora_deletado = '2026-01-02T00:00:00' WHERE id_operador = '%1'");
    // Uniqueness compares trimmed logins but respects case: with 'admin' stored, '  admin ' is
    // refused while 'Admin' is accepted. Deleted rows do not count, so 'caixa' can be taken again
    // once its holder is deleted. An administrator is required only while active operators remain:
    // deleting 'a' is refused if cashier 'c' would be left, yet accepted when 'a' is the last one.
    const std::vector<Caso> casos = {
        {"cashier first", {}, insert("c", "caixa", 1), kPrimeiro},
        {"attendant first", {}, insert("c", "at", 2), kPrimeiro},
        {"administrator first", {}, insert("a", "admin", 0), {}},
        {"deleted cashier first is not checked", {}, insert("c", "caixa", 1, true), {}},
        {"same login once trimmed", {insert("a", "admin", 0)}, insert("b", "  admin ", 0), kLoginRepetido},
        {"login differing in case is another login", {insert("a", "admin", 0)}, insert("b", "Admin", 1), {}},
        {"login free again after deletion", {insert("a", "admin", 0), insert("c", "caixa", 1), del.arg("c")},
         insert("d", "caixa", 1), {}},
        {"update to a taken login", {insert("a", "admin", 0), insert("c", "caixa", 1)},
         QStringLiteral("UPDATE operador SET login = 'admin ' WHERE id_operador = 'c'"), kLoginRepetido},
        {"only administrator becomes cashier", {insert("a", "admin", 0), insert("c", "caixa", 1)},
         QStringLiteral("UPDATE operador SET funcao = 1 WHERE id_operador = 'a'"), kUmAdmin},
        {"one of two administrators becomes cashier", {insert("a", "admin", 0), insert("b", "b", 0)},
         QStringLiteral("UPDATE operador SET funcao = 1 WHERE id_operador = 'a'"), {}},
        {"deleting the only administrator while a cashier exists", {insert("a", "admin", 0), insert("c", "caixa", 1)},
         del.arg("a"), kUmAdmin},
        {"deleting the last active operator", {insert("a", "admin", 0)}, del.arg("a"), {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Physically removes the rows, so each case starts from an empty table and the
        // first-operator rule applies again.
        db().execute(QStringLiteral("DELETE FROM operador"));
        // A refused setup statement ends the whole test, because the result of comando would mean
        // nothing; a mismatch on comando itself lets the remaining cases run.
        for (const QString& s : c.antes) ASSERT_EQ(sql(s), QString());
        EXPECT_EQ(sql(c.comando), c.erro);
    }
}

TEST_F(OperadorTest, ValidationMessagesFirstFailureWins)
{
    struct Caso {
        OperadorDto o;
        QString erro;
    };
    const auto adm = EnumFuncaoOperador::admin;
    // The checks run in the order name, login, password, commission. The first case leaves the
    // first three blank and gets the name message; the second has a name and gets the login
    // message although its password is blank too. Blank includes spaces alone. The commission
    // limits are inclusive at the top: 100 is stored, while 100.01 and -0.01 are refused.
    const std::vector<Caso> casos = {
        {operador(QStringLiteral("  "), QStringLiteral(""), QStringLiteral(""), adm), QStringLiteral("Informe o nome do usuário")},
        {operador(QStringLiteral("Ana"), QStringLiteral(" "), QStringLiteral(""), adm), QStringLiteral("Informe o login do usuário")},
        {operador(QStringLiteral("Ana"), QStringLiteral("ana"), QStringLiteral("   "), adm), QStringLiteral("Informe a senha do usuário")},
        {operador(QStringLiteral("Ana"), QStringLiteral("ana"), QStringLiteral("1"), adm, -0.01),
         QStringLiteral("A comissão não pode ser menor que zero porcento")},
        {operador(QStringLiteral("Ana"), QStringLiteral("ana"), QStringLiteral("1"), adm, 100.01),
         QStringLiteral("A comissão não pode ser maior que cem porcento")},
        {operador(QStringLiteral("Ana"), QStringLiteral("ana"), QStringLiteral("1"), adm, 100), {}},
    };
    for (const Caso& c : casos) {
        // Saving can write into the record it is given, so it gets a copy and the table of cases
        // stays constant.
        OperadorDto o = c.o;
        EXPECT_EQ(falha([&] { service.saveOrUpdate(o); }), c.erro);
    }
    // Just the last case was accepted; a higher count would mean a refused record had still been
    // written.
    EXPECT_EQ(service.getAll().size(), 1u);
    OperadorDto semNome = operador(QString(), QStringLiteral("x"), QStringLiteral("1"), adm);
    // operador() always puts a value in nome, even for a null QString, so reset() is needed to
    // reach the case of no value at all. It must give the same message as a blank name.
    semNome.nome.reset();
    EXPECT_EQ(falha([&] { service.saveOrUpdate(semNome); }), QStringLiteral("Informe o nome do usuário"));
}

TEST_F(OperadorTest, PasswordStoredEncryptedAndLoginLookupIsExact)
{
    OperadorDto admin = operador(QStringLiteral("Ana"), QStringLiteral("Ana"), QStringLiteral("s3nha"), EnumFuncaoOperador::admin);
    OperadorDto caixa = operador(QStringLiteral("Bia"), QStringLiteral("bia"), QStringLiteral("cx"), EnumFuncaoOperador::caixa, 2.5);
    service.saveOrUpdate(admin);
    service.saveOrUpdate(caixa);

    const QString stored = db().scalar(QStringLiteral("SELECT senha FROM operador WHERE login = 'Ana'")).toString();
    EXPECT_NE(stored, QStringLiteral("s3nha"));
    // Encrypting the same text twice must give the same result, or this comparison would fail. A
    // random salt or initial vector in Encrypt would break it.
    EXPECT_EQ(stored, Encrypt::encrypt(QStringLiteral("s3nha")));

    const auto found = service.getByLoginAndSenha(QStringLiteral("Ana"), QStringLiteral("s3nha"));
    ASSERT_TRUE(found);
    // The record comes back with the readable password, not the stored form.
    EXPECT_EQ(found->senha, QStringLiteral("s3nha"));
    EXPECT_EQ(found->funcao, EnumFuncaoOperador::admin);
    struct Errado {
        const char* login;
        const char* senha;
    };
    // Neither field is trimmed or case-folded at lookup. This differs from the uniqueness rule,
    // which trims: 'Ana ' could not be registered beside 'Ana', but it does not find 'Ana' either.
    for (const Errado& e : {Errado{"ana", "s3nha"}, Errado{"Ana ", "s3nha"}, Errado{" Ana", "s3nha"}, Errado{"Ana", "S3nha"},
                            Errado{"Ana", "s3nha "}, Errado{"Ana", ""}})
        EXPECT_FALSE(service.getByLoginAndSenha(QString::fromUtf8(e.login), QString::fromUtf8(e.senha))) << e.login << "/" << e.senha;

    EXPECT_TRUE(service.getByLogin(QStringLiteral("bia")));
    EXPECT_FALSE(service.getByLogin(QStringLiteral("Bia")));
    EXPECT_DOUBLE_EQ(service.getByLogin(QStringLiteral("bia"))->comissaoPercentual, 2.5);

    // Administrator: true; cashier: false; wrong password: the one message for every mismatch.
    EXPECT_TRUE(service.permitirAcesso(QStringLiteral("Ana"), QStringLiteral("s3nha")));
    // Valid credentials without the administrator role give false, not an exception; the exception
    // is kept for credentials that do not match.
    EXPECT_FALSE(service.permitirAcesso(QStringLiteral("bia"), QStringLiteral("cx")));
    EXPECT_EQ(falha([&] { service.permitirAcesso(QStringLiteral("bia"), QStringLiteral("errada")); }),
              QStringLiteral("Login ou senha inválidos."));
    EXPECT_EQ(falha([&] { service.permitirAcesso(QStringLiteral("ninguem"), QStringLiteral("cx")); }),
              QStringLiteral("Login ou senha inválidos."));

    // A deleted operator is invisible to every lookup.
    service.deleteRecord(caixa);
    EXPECT_FALSE(service.getByLoginAndSenha(QStringLiteral("bia"), QStringLiteral("cx")));
    EXPECT_EQ(falha([&] { service.permitirAcesso(QStringLiteral("bia"), QStringLiteral("cx")); }),
              QStringLiteral("Login ou senha inválidos."));
    ASSERT_EQ(service.getAll().size(), 1u);
}

TEST_F(OperadorTest, ListByNameAndUnknownRoleIsAnError)
{
    // The administrator goes in first because the triggers refuse a cashier as the first operator,
    // which the save below would otherwise be.
    ASSERT_EQ(sql(insert("a", "zeca", 0)), QString());
    db().execute(QStringLiteral("UPDATE operador SET nome = 'Zeca', senha = ? WHERE id_operador = 'a'"), {Encrypt::encrypt(QStringLiteral("z"))});
    OperadorDto b = operador(QStringLiteral("Ana"), QStringLiteral("ana"), QStringLiteral("1"), EnumFuncaoOperador::caixa);
    service.saveOrUpdate(b);
    const auto todos = service.getAll();
    ASSERT_EQ(todos.size(), 2u);
    // Ana was saved after Zeca but is listed first, so the order comes from the name and not from
    // insertion.
    EXPECT_EQ(todos[0].nome, QStringLiteral("Ana"));
    EXPECT_EQ(descricaoFuncaoOperador(todos[0].funcao), QStringLiteral("Caixa"));

    // Role 7 gets past the triggers because Zeca is still an administrator. Reading is what fails,
    // and one such row makes the whole list fail instead of being skipped.
    db().execute(QStringLiteral("UPDATE operador SET funcao = 7 WHERE id_operador = ?"), {*b.base.id});
    EXPECT_EQ(falha([&] { service.getAll(); }), QStringLiteral("Erro ao converter valores."));
}

TEST_F(OperadorTest, PermissionsRowAbsentUntilSavedAndLimitCapped)
{
    PermissoesService permissoes;
    EXPECT_FALSE(permissoes.getFirst());

    PermissoesDto p;
    p.validarDesconto = true;
    p.valorMaximoDesconto = 100.01;
    // The limit is inclusive here as well: 100.01 is refused and the 100 saved below is accepted.
    EXPECT_EQ(falha([&] { permissoes.saveOrUpdate(p); }), QStringLiteral("O valor de desconto deve ser menor ou igual a 100."));
    EXPECT_FALSE(permissoes.getFirst());

    // A fresh record: the refused one keeps the fields the failed insert stamped on it.
    p = PermissoesDto{};
    p.validarDesconto = true;
    p.valorMaximoDesconto = 100;
    p.validarCancelamentos = true;
    permissoes.saveOrUpdate(p);
    auto lido = permissoes.getFirst();
    ASSERT_TRUE(lido);
    EXPECT_TRUE(lido->validarCancelamentos);
    EXPECT_TRUE(lido->validarDesconto);
    EXPECT_FALSE(lido->validarReimpressaoTicket);
    EXPECT_DOUBLE_EQ(lido->valorMaximoDesconto, 100);

    // Only a stored 1 reads as set.
    db().execute(QStringLiteral("UPDATE permissoes_operadores SET validar_cancelamento = 2"));
    EXPECT_FALSE(permissoes.getFirst()->validarCancelamentos);

    lido->validarDesconto = false;
    // lido was read from the table and carries the identity of the stored row, so this save
    // updates it. The count of 1 below confirms that no second row appeared.
    permissoes.saveOrUpdate(*lido);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM permissoes_operadores")).toInt(), 1);
    EXPECT_FALSE(permissoes.getFirst()->validarDesconto);
}

}  // namespace
