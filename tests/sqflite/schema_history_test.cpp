// The upgrade from the oldest files: the historical steps, the key conversion of version 23 and a
// version-1 shop reaching the current schema with its rows intact.
#include <cmath>
#include <cstring>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include "com_fuso.h"
#include "db_test.h"
#include "schema/upgrade_steps.h"
#include "schema_catalogue.h"
#include "shared/exceptions/app_exception.h"
#include "shared/services/logger.h"
#include "shared/sqflite/schema_upgrade.h"
#include "shared/sqflite/sqflite_migracao_quelvo_cloud.h"
#include "shared/sqflite/sqflite_utils.h"
#include "upgrade_fixture.h"

namespace {

// Builds the key that the conversion is expected to give a former integer key: the number in
// decimal, padded with zeros to twelve digits, after a fixed prefix in UUID shape. chave(42) is
// "00000000-0000-0000-0000-000000000042". The tests compute expected keys and references with it,
// and also use it to insert rows into files that are already past the conversion.
QString chave(int n) { return QStringLiteral("00000000-0000-0000-0000-%1").arg(n, 12, 10, QLatin1Char('0')); }

// Fixture for the upgrade tests. The tests write an old file at the application's own path, open
// it through db(), which brings it to the current version, and compare it with a new file or with
// expected row texts. The serial source and the phase hook are process-wide, so they are set or
// cleared around each test.
class SchemaHistoryTest : public DbTest {
protected:
    void SetUp() override
    {
        // The base set-up goes first: the steps after it build on the test environment it
        // prepares.
        DbTest::SetUp();
        Logger::loadLogsPath();
        // A fixed serial replaces the reading of the real machine, so the step after version 79
        // gives a result that can be compared exactly on any computer.
        UpgradeSteps::setSerialSource([] { return QStringLiteral("serial-da-maquina"); });
    }
    void TearDown() override
    {
        // The upgrade's log may still be in progress when a test ends, so it is waited for before
        // the base fixture takes its environment down.
        SchemaUpgrade::waitForLog();
        // An empty function removes the source set in SetUp or by a test. Left in place, it would
        // carry over into the tests that run next in the same process.
        UpgradeSteps::setSerialSource({});
        SQFLiteHelper::setUpgradePhaseHook({});
        DbTest::TearDown();
    }

    // The path that db() opens. An old file has to be created exactly here for the application's
    // own open to find and upgrade it.
    QString arquivo() const { return SQFLiteHelper::getPath(); }

    // Returns the stored SQL of the tables, indexes, triggers and views as a sorted list, so two
    // files compare equal whatever order their objects were created in. The comparison is by text:
    // a difference in quoting, spacing or column order counts as a different schema.
    static QStringList esquema(Database& d)
    {
        // Matches a quoted timestamp with three to six decimals. Such a literal in a definition
        // depends on when the file was made, so '2024-01-01T08:00:00.000' becomes '<hora>' before
        // comparing; otherwise two equal schemas made at different moments would differ.
        static const QRegularExpression hora(QStringLiteral(R"('\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3,6}')"));
        QStringList out;
        // SQLite's automatic indexes have a NULL sql and are left out. In LIKE the underscore is a
        // wildcard, so it is escaped with @ to exclude just the names that begin with "sqlite_".
        for (const Row& r : d.query(QStringLiteral("SELECT sql FROM sqlite_master WHERE sql IS NOT NULL AND name NOT LIKE 'sqlite@_%' ESCAPE '@'")))
            out << r.text(u"sql").replace(hora, QStringLiteral("'<hora>'"));
        out.sort();
        return out;
    }

    // Gives the schema of a file created from nothing, which is the reference for the upgraded
    // files. It is built on the first call in a test and kept in novo_, so a test that loops over
    // many old files pays for it once.
    QStringList esquemaNovo()
    {
        if (novo_.isEmpty()) {
            // Opened with abrir on a path of its own, apart from the database that db() holds. The
            // pointer goes out of scope at the end of the block; only the schema text is kept.
            auto d = SQFLiteHelper::abrir(pathOf(QStringLiteral("novo.db")));
            novo_ = esquema(*d);
        }
        return novo_;
    }

    static QStringList colunas(Database& d, const QString& tabela)
    {
        QStringList out;
        for (const Row& r : d.query(QStringLiteral("PRAGMA table_info(%1)").arg(tabela))) out << r.text(u"name");
        return out;
    }

    // Turns a query's result into one string that can be compared in a single expectation: fields
    // joined by "|", rows by a line break, SQL NULL written as NULL. Two rows (1, NULL) and (2,
    // 'x') give "1|NULL\n2|x", and no rows give an empty string. Row order matters, so a query
    // that can return several rows needs an ORDER BY.
    static QString texto(Database& d, const QString& sql, const QVariantList& args = {})
    {
        QStringList out;
        for (const Row& r : d.query(sql, args)) {
            QStringList campos;
            // A null QVariant converts to an empty string, so without this case a NULL would look
            // the same as an empty text.
            for (const QVariant& v : r.values()) campos << (v.isNull() ? QStringLiteral("NULL") : v.toString());
            out << campos.join(QLatin1Char('|'));
        }
        return out.join(QLatin1Char('\n'));
    }

    // Runs the historical steps from `de` to `ate` on a raw copy.
    static void passos(const QString& path, int de, int ate)
    {
        // Opens the file directly and not through db(), which would run the whole upgrade. Only
        // the steps of the requested range run here, without the closing pass, so a test can see
        // the rows as a given step leaves them.
        Database d(path, Database::OpenMode::ReadWrite);
        Transaction txn(d);
        Batch pendente;
        // As the driver does: the old triggers go first.
        SQFliteUtils::removerTodasTiggersInBatch(pendente, d);
        // The steps receive both the transaction and the batch: they can work at once on the
        // transaction or add statements to the batch, which already holds the removal of the
        // triggers.
        UpgradeSteps::historical(txn, pendente, de, ate);
        // Runs what the steps left pending. It has to come before txn.commit(), or those
        // statements would not be part of the same all-or-nothing change.
        pendente.commit(d);
        // SQLite keeps user_version in the file itself under the same transaction, so the new
        // number and the changes it stands for are committed together.
        d.setUserVersion(ate);
        txn.commit();
    }

