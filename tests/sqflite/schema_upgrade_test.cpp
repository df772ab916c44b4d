/*
 * Writes database files of older versions, lets the application open and upgrade them to 123, and
 * checks the rows, schema, log text and backup copies that result. The usual path is criar for the
 * old file with its extra rows, then db() to open and upgrade it, then queries on the outcome.
 * Schema and web-service rows are measured against a newly created file, and failed upgrades
 * against a raw dump taken beforehand. The open database is shared state at one live path, so a
 * test that goes through several files calls closeDb before each further criar.
 */
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include "db_test.h"
#include "schema/upgrade_steps.h"
#include "schema_catalogue.h"
#include "shared/exceptions/app_exception.h"
#include "shared/services/logger.h"
#include "shared/sqflite/database_copy.h"
#include "shared/sqflite/schema_completion.h"
#include "shared/sqflite/schema_upgrade.h"
#include "shared/sqflite/sqflite_utils.h"
#include "upgrade_fixture.h"

namespace {

// Fixed ids let the expected values name a city directly: A is Alfa in SP, B is Beta in MG.
const QString kCidadeA = QStringLiteral("00000000-0000-0000-0000-000000000101");
const QString kCidadeB = QStringLiteral("00000000-0000-0000-0000-000000000102");

class SchemaUpgradeTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // Runs after the base set-up, since the upgrade log is later read from this test's own
        // folder.
        Logger::loadLogsPath();
    }
    void TearDown() override
    {
        // The log can still be in writing when the open returns, so it is waited for before the
        // base class tears the test down. The hook is static state and is cleared so that it
        // cannot reach the next test.
        SchemaUpgrade::waitForLog();
        SQFLiteHelper::setUpgradePhaseHook({});
        DbTest::TearDown();
    }

    QString arquivo() const { return SQFLiteHelper::getPath(); }
    // Writes at the live path, so the next db() finds this file and upgrades it. Without a
    // function for extra rows the file holds just what the fixture puts there.
    void criar(int versao, const std::function<void(Database&)>& linhas = {}) { UpgradeFixture::create(arquivo(), versao, linhas); }

    // Everything in the file, read without the application's open.
    QString dumpDoArquivo()
    {
        Database raw(arquivo(), Database::OpenMode::ReadWrite);
        return QStringLiteral("user_version %1\n").arg(raw.userVersion()) + catalogue::dump(raw);
    }

    // Every line written to the upgrade log in this test's folder.
    QString log()
    {
        // Waiting first matters because a read made too early could miss the last lines. The files
        // are joined in name order, so positions in the returned text can be compared with each
        // other. With no log file the result is an empty string.
        SchemaUpgrade::waitForLog();
        QString all;
        for (const QFileInfo& f : QDir(Logger::logsPath()).entryInfoList({QStringLiteral("*-update_banco.txt")}, QDir::Files, QDir::Name)) {
            QFile file(f.absoluteFilePath());
            if (file.open(QIODevice::ReadOnly)) all += QString::fromUtf8(file.readAll());
        }
        return all;
    }

    // The schema as the sqlite3 shell's .schema prints it, statement by statement, sorted, SQLite's
    // own tables left out and the one creation time replaced.
    static QStringList esquema(Database& d)
    {
        // Matches a quoted time such as '2024-05-01T09:00:00.000', with three to six decimals. Two
        // files made at different moments would otherwise differ in that text alone.
        static const QRegularExpression hora(QStringLiteral(R"('\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3,6}')"));
        QStringList out;
        for (const Row& r : d.query(QStringLiteral("SELECT sql FROM sqlite_master WHERE sql IS NOT NULL AND name NOT LIKE 'sqlite@_%' ESCAPE '@'")))
            out << r.text(u"sql").replace(hora, QStringLiteral("'<hora>'"));
        // Rows of sqlite_master follow the order of creation, which differs between an upgraded
        // file and a new one, so the order is taken out of the comparison.
        out.sort();
        return out;
    }

    QStringList esquemaDeUmArquivoNovo()
    {
        // The new file has its own name and is opened by path, so the live database is not
        // involved. It closes when the function returns.
        auto novo = SQFLiteHelper::abrir(pathOf(QStringLiteral("novo.db")));
        return esquema(*novo);
    }

    static QStringList colunas(Database& d, const QString& tabela)
    {
        QStringList out;
        for (const Row& r : d.query(QStringLiteral("PRAGMA table_info(%1)").arg(tabela))) out << r.text(u"name");
        return out;
    }

    static void cidades(Database& d)
    {
        d.execute(QStringLiteral("INSERT INTO cidade (id_cidade, codigo_cidade, descricao, sigla_estado) VALUES (?, 1, 'Alfa', 'SP'), (?, 2, 'Beta', 'MG')"),
                  {kCidadeA, kCidadeB});
    }
};

