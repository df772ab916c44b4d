/*
 * Exercises the synchronisation queue table from both ends: the database triggers that fill it and
 * the repository that reads, updates and clears it. The fixture activates the centralised base for
 * device kEste, then the tests write business rows by SQL and read back what was queued with
 * repo.getFull(). What a trigger queues depends on the base_centralizada row and on the
 * id_dispositivo of the written row, so the tests vary these two. The last test switches the base
 * off and fills the queue through the repository's initial-upload methods, inside one transaction.
 */
#include <gtest/gtest.h>

#include "modules/administrativo/sincronizacao/repositories/sincronizacao_repository_local.h"
#include "sinc_test_support.h"
#include "sqflite/db_test.h"
#include "utilvano/utils/local_time.h"

using namespace sinc_test;

namespace {

class SincFilaTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // Filler values in reference columns point at no existing row, so the inserts need foreign
        // keys off.
        db().executeScript(QStringLiteral("PRAGMA foreign_keys = OFF;"));
        // The triggers read this row: without it nothing is queued, and rows of a device other
        // than kEste are passed over.
        db().execute(QStringLiteral("UPDATE base_centralizada SET ativada = 1, carga_inicial = 1, id_dispositivo = ?"), {kEste});
    }

    // A row with the given values; NOT NULL columns without a default get a filler.
    void insert(const QString& table, const ColumnValues& given)
    {
        // The three lists grow in step, so the nth placeholder belongs to the nth column and the
        // nth argument.
        QStringList columns, marks;
        QVariantList args;
        for (const auto& [column, value] : given) {
            columns << column;
            marks << QStringLiteral("?");
            args << value;
        }
        for (const Row& c : db().query(QStringLiteral("PRAGMA table_xinfo(%1)").arg(table))) {
            const QString name = c.text(u"name");
            // Left to SQLite are nullable columns and those with a default; a column in `given` is
            // skipped even when its value is null, so a caller can bind an explicit NULL.
            if (findColumn(given, name) || c.integer(u"notnull") == 0 || !c.isNull(u"dflt_value")) continue;
            columns << name;
            marks << QStringLiteral("?");
            // The counter goes up for numbers and texts alike, so fillers do not repeat within a
            // test: an INT column may get 1 and the text column after it "f2".
            args << (c.text(u"type").contains(QLatin1String("INT")) ? QVariant(++filler_) : QVariant(QStringLiteral("f%1").arg(++filler_)));
        }
        // Table and column names cannot be bound in SQL, so they go into the text, while the
        // values are bound.
        db().execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, columns.join(u','), marks.join(u',')), args);
    }

    SincronizacaoRepositoryLocal repo;

private:
    // Starts at 0 for each test, since googletest builds a new fixture object for each one, and
    // keeps counting across the inserts of that test.
    int filler_ = 0;
};

}  // namespace

TEST_F(SincFilaTest, RowsOfTheTriggersAndOfTheOtherWritersReadBackInKeyOrder)
{
    insert(QStringLiteral("sangria"), {{QStringLiteral("id_sangria"), QStringLiteral("s1")}, {QStringLiteral("id_dispositivo"), kEste}});
    // The operator reset writes its row directly, with an ISO moment.
    db().execute(QStringLiteral("INSERT INTO sincronizacao (nome_entidade, id_entidade, operacao, data_hora) "
                                "VALUES ('operador', 'o1', 'update', '2024-03-05T14:07:09.250')"));
    const std::vector<SincronizacaoDto> fila = repo.getFull();
    // A fatal assertion, because the lines below index both rows.
    ASSERT_EQ(fila.size(), 2u);
    EXPECT_EQ(fila[0].nomeEntidade, QStringLiteral("sangria"));
    EXPECT_EQ(fila[0].operacao, QStringLiteral("insert"));
    // The trigger's "yyyy-MM-dd HH:MM:SS" local text: within the last minutes.
    ASSERT_TRUE(fila[0].base.dataHoraCriado);
    // The absolute difference allows two minutes either way, so a second or minute boundary
    // crossed during the test does no harm.
    EXPECT_LE(std::abs(fila[0].base.dataHoraCriado->secsTo(LocalTime::now())), 120);
    // The 250 milliseconds must survive the reading, unlike the trigger's text, which stops at
    // whole seconds.
    EXPECT_EQ(fila[1].base.dataHoraCriado, LocalTime::at(QDate(2024, 3, 5), QTime(14, 7, 9, 250)));
    EXPECT_EQ(fila[1].base.id->toLongLong(), fila[0].base.id->toLongLong() + 1);

    EXPECT_EQ(repo.getByIdEntidade(QStringLiteral("o1")).size(), 1u);
    // The result is the number of rows removed; the operator row stays, which the count after it
    // confirms.
    EXPECT_EQ(repo.deleteById(*fila[0].base.id), 1);
    EXPECT_EQ(repo.getFull().size(), 1u);
}

