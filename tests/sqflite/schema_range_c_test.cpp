// The tables of the last third of the creation batch as a new database holds them: columns,
// keys, indexes, triggers and seed row, and each trigger fired once.
#include <cstdlib>
#include <iostream>

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include "db_test.h"
#include "shared/sqflite/db_time.h"

namespace {

// The separator must match the one used in the expected strings below, which are compared whole.
// An empty list gives an empty string, so a table without indexes, keys or triggers is expected as
// "".
QString joined(const QStringList& parts)
{
    return parts.join(QStringLiteral(", "));
}

// "name TYPE[ NN][ =default][ PK]" per column, in the table's order.
QString columnsOf(Database& db, const QString& table)
{
    // For a column declared INTEGER NOT NULL DEFAULT 0, such as em_fechamento, the steps below
    // build "em_fechamento INTEGER", then add " NN" and " =0".
    QStringList out;
    for (const Row& r : db.query(QStringLiteral("PRAGMA table_xinfo(%1)").arg(table))) {
        QString c = r.text(u"name") + QLatin1Char(' ') + r.text(u"type");
        if (r.integer(u"notnull")) c += QStringLiteral(" NN");
        // dflt_value is the SQL text of the DEFAULT clause and is null when there is none, so a
        // default of 0 is still told apart from no default.
        if (!r.isNull(u"dflt_value")) c += QStringLiteral(" =") + r.text(u"dflt_value");
        // pk is 0 for an ordinary column and the 1-based position within the primary key
        // otherwise, so a non-zero value marks a key column.
        if (r.integer(u"pk")) c += QStringLiteral(" PK");
        out << c;
    }
    return joined(out);
}

// "column->table(key)[ ON UPDATE x][ ON DELETE y]" per foreign key, in declaration order.
QString foreignKeysOf(Database& db, const QString& table)
{
    std::vector<Row> rows = db.query(QStringLiteral("PRAGMA foreign_key_list(%1)").arg(table));
    // SQLite numbers foreign keys from the last declared to the first, with id 0 being the last.
    // Sorting by descending id restores the order of the CREATE TABLE statement: with two keys, id
    // 1 comes out before id 0.
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.integer(u"id") > b.integer(u"id"); });
    QStringList out;
    for (const Row& r : rows) {
        // "to" is null when the REFERENCES clause names no parent column, which means the parent's
        // primary key. The parentheses then stay empty, as in the "id_venda->venda()" expected for
        // venda_ordem_pagamento.
        QString fk = r.text(u"from") + QStringLiteral("->") + r.text(u"table") + QLatin1Char('(') + r.text(u"to") +
                     QLatin1Char(')');
        // SQLite reports NO ACTION when a key has no such clause, so it is left out here and the
        // expected strings mention just the clauses that do something.
        if (r.text(u"on_update") != QLatin1String("NO ACTION"))
            fk += QStringLiteral(" ON UPDATE ") + r.text(u"on_update");
        if (r.text(u"on_delete") != QLatin1String("NO ACTION"))
            fk += QStringLiteral(" ON DELETE ") + r.text(u"on_delete");
        out << fk;
    }
    return joined(out);
}

// Lists the indexes or triggers that belong to a table, by name. For a trigger, tbl_name is the
// table whose changes fire it, not the one it writes to: produto_fornecedor_delete is found under
// produto, so the expected triggers of produto_fornecedor are empty.
QString namesOf(Database& db, const QString& type, const QString& table)
{
    QStringList out;
    // SQLite creates the sqlite_autoindex entries itself for keys such as the TEXT primary keys
    // here, so they are filtered out as not being part of the written schema. Sorting by name
    // makes the result independent of creation order; the expected lists must therefore be
    // alphabetical.
    for (const Row& r : db.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = ? AND tbl_name = ? "
                                                "AND name NOT LIKE 'sqlite_autoindex%' ORDER BY name"),
                                 {type, table}))
        out << r.text(u"name");
    return joined(out);
}

bool hasTable(Database& db, const QString& table)
{
    // The type filter keeps an index, trigger or view of the same name from counting as the table.
    // The name is bound as a value here, which works because it is compared as data and not used
    // as an identifier.
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = ?"), {table})
               .toInt() == 1;
}

// These three columns are nullable and in this fixed order. config_dispositivo and
// transacao_pendente do not follow the pattern, so their expectations spell out the columns
// instead of calling base().
const QString kBase = QStringLiteral("data_hora_criado TEXT, data_hora_deletado TEXT, data_hora_ultima_alteracao TEXT");
// Builds the leading columns shared by most tables, with the key named after the table:
// "fornecedor" gives "id_fornecedor TEXT NN PK, data_hora_criado TEXT, ...". The result has no
// trailing separator, so whatever a caller appends must start with ", ".
QString base(const QString& table)
{
    return QStringLiteral("id_%1 TEXT NN PK, ").arg(table) + kBase;
}

