/*
 * Checks the maintenance operations on a real database: removing a column, listing and dropping
 * triggers, emptying tables, stamping a new device id and replacing the connection. Column removal
 * is judged by the CREATE text that SQLite stores, since a wrong comma or a lost line shows there.
 * The tests that need special tables prepare them first, either by script or by blanking creation
 * steps before the database is opened. Operations that must be all or nothing are also made to
 * fail, and the old data is read back afterwards.
 */
#include <algorithm>
#include <string_view>

#include <gtest/gtest.h>

#include "db_test.h"
#include "shared/exceptions/app_exception.h"
#include "shared/sqflite/sqflite_utils.h"

namespace {

class MaintenanceTest : public DbTest {
protected:
    // Gives the statement as SQLite keeps it, with its line breaks but without the closing
    // semicolon, so the expected texts can be compared character by character.
    QString createSqlOf(const QString& table)
    {
        return db().scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = ?"), {table}).toString();
    }
};

}  // namespace

TEST_F(MaintenanceTest, RemovingTheLastColumnMendsTheCommaAndKeepsTheRows)
{
    db().executeScript(QStringLiteral("CREATE TABLE t (\n  id TEXT PRIMARY KEY,\n  a TEXT,\n  b TEXT\n);\n"
                                      "INSERT INTO t VALUES ('1', 'x', 'y');"));
    {
        // The inner block ends this transaction before the next one is opened on the same
        // connection.
        Transaction txn(db());
        SQFliteUtils::removerColuna(db(), QStringLiteral("t"), QStringLiteral("b"));
        txn.commit();
    }
    // With b gone, a is the last column and has to lose its comma, or the rebuilt statement would
    // not parse.
    EXPECT_EQ(createSqlOf(QStringLiteral("t")), QStringLiteral("CREATE TABLE t (\n  id TEXT PRIMARY KEY,\n  a TEXT\n)"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT a FROM t WHERE id = '1'")).toString(), QStringLiteral("x"));
    // The working table must not outlive the removal, or it would be in the way of the second one
    // below.
    EXPECT_FALSE(SQFliteUtils::tableExists(db(), QStringLiteral("tmp_t")));

    Transaction txn(db());
    SQFliteUtils::removerColuna(db(), QStringLiteral("t"), QStringLiteral("a"));
    txn.commit();
    EXPECT_EQ(createSqlOf(QStringLiteral("t")), QStringLiteral("CREATE TABLE t (\n  id TEXT PRIMARY KEY\n)"));
}

TEST_F(MaintenanceTest, RemovingAMiddleColumnTouchesNoComma)
{
    // The line of a goes together with its own comma, so the comma after id still separates it
    // from b.
    EXPECT_EQ(SQFliteUtils::removerLinha(QStringLiteral("CREATE TABLE t (\n  id TEXT,\n  a TEXT,\n  b TEXT\n)"),
                                         QStringLiteral("a"), false),
              QStringLiteral("CREATE TABLE t (\n  id TEXT,\n  b TEXT\n)"));
}

TEST_F(MaintenanceTest, RemovingFromAMissingTableOrColumnFails)
{
    db().executeScript(QStringLiteral("CREATE TABLE t (\n  id TEXT\n);"));
    // Returns an empty string when nothing is thrown, so a removal that wrongly succeeds fails the
    // comparison.
    auto message = [&](const char* table, const char* column) {
        try {
            SQFliteUtils::removerColuna(db(), QString::fromLatin1(table), QString::fromLatin1(column));
        } catch (const AppException& e) {
            return e.message();
        }
        return QString();
    };
    EXPECT_EQ(message("nada", "id"), QStringLiteral("Tabela não encontrada."));
    EXPECT_EQ(message("t", "zzz"), QStringLiteral("Coluna não encontrada."));
}

TEST_F(MaintenanceTest, TriggersAreListedAndDropped)
{
    // The build's schema brings triggers of its own, so the counts below are relative to this
    // number.
    const qsizetype schema = SQFliteUtils::getAllTriggers(db()).size();
    // The second name contains a space, so dropping it works only if the name is quoted.
    db().executeScript(QStringLiteral("CREATE TABLE t (x); CREATE TRIGGER t_a AFTER INSERT ON t BEGIN SELECT 1; END;"
                                      "CREATE TRIGGER \"t b\" AFTER INSERT ON t BEGIN SELECT 1; END;"));
    EXPECT_EQ(SQFliteUtils::getAllTriggers(db()).size(), schema + 2);
    Batch batch;
    SQFliteUtils::removerTodasTiggersInBatch(batch, db());
    EXPECT_EQ(batch.size(), static_cast<size_t>(schema + 2));
    // Filling the batch only queues the drops; the triggers are still there until commit.
    EXPECT_EQ(SQFliteUtils::getAllTriggers(db()).size(), schema + 2);
    batch.commit(db());
    EXPECT_TRUE(SQFliteUtils::getAllTriggers(db()).isEmpty());
    // Runs with no trigger left and must accept that without throwing.
    SQFliteUtils::removerTodasTriggers(db());
    EXPECT_FALSE(SQFliteUtils::versaoSqlite(db()).isEmpty());
}

TEST_F(MaintenanceTest, EmptyingTheDatabaseKeepsTheSettingsTablesAndSwitchesForeignKeysBackOn)
{
    QString script;
    const QStringList kept = {QStringLiteral("app_config"), QStringLiteral("base_centralizada"), QStringLiteral("dados_empresa"),
                              QStringLiteral("impressora_config"), QStringLiteral("ncm_config"), QStringLiteral("nfe_web_service"),
                              QStringLiteral("app_config_default_uf"), QStringLiteral("config_comprovantes")};
    // Tables that the build lacks are made here with one column and one row; those it has are
    // filled by the inserts below, which name real columns.
    for (const QString& t : kept + QStringList{QStringLiteral("fechamento_caixa"), QStringLiteral("sincronizacao")})
        if (!SQFliteUtils::tableExists(db(), t))
            script += QStringLiteral("CREATE TABLE %1 (x); INSERT INTO %1 VALUES (1);").arg(t);
    // Rows in the build's own tables that start empty.
    script += QStringLiteral("INSERT INTO dados_empresa (id_dados_empresa, cpf_cnpj) VALUES ('e1', '11222333000181');"
                             "INSERT INTO impressora_config (id_impressora_config, tipo_comunicacao_impressora, "
                             "tamanho_bobina_impressora) VALUES ('i1', 2, 80);"
                             "INSERT INTO fechamento_caixa (id_fechamento_caixa, data_abertura, id_dispositivo) "
                             "VALUES ('f1', '2026-01-05T08:00:00', 'd1');");
    script += QStringLiteral("INSERT INTO ncm_config (id_ncm_config, sigla_estado, codigo_ncm, excecao) "
                             "VALUES ('n1', 'SP', '01012100', '');");
    db().executeScript(script);
    std::map<QString, int> before;
    for (const QString& t : kept) before[t] = db().scalar(QStringLiteral("SELECT COUNT(*) FROM ") + t).toInt();
    SQFLiteHelper::limparTabelasDoBanco();
    for (const QString& t : kept) {
        // A table that was empty beforehand would pass the equality check without proving
        // anything.
        EXPECT_GT(before[t], 0) << t.toStdString();
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM ") + t).toInt(), before[t]) << t.toStdString();
    }
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM fechamento_caixa")).toInt(), 0);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM sincronizacao")).toInt(), 0);
    // The setting belongs to the connection and not to the file, so it is read on the one the
    // helper leaves in use.
    EXPECT_EQ(db().scalar(QStringLiteral("PRAGMA foreign_keys")).toInt(), 1);
}