// The driver, by the version the file had: the log's three lines in order, the NCM table emptied
// only below 103, every old trigger gone and every trigger of the build there, version 123.
TEST_F(SchemaUpgradeTest, DriverRunsTheStepsTheFileLacksBetweenTheTriggerDropsAndTheTriggers)
{
    struct Caso {
        int versao;
        bool ncmEsvaziada;
    };
    // 102 lies below 103, so the seeded NCM row is gone afterwards and the count is 0. Files at
    // 108 and 122 are already past that step and keep their one row.
    for (const Caso& c : {Caso{102, true}, Caso{108, false}, Caso{122, false}}) {
        SCOPED_TRACE(c.versao);
        SQFLiteHelper::closeDb();
        // The commit line reads the same in every round, so one left by an earlier round would be
        // found first and upset the order check below.
        for (const QFileInfo& f : QDir(pathOf(QStringLiteral("logs"))).entryInfoList(QDir::Files)) QFile::remove(f.absoluteFilePath());
        criar(c.versao, [](Database& d) {
            d.execute(QStringLiteral("INSERT INTO ncm_config (id_ncm_config, sigla_estado, codigo_ncm, excecao) VALUES ('n1', 'SP', '01', '')"));
            // The build has no trigger of this name, so if the upgrade left it in place it would
            // appear as an extra entry in presentes.
            d.execute(QStringLiteral("CREATE TRIGGER gatilho_de_uma_versao_antiga AFTER INSERT ON venda BEGIN SELECT 1; END"));
        });
        Database& d = db();
        EXPECT_EQ(d.userVersion(), 123);
        EXPECT_EQ(d.scalar(QStringLiteral("SELECT COUNT(*) FROM ncm_config")).toInt(), c.ncmEsvaziada ? 0 : 1);
        Batch gatilhos;
        // This fills the batch without running it. The expected names are read from the statements
        // themselves, so the list follows the build when a trigger is added or removed.
        SQFLiteHelper::habilitarTriggers(gatilhos);
        QStringList esperados;
        for (const Batch::Statement& s : gatilhos.statements()) esperados << SchemaCompletion::createdBy(s.sql).name;
        QStringList presentes = SQFliteUtils::getAllTriggers(d);
        esperados.sort();
        presentes.sort();
        EXPECT_EQ(presentes, esperados);
        EXPECT_EQ(SchemaCompletion::storedSchemaId(d), SchemaCompletion::buildSchemaId());

        const QString texto = log();
        // indexOf gives -1 for a line that is not there. Once inicio is known to be 0 or more, the
        // two strict comparisons prove both the order and the presence of the other two lines.
        const qsizetype inicio = texto.indexOf(QStringLiteral("Iniciando atualização do banco de dados da versão %1 para a versão 123").arg(c.versao));
        const qsizetype commit = texto.indexOf(QStringLiteral("Commit final da atualização do banco de dados"));
        const qsizetype fim = texto.indexOf(QStringLiteral("Atualização do banco de dados:\nVersão antiga: %1\nVersão nova: 123").arg(c.versao));
        EXPECT_GE(inicio, 0) << texto.toStdString();
        EXPECT_LT(inicio, commit);
        EXPECT_LT(commit, fim);
    }
}

// An upgraded file holds exactly the schema of a new one, and no definition names a temporary
// table (a rename under the current rules would have moved references onto it).
TEST_F(SchemaUpgradeTest, UpgradedFileHasTheSchemaOfANewFile)
{
    // The reference is built once, ahead of the loop, because it does not depend on the version
    // being upgraded.
    const QStringList novo = esquemaDeUmArquivoNovo();
    for (int versao : {102, 104, 107, 110, 113, 117, 121, 122}) {
        SCOPED_TRACE(versao);
        SQFLiteHelper::closeDb();
        criar(versao);
        const QStringList obtido = esquema(db());
        for (const QString& s : obtido) {
            EXPECT_FALSE(s.contains(QStringLiteral("tmp_")) || s.contains(QStringLiteral("_dg_tmp")) ||
                         s.contains(QStringLiteral("_antes_da_atualizacao")))
                << s.toStdString();
            // Both directions are checked, and each differing statement is reported by itself. A
            // definition whose text changed therefore shows twice, once as surplus and once as
            // lacking.
            if (!novo.contains(s)) ADD_FAILURE() << "só no arquivo atualizado: " << s.toStdString();
        }
        for (const QString& s : novo)
            if (!obtido.contains(s)) ADD_FAILURE() << "falta no arquivo atualizado: " << s.toStdString();
    }
}