// What one table should look like, each string in the exact format its helper above produces.
// Order, spacing and the spelling of types all count, since the test compares complete strings; an
// empty string means that there must be none.
struct TableExpectation {
    QString table;
    // In the format of columnsOf(), with the types as they were declared: INT and INTEGER are
    // different here, as casas_decimais in config_balanca_etiquetadora shows.
    QString columns;
    // In the format of foreignKeysOf(), so the keys are listed in declaration order and not by
    // name.
    QString foreignKeys;
    // Names sorted alphabetically as namesOf() returns them, without the automatic ones.
    QString indexes;
    QString triggers;  // the triggers ON this table
};

// Written from the tables' definitions, not from the code that creates them.
std::vector<TableExpectation> expectations()
{
    // The order of the entries is part of the test: entry i is compared with slot 55 + i of the
    // creation batch. Adding, removing or moving a table means changing this list, and the count
    // or offset in the first test as well.
    return {
        {"venda_atendimento",
         base("venda_atendimento") +
             ", id_venda TEXT NN, id_mesa_config TEXT, id_comanda_config TEXT, identificador TEXT, "
             "em_fechamento INTEGER NN =0, versao INTEGER NN =1",
         "id_venda->venda(id_venda) ON UPDATE CASCADE, id_mesa_config->mesa_config(id_mesa_config) ON UPDATE CASCADE, "
         "id_comanda_config->comanda_config(id_comanda_config) ON UPDATE CASCADE",
         "idx_venda_atendimento_id_venda", ""},
        {"taxa_servico",
         base("taxa_servico") + ", nome TEXT NN, tipo INTEGER NN, valor REAL NN =0, obrigatoria INTEGER NN =0, "
                                "gorjeta INTEGER NN =0",
         "", "", ""},
        {"venda_taxa_servico",
         base("venda_taxa_servico") + ", id_venda TEXT NN, id_taxa_servico TEXT NN, nome TEXT NN, tipo INTEGER NN, "
                                      "valor REAL NN =0, valor_total REAL NN =0, obrigatoria INTEGER NN =0, "
                                      "gorjeta INTEGER NN =0, selecionada INTEGER NN =0",
         "id_venda->venda(id_venda) ON UPDATE CASCADE, id_taxa_servico->taxa_servico(id_taxa_servico) ON UPDATE "
         "CASCADE",
         "idx_venda_taxa_servico_id_venda", ""},
        {"venda_item_transferencia",
         base("venda_item_transferencia") +
             ", id_venda_original TEXT NN, id_venda_item TEXT NN, "
             "data_hora_abertura_venda_original TEXT NN, qtd REAL NN, operacao INTEGER NN",
         "id_venda_original->venda(id_venda) ON UPDATE CASCADE, id_venda_item->venda_item(id_venda_item) ON UPDATE "
         "CASCADE",
         "idx_venda_item_transferencia_id_venda_item", ""},
        {"instituicao_financeira",
         base("instituicao_financeira") + ", nome TEXT NN, cnpj TEXT NN, padrao INTEGER NN =0", "", "",
         "instituicao_financeira_insert_validate, instituicao_financeira_update_validate"},
        {"config_pagamento_integrado_pos",
         base("config_pagamento_integrado_pos") + ", nome TEXT NN, serial TEXT NN, possui_pix INTEGER NN", "", "",
         "config_pagamento_integrado_pos_insert_validate"},
        {"config_pagamento_integrado",
         base("config_pagamento_integrado") + ", nome_dispositivo TEXT NN, serial_dispositivo TEXT NN", "", "", ""},
        {"config_ordem_pagamento", base("config_ordem_pagamento") + ", id_empresa INTEGER NN", "", "", ""},
        {"config_ordem_pagamento_pos",
         base("config_ordem_pagamento_pos") + ", id_pos INTEGER NN, nome TEXT NN, serial TEXT NN", "", "", ""},
        {"venda_ordem_pagamento",
         base("venda_ordem_pagamento") + ", id_ordem_pagamento INTEGER NN, id_venda TEXT NN, nome_pos TEXT NN, "
                                         "status INTEGER NN",
         "id_venda->venda()", "idx_venda_ordem_pagamento_id_venda", ""},
        {"config_ponto_impressao",
         base("config_ponto_impressao") + ", descricao TEXT NN, servidor TEXT NN, porta TEXT NN, "
                                          "tamanho_bobina_impressora INTEGER NN, aumentar_fonte_impressao INTEGER NN, "
                                          "numero_colunas INTEGER NN, impressao_habilitada INTEGER NN =0, "
                                          "monitor_kds_habilitado INTEGER NN =0, monitor_kds_id_vinculacao TEXT",
         "", "",
         "config_ponto_impressao_delete_validate, config_ponto_impressao_insert_validate, "
         "config_ponto_impressao_update_validate"},
        {"nota_fiscal_compra",
         base("nota_fiscal_compra") +
             ", nome_fornecedor TEXT NN, cpf_cnpj_fornecedor TEXT NN, chave_acesso TEXT NN, "
             "serie INTEGER NN, numero INTEGER NN, data_hora_emissao TEXT NN, xml_compactado BLOB, "
             "situacao INTEGER NN, valor_total REAL NN, manifestacao_realizada INTEGER NN",
         "", "idx_nota_fiscal_compra_chave_acesso, idx_nota_fiscal_compra_data_hora_emissao", "nota_fiscal_compra_delete, nota_fiscal_compra_insert_validate, nota_fiscal_compra_update_validate"},
        {"produto_fornecedor",
         base("produto_fornecedor") + ", cpf_cnpj_fornecedor TEXT NN, id_produto TEXT NN, unidade_nota TEXT NN, "
                                      "quantidade_produto REAL NN, codigo_produto_fornecedor TEXT",
         "id_produto->produto(id_produto) ON UPDATE CASCADE", "idx_produto_fornecedor_cpf_cnpj_fornecedor", ""},
        {"fornecedor",
         base("fornecedor") +
             ", razao_social TEXT NN, nome_fantasia TEXT NN, cpf_cnpj TEXT NN, inscricao_estadual TEXT, "
             "fone TEXT, logradouro TEXT, numero TEXT, cep TEXT, complemento TEXT, bairro TEXT, "
             "id_cidade TEXT",
         "id_cidade->cidade(id_cidade) ON UPDATE CASCADE", "",
         "fornecedor_insert_validate, fornecedor_update_validate"},
        {"entrada",
         base("entrada") +
             ", id_fornecedor TEXT, id_nota_fiscal_compra TEXT, tipo_entrada INTEGER NN, data_hora TEXT NN",
         "id_fornecedor->fornecedor(id_fornecedor) ON UPDATE CASCADE, "
         "id_nota_fiscal_compra->nota_fiscal_compra(id_nota_fiscal_compra) ON UPDATE CASCADE",
         "idx_entrada_data_hora", ""},
        {"entrada_item",
         base("entrada_item") + ", quantidade REAL NN, preco_custo REAL NN, preco_custo_total REAL NN, "
                                "numero_item_nota_fiscal TEXT, id_produto TEXT NN, id_entrada TEXT NN",
         "id_produto->produto(id_produto) ON UPDATE CASCADE, id_entrada->entrada(id_entrada) ON UPDATE CASCADE",
         "idx_entrada_item_id_entrada", ""},
        {"config_dfe",
         base("config_dfe") + ", ult_nsu INTEGER NN =0, max_nsu INTEGER NN =0, data_hora_proxima_consulta TEXT NN", "",
         "", ""},
        {"balanco_estoque", base("balanco_estoque") + ", status INTEGER NN, grupos TEXT NN", "", "",
         "balanco_estoque_delete_validate, balanco_estoque_update_validate"},
        {"balanco_estoque_item",
         base("balanco_estoque_item") + ", qtd_estoque REAL NN, estoque_anterior REAL NN, id_produto TEXT NN, "
                                        "id_balanco_estoque TEXT NN",
         "id_produto->produto(id_produto) ON UPDATE CASCADE, "
         "id_balanco_estoque->balanco_estoque(id_balanco_estoque) ON UPDATE CASCADE",
         "idx_balanco_estoque_item_id_balanco_estoque", ""},
        {"config_conta_digital",
         base("config_conta_digital") + ", habilitado INTEGER NN =0, token TEXT NN, catalogo_formas_pagamento TEXT NN",
         "", "", ""},
        {"transacao_pendente",
         "id_transacao_pendente INTEGER NN PK, data_hora_criado TEXT, id_venda_forma_pagamento TEXT NN, "
         "venda_json TEXT NN",
         "", "", ""},
        {"autorizacao_obter_xml", base("autorizacao_obter_xml") + ", cpf_cnpj TEXT NN", "", "",
         "autorizacao_obter_xml_insert_validate, autorizacao_obter_xml_update_validate"},
        {"cliente_endereco",
         base("cliente_endereco") +
             ", logradouro TEXT, numero TEXT, cep TEXT, complemento TEXT, ponto_referencia TEXT, "
             "bairro TEXT, id_cidade TEXT NN, id_cliente TEXT NN, principal INTEGER NN =0, "
             "nome TEXT NN",
         "id_cidade->cidade(id_cidade) ON UPDATE CASCADE, id_cliente->cliente(id_cliente) ON UPDATE CASCADE",
         "idx_cliente_endereco_id_cliente", ""},
        {"config_balanca_etiquetadora",
         base("config_balanca_etiquetadora") +
             ", casas_decimais INT NN, habilitado_balanca_etiquetadora INTEGER NN =0, "
             "modo_utilizacao INTEGER NN, modelo_balanca_etiquetadora INTEGER NN",
         "", "", ""},
        {"pesavio_vinculacao", base("pesavio_vinculacao") + ", pesavio_id_vinculacao TEXT NN, nome_dispositivo TEXT NN",
         "", "", ""},
        {"config_pesavio", base("config_pesavio") + ", senha TEXT NN, produto_buffet_livre_habilitado INTEGER NN", "",
         "", ""},
        {"pesavio_produto",
         base("pesavio_produto") +
             ", id_produto_vendido TEXT, id_config_pesavio TEXT NN, produto_principal INTEGER NN =0",
         "id_produto_vendido->produto(id_produto) ON DELETE CASCADE, "
         "id_config_pesavio->config_pesavio(id_config_pesavio) ON UPDATE CASCADE",
         "", ""},
        {"config_dispositivo",
         "id_config_dispositivo TEXT NN PK, data_hora_criado TEXT NN, data_hora_ultima_alteracao TEXT, "
         "data_hora_deletado TEXT, manter_tela_sempre_ativa INTEGER NN =0",
         "", "", ""},
        {"busca_preco_vinculacao",
         base("busca_preco_vinculacao") + ", busca_preco_id_vinculacao TEXT NN, nome_dispositivo TEXT NN", "", "", ""},
        {"busca_preco_config", base("busca_preco_config") + ", senha TEXT NN", "", "", ""},
        {"event_ifood",
         base("event_ifood") + ", id_poll TEXT, id_order TEXT, polling_event_type TEXT, id_dispute TEXT, metadata TEXT",
         "", "idx_event_ifood_id_order_polling_event_type", ""},
    };
}