// Follows one record through toMap, save and update, then moves its key to a row that does not
// exist.
TEST_F(SincFilaTest, MapOrderUpdateAndTheMissingRow)
{
    SincronizacaoDto r;
    r.nomeEntidade = QStringLiteral("nota_fiscal");
    r.idEntidade = QStringLiteral("n1");
    r.operacao = QStringLiteral("insert");
    QStringList chaves;
    for (const auto& [k, v] : repo.toMap(r)) chaves << k;
    EXPECT_EQ(chaves, (QStringList{QStringLiteral("id_sincronizacao"), QStringLiteral("data_hora"), QStringLiteral("nome_entidade"),
                                   QStringLiteral("id_entidade"), QStringLiteral("operacao")}));
    // A record without a moment still has the column in its map, holding null rather than being
    // left out.
    EXPECT_TRUE(findColumn(repo.toMap(r), u"data_hora")->isNull());

    // Nothing here assigns r.base.id before the update, so that update relies on save having put
    // the new key into r.
    const QString id = repo.save(r);
    r.operacao = QStringLiteral("update");
    r.base.dataHoraCriado = LocalTime::at(QDate(2024, 1, 2), QTime(3, 4, 5));
    EXPECT_EQ(repo.update(r), 1);
    const std::vector<SincronizacaoDto> fila = repo.getFull();
    ASSERT_EQ(fila.size(), 1u);
    // Compares the whole record, so the key, the changed operation and the new moment must all
    // read back equal.
    EXPECT_EQ(fila[0], r);
    // The key bound as text still finds the integer key.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT typeof(id_sincronizacao) FROM sincronizacao")).toString(), QStringLiteral("integer"));

    // The table holds one row, so its key plus 50 is free: key 1 would become 51.
    r.base.id = QString::number(id.toLongLong() + 50);
    try {
        repo.update(r);
        // FAIL records the failure and returns from the test, so an update that passes silently
        // cannot be mistaken for the expected exception.
        FAIL() << "update of a missing row passed";
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Nenhum registro atualizado"));
    }
}