// 105: one "Principal" address per customer with a key and a city, keyed by the customer;
// cliente rebuilt without its address columns, its rows kept.
TEST_F(SchemaUpgradeTest, CustomersAddressesMoveToTheirOwnTable)
{
    criar(104, [](Database& d) {
        cidades(d);
        d.execute(QStringLiteral("INSERT INTO cliente (id_cliente, data_hora_criado, nome, cpf, logradouro, numero, bairro, id_cidade) "
                                 "VALUES ('c1', '2024-01-02T10:00:00.000', 'Ana', '111', 'Rua A', '10', 'Centro', ?)"),
                  {kCidadeA});
        // This customer has a street but no city, so no address row comes from it and the count
        // below stays at 1.
        d.execute(QStringLiteral("INSERT INTO cliente (id_cliente, nome, logradouro) VALUES ('c2', 'Bia', 'Rua sem cidade')"));
    });
    Database& d = db();
    const auto enderecos = d.query(QStringLiteral("SELECT * FROM cliente_endereco"));
    ASSERT_EQ(enderecos.size(), 1u);
    const Row& e = enderecos.front();
    EXPECT_EQ(e.text(u"id_cliente_endereco"), QStringLiteral("c1"));
    EXPECT_EQ(e.text(u"id_cliente"), QStringLiteral("c1"));
    EXPECT_EQ(e.text(u"nome"), QStringLiteral("Principal"));
    EXPECT_EQ(e.integer(u"principal"), 1);
    EXPECT_EQ(e.text(u"logradouro"), QStringLiteral("Rua A"));
    EXPECT_EQ(e.text(u"id_cidade"), kCidadeA);
    EXPECT_EQ(e.text(u"data_hora_criado"), QStringLiteral("2024-01-02T10:00:00.000"));
    // The list is exact, order included, so it proves that logradouro, numero, bairro and
    // id_cidade left the table and that no other column went with them.
    EXPECT_EQ(colunas(d, QStringLiteral("cliente")),
              (QStringList{"id_cliente", "data_hora_criado", "data_hora_deletado", "data_hora_ultima_alteracao", "nome", "email",
                           "cnpj", "cpf", "rg", "fone", "inscricao_estadual"}));
    // Joining text with NULL gives NULL, and group_concat skips NULLs. Without COALESCE the
    // customer who has no cpf would vanish from the result instead of showing as "Bia/".
    EXPECT_EQ(d.scalar(QStringLiteral("SELECT group_concat(nome || '/' || cpf, ',') FROM (SELECT nome, COALESCE(cpf, '') AS cpf FROM cliente ORDER BY nome)")).toString(),
              QStringLiteral("Ana/111,Bia/"));
}