class SchemaRangeCTest : public DbTest {};

TEST_F(SchemaRangeCTest, TablesHaveTheirColumnsKeysIndexesAndTriggers)
{
    Database& d = db();
    const std::vector<TableExpectation> all = expectations();
    // Catches an entry lost or added by mistake before the loops run, since both take their length
    // from this list and would otherwise pass over a missing table in silence.
    ASSERT_EQ(all.size(), 31u);
    // In the batch's order, the last one closing the list.
    const auto& batchSlots = CreationBatch::tables();
    // The range starts at slot 55, so venda_atendimento (entry 0) is expected at 55 and
    // event_ifood (entry 30) at 85. A table inserted earlier in the batch shifts all of them and
    // fails here.
    for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(QString::fromLatin1(batchSlots.at(55 + i).table), all[i].table);

    for (const TableExpectation& e : all) {
        // Adds the table's name to each failure inside this pass, as the checks themselves share
        // the same lines for every table.
        SCOPED_TRACE(e.table.toStdString());
        // Stops the test at a missing table. The helpers would just return empty strings for it,
        // and the failures that follow would hide the real cause.
        ASSERT_TRUE(hasTable(d, e.table));
        EXPECT_EQ(columnsOf(d, e.table), e.columns);
        EXPECT_EQ(foreignKeysOf(d, e.table), e.foreignKeys);
        EXPECT_EQ(namesOf(d, QStringLiteral("index"), e.table), e.indexes);
        EXPECT_EQ(namesOf(d, QStringLiteral("trigger"), e.table), e.triggers);
    }
    // SQLite answers with a single row "ok" when it finds no problem, and with descriptions of the
    // problems otherwise, which then appear in the failure output.
    EXPECT_EQ(d.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    EXPECT_TRUE(d.query(QStringLiteral("PRAGMA foreign_key_check")).empty());
}

TEST_F(SchemaRangeCTest, TheProductTableCarriesTheSupplierLinkTrigger)
{
    Database& d = db();
    if (!hasTable(d, QStringLiteral("produto"))) GTEST_SKIP() << "the product table is not part of this build yet";
    // Looks for the name inside the joined list instead of comparing the whole list, because
    // produto is outside this range and may carry further triggers.
    EXPECT_TRUE(
        namesOf(d, QStringLiteral("trigger"), QStringLiteral("produto")).contains(u"produto_fornecedor_delete"));
}

TEST_F(SchemaRangeCTest, NewDatabaseHoldsTheOneDeviceSettingsRow)
{
    Database& d = db();
    const std::vector<Row> rows = d.query(QStringLiteral("SELECT * FROM config_dispositivo"));
    // A fatal check, because front() on an empty result would be undefined behaviour.
    ASSERT_EQ(rows.size(), 1u);
    const Row& r = rows.front();
    // A time-based UUID.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-1[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"))
            .match(r.text(u"id_config_dispositivo"))
            .hasMatch())
        << r.text(u"id_config_dispositivo").toStdString();
    const std::optional<QDateTime> criado = DbTime::parse(r.text(u"data_hora_criado"));
    // Must be fatal too: the next line dereferences the optional, which is empty when the text
    // cannot be parsed.
    ASSERT_TRUE(criado.has_value());
    // The row is stamped while the database is created, a moment before this check, so the two
    // times cannot be equal. The absolute difference allows a minute either way, yet still fails
    // on a fixed date or a time that is off by a zone offset of hours.
    EXPECT_LE(std::abs(criado->secsTo(QDateTime::currentDateTime())), 60);
    EXPECT_TRUE(r.isNull(u"data_hora_ultima_alteracao"));
    EXPECT_TRUE(r.isNull(u"data_hora_deletado"));
    EXPECT_EQ(r.integer(u"manter_tela_sempre_ativa", -1), 0);
    // The other tables of this range start empty.
    for (const TableExpectation& e : expectations()) {
        // The table with the seed row has been checked above and would fail the count of zero.
        if (e.table == QLatin1String("config_dispositivo")) continue;
        EXPECT_EQ(d.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(e.table)).toInt(), 0) << e.table.toStdString();
    }
}