TEST_F(SincFilaTest, TriggerCasesBeyondTheSchemaTests)
{
    // No centralised-base row at all: nothing is queued.
    db().execute(QStringLiteral("DELETE FROM base_centralizada"));
    // The device matches, yet with base_centralizada empty the trigger finds no active base to
    // queue for.
    insert(QStringLiteral("sangria"), {{QStringLiteral("id_sangria"), QStringLiteral("s0")}, {QStringLiteral("id_dispositivo"), kEste}});
    EXPECT_TRUE(repo.getFull().empty());
    // From here on the triggers queue again; the columns not named get fillers where they need a
    // value.
    insert(QStringLiteral("base_centralizada"), {{QStringLiteral("id_base_centralizada"), QStringLiteral("b")},
                                                 {QStringLiteral("ativada"), 1},
                                                 {QStringLiteral("carga_inicial"), 1},
                                                 {QStringLiteral("id_dispositivo"), kEste}});

    // A row of another device, later updated by this one, queues the update only.
    insert(QStringLiteral("suprimento"), {{QStringLiteral("id_suprimento"), QStringLiteral("x")}, {QStringLiteral("id_dispositivo"), kOutro}});
    EXPECT_TRUE(repo.getFull().empty());
    // The device changes from kOutro to kEste in this very update, so the trigger must judge the
    // row by its new value. The earlier insert is not queued afterwards.
    db().execute(QStringLiteral("UPDATE suprimento SET id_dispositivo = ?"), {kEste});

    // Two updates of one note: two rows, keys ascending.
    insert(QStringLiteral("nota_fiscal"), {{QStringLiteral("id_nota_fiscal"), QStringLiteral("n1")}, {QStringLiteral("id_dispositivo"), kEste}});
    // Assigning a column to itself changes no data, but SQLite still fires the update trigger for
    // the row.
    db().execute(QStringLiteral("UPDATE nota_fiscal SET id_dispositivo = id_dispositivo"));
    db().execute(QStringLiteral("UPDATE nota_fiscal SET id_dispositivo = id_dispositivo"));
    QStringList linhas;
    // Starts below any generated key, so the first comparison passes and each later key must
    // exceed the one before.
    qint64 anterior = 0;
    for (const SincronizacaoDto& s : repo.getFull()) {
        linhas << *s.nomeEntidade + u' ' + *s.idEntidade + u' ' + *s.operacao;
        EXPECT_GT(s.base.id->toLongLong(), anterior);
        anterior = s.base.id->toLongLong();
    }
    EXPECT_EQ(linhas, (QStringList{QStringLiteral("suprimento x update"), QStringLiteral("nota_fiscal n1 insert"),
                                   QStringLiteral("nota_fiscal n1 update"), QStringLiteral("nota_fiscal n1 update")}));

    // A write rolled back takes its queue row with it.
    db().execute(QStringLiteral("DELETE FROM sincronizacao"));
    try {
        // Leaving the block without commit undoes the transaction, and the exception thrown below
        // is what leaves it.
        Transaction txn(db());
        // The same connection, so the row joins the open transaction.
        insert(QStringLiteral("venda"), {{QStringLiteral("id_venda"), QStringLiteral("v1")},
                                         {QStringLiteral("tipo_venda"), 1},
                                         {QStringLiteral("id_dispositivo"), kEste}});
        // Proves that the trigger did queue the row, so the empty queue after the rollback is not
        // just a trigger that never ran.
        EXPECT_EQ(txn.db().scalar(QStringLiteral("SELECT COUNT(*) FROM sincronizacao")).toInt(), 1);
        throw std::runtime_error("desfazer");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(repo.getFull().empty());
}

TEST_F(SincFilaTest, TheInitialUploadQueuesFinishedSalesLoneReceivablesPhotosAndLinks)
{
    // With the base off the triggers stay quiet while the sales are prepared, so the upload
    // methods meet unqueued records.
    db().execute(QStringLiteral("UPDATE base_centralizada SET ativada = 0"));
    // An open cash register dated before the sales, which finished sales of this device need.
    db().execute(QStringLiteral("INSERT INTO fechamento_caixa (id_fechamento_caixa, data_abertura, id_dispositivo) "
                                "VALUES ('caixa', '2000-01-01T00:00:00', ?)"), {kEste});
    // Empty QVariants are bound as NULL, which is how a sale is left unfinished, not deleted or
    // without a note.
    const auto venda = [&](const char* id, int tipo, QVariant status, bool finalizada, bool deletada, QVariant nota) {
        insert(QStringLiteral("venda"), {{QStringLiteral("id_venda"), QString::fromLatin1(id)},
                                         {QStringLiteral("tipo_venda"), tipo},
                                         {QStringLiteral("delivery_status"), status},
                                         {QStringLiteral("data_hora_finalizada"), finalizada ? QVariant(QStringLiteral("2024-03-05T10:00:00.000")) : QVariant()},
                                         {QStringLiteral("data_hora_deletado"), deletada ? QVariant(QStringLiteral("2024-03-05T11:00:00.000")) : QVariant()},
                                         {QStringLiteral("id_nota_fiscal"), nota},
                                         {QStringLiteral("id_dispositivo"), kEste}});
    };
    // Of these six, four are expected in the queue: "balcao", "mesa", "apagada" although deleted,
    // and "entregue" with delivery status 6. "a-caminho" stays out because its status is 5, and
    // "aberta" because it is unfinished, so its note gives no link either.
    venda("balcao", 1, QVariant(), true, false, QStringLiteral("nota-1"));
    venda("mesa", 3, QVariant(), true, false, QVariant());
    venda("apagada", 1, QVariant(), true, true, QVariant());
    venda("entregue", 2, 6, true, false, QVariant());
    venda("a-caminho", 2, 5, true, false, QVariant());
    venda("aberta", 1, QVariant(), false, false, QStringLiteral("nota-2"));
    insert(QStringLiteral("conta_pagar_receber"), {{QStringLiteral("id_conta_pagar_receber"), QStringLiteral("avulsa")}});
    // Belongs to a sale, so it is not a lone receivable and must not get a row of its own.
    insert(QStringLiteral("conta_pagar_receber"), {{QStringLiteral("id_conta_pagar_receber"), QStringLiteral("da-venda")},
                                                   {QStringLiteral("id_venda"), QStringLiteral("balcao")}});
    insert(QStringLiteral("prod_foto"), {{QStringLiteral("id_prod_foto"), QStringLiteral("foto")}});
    insert(QStringLiteral("prod_foto"), {{QStringLiteral("id_prod_foto"), QStringLiteral("foto-apagada")},
                                         {QStringLiteral("data_hora_deletado"), QStringLiteral("2024-01-01T00:00:00.000")}});
    // Empties the queue first, so what is read later comes from the four calls below alone.
    repo.deleteAll();

    const QDateTime agora = LocalTime::at(QDate(2024, 3, 6), QTime(8, 0));
    {
        // One transaction spans the four calls, and their order fixes the order of the groups in
        // the queue; without the commit the rows would be rolled back.
        Transaction txn(db());
        repo.criarSincronizacaoInicialVendas(txn, agora);
        repo.criarSincronizacaoInicialContasReceberAvulsas(txn, agora);
        repo.criarSincronizacaoInicialFotos(txn, agora);
        repo.criarSincronizacaoInicialVinculoVendasNotasFiscais(txn, agora);
        txn.commit();
    }
    QStringList linhas;
    for (const SincronizacaoDto& s : repo.getFull()) {
        linhas << *s.nomeEntidade + u' ' + *s.idEntidade + u' ' + *s.operacao;
        EXPECT_EQ(s.base.dataHoraCriado, agora);
    }
    // The first four rows are the sales. They are sorted because the test does not demand an order
    // among them, while the groups after them are compared as they stand.
    QStringList vendas = linhas.mid(0, 4);
    vendas.sort();
    EXPECT_EQ(vendas, (QStringList{QStringLiteral("venda apagada insert"), QStringLiteral("venda balcao insert"),
                                   QStringLiteral("venda entregue insert"), QStringLiteral("venda mesa insert")}))
        << linhas.join(u';').toStdString();
    EXPECT_EQ(linhas.mid(4), (QStringList{QStringLiteral("conta_pagar_receber avulsa insert"), QStringLiteral("prod_foto foto insert"),
                                          QStringLiteral("vincular_venda_nota_fiscal balcao insert")}));
    Transaction txn(db());
    // Here the deletion runs inside the caller's transaction and takes effect with its commit.
    repo.deleteAll(&txn);
    txn.commit();
    EXPECT_TRUE(repo.getFull().empty());
}