// 107 with its own T: the addresses without a city are marked deleted at T, and the receivables'
// unique index names T, so two live receivables of one payment from before it stay valid.
TEST_F(SchemaUpgradeTest, AddressesWithoutCityAreDeletedAtTheTimeTheReceivablesIndexNames)
{
    criar(106, [](Database& d) {
        cidades(d);
        d.execute(QStringLiteral("INSERT INTO cliente (id_cliente, nome) VALUES ('c1', 'Ana')"));
        d.execute(QStringLiteral("INSERT INTO cliente_endereco (id_cliente_endereco, nome, principal, id_cliente) VALUES ('e1', 'Casa', 0, 'c1')"));
        d.execute(QStringLiteral("INSERT INTO cliente_endereco (id_cliente_endereco, nome, principal, id_cliente, id_cidade) VALUES ('e2', 'Loja', 0, 'c1', ?)"), {kCidadeA});
        // Both rows belong to payment vfp1 and were created before the step runs. A unique index
        // that covered them could not be built.
        for (const char* id : {"r1", "r2"})
            d.execute(QStringLiteral("INSERT INTO conta_pagar_receber (id_conta_pagar_receber, data_hora_criado, tipo_conta, id_venda_forma_pagamento, "
                                     "positiva_negativa, valor) VALUES (?, '2024-05-01T09:00:00.000', 0, 'vfp1', 1, 10)"),
                      {QString::fromLatin1(id)});
    });
    Database raw(arquivo(), Database::OpenMode::ReadWrite);
    // Only the step to 107 is applied, on a raw connection. A normal open would go on to 108,
    // which removes the addresses this step has just marked, and there would be nothing left to
    // check.
    SchemaUpgrade::applySteps(raw, 106, 107, UpgradeSteps::recent());
    const QString indice = raw.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'conta_pagar_receber_venda_forma_pagamento_ukey'")).toString();
    // Captures what stands between the quotes when it begins with four digits and a dash, which
    // picks the time out of the index definition.
    static const QRegularExpression hora(QStringLiteral(R"('(\d{4}-[^']+)')"));
    const QString t = hora.match(indice).captured(1);
    ASSERT_FALSE(t.isEmpty()) << indice.toStdString();
    // The deletion mark must equal the time in the index exactly, so the step has to use one
    // single value for both.
    EXPECT_EQ(raw.scalar(QStringLiteral("SELECT nome || '|' || data_hora_deletado FROM cliente_endereco WHERE id_cliente_endereco = 'e1'")).toString(),
              QStringLiteral("Casa DELETADO MIGRATION|") + t);
    EXPECT_TRUE(raw.scalar(QStringLiteral("SELECT data_hora_deletado FROM cliente_endereco WHERE id_cliente_endereco = 'e2'")).isNull());
    EXPECT_EQ(raw.scalar(QStringLiteral("SELECT COUNT(*) FROM conta_pagar_receber WHERE data_hora_deletado IS NULL")).toInt(), 2);
    // A receivable made after T is checked.
    raw.execute(QStringLiteral("INSERT INTO conta_pagar_receber (id_conta_pagar_receber, data_hora_criado, tipo_conta, id_venda_forma_pagamento, positiva_negativa, valor) "
                               "VALUES ('r3', '9999-01-01T00:00:00.000', 0, 'vfp2', 1, 10)"));
    // r3 was accepted as the first receivable of vfp2. r4 repeats that payment, and since the year
    // 9999 sorts after T the index covers both rows and refuses the second.
    EXPECT_THROW(raw.execute(QStringLiteral("INSERT INTO conta_pagar_receber (id_conta_pagar_receber, data_hora_criado, tipo_conta, id_venda_forma_pagamento, "
                                            "positiva_negativa, valor) VALUES ('r4', '9999-01-01T00:00:00.000', 0, 'vfp2', 1, 10)")),
                 SqliteException);
}

// 108: the first company row's city for the live addresses without one; the addresses deleted
// (by 107 or before) are gone.
TEST_F(SchemaUpgradeTest, AddressesWithoutCityTakeTheCompanysAndDeletedOnesDisappear)
{
    struct Caso {
        int versao;
        QString esperado;  // the addresses that stay, with their city
    };
    // From 106, step 107 first marks e1 as deleted for having no city, and 108 then removes it
    // together with e3, so e2 alone stays. From 107, e1 is still live when 108 runs and takes city
    // B from company d1, while e3 is removed as already deleted.
    for (const Caso& c : {Caso{106, QStringLiteral("e2:") + kCidadeA}, Caso{107, QStringLiteral("e1:") + kCidadeB + QStringLiteral(",e2:") + kCidadeA}}) {
        SCOPED_TRACE(c.versao);
        SQFLiteHelper::closeDb();
        criar(c.versao, [](Database& d) {
            cidades(d);
            // The two companies have different cities, so taking the second row instead of the
            // first would show as city A on e1.
            d.execute(QStringLiteral("INSERT INTO dados_empresa (id_dados_empresa, cpf_cnpj, id_cidade) VALUES ('d1', '1', ?), ('d2', '2', ?)"), {kCidadeB, kCidadeA});
            d.execute(QStringLiteral("INSERT INTO cliente (id_cliente, nome) VALUES ('c1', 'Ana')"));
            d.execute(QStringLiteral("INSERT INTO cliente_endereco (id_cliente_endereco, nome, principal, id_cliente) VALUES ('e1', 'Casa', 0, 'c1')"));
            d.execute(QStringLiteral("INSERT INTO cliente_endereco (id_cliente_endereco, nome, principal, id_cliente, id_cidade) VALUES ('e2', 'Loja', 0, 'c1', ?)"), {kCidadeA});
            // e3 does have a city, so its deletion mark is the reason it has to disappear.
            d.execute(QStringLiteral("INSERT INTO cliente_endereco (id_cliente_endereco, nome, principal, id_cliente, id_cidade, data_hora_deletado) "
                                     "VALUES ('e3', 'Antiga', 0, 'c1', ?, '2024-01-01T00:00:00.000')"), {kCidadeA});
        });
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT group_concat(id_cliente_endereco || ':' || id_cidade, ',') FROM "
                                             "(SELECT * FROM cliente_endereco ORDER BY id_cliente_endereco)")).toString(),
                  c.esperado);
    }
}