    // Cache of esquemaNovo(). An empty list means it has not been computed yet.
    QStringList novo_;
};

// The version-1 script plus the steps up to 102 gives the tables and columns of the version-102
// script; the declarations that differ are the closing pass's to mend, and it reports them.
TEST_F(SchemaHistoryTest, HistoryFromVersionOneGivesTheTablesAndColumnsOfVersion102)
{
    const QString historico = pathOf(QStringLiteral("historico.db"));
    const QString roteiro = pathOf(QStringLiteral("roteiro.db"));
    // Both files end at version 102. The last argument is the version of the script they start
    // from: 1 makes the historical steps do the work, 102 makes the script alone define the
    // tables.
    UpgradeFixture::create(historico, 102, {}, 1);
    UpgradeFixture::create(roteiro, 102, {}, 102);
    Database h(historico, Database::OpenMode::ReadWrite);
    Database r(roteiro, Database::OpenMode::ReadWrite);
    // Sorted names, since the two files create their tables in different orders.
    auto tabelas = [](Database& d) {
        QStringList out;
        for (const SQFliteUtils::TableInfo& t : SQFliteUtils::getAllTables(d)) out << t.name;
        out.sort();
        return out;
    };
    // This comparison is what catches a table that exists only in the file with the history,
    // because the loop below goes over the tables of the other one.
    EXPECT_EQ(tabelas(h), tabelas(r));
    for (const QString& t : tabelas(r)) {
        // The columns are compared as sets. ALTER TABLE adds a column at the end, so a table that
        // grew step by step has another order than the script's; that order is put right by the
        // closing pass, which does not run here.
        QStringList a = colunas(h, t), b = colunas(r, t);
        a.sort();
        b.sort();
        // The two counters of version 3: no later definition has them (the closing pass drops them).
        if (t == u"app_config")
            for (const char* c : {"numero_consultas_cadastro_automatico_produto_encontradas", "numero_consultas_cadastro_automatico_produto_nao_encontradas"})
                EXPECT_TRUE(a.removeOne(QLatin1String(c))) << c;
        EXPECT_EQ(a, b) << t.toStdString();
    }
    // No definition is left on a temporary table or with an integer key but the two queues'.
    for (const SQFliteUtils::TableInfo& t : SQFliteUtils::getAllTables(h)) {
        // A table rebuilt under a temporary name and then renamed can leave that name in its own
        // definition or in another table's REFERENCES clause. Such a reference would point at a
        // table that no longer exists.
        EXPECT_FALSE(t.sql.contains(QStringLiteral("tmp_"))) << t.sql.toStdString();
        // Looks for the table's own key still declared as an integer, for example "id_venda
        // INTEGER" in venda. The three tables named here are let off the check.
        if (t.name != u"sincronizacao" && t.name != u"sincronizacao_ifood" && t.name != u"transacao_pendente")
            EXPECT_FALSE(t.sql.contains(QStringLiteral("id_%1 INTEGER").arg(t.name))) << t.sql.toStdString();
    }
}

// A shop's rows at version 1, every table of the version filled; at 22 also the tables of 12 to
// 22 (add-ons, receivables, the financial settings). Integer keys from 1, as SQLite gave them.
void lojaAntiga(Database& d, int versao)
{
    // The length is given explicitly because it includes the literal's closing NUL: 8 bytes up to
    // the last line feed, 5 for " foto" and the terminator make 14. The upgraded file must report
    // length(foto) = 14, so a photo cut at the NUL would be noticed.
    const QByteArray foto("\x89PNG\r\n\x1a\n foto", 14);
    // Chooses between the two column sets below and decides whether the tables added later are
    // filled.
    const bool v22 = versao >= 22;
    // The second city has no creation time on purpose. A step fills it in, and the test treats
    // that column as the one value of the city that may change.
    d.execute(QStringLiteral("INSERT INTO cidade (id_cidade, data_hora_criado, codigo_cidade, descricao, sigla_estado) VALUES "
                             "(1, '2019-01-01T08:00:00.000', 3550308, 'São Paulo', 'SP'), (2, NULL, 2304400, 'Fortaleza', 'CE')"));
    // By version 22 the company's columns already have their newer names, nome and cpf_cnpj; a
    // version-1 file still has nome_fantasia and cnpj. The values are the same, so both starts
    // share one expected result.
    if (v22)
        d.execute(QStringLiteral("INSERT INTO dados_empresa (id_dados_empresa, data_hora_criado, razao_social, nome, cpf_cnpj, id_cidade) "
                                 "VALUES (1, '2019-01-01T08:00:00.000', 'Loja Antiga Ltda', 'Loja Antiga', '12345678000199', 1)"));
    else
        d.execute(QStringLiteral("INSERT INTO dados_empresa (id_dados_empresa, data_hora_criado, razao_social, nome_fantasia, cnpj, id_cidade) "
                                 "VALUES (1, '2019-01-01T08:00:00.000', 'Loja Antiga Ltda', 'Loja Antiga', '12345678000199', 1)"));
    d.execute(QStringLiteral("INSERT INTO app_config (id_app_config, data_hora_criado, hide_config_nota_fiscal) VALUES (1, '2019-01-01T08:00:00.000', 0)"));
    d.execute(QStringLiteral("INSERT INTO config_fiscal (id_config_fiscal, data_hora_criado, cst_icms, cst_pis_cofins) VALUES (1, '2019-01-01T08:00:00.000', '102', '49')"));
    // ultimo_numero_ncfe is spelled this way in the old tables. Its value 120 must come out under
    // ultimo_numero_nfce.
    d.execute(QStringLiteral("INSERT INTO config_nfe (id_config_nfe, data_hora_criado, senha, certificado_digital_arquivo, id_csc, csc, "
                             "motivo_cancelamento_nfce, tipo_emissao_nfce, justificativa_contingencia_nfce, serie_nfce, ultimo_numero_ncfe) "
                             "VALUES (1, '2019-01-01T08:00:00.000', 'senha', X'3082', 1, 'csc', 'Cancelada a pedido', 1, 'Sem rede', 1, 120)"));
    // The address is part of the customer's row here. The upgrade moves it to cliente_endereco,
    // and the city is number 2, unlike the customer's own key 1, so a mix-up of the two keys would
    // show.
    d.execute(QStringLiteral("INSERT INTO cliente (id_cliente, data_hora_criado, nome, cpf, logradouro, numero, id_cidade) VALUES "
                             "(1, '2019-01-02T08:00:00.000', 'Ana', '11122233344', 'Rua A', '10', 2)"));
    d.execute(QStringLiteral("INSERT INTO prod_unidade (id_prod_unidade, data_hora_criado, descricao, numero_casas_decimais) VALUES "
                             "(1, '2019-01-01T08:00:00.000', 'UN', 0), (2, '2019-01-01T08:00:00.000', 'KG', 3)"));
    d.execute(QStringLiteral("INSERT INTO prod_grupo (id_prod_grupo, data_hora_criado, descricao) VALUES (1, '2019-01-01T08:00:00.000', 'Bebidas')"));
    d.execute(QStringLiteral("INSERT INTO prod_subgrupo (id_prod_subgrupo, data_hora_criado, id_prod_grupo, descricao) VALUES "
                             "(1, '2019-01-01T08:00:00.000', 1, 'Refrigerantes')"));
    // The keys 7 and 42 leave gaps, so a product code taken from the old key can be told from a
    // simple renumbering. One product has a photo and a minimum stock, the other has NULL in both.
    // The stocks 10 and 3.125 are the base of the opening adjustments checked later.
    d.execute(QStringLiteral("INSERT INTO produto (id_produto, data_hora_criado, descricao, id_prod_unidade, id_prod_subgrupo, id_prod_grupo, "
                             "preco_venda, qtd_estoque, qtd_estoque_minimo, origem_mercadoria, ncm, foto) VALUES "
                             "(7, '2019-01-03T08:00:00.000', 'Guaraná 2L', 1, 1, 1, 7.99, 10, 2, 0, '22021000', ?), "
                             "(42, '2019-01-03T09:00:00.000', 'Queijo', 2, 1, 1, 0.1, 3.125, NULL, 0, '04069000', NULL)"),
              {foto});
    d.execute(QStringLiteral("INSERT INTO prod_cod_barras (id_prod_cod_barras, data_hora_criado, codigo_barra, id_produto) VALUES "
                             "(1, '2019-01-03T08:00:00.000', '7891234567895', 7), (2, '2019-01-03T08:00:00.000', '7890000000001', 42)"));
    d.execute(QStringLiteral("INSERT INTO nota_fiscal (id_nota_fiscal, data_hora_criado, chave_acesso, serie, numero, data_hora_emissao, cnf, "
                             "valor_total, situacao) VALUES (1, '2019-01-04T10:00:00.000', '35190112345678000199650010000001201000001201', 1, 120, "
                             "'2019-01-04T10:00:00.000', '00000120', 16.2875, 1)"));
    // The sale's figures agree with its items: 15.98 + 0.3325 = 16.3125 gross, less 0.025 gives
    // 16.2875, and 20 paid leaves 3.7125 change. The fractions go beyond cents so that a step that
    // rounded them would fail the bit comparison.
    const QString colunasVenda = QStringLiteral(
        "id_venda, data_hora_criado, valor_total_bruto_itens, valor_total_desconto_reais_itens, valor_total_liquido_itens, desconto_percentual, "
        "desconto_reais, informado_desconto_percentual_ou_reais, valor_total_liquido, valor_pago, valor_troco, id_cliente, cpf_cliente, "
        "nome_cliente, id_nota_fiscal");
    d.execute(QStringLiteral("INSERT INTO venda (%1) VALUES (3, '2019-01-04T10:00:00.000', 16.3125, 0.025, 16.2875, 0, 0.025, 1, 16.2875, 20, "
                             "3.7125, 1, '11122233344', 'Ana', 1)")
                  .arg(colunasVenda));
    const QString colunasItem = QStringLiteral(
        "id_venda_item, data_hora_criado, id_venda, id_produto, descricao, unidade, casas_decimais_unidade, valor_unitario, qtd, "
        "valor_total_bruto, desconto_percentual, desconto_reais, informado_desconto_percentual_ou_reais, valor_total_liquido, "
        "desconto_reais_operacao, valor_total_operacao, cancelado");
    // The discount of 0.025 is split as 0.0125 per item, giving 15.9675 and 0.32. The quantities
    // also feed the stock check: 2 of product 7 and 3.325 of product 42 are added back to the
    // stock to obtain the opening adjustment.
    d.execute(QStringLiteral("INSERT INTO venda_item (%1) VALUES (5, '2019-01-04T10:00:00.000', 3, 7, 'Guaraná 2L', 'UN', 0, 7.99, 2, 15.98, 0, 0, 0, "
                             "15.98, 0.0125, 15.9675, 0), (6, '2019-01-04T10:00:00.000', 3, 42, 'Queijo', 'KG', 3, 0.1, 3.325, 0.3325, 0, 0, 0, "
                             "0.3325, 0.0125, 0.32, 0)")
                  .arg(colunasItem));
    d.execute(QStringLiteral("INSERT INTO venda_forma_pagamento (id_venda_forma_pagamento, data_hora_criado, id_venda, forma_pagamento, valor) "
                             "VALUES (9, '2019-01-04T10:00:00.000', 3, 0, 20)"));
    d.execute(QStringLiteral("INSERT INTO fechamento_caixa (id_fechamento_caixa, data_hora_criado, data_abertura) VALUES "
                             "(1, '2019-01-04T07:00:00.000', '2019-01-04T07:00:00.000')"));
    d.execute(QStringLiteral("INSERT INTO fechamento_caixa_forma_pagamento (id_fechamento_caixa_forma_pagamento, data_hora_criado, "
                             "id_fechamento_caixa, forma_pagamento, valor) VALUES (1, '2019-01-04T07:00:00.000', 1, 0, 16.2875), "
                             "(2, '2019-01-04T07:00:00.000', 1, 1, 0.1)"));
    d.execute(QStringLiteral("INSERT INTO sangria (id_sangria, data_hora_criado, valor) VALUES (1, '2019-01-04T12:00:00.000', 50.05)"));
    d.execute(QStringLiteral("INSERT INTO suprimento (id_suprimento, data_hora_criado, valor) VALUES (1, '2019-01-04T07:00:00.000', 100.1)"));
    d.execute(QStringLiteral("INSERT INTO ncm_config (id_ncm_config, data_hora_criado, sigla_estado, codigo_ncm, excecao) VALUES "
                             "(1, '2019-01-01T08:00:00.000', 'SP', '22021000', '')"));
    // From version 7 on the insert also names porta_comunicacao, a column the older table is not
    // given here. The printers have no id in either insert, so they are compared later by name and
    // serial.
    if (versao < 7)
        d.execute(QStringLiteral("INSERT INTO impressora_config (nome_impressora, serial_impressora, numero_colunas, tamanho_bobina_impressora, "
                                 "impressora_habilitada) VALUES ('Balcão', 'AA:BB', 48, 80, 1), ('Cozinha', 'CC:DD', 32, 58, 0)"));
    else
        d.execute(QStringLiteral("INSERT INTO impressora_config (nome_impressora, serial_impressora, porta_comunicacao, numero_colunas, "
                                 "tamanho_bobina_impressora, impressora_habilitada) VALUES ('Balcão', 'AA:BB', NULL, 48, 80, 1), "
                                 "('Cozinha', 'CC:DD', NULL, 32, 58, 0)"));
    // The tables filled from here on are not in a version-1 file, so inserting into them would
    // fail.
    if (!v22) return;
    d.execute(QStringLiteral("INSERT INTO prod_complemento (id_prod_complemento, data_hora_criado, nome, id_prod_subgrupo) VALUES "
                             "(1, '2019-01-05T08:00:00.000', 'Adicionais', 1)"));
    d.execute(QStringLiteral("INSERT INTO prod_complemento_item (id_prod_complemento_item, data_hora_criado, descricao, preco, id_prod_complemento) "
                             "VALUES (1, '2019-01-05T08:00:00.000', 'Gelo', 0.104, 1)"));
    // Both add-ons belong to item 5 and cost 0.104 + 0.2 = 0.304, which gives a total of 0.3 after
    // rounding to cents. The second has no add-on group, so its NULL reference must still be NULL
    // after the conversion.
    d.execute(QStringLiteral("INSERT INTO venda_item_complemento_item (id_venda_item_complemento_item, data_hora_criado, id_venda_item, "
                             "id_prod_complemento, descricao, preco) VALUES (1, '2019-01-04T10:00:00.000', 5, 1, 'Gelo', 0.104), "
                             "(2, '2019-01-04T10:00:00.000', 5, NULL, 'Limão', 0.2)"));
    // The receivable refers to customer 1, sale 3 and payment 9, three different numbers, so a
    // reference converted from the wrong column does not pass unnoticed.
    d.execute(QStringLiteral("INSERT INTO conta_pagar_receber (id_conta_pagar_receber, data_hora_criado, tipo_conta, id_cliente, id_venda, "
                             "id_venda_forma_pagamento, positiva_negativa, valor, vencimento) VALUES (4, '2019-01-04T10:00:00.000', 0, 1, 3, 9, 1, "
                             "16.2875, '2019-02-04')"));
    // The settled amount is the sum of its parts: 16.2875 + 0.0537 interest + 0.32575 fine (2% of
    // 16.2875) = 16.66695.
    d.execute(QStringLiteral("INSERT INTO recebimento_pagamento (id_recebimento_pagamento, data_hora_criado, id_venda, id_conta_pagar_receber, "
                             "valor, carencia, tipo_juros, juros_percentual, juros_reais, multa_percentual, multa_reais, valor_liquido, "
                             "data_liquidacao, valor_liquidado) VALUES (8, '2019-02-10T10:00:00.000', 3, 4, 16.2875, 0, 0, 0.033, 0.0537, 2, "
                             "0.32575, 16.66695, '2019-02-10', 16.66695)"));
    d.execute(QStringLiteral("INSERT INTO config_pix (id_config_pix, data_hora_criado, chave_pix, is_habilitado) VALUES "
                             "(1, '2019-01-05T08:00:00.000', 'loja@exemplo.com.br', 1)"));
    // A key that is already text. The conversion must leave it alone, and the comparison takes its
    // separate path for text keys because of this row.
    d.execute(QStringLiteral("INSERT INTO taxa_delivery (id_taxa_delivery, data_hora_criado, nome, valor) VALUES ('taxa-centro', "
                             "'2019-01-05T08:00:00.000', 'Centro', 4.5)"));
}

struct Coluna {
    QString tabela;
    QString nome;
};

// The columns a step renames after the version the file has, old name -> new name.
QString nomeNovo(const QString& tabela, const QString& coluna)
{
    // Maps an old column to the name it has after the upgrade, so the row comparison can find its
    // value. A column with no entry keeps its name, which also serves a version-22 file that
    // already has the newer name. A step that renames another column needs an entry here, or the
    // comparison reports the column as lost.
    if (tabela == u"dados_empresa" && coluna == u"nome_fantasia") return QStringLiteral("nome");
    if (tabela == u"dados_empresa" && coluna == u"cnpj") return QStringLiteral("cpf_cnpj");
    if (tabela == u"config_nfe" && coluna == u"ultimo_numero_ncfe") return QStringLiteral("ultimo_numero_nfce");
    if (tabela == u"config_pix" && coluna == u"is_habilitado") return QStringLiteral("caixa_habilitado");
    return coluna;
}

// Strict equality for stored values. NULL equals only NULL, and the storage type has to match, so
// an integer 1 that came back as a real 1.0 counts as changed.
bool mesmoValor(const QVariant& a, const QVariant& b)
{
    if (a.isNull() || b.isNull()) return a.isNull() == b.isNull();
    if (a.typeId() != b.typeId()) return false;
    if (a.typeId() == QMetaType::Double) {
        // Doubles are compared byte by byte, with no tolerance: a change in the last bit of an
        // amount fails, and so would 0.0 turned into -0.0.
        const double x = a.toDouble(), y = b.toDouble();
        return std::memcmp(&x, &y, sizeof x) == 0;
    }
    return a == b;
}

// A version-1 (and a version-22) shop opened by the application: version 123, the new file's
// schema, the closing pass's report; every old row under its converted key with its references
// converted alike, every other value as it was (money and quantities bit for bit), the values the
// steps compute as the steps say.
TEST_F(SchemaHistoryTest, AnOldShopReachesTheCurrentSchemaWithEveryRowKeyAndAmount)
{
    // Version 1 stores integer keys and the oldest column names; 22 is the last version before the
    // key conversion and has more tables filled. Both go through the same expectations.
    for (int versao : {1, 22}) {
        SCOPED_TRACE(versao);
        // db() keeps its connection between calls. It must be closed before the file under the
        // same path is replaced in the second round.
        SQFLiteHelper::closeDb();
        // Removes the logs of the previous round. The report is searched for in all the update
        // logs joined together, so an older one would be found first.
        for (const QFileInfo& f : QDir(pathOf(QStringLiteral("logs"))).entryInfoList(QDir::Files)) QFile::remove(f.absoluteFilePath());
        UpgradeFixture::create(arquivo(), versao, [versao](Database& d) { lojaAntiga(d, versao); });
        // The old rows by table and key.
        std::map<QString, std::vector<Row>> antes;
        {
            // A direct connection, since db() would upgrade the file before its rows could be
            // read. The block closes it before the application opens the file.
            Database raw(arquivo(), Database::OpenMode::ReadWrite);
            for (const SQFliteUtils::TableInfo& t : SQFliteUtils::getAllTables(raw)) antes[t.name] = raw.query(QStringLiteral("SELECT * FROM %1").arg(t.name));
        }
        // The first call after closeDb() opens the old file and runs the whole upgrade; the checks
        // below read its result.
        Database& d = db();
        EXPECT_EQ(d.userVersion(), 123);
        EXPECT_EQ(esquema(d), esquemaNovo());

        // Tables whose rows a step renews or moves: checked below by what they hold.
        const QStringList renovadas{QStringLiteral("impressora_config"), QStringLiteral("nfe_web_service"), QStringLiteral("dados_empresa"),
                                    QStringLiteral("ncm_config")};
        // Each old row is looked up by its converted key and compared column by column under the
        // column's present name.
        for (const auto& [tabela, linhas] : antes) {
            if (renovadas.contains(tabela)) continue;
            // A table that is gone is accepted only under this one name. The rest of the loop
            // would otherwise query a table that does not exist.
            if (!SQFliteUtils::tableExists(d, tabela)) {
                // Only the iFood error list of 19, moved by 58 (empty here).
                EXPECT_EQ(tabela, QStringLiteral("order_error_ifood"));
                continue;
            }
            SCOPED_TRACE(tabela.toStdString());
            // The columns whose values are expected to be converted: the table's own key and those
            // the upgraded file declares as foreign keys. A column that merely looks like an id
            // but has no foreign key is compared as a plain value.
            QStringList convertidas{QStringLiteral("id_") + tabela};
            for (const Row& fk : d.query(QStringLiteral("PRAGMA foreign_key_list(%1)").arg(tabela))) convertidas << fk.text(u"from");
            const QString chaveDaTabela = QStringLiteral("id_") + tabela;
            for (const Row& velha : linhas) {
                // Decided row by row from the stored value, not from the declaration. In a row
                // whose key is text, the references are expected unchanged as well.
                const bool textual = velha.value(chaveDaTabela).typeId() == QMetaType::QString;
                // The integer 42 is looked up as chave(42), whereas 'taxa-centro' is looked up as
                // it is.
                const QVariant novaChave = textual ? velha.value(chaveDaTabela) : QVariant(chave(velha.value(chaveDaTabela).toInt()));
                const auto achadas = d.query(QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(tabela, chaveDaTabela), {novaChave});
                // An assertion and not an expectation, because front() on an empty result is not
                // valid. More than one match would mean that two old rows had ended up under the
                // same key.
                ASSERT_EQ(achadas.size(), 1u) << novaChave.toString().toStdString();
                const Row& nova = achadas.front();
                // Goes through the old columns only. Columns added by the steps have nothing to be
                // compared with and are checked separately, by what they should hold.
                for (qsizetype i = 0; i < velha.columns().size(); ++i) {
                    const QString coluna = velha.columns()[i];
                    const QString nome = nomeNovo(tabela, coluna);
                    // A column missing from the new row is accepted only if it is one of those
                    // known to move or be dropped; any other means lost data.
                    if (!nova.contains(nome)) {
                        // Only the photo moves (42), the authorised CPF/CNPJ too (99), the customer's
                        // address (105); the counters of 3 go.
                        static const QStringList endereco{QStringLiteral("logradouro"), QStringLiteral("numero"), QStringLiteral("cep"),
                                                          QStringLiteral("complemento"), QStringLiteral("bairro"), QStringLiteral("id_cidade")};
                        EXPECT_TRUE(coluna == u"foto" || coluna == u"cnpj_cpf_autorizado_obter_xml" ||
                                    coluna.startsWith(QStringLiteral("numero_consultas")) || (tabela == u"cliente" && endereco.contains(coluna)))
                            << coluna.toStdString();
                        continue;
                    }
                    const QVariant v = velha.values()[i];
                    // For keys and references the expected value is computed from the old number:
                    // id_cliente 1 becomes chave(1) and NULL remains NULL. The other values must
                    // match exactly, except the city's empty creation time, which a step fills.
                    if (convertidas.contains(coluna) && !textual)
                        EXPECT_EQ(nova.value(nome), v.isNull() ? QVariant() : QVariant(chave(v.toInt()))) << coluna.toStdString();
                    else if (!(tabela == u"cidade" && coluna == u"data_hora_criado" && v.isNull()))
                        EXPECT_TRUE(mesmoValor(nova.value(nome), v)) << coluna.toStdString() << ": " << v.toString().toStdString() << " -> "
                                                                      << nova.value(nome).toString().toStdString();
                }
            }
        }
        // The former keys are the codes users see; the nil device; the opening stock of 23 and 24.
        EXPECT_EQ(texto(d, QStringLiteral("SELECT codigo_venda, codigo_dispositivo, id_dispositivo FROM venda")),
                  QStringLiteral("3|1|00000000-0000-0000-0000-000000000000"));
        // The visible code is the former integer key, 7 and 42, while the key itself is now the
        // converted text.
        EXPECT_EQ(texto(d, QStringLiteral("SELECT id_produto, codigo_produto FROM produto ORDER BY codigo_produto")),
                  chave(7) + QStringLiteral("|7\n") + chave(42) + QStringLiteral("|42"));
        // The adjustment is the stock at the time plus what had been sold, so that stock minus
        // sales still gives the old figure: 10 + 2 = 12 and 3.125 + 3.325 = 6.45. Each adjustment
        // carries the key of its product.
        EXPECT_EQ(texto(d, QStringLiteral("SELECT id_prod_ajuste_estoque, id_produto, qtd_ajuste FROM prod_ajuste_estoque ORDER BY 1")),
                  chave(7) + QLatin1Char('|') + chave(7) + QStringLiteral("|12\n") + chave(42) + QLatin1Char('|') + chave(42) +
                      QStringLiteral("|6.45"));
        // The photo as the product's main photo; the printers with new keys; the company's names.
        EXPECT_EQ(texto(d, QStringLiteral("SELECT id_prod_foto, id_produto, principal, length(foto) FROM prod_foto")),
                  chave(7) + QLatin1Char('|') + chave(7) + QStringLiteral("|1|14"));
        // Compared by name and serial, with no id in the query. The communication type is a column
        // the old rows did not have; both printers come out with 1.
        EXPECT_EQ(texto(d, QStringLiteral("SELECT nome_impressora, serial_impressora, numero_colunas, tamanho_bobina_impressora, "
                                          "impressora_habilitada, tipo_comunicacao_impressora FROM impressora_config ORDER BY nome_impressora")),
                  QStringLiteral("Balcão|AA:BB|48|80|1|1\nCozinha|CC:DD|32|58|0|1"));
        // The two starts write these values under different column names and must end with the
        // same row.
        EXPECT_EQ(texto(d, QStringLiteral("SELECT razao_social, nome, cpf_cnpj, id_cidade FROM dados_empresa")),
                  QStringLiteral("Loja Antiga Ltda|Loja Antiga|12345678000199|") + chave(1));
        // The old counter 120 is carried over to the corrected name, while the two columns that
        // did not exist before start at 0.
        EXPECT_EQ(texto(d, QStringLiteral("SELECT ultimo_numero_nfce, serie_nfe, ultimo_numero_nfe FROM config_nfe")), QStringLiteral("120|0|0"));
        // The address takes the key of its customer, chave(1), and keeps its reference to city 2,
        // now chave(2).
        EXPECT_EQ(texto(d, QStringLiteral("SELECT id_cliente_endereco, id_cliente, logradouro, numero, id_cidade FROM cliente_endereco")),
                  chave(1) + QLatin1Char('|') + chave(1) + QStringLiteral("|Rua A|10|") + chave(2));
        // 23's centralised base: one row, switched off, the nil device.
        EXPECT_EQ(texto(d, QStringLiteral("SELECT id_dispositivo, ativada, codigo_dispositivo FROM base_centralizada")),
                  QStringLiteral("00000000-0000-0000-0000-000000000000|0|1"));
        // 61 cleared every relay and nothing later sets one.
        EXPECT_EQ(d.scalar(QStringLiteral("SELECT COUNT(*) FROM nfe_web_service WHERE proxy_api IS NOT NULL")).toInt(), 0);
        // The city without a creation time got one (in UTC, as the step writes it).
        EXPECT_FALSE(d.scalar(QStringLiteral("SELECT data_hora_criado FROM cidade WHERE id_cidade = ?"), {chave(2)}).isNull());
        // The closing pass's report: what the history leaves otherwise than the creation batch.
        SchemaUpgrade::waitForLog();
        // The report is read back from the log files, joined in name order so that it is found
        // whichever of them holds it.
        QString log;
        for (const QFileInfo& f : QDir(Logger::logsPath()).entryInfoList({QStringLiteral("*-update_banco.txt")}, QDir::Files, QDir::Name)) {
            QFile file(f.absoluteFilePath());
            if (file.open(QIODevice::ReadOnly)) log += QString::fromUtf8(file.readAll());
        }
        const qsizetype at = log.indexOf(QStringLiteral("Conferência final do esquema:"));
        // Without the heading the position is -1 and the extraction below would be meaningless, so
        // the test stops here and prints the whole log.
        ASSERT_GE(at, 0) << log.toStdString();
        // Keys declared NOT NULL, defaults, column order and quoting as the creation batch writes
        // them; the two counters of 3 dropped; the indexes no step ever made.
        EXPECT_EQ(log.mid(at, log.indexOf(QStringLiteral("\n\n"), at) - at),
                  QStringLiteral(
                      "Conferência final do esquema:\n"
                      "Tabelas criadas: nenhuma\n"
                      "Tabelas reconstruídas:\n"
                      "  app_config (ordem das colunas; "
                      "coluna descartada numero_consultas_cadastro_automatico_produto_encontradas; "
                      "coluna descartada numero_consultas_cadastro_automatico_produto_nao_encontradas; "
                      "DEFAULT de solicitar_cpf)\n"
                      "  app_config_default_uf (tipo de data_hora_criado; tipo de data_hora_deletado; "
                      "tipo de data_hora_ultima_alteracao)\n"
                      "  ncm_config (texto da definição)\n"
                      "  cidade (NOT NULL de id_cidade)\n"
                      "  dados_empresa (ordem das colunas)\n"
                      "  config_fiscal (texto da definição)\n"
                      "  config_nfe (texto da definição)\n"
                      "  cliente (texto da definição)\n"
                      "  prod_grupo (texto da definição)\n"
                      "  prod_subgrupo (ordem das colunas)\n"
                      "  prod_unidade (texto da definição)\n"
                      "  produto (ordem das colunas; NOT NULL de id_produto)\n"
                      "  prod_cod_barras (texto da definição)\n"
                      "  venda (ordem das colunas; NOT NULL de id_venda; tipo de cancelada_pelo_usuario)\n"
                      "  venda_item (ordem das colunas; DEFAULT de taxa_entrega_reais_operacao)\n"
                      "  venda_forma_pagamento (ordem das colunas)\n"
                      "  suprimento (ordem das colunas; tipo de id_dispositivo; DEFAULT de id_dispositivo)\n"
                      "  sangria (ordem das colunas; tipo de id_dispositivo; DEFAULT de id_dispositivo)\n"
                      "  fechamento_caixa (tipo de id_dispositivo; DEFAULT de id_dispositivo)\n"
                      "  fechamento_caixa_forma_pagamento (tipo de id_dispositivo; DEFAULT de id_dispositivo)\n"
                      "  nota_fiscal (texto da definição)\n"
                      "  nfe_web_service (ordem das colunas; DEFAULT de modelo; DEFAULT de transmissao_sincrona)\n"
                      "  impressora_config (ordem das colunas)\n"
                      "  nota_fiscal_inutilizacao (tipo de id_dispositivo; DEFAULT de id_dispositivo)\n"
                      "  sincronizacao (NOT NULL de id_sincronizacao)\n"
                      "  config_ifood (texto da definição)\n"
                      "  prod_complemento (texto da definição)\n"
                      "  prod_complemento_item (texto da definição)\n"
                      "  venda_item_complemento_item (NOT NULL de id_venda_item_complemento_item)\n"
                      "  financeiro_config (texto da definição)\n"
                      "  conta_pagar_receber (texto da definição)\n"
                      "  recebimento_pagamento (NOT NULL de id_recebimento_pagamento)\n"
                      "  dispositivo_cliente (texto da definição)\n"
                      "  config_pix (ordem das colunas; DEFAULT de tipo_chave)\n"
                      "  config_catalogo (ordem das colunas; DEFAULT de formas_pagamento_entrega_retirada)\n"
                      "  operador (ordem das colunas; DEFAULT de comissao_percentual)\n"
                      "  permissoes_operadores (ordem das colunas)\n"
                      "  config_comprovantes (DEFAULT de habilitado_pedido_atendimento; DEFAULT de habilitado_impressao_logo)\n"
                      "  venda_forma_pagamento_transacao (texto da definição)\n"
                      "  prod_foto (texto da definição)\n"
                      "  venda_taxa_servico (ordem das colunas)\n"
                      "  config_ponto_impressao (DEFAULT de impressao_habilitada)\n"
                      "  entrada (texto da definição)\n"
                      "  cliente_endereco (texto da definição)\n"
                      "  config_dispositivo (NOT NULL de data_hora_criado)\n"
                      "Índices criados: idx_ncm_config_codigo_ncm, idx_cliente_cpf, idx_cliente_cnpj, "
                      "idx_cliente_inscricao_estadual, idx_prod_cod_barras_id_produto, idx_prod_cod_barras_codigo_barra, "
                      "idx_venda_codigo_dispositivo_codigo_venda, idx_venda_aberta, idx_venda_tipo_venda_delivery_status, "
                      "idx_venda_forma_pagamento_id_dispositivo_data_hora_criado, idx_fechamento_caixa_id_dispositivo_data_abertura, "
                      "idx_fechamento_caixa_id_dispositivo_data_hora_criado, idx_fechamento_caixa_aberto, "
                      "idx_fechamento_caixa_forma_pagamento_id_fechamento_caixa, idx_nota_fiscal_serie_modelo_numero, "
                      "idx_sincronizacao_id_entidade, idx_prod_complemento_item_id_prod_complemento, idx_conta_pagar_receber_id_cliente, "
                      "idx_conta_pagar_receber_id_venda, idx_conta_pagar_receber_id_venda_forma_pagamento, "
                      "idx_recebimento_pagamento_id_conta_pagar_receber, idx_recebimento_pagamento_id_venda, "
                      "idx_prod_ajuste_estoque_id_entrada, idx_log_autenticacao_data_hora_criado, "
                      "idx_venda_forma_pagamento_transacao_id_venda_forma_pagamento, idx_prod_preco_plataforma_id_produto, "
                      "idx_venda_atendimento_id_venda, idx_venda_taxa_servico_id_venda, idx_venda_ordem_pagamento_id_venda, idx_nota_fiscal_compra_data_hora_emissao, "
                      "idx_nota_fiscal_compra_chave_acesso, idx_produto_fornecedor_cpf_cnpj_fornecedor, "
                      "idx_entrada_data_hora, idx_entrada_item_id_entrada, idx_balanco_estoque_item_id_balanco_estoque, "
                      "idx_cliente_endereco_id_cliente, idx_event_ifood_id_order_polling_event_type"));
        // Only the version-22 file has add-ons. Item 5 has 0.104 + 0.2 = 0.304, stored as 0.3;
        // item 6 has none and gets 0, not NULL.
        if (versao == 22) {
            // 50's add-on totals: the item's add-ons, rounded to cents.
            EXPECT_EQ(texto(d, QStringLiteral("SELECT id_venda_item, valor_total_complementos FROM venda_item ORDER BY 1")),
                      chave(5) + QStringLiteral("|0.3\n") + chave(6) + QStringLiteral("|0"));
        }
        SchemaUpgrade::waitForLog();
    }
}

// Rows a few steps need, by the version the file has.
void base(Database& d, int ativada)
{
    // A file of these versions can already have a row here, made by an earlier step. Deleting it
    // first leaves exactly one row, with the device 'D' that the test rows use as their own and
    // with the switch the case asks for.
    d.execute(QStringLiteral("DELETE FROM base_centralizada"));
    d.execute(QStringLiteral("INSERT INTO base_centralizada (id_base_centralizada, id_dispositivo, ativada) VALUES ('b', 'D', ?)"), {ativada});
}

void catalogo(Database& d)
{
    // One catalogue with one opening period. Its hours are stored without a time zone, which is
    // what the step after version 53 completes.
    d.execute(QStringLiteral("INSERT INTO config_catalogo (id_config_catalogo, cor_primaria, cor_secundaria) VALUES ('cat', '#000', '#fff')"));
    d.execute(QStringLiteral("INSERT INTO config_catalogo_horario_atendimento (id_config_catalogo_horario_atendimento, id_config_catalogo, "
                             "dia_da_semana, inicio, fim) VALUES ('h', 'cat', 1, '08:00', '18:00')"));
}

void produtosBasicos(Database& d)
{
    // The unit, group and subgroup a product must refer to, each under chave(1). The keys are
    // text, so this serves files from version 23 on; the version-22 case inserts integer keys
    // itself. The unit has three decimals, which lets quantities such as 12.5 through without
    // loss.
    d.execute(QStringLiteral("INSERT INTO prod_unidade (id_prod_unidade, descricao, numero_casas_decimais) VALUES (?, 'KG', 3)"), {chave(1)});
    d.execute(QStringLiteral("INSERT INTO prod_grupo (id_prod_grupo, descricao) VALUES (?, 'G')"), {chave(1)});
    d.execute(QStringLiteral("INSERT INTO prod_subgrupo (id_prod_subgrupo, id_prod_grupo, descricao) VALUES (?, ?, 'S')"), {chave(1), chave(1)});
}

void empresaEm(Database& d, const char* uf)
{
    // The state belongs to the city, not to the company, so a step that depends on the state has
    // to follow the company's id_cidade. The city must be inserted first because the company
    // refers to it.
    d.execute(QStringLiteral("INSERT INTO cidade (id_cidade, codigo_cidade, descricao, sigla_estado) VALUES ('cid', 1, 'Cidade', ?)"), {QLatin1String(uf)});
    d.execute(QStringLiteral("INSERT INTO dados_empresa (id_dados_empresa, nome, cpf_cnpj, id_cidade) VALUES ('e', 'Loja', '1', 'cid')"));
}

// One row of the table of cases: a start version, the rows to put in the file, and what to check
// after the upgrade. An empty linhas gives the file as its version creates it, and an empty
// conferir leaves only the schema comparison.
struct Caso {
    int versao;
    const char* nome;
    std::function<void(Database&)> linhas;
    // Above 0, the check runs on a copy taken only as far as that version, for results that have
    // to be seen right after the step.
    int conferirEm;  // 0: after the application's open, at 123
    // May be empty only when conferirEm is 0, because the partial run calls it without testing it.
    std::function<void(Database&)> conferir;
    // Null keeps the time zone the test process already has.
    const char* fuso = nullptr;
};

// From each start version a file reaches the schema of a new file; the rows that show a step come
// out as the step says.
TEST_F(SchemaHistoryTest, EachStartVersionReachesTheNewSchemaAndItsStepsShowInTheRows)
{
    // The rows are small and meant for one step each. Full upgrades of filled files are covered by
    // the previous test.
    const std::vector<Caso> casos = {
        {1, "arquivo vazio: recibos e limites por estado novos", {}, 0,
         [](Database& d) {
             // The receipt settings an empty file ends up with. The attendance number is off, its
             // next number NULL and the ticket off, the same values the case without a negotiation
             // row expects further down.
             EXPECT_EQ(texto(d, QStringLiteral("SELECT habilitado_cancelamento, habilitado_numero_atendimento, proximo_numero_atendimento, "
                                               "habilitado_ticket, habilitado_venda FROM config_comprovantes")),
                       QStringLiteral("1|0|NULL|0|1"));
             // Reading by rowid checks the order of insertion too. AL, BA and CE have the limit
             // switched on, with 500, 500 and 200; the others shown have it off with 10000.
             EXPECT_EQ(texto(d, QStringLiteral("SELECT sigla_estado, definir_limite_cpf, valor_limite_cpf FROM app_config_default_uf "
                                               "ORDER BY rowid LIMIT 6")),
                       QStringLiteral("AC|0|10000\nAL|1|500\nAM|0|10000\nAP|0|10000\nBA|1|500\nCE|1|200"));
             // Together with the first six rows and the last one, the total shows that the list
             // was inserted whole and once.
             EXPECT_EQ(d.scalar(QStringLiteral("SELECT COUNT(*) FROM app_config_default_uf")).toInt(), 27);
             EXPECT_EQ(texto(d, QStringLiteral("SELECT sigla_estado FROM app_config_default_uf ORDER BY rowid DESC LIMIT 1")), QStringLiteral("TO"));
         }},
        {22, "produto sem estoque abre em zero",
         [](Database& d) {
             // At 22 the keys are still integers, so these rows pass through the conversion as
             // well.
             d.execute(QStringLiteral("INSERT INTO prod_unidade (id_prod_unidade, descricao, numero_casas_decimais) VALUES (1, 'UN', 0)"));
             d.execute(QStringLiteral("INSERT INTO prod_grupo (id_prod_grupo, descricao) VALUES (1, 'G')"));
             d.execute(QStringLiteral("INSERT INTO prod_subgrupo (id_prod_subgrupo, id_prod_grupo, descricao) VALUES (1, 1, 'S')"));
             // Product 1 has no stock recorded and product 2 is marked as deleted with a stock of
             // 5. Only the first should receive an opening adjustment.
             d.execute(QStringLiteral("INSERT INTO produto (id_produto, descricao, id_prod_unidade, id_prod_subgrupo, id_prod_grupo, origem_mercadoria, "
                                      "qtd_estoque, data_hora_deletado) VALUES (1, 'Sem contagem', 1, 1, 1, 0, NULL, NULL), "
                                      "(2, 'Apagado', 1, 1, 1, 0, 5, '2019-01-01T00:00:00.000')"));
         },
         0,
         [](Database& d) {
             // A single row: the NULL stock counts as 0, and the deleted product adds nothing.
             EXPECT_EQ(texto(d, QStringLiteral("SELECT id_prod_ajuste_estoque, qtd_ajuste FROM prod_ajuste_estoque")), chave(1) + QStringLiteral("|0"));
         }},
        {23, "ajuste de abertura soma o vendido, arredondado à unidade",
         [](Database& d) {
             produtosBasicos(d);
             d.execute(QStringLiteral("INSERT INTO produto (id_produto, descricao, id_prod_unidade, id_prod_subgrupo, id_prod_grupo, origem_mercadoria, "
                                      "codigo_produto, qtd_estoque) VALUES (?, 'Queijo', ?, ?, ?, 0, 1, 10)"),
                       {chave(1), chave(1), chave(1), chave(1)});
             // The opening adjustment as the conversion leaves it: same key as the product, and a
             // quantity equal to the current stock, 10, with the past sales not yet added.
             d.execute(QStringLiteral("INSERT INTO prod_ajuste_estoque (id_prod_ajuste_estoque, id_produto, qtd_ajuste) VALUES (?, ?, 10)"), {chave(1), chave(1)});
             // The sale's own amounts are all zero because the step under test looks at quantities
             // sold, which are in the items.
             d.execute(QStringLiteral("INSERT INTO venda (id_venda, codigo_venda, codigo_dispositivo, id_dispositivo, valor_total_bruto_itens, "
                                      "valor_total_complementos_itens, valor_total_desconto_reais_itens, valor_total_liquido_itens, desconto_percentual, "
                                      "desconto_reais, informado_desconto_percentual_ou_reais, valor_total_liquido, valor_total_liquido_recebimentos, "
                                      "valor_total, valor_pago, valor_troco) VALUES (?, 1, 1, 'x', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)"),
                       {chave(1)});
             // The parameters are the item's key, its sale, its product, the quantity and the
             // cancelled flag; these are what tell the three items below apart.
             const QString item = QStringLiteral("INSERT INTO venda_item (id_venda_item, id_venda, id_produto, descricao, unidade, casas_decimais_unidade, "
                                                 "valor_unitario, qtd, valor_total_bruto, desconto_percentual, desconto_reais, "
                                                 "informado_desconto_percentual_ou_reais, valor_total_liquido, desconto_reais_operacao, "
                                                 "taxa_entrega_reais_operacao, valor_total_operacao, cancelado) VALUES (?, ?, ?, 'Q', 'KG', 3, 1, ?, 0, 0, 0, "
                                                 "0, 0, 0, 0, 0, ?)");
             // The only item that should count: 10 + 2.5 = 12.5. Counting the cancelled one would
             // give 13.5, and counting the one with a key of another shape would give 16.5.
             d.execute(item, {chave(1), chave(1), chave(1), 2.5, 0});
             d.execute(item, {chave(2), chave(1), chave(1), 1.0, 1});                  // cancelled
             d.execute(item, {QStringLiteral("depois-da-base"), chave(1), chave(1), 4.0, 0});  // sold after the base came
         },
         0, [](Database& d) { EXPECT_EQ(texto(d, QStringLiteral("SELECT qtd_ajuste FROM prod_ajuste_estoque")), QStringLiteral("12.5")); }},
        {40, "configuração da Stone passa a pos_config; chaves do CE",
         [](Database& d) {
             // A file created at version 40 does not have this table, as the next case shows, so
             // it is created by hand. The step has to cope both with its presence and with its
             // absence.
             d.execute(QStringLiteral("CREATE TABLE stone_config (id_stone_config TEXT PRIMARY KEY NOT NULL, data_hora_criado TEXT, data_hora_deletado TEXT, "
                                      "data_hora_ultima_alteracao TEXT, data_hora_ultima_verificacao TEXT, stone_code TEXT, habilitado INTEGER NOT NULL DEFAULT 0)"));
             d.execute(QStringLiteral("INSERT INTO stone_config (id_stone_config, data_hora_criado, stone_code, habilitado, data_hora_ultima_verificacao) "
                                      "VALUES ('s1', '2022-01-01T00:00:00.000', '123456', 1, '2022-02-01T00:00:00.000')"));
         },
         41,
         [](Database& d) {
             EXPECT_FALSE(SQFliteUtils::tableExists(d, QStringLiteral("stone_config")));
             // The row is moved with its key and times; the value of stone_code is now in
             // pos_code.
             EXPECT_EQ(texto(d, QStringLiteral("SELECT id_pos_config, pos_code, habilitado, data_hora_ultima_verificacao FROM pos_config")),
                       QStringLiteral("s1|123456|1|2022-02-01T00:00:00.000"));
             // The two CE rows have fixed keys, one for each environment, so every upgraded file
             // must have these same ids.
             EXPECT_EQ(texto(d, QStringLiteral("SELECT id_nfe_web_service, ambiente FROM nfe_web_service WHERE uf = 'CE' ORDER BY ambiente")),
                       QStringLiteral("c97d0090-1fce-11ed-bed1-91e2f8b5c4ad|1\nc97d0090-1fce-11ed-bed1-91e2f8b5c4ac|2"));
         }},
        {40, "sem Stone: pos_config vazia", {}, 41,
         [](Database& d) { EXPECT_EQ(d.scalar(QStringLiteral("SELECT COUNT(*) FROM pos_config")).toInt(), 0); }},
        {46, "NF-e de mesma série e número em modelos diferentes",
         [](Database& d) {
             // Inserted before the step, when the table is not yet given a model or a device.
             d.execute(QStringLiteral("INSERT INTO nota_fiscal (id_nota_fiscal, chave_acesso, serie, numero, data_hora_emissao, cnf, valor_total, "
                                      "situacao) VALUES ('n65', 'c', 1, 10, 'x', 'c', 1, 1)"));
         },
         47,
         [](Database& d) {
             // The insert is itself the check. A uniqueness rule on series and number alone would
             // refuse this second note, which repeats series 1 and number 10 with model 55.
             d.execute(QStringLiteral("INSERT INTO nota_fiscal (id_nota_fiscal, chave_acesso, serie, numero, data_hora_emissao, cnf, valor_total, situacao, "
                                      "modelo, id_dispositivo) VALUES ('n55', 'c', 1, 10, 'x', 'c', 1, 1, '55', 'D')"));
             EXPECT_EQ(d.scalar(QStringLiteral("SELECT COUNT(*) FROM nota_fiscal")).toInt(), 2);
         }},
        {53, "horários com o fuso de São Paulo", &catalogo, 0,
         [](Database& d) { EXPECT_EQ(texto(d, QStringLiteral("SELECT inicio, fim FROM config_catalogo_horario_atendimento")), QStringLiteral("08:00-03:00|18:00-03:00")); },
         "America/Sao_Paulo"},
        {53, "horários a leste de Greenwich", &catalogo, 0,
         [](Database& d) { EXPECT_EQ(texto(d, QStringLiteral("SELECT inicio, fim FROM config_catalogo_horario_atendimento")), QStringLiteral("08:0001:00|18:0001:00")); },
         "XYZ-1"},
        {57, "caixa: totais repetidos, registros abertos antigos e o último fechado",
         [](Database& d) {
             base(d, 0);
             // One insert for the four registers. Closing time is the last parameter, and a null
             // there means that the register is still open.
             const QString caixa = QStringLiteral("INSERT INTO fechamento_caixa (id_fechamento_caixa, data_hora_criado, data_abertura, data_fechamento, "
                                                  "id_dispositivo) VALUES (?, ?, ?, ?, 'D')");
             // S is closed, R1 and R2 were left open, and R3, the latest, is closed. The step
             // should close the two forgotten ones and, as no register is open any more, start a
             // new one.
             d.execute(caixa, {QStringLiteral("S"), QStringLiteral("2024-01-01T08:00:00.000"), QStringLiteral("2024-01-01T08:00:00.000"),
                               QStringLiteral("2024-01-01T18:00:00.000")});
             d.execute(caixa, {QStringLiteral("R1"), QStringLiteral("2024-01-02T08:00:00.000"), QStringLiteral("2024-01-02T08:00:00.000"), QVariant()});
             d.execute(caixa, {QStringLiteral("R2"), QStringLiteral("2024-01-03T08:00:00.000"), QStringLiteral("2024-01-03T08:00:00.000"), QVariant()});
             d.execute(caixa, {QStringLiteral("R3"), QStringLiteral("2024-01-04T08:00:00.000"), QStringLiteral("2024-01-04T08:00:00.000"),
                               QStringLiteral("2024-01-04T18:00:00.000")});
             // All these totals belong to register S; only the key, the creation time and the
             // payment form vary.
             const QString total = QStringLiteral("INSERT INTO fechamento_caixa_forma_pagamento (id_fechamento_caixa_forma_pagamento, data_hora_criado, "
                                                  "id_fechamento_caixa, forma_pagamento, valor, id_dispositivo) VALUES (?, ?, 'S', ?, 1, 'D')");
             // Forms 0 and 1 have two totals each, created at different hours, so the test can
             // tell which of the pair is kept.
             d.execute(total, {QStringLiteral("t0a"), QStringLiteral("2024-01-01T10:00:00.000"), 0});
             d.execute(total, {QStringLiteral("t0b"), QStringLiteral("2024-01-01T11:00:00.000"), 0});
             d.execute(total, {QStringLiteral("t1a"), QStringLiteral("2024-01-01T10:00:00.000"), 1});
             d.execute(total, {QStringLiteral("t1b"), QStringLiteral("2024-01-01T12:00:00.000"), 1});
             // The remaining forms have one total each and must not be touched.
             for (int forma = 2; forma <= 7; ++forma) d.execute(total, {QStringLiteral("t%1").arg(forma), QStringLiteral("2024-01-01T10:00:00.000"), forma});
         },
         0,
         [](Database& d) {
             // Of each repeated pair the older is marked as deleted and the newer stays: t0a at
             // 10:00 gives way to t0b at 11:00, and t1a to t1b. The rows remain in the table.
             EXPECT_EQ(texto(d, QStringLiteral("SELECT id_fechamento_caixa_forma_pagamento FROM fechamento_caixa_forma_pagamento "
                                               "WHERE data_hora_deletado IS NOT NULL ORDER BY 1")),
                       QStringLiteral("t0a\nt1a"));
             // A forgotten register is closed at the moment the next one was opened: R1 on 3
             // January at 08:00, when R2 begins, and R2 on 4 January at 08:00, when R3 begins.
             EXPECT_EQ(texto(d, QStringLiteral("SELECT id_fechamento_caixa, data_fechamento FROM fechamento_caixa WHERE id_fechamento_caixa IN ('R1', 'R2') "
                                               "ORDER BY 1")),
                       QStringLiteral("R1|2024-01-03T08:00:00.000\nR2|2024-01-04T08:00:00.000"));
             // Whatever is not one of the four inserted registers was made by the step: one open
             // register for device D, beginning exactly when R3 was closed, at 18:00.
             EXPECT_EQ(texto(d, QStringLiteral("SELECT data_hora_criado, data_abertura, data_fechamento, id_dispositivo FROM fechamento_caixa "
                                               "WHERE id_fechamento_caixa NOT IN ('S', 'R1', 'R2', 'R3')")),
                       QStringLiteral("2024-01-04T18:00:00.000|2024-01-04T18:00:00.000|NULL|D"));
         }},
        {70, "números de atendimento passam aos recibos",
         [](Database& d) {
             // An UPDATE is enough because a file at version 70 already has its row in this table.
             // The number 57 differs from any default, so a copied value can be recognised.
             d.execute(QStringLiteral("UPDATE config_negociacao SET habilitado_numero_atendimento = 1, proximo_numero_atendimento = 57, imprimir_ticket = 1"));
         },
         0,
         [](Database& d) {
             // The three settings arrive in the receipts table, with imprimir_ticket now held in
             // habilitado_ticket.
             EXPECT_EQ(texto(d, QStringLiteral("SELECT habilitado_numero_atendimento, proximo_numero_atendimento, habilitado_ticket FROM config_comprovantes")),
                       QStringLiteral("1|57|1"));
             EXPECT_FALSE(SQFliteUtils::tableExists(d, QStringLiteral("config_negociacao")));
         }},
        {70, "sem negociação: os valores de um recibo novo", [](Database& d) { d.execute(QStringLiteral("DELETE FROM config_negociacao")); }, 0,
         [](Database& d) {
             // With no row to copy from, the result equals that of a new receipt configuration and
             // not a missing row.
             EXPECT_EQ(texto(d, QStringLiteral("SELECT habilitado_numero_atendimento, proximo_numero_atendimento, habilitado_ticket FROM config_comprovantes")),
                       QStringLiteral("0|NULL|0"));
         }},
        {73, "códigos repetidos renumerados; nota da venda vinculada entra na fila",
         [](Database& d) {
             base(d, 0);
             produtosBasicos(d);
             const QString produto = QStringLiteral("INSERT INTO produto (id_produto, descricao, id_prod_unidade, id_prod_subgrupo, id_prod_grupo, "
                                                    "origem_mercadoria, codigo_produto) VALUES (?, 'P', ?, ?, ?, 0, ?)");
             // Two products share code 5 and the third has 9. The new codes have to start above
             // the highest one in use so that they do not collide with it.
             for (const auto& [id, codigo] : {std::pair{"pa", 5}, std::pair{"pb", 5}, std::pair{"pc", 9}})
                 d.execute(produto, {QLatin1String(id), chave(1), chave(1), chave(1), codigo});
             d.execute(QStringLiteral("INSERT INTO nota_fiscal (id_nota_fiscal, chave_acesso, serie, numero, data_hora_emissao, cnf, valor_total, situacao, "
                                      "modelo, id_dispositivo) VALUES ('nf', 'c', 1, 1, 'x', 'c', 1, 1, '65', 'D')"));
             d.execute(QStringLiteral("INSERT INTO venda (id_venda, codigo_venda, codigo_dispositivo, id_dispositivo, valor_total_bruto_itens, "
                                      "valor_total_complementos_itens, valor_total_desconto_reais_itens, valor_total_liquido_itens, desconto_percentual, "
                                      "desconto_reais, informado_desconto_percentual_ou_reais, valor_total_liquido, valor_total_liquido_recebimentos, "
                                      "valor_total, valor_pago, valor_troco, id_nota_fiscal) VALUES ('v', 1, 1, 'D', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'nf')"));
             // The queue already holds the link between the sale and its note, but not the note
             // itself, which the receiving side would need as well.
             d.execute(QStringLiteral("INSERT INTO sincronizacao (nome_entidade, id_entidade, operacao, data_hora) VALUES "
                                      "('vincular_venda_nota_fiscal', 'v', 'insert', '2024-01-01 00:00:00')"));
         },
         0,
         [](Database& d) {
             // Both holders of the repeated code are renumbered, to 10 and 11, following the
             // highest code 9. The product with a code of its own keeps it.
             EXPECT_EQ(texto(d, QStringLiteral("SELECT id_produto, codigo_produto FROM produto ORDER BY 1")), QStringLiteral("pa|10\npb|11\npc|9"));
             // The existing queue row is left in place, and the note that the sale refers to is
             // added after it as an insert.
             EXPECT_EQ(texto(d, QStringLiteral("SELECT id_sincronizacao, nome_entidade, id_entidade, operacao FROM sincronizacao ORDER BY 1")),
                       QStringLiteral("1|vincular_venda_nota_fiscal|v|insert\n2|nota_fiscal|nf|insert"));
         }},
        {79, "seriais do aplicativo e da máquina",
         [](Database& d) { d.execute(QStringLiteral("INSERT INTO app_config (id_app_config) VALUES ('a')")); }, 0,
         [](Database& d) {
             const auto r = d.query(QStringLiteral("SELECT serial_aplicativo, serial_hardware FROM app_config")).front();
             // The third group has to begin with 1, the mark of a time-based UUID. The value
             // differs from run to run, so only its form can be checked.
             EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-1[0-9a-f]{3}-[0-9a-f]{4}-[0-9a-f]{12}$"))
                             .match(r.text(u"serial_aplicativo"))
                             .hasMatch())
                 << r.text(u"serial_aplicativo").toStdString();
             // The value supplied by the source set in SetUp.
             EXPECT_EQ(r.text(u"serial_hardware"), QStringLiteral("serial-da-maquina"));
         }},
        {95, "empresa no CE passa a pedir CPF",
         [](Database& d) {
             // The setting is off and the company's city is in CE, where the step has to switch it
             // on.
             empresaEm(d, "CE");
             d.execute(QStringLiteral("INSERT INTO app_config (id_app_config, solicitar_cpf) VALUES ('a', 0)"));
         },
         0, [](Database& d) { EXPECT_EQ(texto(d, QStringLiteral("SELECT solicitar_cpf FROM app_config")), QStringLiteral("1")); }},
        {95, "empresa em SP não muda",
         [](Database& d) {
             // Same rows as the case before except for the state, which shows that the change
             // depends on it.
             empresaEm(d, "SP");
             d.execute(QStringLiteral("INSERT INTO app_config (id_app_config, solicitar_cpf) VALUES ('a', 0)"));
         },
         0, [](Database& d) { EXPECT_EQ(texto(d, QStringLiteral("SELECT solicitar_cpf FROM app_config")), QStringLiteral("0")); }},
        {98, "CPF/CNPJ autorizado em branco não vira linha",
         [](Database& d) {
             // The authorised number holds only spaces, so a plain comparison with NULL or with an
             // empty text would not be enough to skip it.
             d.execute(QStringLiteral("INSERT INTO config_nfe (id_config_nfe, senha, certificado_digital_arquivo, id_csc, csc, motivo_cancelamento_nfce, "
                                      "tipo_emissao_nfce, justificativa_contingencia_nfce, serie_nfce, ultimo_numero_nfce, cnpj_cpf_autorizado_obter_xml, "
                                      "serie_nfe, ultimo_numero_nfe) VALUES ('c', 's', X'00', 1, 'c', 'm', 1, 'j', 1, 1, '  ', 0, 0)"));
         },
         0,
         [](Database& d) {
             EXPECT_EQ(d.scalar(QStringLiteral("SELECT COUNT(*) FROM autorizacao_obter_xml")).toInt(), 0);
             // The column is dropped in either case; a blank value is not carried anywhere.
             EXPECT_FALSE(colunas(d, QStringLiteral("config_nfe")).contains(QStringLiteral("cnpj_cpf_autorizado_obter_xml")));
         }},
        {98, "CPF/CNPJ autorizado preenchido vira linha",
         [](Database& d) {
             d.execute(QStringLiteral("INSERT INTO config_nfe (id_config_nfe, senha, certificado_digital_arquivo, id_csc, csc, motivo_cancelamento_nfce, "
                                      "tipo_emissao_nfce, justificativa_contingencia_nfce, serie_nfce, ultimo_numero_nfce, cnpj_cpf_autorizado_obter_xml, "
                                      "serie_nfe, ultimo_numero_nfe) VALUES ('c', 's', X'00', 1, 'c', 'm', 1, 'j', 1, 1, '12345678909', 0, 0)"));
         },
         0, [](Database& d) { EXPECT_EQ(texto(d, QStringLiteral("SELECT cpf_cnpj FROM autorizacao_obter_xml")), QStringLiteral("12345678909")); }},
        {101, "só o esquema", {}, 0, {}},
        {102, "só o esquema", {}, 0, {}},
    };
    for (const Caso& c : casos) {
        // Names the case in any failure message, since many cases share the expectations below.
        SCOPED_TRACE(QStringLiteral("%1: %2").arg(c.versao).arg(QString::fromUtf8(c.nome)).toStdString());
        // Declared outside the if so that the zone stays in force until the end of this round,
        // through both the creation of the file and the upgrade. A zone such as XYZ-1 follows the
        // POSIX convention, where the sign is reversed: it is one hour ahead of UTC.
        std::optional<ComFuso> fuso;
        if (c.fuso) fuso.emplace(c.fuso);
        // The previous case left its file open under the same path.
        SQFLiteHelper::closeDb();
        UpgradeFixture::create(arquivo(), c.versao, c.linhas);
        // The steps run on a copy, so the file at the application's path is still at its start
        // version for the full upgrade below. The case thus checks the step by itself and then the
        // complete path.
        if (c.conferirEm > 0) {
            const QString copia = pathOf(QStringLiteral("passos.db"));
            // QFile::copy does not overwrite, so the copy left by an earlier case has to go first.
            QFile::remove(copia);
            ASSERT_TRUE(QFile::copy(arquivo(), copia));
            passos(copia, c.versao, c.conferirEm);
            Database d(copia, Database::OpenMode::ReadWrite);
            c.conferir(d);
        }
        Database& d = db();
        EXPECT_EQ(d.userVersion(), 123);
        EXPECT_EQ(esquema(d), esquemaNovo());
        // Calling an empty std::function throws, and the cases that only compare the schema have
        // none.
        if (c.conferirEm == 0 && c.conferir) c.conferir(d);
    }
}