// One trigger fired on a minimal row. `message` is the refusal expected, empty when the
// statement must pass; `check` then reads what the statement (or a trigger) left behind.
struct TriggerCase {
    // Goes into the failure trace and into the line printed for a skipped case, so it should
    // identify the case on its own.
    const char* name;
    // Statements run in order before the one under test, with foreign keys off. Triggers are still
    // active, so these rows must not conflict with each other.
    QStringList setup;
    QString statement;
    // Compared in full with the text of the exception, so it has to match the trigger's message
    // character by character, accents and final full stop included.
    QString message;
    // A query for a single number, run after the statement. It is left empty when passing or being
    // refused is all there is to see, and the expected value is then ignored.
    QString check = {};
    QVariant expected = {};
    QString needs = {};  // a table of another part of the batch
};

// The %1 sits in the column list and must always be filled: with an empty string for a live row,
// or with ", data_hora_deletado" for a deleted one, whose VALUES tuple then needs one more value
// at its end. Callers append the tuple.
const QString kIf =
    QStringLiteral("INSERT INTO instituicao_financeira (id_instituicao_financeira, nome, cnpj%1) VALUES ");
const QString kPos = QStringLiteral(
    "INSERT INTO config_pagamento_integrado_pos (id_config_pagamento_integrado_pos, nome, "
    "serial, possui_pix%1) VALUES ");
