/*
 * Follows a database failure from SQLite's code and text to the sentence the user reads and the
 * longer one that goes to the log. Some tests provoke real violations by saving items, others hand
 * `SQFLiteHelper::throwable` made-up errors, and the last ones check the text helpers and
 * exception classes alone. The fixture redirects `DbErrorLog` into `logged`, and `messageOf` turns
 * a thrown `AppException` into its message, so both outputs can be compared as plain strings.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>

#include "db_test.h"
#include "shared/exceptions/shared_exceptions.h"
#include "shared/sqflite/db_error_log.h"
#include "test_entities.h"

namespace {

class ErrorTranslationTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        registerTestTables();
        // The sink writes into this fixture through `this`, so it must not outlive it. Its second
        // argument is ignored.
        DbErrorLog::setSink([this](const QString& text, const QString&) { logged.push_back(text); });
    }
    void TearDown() override
    {
        // Detached before anything else is torn down: a later log entry would otherwise write to a
        // destroyed `logged`.
        DbErrorLog::setSink({});
        DbTest::TearDown();
    }
    std::vector<QString> logged;
    ItemRepositoryLocal itens;
};

// Returns a marker text when nothing is thrown, so a missing exception fails the comparison
// instead of passing unnoticed. Exceptions that aren't an `AppException` go through to the test
// framework.
QString messageOf(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const AppException& e) {
        return e.message();
    }
    return QStringLiteral("<nada>");
}

}  // namespace

TEST_F(ErrorTranslationTest, UniqueViolationNamesTheKeyColumnAndLogsTheContext)
{
    ItemDto a{{}, QStringLiteral("7891"), QStringLiteral("Pão"), 1};
    itens.save(a);
    ItemDto b{{}, QStringLiteral("7891"), QStringLiteral("Leite"), 2};
    // Same `codigo` as the stored row, so the unique constraint refuses it; the column name in the
    // sentence is taken from SQLite's text.
    EXPECT_EQ(messageOf([&] { itens.save(b); }), QStringLiteral("Já existe um dado cadastrado, chave (codigo)."));
    ASSERT_EQ(logged.size(), 1u);
    // The id the refused insert had taken is in the log; the record is given back without it.
    EXPECT_TRUE(logged[0].startsWith(QStringLiteral("Falha ao salvar um registro de item com o identificador "))) << logged[0].toStdString();
    // The log entry is the context, then a full stop, a space and a line break, then the very
    // sentence the user saw.
    EXPECT_TRUE(logged[0].endsWith(QStringLiteral(". \nJá existe um dado cadastrado, chave (codigo)."))) << logged[0].toStdString();
    // With id and creation moment taken back, saving `b` again after a correction is an insert,
    // not an update of a row that doesn't exist.
    EXPECT_FALSE(b.base.id.has_value());
    EXPECT_FALSE(b.base.dataHoraCriado.has_value());
}

TEST_F(ErrorTranslationTest, TriggerSentenceReachesTheCallerWordForWord)
{
    // The value of -1 sets off a rule in the database; its sentence must arrive without SQLite's
    // own wording around it.
    ItemDto negativo{{}, QStringLiteral("1"), QStringLiteral("Troco"), -1};
    EXPECT_EQ(messageOf([&] { itens.save(negativo); }), QStringLiteral("O valor do item não pode ser negativo."));
}

TEST_F(ErrorTranslationTest, CsosnSentenceBecomesItsOwnExceptionInAnyCase)
{
    // The raised text starts in lower case and has spaces at both ends, so the match has to
    // disregard both. The WHEN clause limits the trigger to the one item saved below.
    db().executeScript(QStringLiteral(
        "CREATE TRIGGER item_csosn BEFORE INSERT ON item WHEN NEW.codigo = 'csosn' "
        "BEGIN SELECT RAISE(ABORT, '  csosn INVÁLIDO para produtos de produção própria. '); END"));
    ItemDto r{{}, QStringLiteral("csosn"), QStringLiteral("Queijo"), 1};
    EXPECT_THROW(itens.save(r), CSOSNInvalidoException);
}

TEST_F(ErrorTranslationTest, TableOfTranslations)
{
    // Each row is one error with the two texts expected from it. A unique violation over
    // `produto.a, produto.b` names only the first column, and one on another table than `table`
    // names none. The primary key row has the same UNIQUE wording but another code, so its text
    // stays as it is. The trigger row loses the exception prefix and the code suffix, and the
    // CHECK row loses the statement and its parameters.
    struct Case {
        int code;
        QString message;
        QString sql;
        QVariantList args;
        QString table;
        // Without a key the log leaves out the `com o identificador` part.
        std::optional<QString> key;
        // Chooses the verb in the log: salvar, atualizar or excluir.
        Operacao op;
        // The CHECK text ends in a space, left where the line break and the statement were cut
        // off; the comparison is exact, so it counts.
        QString shown;
        QString logged;
    } cases[] = {
        {SQLITE_CONSTRAINT_UNIQUE, QStringLiteral("UNIQUE constraint failed: produto.a, produto.b"), {}, {},
         QStringLiteral("produto"), QStringLiteral("p1"), Operacao::Update,
         QStringLiteral("Já existe um dado cadastrado, chave (a)."),
         QStringLiteral("Falha ao atualizar um registro de produto com o identificador p1. \n"
                        "Já existe um dado cadastrado, chave (a).")},
        {SQLITE_CONSTRAINT_UNIQUE, QStringLiteral("UNIQUE constraint failed: outra.codigo"), {}, {},
         QStringLiteral("produto"), std::nullopt, Operacao::Insert, QStringLiteral("Já existe um dado cadastrado."),
         QStringLiteral("Falha ao salvar um registro de produto. \nJá existe um dado cadastrado.")},
        {SQLITE_CONSTRAINT_TRIGGER,
         QStringLiteral("SqliteException(1811): Não é possível excluir a venda., constraint failed (code 1811)"), {}, {},
         QStringLiteral("venda"), std::nullopt, Operacao::Delete, QStringLiteral("Não é possível excluir a venda."),
         QStringLiteral("Falha ao excluir um registro de venda. \nNão é possível excluir a venda.")},
        {SQLITE_CONSTRAINT_PRIMARYKEY, QStringLiteral("UNIQUE constraint failed: xyz.id_xyz"), {}, {},
         QStringLiteral("xyz"), QStringLiteral("9"), Operacao::Insert,
         QStringLiteral("UNIQUE constraint failed: xyz.id_xyz"),
         QStringLiteral("Falha ao salvar um registro de xyz com o identificador 9. \n"
                        "UNIQUE constraint failed: xyz.id_xyz")},
        {SQLITE_CONSTRAINT_CHECK,
         QStringLiteral("CHECK constraint failed: qtd > 0\n  Causing statement: INSERT INTO t VALUES (?, ?), parameters: 3, "
                        "blob (12 bytes)"),
         QStringLiteral("INSERT INTO t VALUES (?, ?)"), {3, QByteArray(12, 'x')}, QStringLiteral("venda_item"),
         std::nullopt, Operacao::Insert, QStringLiteral("CHECK constraint failed: qtd > 0 "),
         QStringLiteral("Falha ao salvar um registro de item da venda. \nCHECK constraint failed: qtd > 0 ")},
    };
    for (const Case& c : cases) {
        // Emptied for each case so that the size check below counts this case's entries only.
        logged.clear();
        const QString shown = messageOf([&] {
            // `throwable` throws the translated exception itself; if it merely returned, `shown`
            // would be the `<nada>` marker.
            SQFLiteHelper::throwable(SqliteException(c.code, c.message, c.sql, c.args), {}, c.table, c.key, c.op);
        });
        EXPECT_EQ(shown, c.shown) << c.message.toStdString();
        // Guards the index on the next line; a failure here ends the whole test, so later cases
        // don't run.
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_EQ(logged[0], c.logged);
    }
}

TEST(EntityNamesTest, KnownTablesAndFallback)
{
    // Several tables share one name for the user: `venda_item` gives the same text in the table of
    // translations above.
    EXPECT_EQ(SQFLiteHelper::nomeEntidadeDoNomeTabela(QStringLiteral("venda_item_composicao")), QStringLiteral("item da venda"));
    EXPECT_EQ(SQFLiteHelper::nomeEntidadeDoNomeTabela(QStringLiteral("config_nfe")),
              QStringLiteral("configurações de emissão de NFC-e"));
    // A name with no entry comes back unchanged, capital letter included.
    EXPECT_EQ(SQFLiteHelper::nomeEntidadeDoNomeTabela(QStringLiteral("Produto")), QStringLiteral("Produto"));
    // The quotes SQLite puts around a column name are removed. The result starts with a comma so
    // that it can be put straight before the sentence's full stop.
    EXPECT_EQ(SQFLiteHelper::chaveUnica(QStringLiteral("UNIQUE constraint failed: cliente.\"cpf\""), QStringLiteral("cliente")),
              QStringLiteral(", chave (cpf)"));
    // No table name in the text gives an empty string, which leaves the sentence without a key
    // part.
    EXPECT_EQ(SQFLiteHelper::chaveUnica(QStringLiteral("sem tabela"), QStringLiteral("cliente")), QString());
}

TEST(SharedExceptionsTest, Texts)
{
    // The fixed sentence is a default; a text passed to the constructor replaces it.
    EXPECT_EQ(ErroDbCorrompidoException().message(), QStringLiteral("Banco de dados corrompido."));
    EXPECT_EQ(ErroDbCorrompidoException(QStringLiteral("database disk image is malformed")).message(),
              QStringLiteral("database disk image is malformed"));
    EXPECT_EQ(NoNcmException(QStringLiteral("Queijo minas")).message(),
              QStringLiteral("NCM não informado para o produto \"Queijo minas\""));
    ErroEnumException e(QStringLiteral("EnumOpcaoEntrega"), QStringLiteral("9"));
    // The user gets a general sentence, while the enum and the offending value are kept apart in
    // `detail`.
    EXPECT_EQ(e.message(), QStringLiteral("Erro ao converter valores."));
    EXPECT_EQ(e.detail(), QStringLiteral("Enum: \"EnumOpcaoEntrega\", Value: \"9\"."));
    EXPECT_EQ(OperationCanceledException().message(), QStringLiteral("Operação cancelada."));
    // Compares `what()` as raw bytes, so the accented text has to come out in the source's own
    // encoding.
    EXPECT_STREQ(OperadorNaoPodeCancelarException().what(), "Usuário sem permissão para efetuar o cancelamento.");

    // Given `true`, the two exceptions offer opposite actions: this one searching for a client,
    // the one without an address editing the client. Given `false`, the latter offers the search
    // too, so the answer depends on the argument as well as on the type.
    DestinatarioMesmoDoEmitenteNotaFiscalException mesmo(nullptr);
    EXPECT_TRUE(mesmo.ofereceBuscarCliente(true));
    EXPECT_FALSE(mesmo.ofereceEditarCliente(true));
    ClienteSemEnderecoException semEndereco(nullptr);
    EXPECT_TRUE(semEndereco.ofereceEditarCliente(true));
    EXPECT_FALSE(semEndereco.ofereceBuscarCliente(true));
    EXPECT_TRUE(semEndereco.ofereceBuscarCliente(false));
}