// 110's seven indexes (the composition one on id_venda), 113's print points enabled, 117's row
// only into an empty table.
TEST_F(SchemaUpgradeTest, IndexesPrintPointsAndTheDeviceSettingsRow)
{
    // A file at 108 still lacks the steps to 110, 113 and 117, so one upgrade covers all three.
    // The print point is inserted without impressao_habilitada and must come out with 1.
    criar(108, [](Database& d) {
        d.execute(QStringLiteral("INSERT INTO config_ponto_impressao (id_config_ponto_impressao, descricao, servidor, porta, tamanho_bobina_impressora, "
                                 "aumentar_fonte_impressao, numero_colunas) VALUES ('p1', 'Cozinha', '10.0.0.2', '9100', 80, 0, 48)"));
    });
    Database& d = db();
    for (const char* nome : {"idx_venda_data_hora_deletado", "idx_venda_data_hora_criado", "idx_venda_item_id_venda", "idx_venda_item_composicao_id_venda_item",
                             "idx_venda_item_complemento_item_id_venda_item", "idx_venda_forma_pagamento_id_venda", "idx_venda_item_transferencia_id_venda_item"})
        EXPECT_EQ(d.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = ?"), {QString::fromLatin1(nome)}).toInt(), 1) << nome;
    // The index name ends in id_venda_item, but the column it covers is id_venda. Checking the
    // name alone would not tell the two apart.
    EXPECT_EQ(d.scalar(QStringLiteral("SELECT name FROM pragma_index_info('idx_venda_item_composicao_id_venda_item')")).toString(), QStringLiteral("id_venda"));
    EXPECT_EQ(d.scalar(QStringLiteral("SELECT impressao_habilitada FROM config_ponto_impressao")).toInt(), 1);
    EXPECT_EQ(d.scalar(QStringLiteral("SELECT COUNT(*) FROM config_dispositivo")).toInt(), 1);

    SQFLiteHelper::closeDb();
    // Here the file claims version 116 but already has the table that step 117 deals with,
    // including a row of its own.
    criar(116, [](Database& d) {
        d.execute(QStringLiteral("CREATE TABLE config_dispositivo (id_config_dispositivo TEXT PRIMARY KEY NOT NULL, data_hora_criado TEXT, "
                                 "data_hora_ultima_alteracao TEXT, data_hora_deletado TEXT, manter_tela_sempre_ativa INTEGER NOT NULL DEFAULT 0)"));
        // The last value is 1 where the column default is 0, so the final check can tell this row
        // from one inserted with defaults.
        d.execute(QStringLiteral("INSERT INTO config_dispositivo VALUES ('ja-existia', '2024-01-01T00:00:00.000', NULL, NULL, 1)"));
    });
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT group_concat(id_config_dispositivo || ':' || manter_tela_sempre_ativa) FROM config_dispositivo")).toString(),
              QStringLiteral("ja-existia:1"));
}

// 122 and 123: the pending card transactions go, the log says how many, the copy keeps them.
TEST_F(SchemaUpgradeTest, PendingCardTransactionsAreDroppedAndCounted)
{
    // A file at 121 has just the steps to 122 and 123 ahead of it, and its two rows are the number
    // the log must report.
    criar(121, [](Database& d) {
        for (int i = 0; i < 2; ++i)
            d.execute(QStringLiteral("INSERT INTO transacao_pendente (id_transacao_pendente, data_hora_criado, venda_json, enviada_analytics, log) "
                                     "VALUES (?, '2024-01-01', '{}', 0, '')"),
                      {QStringLiteral("t%1").arg(i)});
    });
    Database& d = db();
    EXPECT_EQ(d.scalar(QStringLiteral("SELECT COUNT(*) FROM transacao_pendente")).toInt(), 0);
    // The emptied table must still exist. If it were gone, value(0) would give an empty string and
    // the comparison would fail without reading out of range.
    EXPECT_EQ(colunas(d, QStringLiteral("transacao_pendente")).value(0), QStringLiteral("id_transacao_pendente"));
    EXPECT_TRUE(log().contains(QStringLiteral("Transações pendentes descartadas pela atualização: 2"))) << log().toStdString();
    const QStringList copias = QDir(SQFLiteHelper::databasesDir()).entryList({QStringLiteral("quelvo_db_backup_versao_121_*.db")});
    // Fatal, because the next statement reads copias[0].
    ASSERT_EQ(copias.size(), 1);
    Database copia(QDir(SQFLiteHelper::databasesDir()).filePath(copias[0]), Database::OpenMode::ReadOnly);
    EXPECT_EQ(copia.scalar(QStringLiteral("SELECT COUNT(*) FROM transacao_pendente")).toInt(), 2);
}