// Needs no placeholder, as no case inserts a print point that is already deleted. The columns
// missing here are nullable or have a default.
const QString kPi = QStringLiteral(
    "INSERT INTO config_ponto_impressao (id_config_ponto_impressao, descricao, servidor, porta, "
    "tamanho_bobina_impressora, aumentar_fonte_impressao, numero_colunas) VALUES ");
// xml_compactado is listed so that a row can start with a blob or with NULL; the case that expects
// the XML to be dropped needs one that starts with a blob.
const QString kNf = QStringLiteral(
    "INSERT INTO nota_fiscal_compra (id_nota_fiscal_compra, nome_fornecedor, "
    "cpf_cnpj_fornecedor, chave_acesso, serie, numero, data_hora_emissao, xml_compactado, "
    "situacao, valor_total, manifestacao_realizada) VALUES ");
// id_cidade is left out and stays null, so inserting a supplier while foreign keys are enforced
// needs no city row.
const QString kFo = QStringLiteral(
    "INSERT INTO fornecedor (id_fornecedor, razao_social, nome_fantasia, cpf_cnpj, "
    "inscricao_estadual) VALUES ");
const QString kBe = QStringLiteral("INSERT INTO balanco_estoque (id_balanco_estoque, status, grupos) VALUES ");
const QString kAx = QStringLiteral("INSERT INTO autorizacao_obter_xml (id_autorizacao_obter_xml, cpf_cnpj%1) VALUES ");
// The deletion time is a regular column here, because the product case needs one live link (NULL)
// and one deleted earlier.
const QString kPf = QStringLiteral(
    "INSERT INTO produto_fornecedor (id_produto_fornecedor, data_hora_deletado, "
    "cpf_cnpj_fornecedor, id_produto, unidade_nota, quantidade_produto) VALUES ");