// The queue rows of 49, 52, 54 and 56 with the centralised base on: their entities, operations and
// times (local, but UTC for 54's); the queue keeps its integer keys.
TEST_F(SchemaHistoryTest, StepsQueueTheirEntitiesForTheSynchronisation)
{
    // The zone has to differ from UTC for the times to tell anything. In São Paulo the two clocks
    // are three hours apart, far more than the tolerance used below.
    ComFuso fuso("America/Sao_Paulo");
    UpgradeFixture::create(arquivo(), 48, [](Database& d) {
        // The switch is on and the device is 'D', which decides whose notes are queued.
        base(d, 1);
        catalogo(d);
        produtosBasicos(d);
        d.execute(QStringLiteral("INSERT INTO produto (id_produto, descricao, id_prod_unidade, id_prod_subgrupo, id_prod_grupo, origem_mercadoria, "
                                 "codigo_produto) VALUES ('p', 'P', ?, ?, ?, 0, 1)"),
                  {chave(1), chave(1), chave(1)});
        d.execute(QStringLiteral("INSERT INTO prod_foto (id_prod_foto, id_produto, foto, principal) VALUES ('foto', 'p', X'01', 1)"));
        // The parameters are key, number, issue date, model, device and the note referred to.
        const QString nota = QStringLiteral("INSERT INTO nota_fiscal (id_nota_fiscal, chave_acesso, serie, numero, data_hora_emissao, cnf, valor_total, "
                                            "situacao, modelo, id_dispositivo, id_nota_fiscal_referenciada) VALUES (?, 'c', 1, ?, ?, 'c', 1, 1, ?, ?, ?)");
        // Inserted before nfe-a although its date is later. The expected queue has nfe-a first, so
        // the order must come from the data and not from the order of insertion.
        d.execute(nota, {QStringLiteral("nfe-b"), 2, QStringLiteral("2024-01-02"), QStringLiteral("55"), QStringLiteral("D"), QStringLiteral("nfce")});
        d.execute(nota, {QStringLiteral("nfe-a"), 1, QStringLiteral("2024-01-01"), QStringLiteral("55"), QStringLiteral("D"), QStringLiteral("nfce")});
        // Same model and reference but another device, so it must not be queued.
        d.execute(nota, {QStringLiteral("nfe-outro"), 3, QStringLiteral("2024-01-01"), QStringLiteral("55"), QStringLiteral("E"), QStringLiteral("nfce")});
        // Model 65 with no reference: this note is not queued itself, but the sale below is linked
        // to it, which produces the link entry.
        d.execute(nota, {QStringLiteral("nfce"), 4, QStringLiteral("2024-01-01"), QStringLiteral("65"), QStringLiteral("D"), QVariant()});
        d.execute(QStringLiteral("INSERT INTO venda (id_venda, codigo_venda, codigo_dispositivo, id_dispositivo, valor_total_bruto_itens, "
                                 "valor_total_complementos_itens, valor_total_desconto_reais_itens, valor_total_liquido_itens, desconto_percentual, "
                                 "desconto_reais, informado_desconto_percentual_ou_reais, valor_total_liquido, valor_total_liquido_recebimentos, "
                                 "valor_total, valor_pago, valor_troco, id_nota_fiscal) VALUES ('v', 1, 1, 'D', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'nfce')"));
        // Two identical rows already in the queue. They must survive with their numbers 1 and 2,
        // duplicates included.
        for (int i = 0; i < 2; ++i)
            d.execute(QStringLiteral("INSERT INTO sincronizacao (nome_entidade, id_entidade, operacao, data_hora) VALUES ('venda', 'v', 'update', 'antes')"));
        // Moves the AUTOINCREMENT counter ahead of the largest key. New rows must then begin at
        // 41; if a rebuild of the table lost the counter, they would begin at 3.
        d.execute(QStringLiteral("UPDATE sqlite_sequence SET seq = 40 WHERE name = 'sincronizacao'"));
    });
    Database& d = db();
    // The order of the new entries follows the order of the steps: the photo, the two notes of
    // device D, the catalogue and finally the link between sale and note.
    EXPECT_EQ(texto(d, QStringLiteral("SELECT id_sincronizacao, nome_entidade, id_entidade, operacao FROM sincronizacao ORDER BY 1")),
              QStringLiteral("1|venda|v|update\n2|venda|v|update\n41|prod_foto|foto|update\n42|nota_fiscal|nfe-a|update\n43|nota_fiscal|nfe-b|update\n"
                             "44|config_catalogo|cat|update\n45|vincular_venda_nota_fiscal|v|insert"));
    // Taken after the upgrade, so the stored times are a little earlier; the comparison allows for
    // that.
    const QDateTime local = QDateTime::currentDateTime(), utc = QDateTime::currentDateTimeUtc();
    // Wall-clock texts compared as such: the local one with the local clock, the UTC one with UTC.
    auto perto = [](const QString& texto, const QDateTime& agora) {
        const QDateTime t = QDateTime::fromString(texto, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        // Both sides are rebuilt as UTC from their date and time digits, which compares what the
        // clocks show and ignores their zones. The limit is 300 seconds, while the wrong clock
        // would be off by 10800.
        return std::abs(QDateTime(t.date(), t.time(), Qt::UTC).secsTo(QDateTime(agora.date(), agora.time(), Qt::UTC))) < 300;
    };
    // Rows 1 and 2 were there before and hold the text 'antes' where a time would be, so they are
    // left out.
    for (const Row& r : d.query(QStringLiteral("SELECT nome_entidade, data_hora FROM sincronizacao WHERE id_sincronizacao > 2"))) {
        const bool emUtc = r.text(u"nome_entidade") == u"config_catalogo";
        EXPECT_TRUE(perto(r.text(u"data_hora"), emUtc ? utc : local))
            << r.text(u"nome_entidade").toStdString() << " " << r.text(u"data_hora").toStdString();
    }
}

// A step meeting what it does not expect fails the whole upgrade: the file keeps its version and
// rows, the copy of the old file is there, and the next open tries again. A machine serial that
// cannot be read fails it the same way.
TEST_F(SchemaHistoryTest, AFailingHistoricalStepLeavesTheFileAsItWas)
{
    // Reads the file through a connection of its own, since db() would start the upgrade. The
    // version is put in front of the contents, so a changed number alone also makes two dumps
    // differ.
    auto dump = [this] {
        Database raw(arquivo(), Database::OpenMode::ReadWrite);
        return QStringLiteral("user_version %1\n").arg(raw.userVersion()) + catalogue::dump(raw);
    };
    // A valid file at 30 with one table removed. A later step needs that table and fails after
    // others have already done their work, which is what makes the rollback visible.
    UpgradeFixture::create(arquivo(), 30, [](Database& d) { d.execute(QStringLiteral("DROP TABLE config_catalogo")); });
    const QString antes = dump();
    // The second attempt shows that a failure leaves nothing behind that would change the next
    // open: it meets the same file and stops at the same error.
    for (int tentativa = 0; tentativa < 2; ++tentativa) {
        try {
            db();
            // Reached only if the open succeeds, which here is the failure.
            ADD_FAILURE() << "abriu";
        } catch (const SqliteException& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("no such table: config_catalogo"))) << e.message().toStdString();
        }
        EXPECT_EQ(dump(), antes);
    }
    // The copy carries the version the file had, and it stays in the databases folder even though
    // the upgrade did not go through.
    EXPECT_FALSE(QDir(SQFLiteHelper::databasesDir()).entryList({QStringLiteral("quelvo_db_backup_versao_30_*.db")}).isEmpty());

    SQFLiteHelper::closeDb();
    // An empty text is how the source says that the serial could not be read. TearDown removes
    // this source again.
    UpgradeSteps::setSerialSource([] { return QString(); });
    UpgradeFixture::create(arquivo(), 79);
    const QString de79 = dump();
    // Another kind of exception than the one above: the message is a sentence for the user, not an
    // SQL error, so it is compared whole.
    try {
        db();
        ADD_FAILURE() << "abriu";
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Não foi possível ler o número de série deste computador para atualizar o banco de dados."));
    }
    EXPECT_EQ(dump(), de79);
}