TEST_F(MaintenanceTest, DeviceIdIsStampedOnEveryDeviceBoundTableOrNone)
{
    const char* tables[] = {"venda", "venda_forma_pagamento", "sangria", "suprimento", "nota_fiscal",
                            "nota_fiscal_inutilizacao", "fechamento_caixa", "fechamento_caixa_forma_pagamento",
                            "prod_ajuste_estoque", "log_autenticacao"};
    // The test makes the device-bound tables itself, bare, without triggers.
    for (const CreationBatch::TableSlot& slot : CreationBatch::tables()) {
        // A string_view compares the text; two const char* would compare addresses.
        const std::string_view name = slot.table;
        if (name == "config_catalogo" || name == "config_ifood" ||
            std::find_if(std::begin(tables), std::end(tables), [&](const char* t) { return name == t; }) != std::end(tables))
            CreationBatch::setTableStep(slot.order, {});
    }
    // A trigger written for the full tables could name columns that these one-column tables do not
    // have.
    for (const CreationBatch::TriggerSlot& slot : CreationBatch::triggers()) CreationBatch::setTriggerStep(slot.order, {});
    QString script;
    for (const char* t : tables) script += QStringLiteral("CREATE TABLE %1 (id_dispositivo TEXT); INSERT INTO %1 VALUES ('velho');").arg(QLatin1String(t));
    script += QStringLiteral("CREATE TABLE config_catalogo (id_dispositivo_polling TEXT); INSERT INTO config_catalogo VALUES ('velho');");
    db().executeScript(script);
    // One table missing: nothing may be half-stamped.
    EXPECT_THROW(SQFLiteHelper::atualizarIdDispositivo(QStringLiteral("novo")), SqliteException);
    // The call fails because config_ifood does not exist, and venda must still show the old id.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT id_dispositivo FROM venda")).toString(), QStringLiteral("velho"));

    // The table may be empty: its existence is enough for the update to go through.
    db().executeScript(QStringLiteral("CREATE TABLE config_ifood (id_dispositivo_polling TEXT);"));
    SQFLiteHelper::atualizarIdDispositivo(QStringLiteral("novo"));
    for (const char* t : tables)
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT id_dispositivo FROM ") + QLatin1String(t)).toString(), QStringLiteral("novo"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT id_dispositivo_polling FROM config_catalogo")).toString(), QStringLiteral("novo"));
}

TEST_F(MaintenanceTest, ClosingReleasesTheConnectionAndTheNextRequestOpensANewOne)
{
    // Holding `first` until the end keeps its address from being reused, so the pointer comparison
    // after closing is meaningful.
    auto first = SQFLiteHelper::getDb();
    EXPECT_EQ(SQFLiteHelper::getFileDb(), SQFLiteHelper::getPath());
    EXPECT_EQ(SQFLiteHelper::getDb().get(), first.get());
    // Passing true also closes the shared connection, which is why the next getDb() gives another
    // one.
    SQFLiteHelper::getFileDb(true);
    auto second = SQFLiteHelper::getDb();
    EXPECT_NE(second.get(), first.get());
    // This connection is opened apart from the shared one, hence the different handle, but sees
    // the same file at schema version 123.
    auto simple = SQFLiteHelper::getDbSimple();
    EXPECT_EQ(simple->userVersion(), 123);
    EXPECT_NE(simple->handle(), second->handle());
}