// Builds the cases as data, so that a new one needs just an entry in the list. The shared messages
// and rows come first. Rows are keyed 'a' and 'b' throughout, which works because each case gets a
// new database.
std::vector<TriggerCase> triggerCases()
{
    // A taken name is refused with different wording on insert ("com este nome") and on update
    // ("com o nome"), so two strings are needed. The CNPJ refusal reads the same in both.
    const QString nomeIf = QStringLiteral("Já existe uma instituição financeira cadastrada com este nome.");
    const QString nomeIfUpdate = QStringLiteral("Já existe uma instituição financeira cadastrada com o nome.");
    const QString cnpjIf = QStringLiteral("Já existe uma instituição financeira cadastrada com este CNPJ.");
    const QString pos = QStringLiteral("Este POS já está vinculado com o seu dispositivo.");
    const QString pi = QStringLiteral("Já existe um ponto de impressão cadastrado com esta descrição.");
    const QString nf = QStringLiteral("Nota fiscal já importada.");
    const QString fo = QStringLiteral("Já existe um fornecedor cadastrado com este CPF/CNPJ.");
    const QString ax = QStringLiteral("Já existe um CPF/CNPJ autorizado para obter os XML.");
    const QString ifA = kIf.arg(QString()) + QStringLiteral("('a', 'Banco Um', '11.111.111/0001-11')");
    const QString ifB = kIf.arg(QString()) + QStringLiteral("('b', 'Banco Dois', '22.222.222/0001-22')");
    const QString piA = kPi + QStringLiteral("('a', 'Cozinha', '10.0.0.1', '9100', 80, 0, 48)");
    const QString piB = kPi + QStringLiteral("('b', 'Bar', '10.0.0.2', '9100', 80, 0, 48)");
    // Stores a one-byte blob as the XML. With NULL, the case about dropping it would pass even if
    // the trigger did nothing.
    const QString nfA =
        kNf + QStringLiteral("('a', 'F', '1', '3526', 1, 1, '2026-01-01T00:00:00.000', x'01', 1, 10, 0)");
    const QString nfB =
        kNf + QStringLiteral("('b', 'F', '1', '3527', 1, 2, '2026-01-01T00:00:00.000', NULL, 1, 10, 0)");
    const QString foA = kFo + QStringLiteral("('a', 'R', 'N', '12345678000199', '111')");
    const QString axA = kAx.arg(QString()) + QStringLiteral("('a', '123.456.789-09')");
    // The near misses pin down what counts as equal. Outer spaces are ignored (' 3526 ' clashes
    // with '3526'), but letter case and punctuation are not: 'banco um' and '12345678909' pass. A
    // supplier clashes when both document and registration match, so '222' beside '111' passes,
    // and so do two NULL registrations. A stock count is judged by its status before the update:
    // going from 0 to 1 passes, while a count already at 1 is refused even when grupos is set to
    // the value it has.
    return {
        {"institution name taken", {ifA}, kIf.arg(QString()) + "('b', ' Banco Um ', '22.222.222/0001-22')", nomeIf},
        {"institution CNPJ taken", {ifA}, kIf.arg(QString()) + "('b', 'Banco Dois', '11.111.111/0001-11 ')", cnpjIf},
        {"institution names compare with case", {ifA}, kIf.arg(QString()) + "('b', 'banco um', '2')", {}},
        {"deleted institution blocks nothing",
         {kIf.arg(", data_hora_deletado") + "('a', 'Banco Um', '1', '2026-01-01')"},
         kIf.arg(QString()) + "('b', 'Banco Um', '1')",
         {}},
        {"institution renamed to a taken name",
         {ifA, ifB},
         "UPDATE instituicao_financeira SET nome = 'Banco Um' WHERE id_instituicao_financeira = 'b'",
         nomeIfUpdate},
        {"institution given a taken CNPJ",
         {ifA, ifB},
         "UPDATE instituicao_financeira SET cnpj = '11.111.111/0001-11' WHERE id_instituicao_financeira = 'b'",
         cnpjIf},
        {"institution saved unchanged",
         {ifA},
         "UPDATE instituicao_financeira SET padrao = 1 WHERE id_instituicao_financeira = 'a'",
         {}},
        {"terminal paired twice",
         {kPos.arg(QString()) + "('a', 'POS 1', 'S1', 1)"},
         kPos.arg(QString()) + "('b', 'POS 2', 'S1', 0)",
         pos},
        {"unpaired terminal paired again",
         {kPos.arg(", data_hora_deletado") + "('a', 'POS 1', 'S1', 1, '2026-01-01')"},
         kPos.arg(QString()) + "('b', 'POS 1', 'S1', 1)",
         {}},
        {"print point description taken", {piA}, kPi + "('b', 'Cozinha ', 'h', '1', 58, 0, 32)", pi},
        {"print point renamed to a taken description",
         {piA, piB},
         "UPDATE config_ponto_impressao SET descricao = ' Cozinha' WHERE id_config_ponto_impressao = 'b'",
         pi},
        {"print point deleted while a product uses it",
         {piA, "INSERT INTO produto (id_produto, id_config_ponto_impressao) VALUES ('p', 'a')"},
         "UPDATE config_ponto_impressao SET data_hora_deletado = '2026-01-01' WHERE id_config_ponto_impressao = 'a'",
         "Há produto(s) utilizando este ponto de impressão.",
         {},
         {},
         "produto"},
        {"unused print point deleted",
         {piA},
         "UPDATE config_ponto_impressao SET data_hora_deletado = '2026-01-01' WHERE id_config_ponto_impressao = 'a'",
         {},
         {},
         {},
         "produto"},
        {"purchase invoice imported twice",
         {nfA},
         kNf + "('b', 'F', '1', ' 3526 ', 1, 1, '2026-01-01', NULL, 1, 10, 0)",
         nf},
        {"purchase invoice given a taken key",
         {nfA, nfB},
         "UPDATE nota_fiscal_compra SET chave_acesso = '3526' WHERE id_nota_fiscal_compra = 'b'",
         nf},
        {"deleted purchase invoice drops its XML",
         {nfA},
         "UPDATE nota_fiscal_compra SET data_hora_deletado = '2026-01-01' WHERE id_nota_fiscal_compra = 'a'",
         {},
         "SELECT COUNT(*) FROM nota_fiscal_compra WHERE id_nota_fiscal_compra = 'a' AND xml_compactado IS NULL",
         1},
        {"supplier document and registration taken", {foA}, kFo + "('b', 'R2', 'N2', ' 12345678000199', '111 ')", fo},
        {"supplier with another registration", {foA}, kFo + "('b', 'R2', 'N2', '12345678000199', '222')", {}},
        {"supplier without registration never conflicts",
         {kFo + "('a', 'R', 'N', '12345678909', NULL)"},
         kFo + "('b', 'R', 'N', '12345678909', NULL)",
         {}},
        {"supplier given a taken registration",
         {foA, kFo + "('b', 'R', 'N', '12345678000199', '222')"},
         "UPDATE fornecedor SET inscricao_estadual = '111' WHERE id_fornecedor = 'b'",
         fo},
        {"pending stock count finished",
         {kBe + "('a', 0, '[]')"},
         "UPDATE balanco_estoque SET status = 1 WHERE id_balanco_estoque = 'a'",
         {}},
        {"finished stock count changed",
         {kBe + "('a', 1, '[]')"},
         "UPDATE balanco_estoque SET grupos = '[]' WHERE id_balanco_estoque = 'a'",
         "Não é possível alterar um balanço de estoque finalizado."},
        {"finished stock count deleted",
         {kBe + "('a', 1, '[]')"},
         "UPDATE balanco_estoque SET data_hora_deletado = '2026-01-01' WHERE id_balanco_estoque = 'a'",
         "Não é possível excluir um balanço de estoque finalizado."},
        {"pending stock count deleted",
         {kBe + "('a', 0, '[]')"},
         "UPDATE balanco_estoque SET data_hora_deletado = '2026-01-01' WHERE id_balanco_estoque = 'a'",
         {}},
        {"XML authorisation entered twice", {axA}, kAx.arg(QString()) + "('b', ' 123.456.789-09 ')", ax},
        {"XML authorisation without punctuation is another entry",
         {axA},
         kAx.arg(QString()) + "('b', '12345678909')",
         {}},
        {"XML authorisation changed to a taken one",
         {axA, kAx.arg(QString()) + "('b', '98.765.432/0001-10')"},
         "UPDATE autorizacao_obter_xml SET cpf_cnpj = '123.456.789-09' WHERE id_autorizacao_obter_xml = 'b'",
         ax},
        {"deleted XML authorisation blocks nothing",
         {kAx.arg(", data_hora_deletado") + "('a', '1', '2026-01-01')"},
         kAx.arg(QString()) + "('b', '1')",
         {}},
        {"deleted product deletes its live supplier links",
         {"INSERT INTO produto (id_produto) VALUES ('p')", kPf + "('l1', NULL, '1', 'p', 'CX', 12)",
          kPf + "('l2', '2020-01-01 00:00:00', '1', 'p', 'UN', 1)"},
         "UPDATE produto SET data_hora_deletado = '2026-01-01T00:00:00.000' WHERE id_produto = 'p'",
         {},
         "SELECT COUNT(*) FROM produto_fornecedor WHERE (id_produto_fornecedor = 'l1' AND data_hora_deletado "
         "IS NOT NULL AND data_hora_deletado <> '2020-01-01 00:00:00') OR (id_produto_fornecedor = 'l2' AND "
         "data_hora_deletado = '2020-01-01 00:00:00')",
         2,
         "produto"},
    };
}