// The key conversion by itself: keys and references as UUID-shaped texts, NULL kept, a long value
// cut to its last twelve characters, a text key left alone, the queue keeping its integers, a
// reference given ON UPDATE CASCADE once, the nil-UUID default quoted again.
TEST_F(SchemaHistoryTest, KeyConversionRewritesIntegerKeysAndReferences)
{
    Database d(pathOf(QStringLiteral("conversao.db")));
    // The tables vary in how they write their keys: with AUTOINCREMENT, with a quoted name
    // followed by a tab, as text, and as the queue's integer. The references also vary: one has no
    // ON UPDATE, the other already has it and points to the temporary name tmp_cor.
    d.executeScript(QStringLiteral(
        "CREATE TABLE prod_grupo (id_prod_grupo INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, descricao TEXT);"
        "CREATE TABLE cor (\"id_cor\"\tINTEGER PRIMARY KEY, nome TEXT);"
        "CREATE TABLE produto (\n id_produto INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL,\n"
        " id_prod_grupo INTEGER REFERENCES prod_grupo(id_prod_grupo),\n"
        " id_cor INTEGER REFERENCES \"tmp_cor\"(id_cor) ON UPDATE CASCADE,\n"
        " id_dispositivo NOT NULL DEFAULT \"00000000-0000-0000-0000-000000000000\"\n);"
        "CREATE TABLE taxa (id_taxa TEXT PRIMARY KEY NOT NULL, valor REAL);"
        "CREATE TABLE sincronizacao (id_sincronizacao INTEGER PRIMARY KEY AUTOINCREMENT, id_entidade TEXT);"
        "INSERT INTO prod_grupo VALUES (3, 'G'), (1234567890123, 'longo'); INSERT INTO cor VALUES (5, 'azul');"
        "INSERT INTO produto (id_produto, id_prod_grupo, id_cor) VALUES (7, 3, NULL), (42, NULL, 5);"
        "INSERT INTO taxa VALUES ('t', 1.5); INSERT INTO sincronizacao VALUES (9, 'x');"));
    Transaction txn(d);
    SqfliteMigracaoQuelvoCloud conversao(txn);
    conversao.realizarMigracaoQuelvoCloud();
    QStringList nomes;
    // Only the tables with an integer key to convert are listed; the text key of taxa and the
    // queue are not among them.
    for (const auto& t : conversao.tabelas()) nomes << t.name;
    EXPECT_EQ(nomes, (QStringList{QStringLiteral("prod_grupo"), QStringLiteral("cor"), QStringLiteral("produto")}));
    // Sorted by description, 'G' comes before 'longo'. The number 1234567890123 has thirteen
    // digits and loses its first one to fit the last group of twelve.
    EXPECT_EQ(texto(d, QStringLiteral("SELECT id_prod_grupo FROM prod_grupo ORDER BY descricao")),
              chave(3) + QStringLiteral("\n00000000-0000-0000-0000-234567890123"));
    // Each product has one reference filled and the other NULL: 3 and 5 become their converted
    // keys, and the NULLs are not turned into a key of zeros.
    EXPECT_EQ(texto(d, QStringLiteral("SELECT id_produto, id_prod_grupo, id_cor, id_dispositivo FROM produto ORDER BY 1")),
              chave(7) + QLatin1Char('|') + chave(3) + QStringLiteral("|NULL|00000000-0000-0000-0000-000000000000\n") + chave(42) +
                  QStringLiteral("|NULL|") + chave(5) + QStringLiteral("|00000000-0000-0000-0000-000000000000"));
    // The definition is compared to the last space. Removing AUTOINCREMENT leaves two spaces
    // before NOT NULL, ON UPDATE CASCADE is added to the first reference without being doubled in
    // the second, and tmp_cor is replaced by the real table.
    EXPECT_EQ(d.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'produto'")).toString(),
              QStringLiteral("CREATE TABLE produto (\n id_produto TEXT PRIMARY KEY  NOT NULL,\n"
                             " id_prod_grupo TEXT REFERENCES prod_grupo(id_prod_grupo) ON UPDATE CASCADE,\n"
                             " id_cor TEXT REFERENCES cor(id_cor) ON UPDATE CASCADE,\n"
                             " id_dispositivo NOT NULL DEFAULT \"00000000-0000-0000-0000-000000000000\"\n)"));
    // The quotes and the tab around the key are normalised to a plain name and a single space.
    EXPECT_EQ(d.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'cor'")).toString(),
              QStringLiteral("CREATE TABLE cor (id_cor TEXT PRIMARY KEY, nome TEXT)"));
    EXPECT_EQ(texto(d, QStringLiteral("SELECT * FROM taxa")), QStringLiteral("t|1.5"));
    // The key 9 is still the plain number, not a padded text.
    EXPECT_EQ(texto(d, QStringLiteral("SELECT * FROM sincronizacao")), QStringLiteral("9|x"));
    txn.commit();

    // A file with no integer key: nothing to do, not even the pragma.
    Database vazio(pathOf(QStringLiteral("sem_inteiros.db")));
    vazio.executeScript(QStringLiteral("CREATE TABLE taxa (id_taxa TEXT PRIMARY KEY NOT NULL)"));
    Transaction t2(vazio);
    SqfliteMigracaoQuelvoCloud nada(t2);
    nada.realizarMigracaoQuelvoCloud();
    // An empty list shows that no table was taken for conversion.
    EXPECT_TRUE(nada.tabelas().empty());
}