// The web-service rows of an upgraded file equal a new file's on every address and flag.
TEST_F(SchemaUpgradeTest, WebServiceRowsEqualANewFilesRows)
{
    const QString colunasComparadas = QStringLiteral(
        "uf, modelo, ambiente, versao, endereco_qrcode, endereco_danfe, endereco_nfe_autorizacao, endereco_nfe_consulta, "
        "endereco_nfe_recepcao_evento, endereco_nfe_inutilizacao, endereco_nfe_ret_autorizacao, endereco_dfe_consulta, "
        "endereco_dfe_recepcao, proxy_api, transmissao_sincrona");
    auto linhas = [&](Database& d) {
        QStringList out;
        for (const Row& r : d.query(QStringLiteral("SELECT %1 FROM nfe_web_service ORDER BY uf, modelo, ambiente").arg(colunasComparadas))) {
            QStringList v;
            // NULL is spelled out so that a missing value and an empty text do not compare as
            // equal.
            for (const QVariant& x : r.values()) v << (x.isNull() ? QStringLiteral("NULL") : x.toString());
            out << v.join(QLatin1Char('|'));
        }
        return out;
    };
    auto novo = SQFLiteHelper::abrir(pathOf(QStringLiteral("novo.db")));
    const QStringList esperadas = linhas(*novo);
    // Pinning the row count keeps the comparison at the end from passing on two empty lists.
    ASSERT_EQ(esperadas.size(), 108);
    criar(102);
    {
        // The block closes this connection before db() opens the same file for the upgrade.
        Database antes(arquivo(), Database::OpenMode::ReadOnly);
        EXPECT_NE(linhas(antes), esperadas);  // the fixture holds the older CE, GO, BA and SP rows
    }
    EXPECT_EQ(linhas(db()), esperadas);
}

// The closing pass's report for the version-102 file: a step that forgot a column shows here
// instead of being mended quietly.
TEST_F(SchemaUpgradeTest, ClosingPassReportsWhatItCreatedAndRebuilt)
{
    // Removing a table gives the closing pass something to create, which is the config_fiscal
    // entry in the report. The upgraded file must have the table back with one row in it.
    criar(102, [](Database& d) { d.execute(QStringLiteral("DROP TABLE config_fiscal")); });
    Database& d = db();
    // The report is compared word for word further down, order included. A change to a table's
    // steps, to its definition in the batch or to the list of indexes may need the same change in
    // that expected text.
    EXPECT_EQ(d.scalar(QStringLiteral("SELECT COUNT(*) FROM config_fiscal")).toInt(), 1);
    const QString texto = log();
    const qsizetype at = texto.indexOf(QStringLiteral("Conferência final do esquema:"));
    ASSERT_GE(at, 0) << texto.toStdString();
    // Cuts the report out of the log, from its title up to the first blank line after it.
    const QString relatorio = texto.mid(at, texto.indexOf(QStringLiteral("\n\n"), at) - at);
    // cliente and cliente_endereco: renamed by their steps, stored with the name in quotes;
    // produto, venda, config_catalogo, venda_taxa_servico: columns the steps add at the end stand
    // elsewhere in the batch; config_comprovantes, config_ponto_impressao, config_dispositivo:
    // the batch declares them otherwise than the steps do.
    EXPECT_EQ(relatorio, QStringLiteral("Conferência final do esquema:\n"
                                        "Tabelas criadas: config_fiscal\n"
                                        "Tabelas reconstruídas:\n"
                                        "  cliente (texto da definição)\n"
                                        "  produto (ordem das colunas)\n"
                                        "  venda (ordem das colunas)\n"
                                        "  config_catalogo (ordem das colunas)\n"
                                        "  config_comprovantes (DEFAULT de habilitado_impressao_logo)\n"
                                        "  venda_taxa_servico (ordem das colunas)\n"
                                        "  config_ponto_impressao (DEFAULT de impressao_habilitada)\n"
                                        "  cliente_endereco (texto da definição)\n"
                                        "  config_dispositivo (NOT NULL de data_hora_criado)\n"
                                        "Índices criados: idx_cliente_cpf, idx_cliente_cnpj, idx_cliente_inscricao_estadual, "
                                        "idx_venda_tipo_venda_delivery_status, idx_fechamento_caixa_id_dispositivo_data_abertura, "
                                        "idx_fechamento_caixa_id_dispositivo_data_hora_criado, idx_fechamento_caixa_aberto, "
                                        "idx_fechamento_caixa_forma_pagamento_id_fechamento_caixa, idx_sincronizacao_id_entidade, idx_conta_pagar_receber_id_venda, "
                                        "idx_conta_pagar_receber_id_venda_forma_pagamento, idx_recebimento_pagamento_id_venda, "
                                        "idx_venda_forma_pagamento_transacao_id_venda_forma_pagamento, idx_venda_taxa_servico_id_venda, "
                                        "idx_balanco_estoque_item_id_balanco_estoque, "
                                        "idx_cliente_endereco_id_cliente, idx_event_ifood_id_order_polling_event_type"));
}