// A minimal row of a table of another part of the batch: its own triggers are dropped (this
// file is thrown away) and its required columns filled, so only the trigger under test acts.
void prepareOtherTable(Database& d, const QString& table, const QStringList& keep)
{
    // The rows are fetched in full before the loop begins, so no SELECT on sqlite_master is still
    // open when a trigger is dropped; SQLite would refuse the DROP as locked. Triggers named in
    // keep survive, and those on other tables are not touched.
    for (const Row& r :
         d.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger' AND tbl_name = ?"), {table}))
        if (!keep.contains(r.text(u"name"))) d.execute(QStringLiteral("DROP TRIGGER ") + r.text(u"name"));
}

// Lets a case name just the columns it cares about, whatever else the table requires. If produto
// also had nome TEXT and ativo INTEGER, both NOT NULL, "(id_produto) VALUES ('p')" would become
// "(id_produto, nome, ativo) VALUES ('p', 'nome', 0)".
QString withRequiredColumns(Database& d, const QString& insert, const QString& table)
{
    // "INSERT INTO t (a, b) VALUES ('x', 'y')": the other NOT NULL columns without a default get
    // a value of their type.
    static const QRegularExpression shape(QStringLiteral("^INSERT INTO (\\w+) \\(([^)]*)\\) VALUES \\((.*)\\)$"));
    const QRegularExpressionMatch m = shape.match(insert);
    // Setup lists mix tables: the print point row of a produto case arrives here as well and must
    // go through unchanged. So does a statement that does not have the expected shape.
    if (!m.hasMatch() || m.captured(1) != table) return insert;
    // Splits on a comma followed by one space, so the inserts must be written that way for the
    // contains() check below to recognise the columns already given.
    QStringList columns = m.captured(2).split(QStringLiteral(", "));
    // The original values stay together as one element. They never need to be parsed, so a comma
    // inside a quoted text does no harm, and the final join puts the added values after them.
    QStringList values = {m.captured(3)};
    for (const Row& r : d.query(QStringLiteral("PRAGMA table_xinfo(%1)").arg(table))) {
        const QString name = r.text(u"name");
        // Skips what needs no filling: columns already given, nullable ones, those with a default,
        // and the primary key, which the cases supply themselves.
        if (columns.contains(name) || !r.integer(u"notnull") || !r.isNull(u"dflt_value") || r.integer(u"pk")) continue;
        columns << name;
        const QString type = r.text(u"type").toUpper();
        // Numeric columns get 0 and the others their own name as quoted text. The value must be
        // added in the same pass as its column, since the two lists are matched by position.
        values << (type.contains(u"INT") || type.contains(u"REAL") || type.contains(u"DOUBLE")
                       ? QStringLiteral("0")
                       : QLatin1Char('\'') + name + QLatin1Char('\''));
    }
    // Passing all three strings to one arg() call replaces them in a single pass, so a percent
    // sign followed by a digit in the values is not taken for a placeholder.
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(table, columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")));
}

TEST_F(SchemaRangeCTest, TriggersRefuseWithTheirMessagesAndLetTheRestPass)
{
    for (const TriggerCase& c : triggerCases()) {
        SCOPED_TRACE(c.name);
        // The connection has to be closed before its file is removed: an open file cannot be
        // deleted on Windows, and elsewhere the old connection would go on using the deleted one.
        // The reference from db() is fetched again afterwards because the earlier database is
        // gone.
        SQFLiteHelper::closeDb();
        QFile::remove(SQFLiteHelper::getPath());
        Database& d = db();
        if (!c.needs.isEmpty()) {
            if (!hasTable(d, c.needs)) {
                std::cout << "[ skipped  ] " << c.name << ": no table " << c.needs.toStdString() << '\n';
                // Moves on to the next case. GTEST_SKIP would return from the whole test and lose
                // the cases that do not need this table.
                continue;
            }
            // The one trigger of produto that a case tests is kept. The trigger that refuses to
            // delete a print point in use belongs to config_ponto_impressao, so it is not
            // affected.
            prepareOtherTable(d, c.needs, {QStringLiteral("produto_fornecedor_delete")});
        }
        // The setup rows stand alone: the rows they would point to belong to other tests.
        d.execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
        // Runs outside any try block on purpose of the result: a refused setup row ends the test
        // with an error and cannot be mistaken for the refusal under test. Filling in columns
        // applies to cases that name another table.
        for (const QString& sql : c.setup) d.execute(c.needs.isEmpty() ? sql : withRequiredColumns(d, sql, c.needs));
        // Switching enforcement back on does not check existing rows, so the setup rows may keep
        // references without a parent while the statement itself runs under enforcement.
        d.execute(QStringLiteral("PRAGMA foreign_keys = ON"));
        if (c.message.isEmpty()) {
            EXPECT_NO_THROW(d.execute(c.statement));
        } else {
            try {
                d.execute(c.statement);
                // Reached when the statement went through although a refusal was expected. It
                // records a failure without throwing, so the remaining cases still run.
                ADD_FAILURE() << "not refused";
            } catch (const SqliteException& e) {
                EXPECT_EQ(e.message(), c.message);
            }
        }
        if (!c.check.isEmpty()) {
            // Both sides are converted to integers, so the types held by the variants do not
            // matter. For the deleted product the count must be 2: l1 counts once it has a new
            // deletion time, l2 as long as it keeps its 2020 one. A trigger that did nothing, or
            // one that stamped both links again, would give 1.
            EXPECT_EQ(d.scalar(c.check).toLongLong(), c.expected.toLongLong());
        }
    }
}

}  // namespace