// A suite of its own: five upgrades of a large file, each killed and then finished.
class SchemaHistoryKillTest : public SchemaHistoryTest {};

// Killed inside the key conversion or at any commit of the historical block, a version-1 shop of
// 20,000 sales is the old file whole (each commit of the block stays inside the upgrade's one
// transaction); a normal open then finishes.
TEST_F(SchemaHistoryKillTest, AKillInTheHistoricalBlockLeavesTheOldFileOrTheNewOne)
{
    // The large file is built once and copied for each phase, so all the rounds start from
    // identical contents.
    const QString pristino = pathOf(QStringLiteral("v1.db"));
    UpgradeFixture::create(pristino, 1, [](Database& d) { UpgradeFixture::fillShopV1(d, 500, 1000, 20000); });
    // The same form of dump as in the previous failure test, but on a connection the caller
    // already has.
    auto dump = [](Database& d) { return QStringLiteral("user_version %1\n").arg(d.userVersion()) + catalogue::dump(d); };
    QString antes;
    {
        Database d(pristino, Database::OpenMode::ReadWrite);
        antes = dump(d);
    }
    // The phases are names the child process announces: the key conversion itself and the commits
    // of four steps. Being stopped at any of them must leave the same old file.
    for (const QString fase : {QStringLiteral("conversao"), QStringLiteral("historico 23 commit"), QStringLiteral("historico 42 commit"),
                               QStringLiteral("historico 47 commit"), QStringLiteral("historico 96 commit")}) {
        SCOPED_TRACE(fase.toStdString());
        // The connection must be released before its folder is deleted.
        SQFLiteHelper::closeDb();
        QDir pasta(SQFLiteHelper::databasesDir());
        // Removes the whole folder and not just the database, so that no journal or backup of the
        // previous round remains beside the fresh copy.
        pasta.removeRecursively();
        QDir().mkpath(pasta.path());
        ASSERT_TRUE(QFile::copy(pristino, SQFLiteHelper::getPath()));

        // A separate process is needed because the kill must skip all cleanup. Ending the upgrade
        // inside this process would run destructors, and with them an orderly rollback.
        QProcess filho;
        // The child works in this test's directory, so both processes deal with the same database
        // file.
        filho.setWorkingDirectory(workDir());
        filho.start(QStringLiteral(SCHEMA_UPGRADE_CHILD), {fase});
        ASSERT_TRUE(filho.waitForStarted(10000));
        QStringList linhas;
        bool chegou = false;
        // Ends when the phase is announced, or when no output arrives for 120 seconds or the child
        // has stopped sending any. The inner loop takes all the complete lines already received
        // before waiting again.
        while (!chegou && filho.waitForReadyRead(120000))
            while (filho.canReadLine()) {
                const QString linha = QString::fromUtf8(filho.readLine()).trimmed();
                linhas << linha;
                // Compared by its beginning, so the child may add more text after the name of the
                // phase.
                if (linha.startsWith(QStringLiteral("FASE ") + fase)) chegou = true;
            }
        // An expectation and not an assertion: the child still has to be killed and waited for
        // below, even if the phase was never reached.
        EXPECT_TRUE(chegou) << linhas.join(QLatin1Char('\n')).toStdString();
        // Forced termination, with no chance for the child to close the database or roll back.
        filho.kill();
        // The process has to be gone before the file is opened, or its locks could still be in the
        // way.
        filho.waitForFinished(10000);
        // Opened directly, so nothing upgrades it. SQLite discards the unfinished transaction by
        // itself when the file is first read.
        Database d(SQFLiteHelper::getPath(), Database::OpenMode::ReadWrite);
        EXPECT_EQ(d.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        // The version belongs to the same transaction as the rows, so it must still be the old
        // one.
        EXPECT_EQ(d.userVersion(), 1);
        // Equal to the dump taken before the first round: no table, row or definition of the
        // interrupted upgrade shows.
        EXPECT_EQ(dump(d), antes);
    }
    // The file each kill left (the old one, as the dumps show) then opens as any old file does.
    Database& d = db();
    EXPECT_EQ(d.userVersion(), 123);
    // All the sales are there after the recovery and the full upgrade, none lost and none doubled.
    EXPECT_EQ(d.scalar(QStringLiteral("SELECT COUNT(*) FROM venda")).toInt(), 20000);
    // The first 24 characters are the fixed prefix of a converted key, dashes included, so this
    // counts the items whose key was converted: 40000 for 20000 sales.
    EXPECT_EQ(d.scalar(QStringLiteral("SELECT COUNT(*) FROM venda_item WHERE substr(id_venda_item, 1, 24) = '00000000-0000-0000-0000-'")).toInt(), 40000);
    EXPECT_EQ(d.scalar(QStringLiteral("SELECT COUNT(*) FROM prod_foto")).toInt(), 500);
    // After the kill and the second attempt, the schema must still be exactly that of a new file.
    EXPECT_EQ(esquema(d), esquemaNovo());
}

}  // namespace