// A column only the file has stops the upgrade naming the table and the column; nothing changes.
TEST_F(SchemaUpgradeTest, AColumnTheBatchLacksStopsTheUpgrade)
{
    criar(102, [](Database& d) { d.execute(QStringLiteral("ALTER TABLE produto ADD COLUMN cor_da_embalagem TEXT")); });
    const QString antes = dumpDoArquivo();
    try {
        db();
        // Reached just when the open returned normally. An exception of an unrelated type is not
        // caught here and fails the test as well.
        ADD_FAILURE() << "abriu";
    } catch (const AppException& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("produto")) && e.message().contains(QStringLiteral("cor_da_embalagem"))) << e.message().toStdString();
    }
    // The dump starts with user_version, so equality shows that the version stayed at 102 along
    // with the rows and the schema.
    EXPECT_EQ(dumpDoArquivo(), antes);
}

// A rebuilt queue table keeps its sequence: ids given out before never come back.
TEST_F(SchemaUpgradeTest, RebuiltAutoincrementTableKeepsItsSequence)
{
    // The table is made again with id_entidade ahead of nome_entidade. That order differs from the
    // batch's, which forces the closing pass to rebuild it.
    criar(102, [](Database& d) {
        d.execute(QStringLiteral("DROP TABLE sincronizacao"));
        d.execute(QStringLiteral("CREATE TABLE sincronizacao (id_sincronizacao INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, id_entidade TEXT, "
                                 "nome_entidade TEXT, operacao TEXT, data_hora TEXT)"));
        for (int i = 0; i < 3; ++i) d.execute(QStringLiteral("INSERT INTO sincronizacao (nome_entidade) VALUES ('venda')"));
        // The counter is set far above the highest id, and then rows 2 and 3 are deleted. A
        // rebuild that copied the rows alone would hand out 2 next, while a kept sequence hands
        // out 501.
        d.execute(QStringLiteral("UPDATE sqlite_sequence SET seq = 500 WHERE name = 'sincronizacao'"));
        d.execute(QStringLiteral("DELETE FROM sincronizacao WHERE id_sincronizacao > 1"));
    });
    Database& d = db();
    // Finding nome_entidade in second place proves that the rebuild took place, without which the
    // id check below would say nothing about it.
    EXPECT_EQ(colunas(d, QStringLiteral("sincronizacao")).value(1), QStringLiteral("nome_entidade"));
    d.execute(QStringLiteral("INSERT INTO sincronizacao (nome_entidade) VALUES ('venda')"));
    EXPECT_EQ(d.lastInsertRowId(), 501);
    EXPECT_TRUE(log().contains(QStringLiteral("sincronizacao (ordem das colunas)"))) << log().toStdString();
}

// A failing statement ends the upgrade with SQLite's error; the file keeps its version, rows and
// triggers, and the next open tries again.
TEST_F(SchemaUpgradeTest, FailingStepLeavesTheFileAsItWasAndTheNextOpenTriesAgain)
{
    // Step 107 updates cliente_endereco, so with that table removed it fails partway through the
    // upgrade.
    criar(106, [](Database& d) { d.execute(QStringLiteral("DROP TABLE cliente_endereco")); });
    const QString antes = dumpDoArquivo();
    // The upgrade drops the old triggers before its steps. The later comparison can show that they
    // came back only if the dump had triggers to begin with.
    ASSERT_TRUE(antes.contains(QStringLiteral("CREATE TRIGGER")));
    // The second attempt must fail in the same way, which shows that the first left nothing behind
    // that changes the outcome.
    for (int tentativa = 0; tentativa < 2; ++tentativa) {
        try {
            db();
            ADD_FAILURE() << "abriu";
        } catch (const SqliteException& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("no such table: cliente_endereco"))) << e.message().toStdString();
        }
        // No half-opened database may remain after the error, since the next db() has to start
        // again from the file.
        EXPECT_FALSE(SQFLiteHelper::isOpen());
        EXPECT_EQ(dumpDoArquivo(), antes);
    }
}

// The copy: made with the backup API before the transaction, named by the old version, opening at
// it with the same rows; a leftover temporary copy goes; a copy that cannot be written stops the
// open with the file untouched; a refused version gets no copy.
TEST_F(SchemaUpgradeTest, TheOldFileIsCopiedBeforeTheUpgrade)
{
    criar(102, [](Database& d) { d.execute(QStringLiteral("INSERT INTO cliente (id_cliente, nome) VALUES ('c1', 'Ana')")); });
    const QString antes = dumpDoArquivo();
    const QDir pasta(SQFLiteHelper::databasesDir());
    QFile sobra(pasta.filePath(DatabaseCopy::nomeTemporario()));
    ASSERT_TRUE(sobra.open(QIODevice::WriteOnly));
    // This content is no database, so the open has to get rid of it and cannot continue from it.
    sobra.write("meia cópia");
    sobra.close();
    const QDateTime inicio = QDateTime::currentDateTime();
    db();
    const QStringList copias = pasta.entryList({QStringLiteral("quelvo_db_backup_versao_102_*.db")});
    ASSERT_EQ(copias.size(), 1) << pasta.entryList().join(QLatin1Char(' ')).toStdString();
    // The name up to and including "102_" takes 28 characters and the stamp the next 15, as in
    // 20240501_090000. A change to the naming of the copies must adjust both numbers.
    const QDateTime carimbo = QDateTime::fromString(copias[0].mid(28, 15), QStringLiteral("yyyyMMdd_HHmmss"));
    // The stamp has whole seconds and can therefore fall slightly before inicio, so the distance
    // is taken without its sign.
    EXPECT_LE(std::abs(carimbo.secsTo(inicio)), 2) << copias[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(sobra.fileName()));
    {
        Database copia(pasta.filePath(copias[0]), Database::OpenMode::ReadWrite);
        // antes begins with version 102, so equality also shows that the copy was taken before the
        // version number moved.
        EXPECT_EQ(QStringLiteral("user_version %1\n").arg(copia.userVersion()) + catalogue::dump(copia), antes);
    }

    SQFLiteHelper::closeDb();
    criar(110);
    const QString de110 = dumpDoArquivo();
    // The folder has a subfolder inside, so it can neither be deleted like a file nor opened as
    // one, and the copy has no place to go.
    ASSERT_TRUE(QDir().mkpath(sobra.fileName() + QStringLiteral("/ocupado")));  // a folder where the copy must go
    try {
        db();
        ADD_FAILURE() << "abriu";
    } catch (const AppException& e) {
        // Only the beginning is compared, because the cause that follows it is not fixed here.
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Não foi possível copiar o banco de dados antes de atualizá-lo: "))) << e.message().toStdString();
    }
    EXPECT_EQ(dumpDoArquivo(), de110);
    EXPECT_TRUE(pasta.entryList({QStringLiteral("quelvo_db_backup_versao_110_*")}).isEmpty());
    // The obstacle is cleared so that the next refusal comes from the version number and not from
    // the copy.
    QDir(sobra.fileName()).removeRecursively();

    SQFLiteHelper::closeDb();
    {
        Database raw(arquivo(), Database::OpenMode::ReadWrite);
        // Set through a raw connection, since the normal open would refuse this version.
        raw.setUserVersion(-1);
    }
    try {
        db();
        ADD_FAILURE() << "abriu";
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Não é possível atualizar o banco de dados da versão -1 para a versão 123."));
    }
    EXPECT_TRUE(pasta.entryList({QStringLiteral("quelvo_db_backup_versao_-1_*")}).isEmpty());
}

// Logging never disturbs the upgrade: a log folder that cannot be made.
TEST_F(SchemaUpgradeTest, UnwritableLogFolderDoesNotStopTheUpgrade)
{
    criar(120);
    ASSERT_TRUE(QDir(pathOf(QStringLiteral("logs"))).removeRecursively());
    // A plain file now holds the name of the log folder, so neither the folder nor a log inside it
    // can be created.
    QFile bloqueio(pathOf(QStringLiteral("logs")));
    ASSERT_TRUE(bloqueio.open(QIODevice::WriteOnly));
    bloqueio.close();
    // Called again so that the logger meets the blocked path, after the base set-up had prepared a
    // usable one.
    Logger::loadLogsPath();
    EXPECT_EQ(db().userVersion(), 123);
    // Waiting inside the test makes any trouble from the pending log write show up here.
    SchemaUpgrade::waitForLog();
}

}  // namespace
