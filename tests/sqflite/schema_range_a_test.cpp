#include <map>
#include <set>

#include <gtest/gtest.h>

#include "db_test.h"
#include "shared/exceptions/app_exception.h"
#include "shared/sqflite/sqflite_utils.h"

// The company, settings, catalogue, sale, cash and fiscal tables of a new database, read back
// from the file: columns, keys, indexes, seed rows, and the messages of their triggers.
namespace {

// One column as PRAGMA table_xinfo gives it: "name TYPE", then NN (NOT NULL), =default, PK.
QString describe(const Row& c)
{
    // The parts are appended in a fixed order, and expectedTables() must spell its columns the
    // same way: a required integer with a default of 0 reads "pesada_no_caixa INTEGER NN =0".
    QString s = c.text(u"name") + QLatin1Char(' ') + c.text(u"type");
    // SQLite lets a TEXT primary key hold NULL unless NOT NULL is declared too, and reports
    // notnull as 0 in that case. The "NN PK" on each id column therefore checks a declaration of
    // its own, not a consequence of the key.
    if (c.integer(u"notnull")) s += QStringLiteral(" NN");
    // dflt_value is the SQL text of the default, and NULL when there is none. Quotes and decimals
    // survive, so a text default reads ='3', and =0.0 is a different result from =0.
    if (!c.isNull(u"dflt_value")) s += QStringLiteral(" =") + c.text(u"dflt_value");
    // pk holds the column's 1-based position in the primary key and 0 outside it. Any position
    // prints the same PK, so the order of a compound key would not show here.
    if (c.integer(u"pk")) s += QStringLiteral(" PK");
    return s;
}

// Keeps the order in which the columns were declared, so a column that moved fails the comparison
// just as a missing one does. A table that does not exist gives an empty list instead of an error,
// which is why the caller checks for the table first.
QStringList columnsOf(Database& db, const QString& table)
{
    QStringList out;
    for (const Row& c : db.query(QStringLiteral("PRAGMA table_xinfo(%1)").arg(table))) out << describe(c);
    return out;
}

// "column->table(column)" of every foreign key, with its ON UPDATE action.
QStringList foreignKeysOf(Database& db, const QString& table)
{
    QStringList out;
    for (const Row& f : db.query(QStringLiteral("PRAGMA foreign_key_list(%1)").arg(table)))
        out << QStringLiteral("%1->%2(%3) %4").arg(f.text(u"from"), f.text(u"table"), f.text(u"to"), f.text(u"on_update"));
    // SQLite lists foreign keys in its own numbering, not in the order of declaration. Sorting
    // makes the result depend on the set of keys alone, and the expected lists must be sorted the
    // same way.
    out.sort();
    return out;
}

// Column sets of the UNIQUE constraints (not the named indexes).
QStringList uniquesOf(Database& db, const QString& table)
{
    // Each constraint becomes one text with its columns joined by commas, so
    // "serie,modelo,numeracao_final" is one compound constraint, while three separate entries are
    // three constraints on one column each.
    QStringList out;
    for (const Row& i : db.query(QStringLiteral("PRAGMA index_list(%1)").arg(table))) {
        // origin is "u" for an index that backs a UNIQUE constraint, "c" for one made by CREATE
        // INDEX and "pk" for the primary key. Without this filter the automatic index of each TEXT
        // primary key would appear in the list as well.
        if (i.text(u"origin") != QLatin1String("u")) continue;
        QStringList cols;
        // index_info returns the columns in their order inside the index. That order is kept, so
        // (serie, modelo) and (modelo, serie) count as different constraints.
        for (const Row& c : db.query(QStringLiteral("PRAGMA index_info(%1)").arg(i.text(u"name")))) cols << c.text(u"name");
        out << cols.join(QLatin1Char(','));
    }
    // Sorts the constraints among themselves but leaves the columns within each one alone, since
    // only the order of the constraints carries no meaning.
    out.sort();
    return out;
}

// Lists the indexes or triggers attached to a table, already sorted by the query. tbl_name is the
// owning table for both kinds. The sqlite_ filter drops the automatic indexes of keys and UNIQUE
// constraints, whose names SQLite makes up and which uniquesOf() covers by their columns.
QStringList namesOf(Database& db, const QString& type, const QString& table)
{
    QStringList out;
    for (const Row& r : db.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = ? AND tbl_name = ? "
                                                "AND name NOT LIKE 'sqlite_%' ORDER BY name"),
                                 {type, table}))
        out << r.text(u"name");
    return out;
}

// What one table must look like. The foreign key, unique and index lists are compared whole with
// sorted results, so an entry out of order fails even when the set is right. The columns go in
// order of declaration. The triggers are only looked up by name, so extra ones on the table are
// accepted.
struct TableCase {
    const char* table;
    QStringList columns;      // after the usual id + three timestamps, unless `ownHead`
    QStringList foreignKeys;  // sorted
    QStringList uniques;      // sorted
    QStringList indexes;      // sorted
    QStringList triggers;     // sorted
};

// Puts the four columns shared by these tables before the table's own. The key's name is derived
// from the table's: "cliente" gives "id_cliente TEXT NN PK". A table whose key follows another
// pattern could not use this helper.
QStringList withHead(const char* table, QStringList own)
{
    QStringList all{QStringLiteral("id_%1 TEXT NN PK").arg(QLatin1String(table)), QStringLiteral("data_hora_criado TEXT"),
                    QStringLiteral("data_hora_deletado TEXT"), QStringLiteral("data_hora_ultima_alteracao TEXT")};
    return all + own;
}

// Declared here so that the long list can stand after the tests that use it. The definition has to
// stay in an unnamed namespace of the same source file, because the function has internal linkage.
std::vector<TableCase> expectedTables();

// One statement with the outcome expected of it. The cases are written as brace lists, so the
// order of the members is part of how they are read. baseAtiva comes last with a default, which
// lets the cases that run with the base off leave it out.
struct TriggerCase {
    const char* name;
    std::vector<const char*> setup;  // statements run first, in order, with the base not active
    const char* statement;           // the one that fires the trigger
    QString message;                 // empty: it passes
    bool baseAtiva = false;          // centralised base active while the statement runs
};

// The helpers that return a QString for a statement hand back falha()'s text and do not fail by
// themselves: a caller has to compare the result with an empty QString. baseAtiva() executes
// directly, so an error there leaves as an exception and fails the test.
class SchemaRangeATest : public DbTest {
protected:
    // Guards the tests whose triggers read tables of other modules. SQLite compiles a trigger's
    // body together with the statement that fires it, so a table absent from the build would give
    // a "no such table" error instead of the message under test.
    bool hasTables(std::initializer_list<const char*> tables)
    {
        for (const char* t : tables)
            if (!SQFliteUtils::tableExists(db(), QString::fromLatin1(t))) return false;
        return true;
    }
    // The message a statement aborts with, or an empty text when it passes.
    QString falha(const QString& sql, const QVariantList& args = {})
    {
        // Both exception types give the bare text through message(), and that is what the cases
        // compare. An exception of another type is let through and fails the test, so it cannot be
        // mistaken for a trigger's refusal.
        try {
            db().execute(sql, args);
        } catch (const SqliteException& e) {
            return e.message();
        } catch (const AppException& e) {
            return e.message();
        }
        // A null QString compares equal to QString() and to the {} used as the message in the case
        // lists, so success can be written either way.
        return {};
    }
    // There is no WHERE because the table holds one row, which NewDatabaseHoldsTheSeedRows checks.
    // An UPDATE that matches no row is not an error in SQLite, so if that row were gone the flag
    // would silently stay unset and the cases that need it would fail further on.
    void baseAtiva(bool ativa) { db().execute(QStringLiteral("UPDATE base_centralizada SET ativada = ?"), {ativa ? 1 : 0}); }
    // For the group and subgroup that come with a new database: the tests look their ids up
    // instead of writing them out.
    QString id(const QString& sql) { return db().scalar(sql).toString(); }

    void cliente(const char* id, const char* nome, const QVariant& cpf, const QVariant& cnpj = {}, const QVariant& ie = {})
    {
        db().execute(QStringLiteral("INSERT INTO cliente (id_cliente, nome, cpf, cnpj, inscricao_estadual) VALUES (?, ?, ?, ?, ?)"),
                     {QString::fromLatin1(id), QString::fromUtf8(nome), cpf, cnpj, ie});
    }
    // Inserts a product under the group and subgroup that a new database starts with. The unit is
    // found by its description, and an unknown one yields NULL, which the NOT NULL column refuses.
    // The result is falha()'s text, empty when the row went in.
    QString produto(const QString& id, const QString& descricao, int codigo, const QString& unidade = QStringLiteral("UN"))
    {
        // The subgroup and group subqueries have no WHERE and take the first row found, so this
        // relies on the single row of each that a new database has. The third placeholder is the
        // unit and the fourth the number, the reverse of the parameter order.
        return falha(QStringLiteral("INSERT INTO produto (id_produto, descricao, id_prod_unidade, id_prod_subgrupo, "
                                    "id_prod_grupo, origem_mercadoria, codigo_produto) VALUES (?, ?, (SELECT id_prod_unidade "
                                    "FROM prod_unidade WHERE descricao = ?), (SELECT id_prod_subgrupo FROM prod_subgrupo), "
                                    "(SELECT id_prod_grupo FROM prod_grupo), 0, ?)"),
                     {id, descricao, unidade, codigo});
    }
    // Inserts a sale of 10 without discount. With finalizada left out the column is NULL and the
    // sale is open, which is the case that needs no cash session. The device decides whether the
    // session triggers apply at all.
    QString venda(const QString& id, const QString& dispositivo, const QVariant& finalizada = {}, int tipo = 1)
    {
        // The long column list is needed because these amounts are NOT NULL and have no default.
        // The creation time is fixed at 10:00 on 2026-01-05, and the session times in the tests
        // are chosen around it. Sales share the same codigo_venda, so they differ only in id,
        // device, finalisation and type.
        return falha(QStringLiteral("INSERT INTO venda (id_venda, data_hora_criado, codigo_venda, codigo_dispositivo, "
                                    "id_dispositivo, data_hora_finalizada, tipo_venda, valor_total_bruto_itens, "
                                    "valor_total_complementos_itens, valor_total_desconto_reais_itens, valor_total_liquido_itens, "
                                    "desconto_percentual, desconto_reais, informado_desconto_percentual_ou_reais, "
                                    "valor_total_liquido, valor_total_liquido_recebimentos, valor_total, valor_pago, valor_troco) "
                                    "VALUES (?, '2026-01-05T10:00:00', 1, 1, ?, ?, ?, 10, 0, 0, 10, 0, 0, 0, 10, 0, 10, 10, 0)"),
                     {id, dispositivo, finalizada, tipo});
    }
    // Inserts a sale item that is live and not cancelled. The money columns are constants that do
    // not follow qtd, so these rows suit checks of stock but not of totals.
    QString item(const QString& id, const QString& idVenda, const QString& idProduto, double qtd, int casas = 3)
    {
        // casas is bound before qtd, following the column order and not the parameter order.
        // Swapping the two would still insert without an error, because SQLite accepts either
        // number in either column, and only the stock figures would reveal it.
        return falha(QStringLiteral("INSERT INTO venda_item (id_venda_item, id_venda, id_produto, descricao, unidade, "
                                    "casas_decimais_unidade, valor_unitario, qtd, valor_total_bruto, desconto_percentual, "
                                    "desconto_reais, informado_desconto_percentual_ou_reais, valor_total_liquido, "
                                    "desconto_reais_operacao, taxa_entrega_reais_operacao, valor_total_operacao, cancelado) "
                                    "VALUES (?, ?, ?, 'Item', 'KG', ?, 1, ?, 1, 0, 0, 0, 1, 0, 0, 1, 0)"),
                     {id, idVenda, idProduto, casas, qtd});
    }
    // Each case runs on the database as the previous ones left it.
    void run(const std::vector<TriggerCase>& cases)
    {
        // A setup statement that fails ends run() at once, since ASSERT returns from the enclosing
        // function: the remaining cases and the final reset are skipped, while the calling test
        // goes on. A wrong message in the tested statement is only recorded and the next case
        // still runs.
        for (const TriggerCase& c : cases) {
            SCOPED_TRACE(c.name);
            // The previous case may have left the flag on, and setup rows must pass the same
            // checks as local edits.
            baseAtiva(false);
            for (const char* sql : c.setup) ASSERT_EQ(falha(QString::fromUtf8(sql)), QString()) << sql;
            // Set after the setup so that only the tested statement sees it. A duplicate let in
            // this way stays in the table and is available to the cases that follow.
            baseAtiva(c.baseAtiva);
            // An abort undoes everything the statement did, so a refused INSERT leaves no row and
            // its id stays unused, and a refused UPDATE leaves the old values for later cases.
            EXPECT_EQ(falha(QString::fromUtf8(c.statement)), c.message);
        }
        // Code after run() in the same test works with the base off, whatever the last case asked
        // for.
        baseAtiva(false);
    }
    // A NULL stock would read as 0 here, so a test should give its products a known quantity
    // before comparing.
    double estoque(const QString& idProduto)
    {
        return db().scalar(QStringLiteral("SELECT qtd_estoque FROM produto WHERE id_produto = ?"), {idProduto}).toDouble();
    }
};

// Checks the structure table by table and then the rows of the new database as a whole.
// SCOPED_TRACE adds the table's name to each failure, which the bare lists would not show.
TEST_F(SchemaRangeATest, TablesHaveTheirColumnsKeysIndexesAndTriggers)
{
    Database& d = db();
    for (const TableCase& t : expectedTables()) {
        const QString table = QString::fromLatin1(t.table);
        SCOPED_TRACE(t.table);
        ASSERT_TRUE(SQFliteUtils::tableExists(d, table));
        EXPECT_EQ(columnsOf(d, table), t.columns);
        EXPECT_EQ(foreignKeysOf(d, table), t.foreignKeys);
        EXPECT_EQ(uniquesOf(d, table), t.uniques);
        // Indexes must match exactly, so adding one to a table means adding it to expectedTables()
        // too.
        EXPECT_EQ(namesOf(d, QStringLiteral("index"), table), t.indexes);
        // Triggers of the other ranges (sync queue, product satellites) sit on these tables too:
        // each of this range's must be there.
        const QStringList onTable = namesOf(d, QStringLiteral("trigger"), table);
        for (const QString& trigger : t.triggers) EXPECT_TRUE(onTable.contains(trigger)) << trigger.toStdString();
    }
    // foreign_key_check returns a row for each reference without a parent and none when all
    // resolve. It reads the stored data, so it finds bad references even if they were inserted
    // while enforcement was off.
    EXPECT_EQ(d.query(QStringLiteral("PRAGMA foreign_key_check")).size(), 0u);
    // integrity_check answers with the single text "ok", or with a list of problems whose first
    // line would then appear in the failure.
    EXPECT_EQ(d.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
}

}  // namespace

// Compares the initial rows as text, and also checks that the tables meant to be filled by the
// user start out empty.
TEST_F(SchemaRangeATest, NewDatabaseHoldsTheSeedRows)
{
    Database& d = db();
    // Flattens a result to one text per row, with the values joined by a bar. NULL is spelled out,
    // because an empty text and a NULL would otherwise look the same. Comparing the whole list
    // also checks the number of rows.
    auto rows = [&d](const QString& sql) {
        QStringList out;
        for (const Row& r : d.query(sql)) {
            QStringList values;
            for (const QVariant& v : r.values()) values << (v.isNull() ? QStringLiteral("NULL") : v.toString());
            out << values.join(QLatin1Char('|'));
        }
        return out;
    };
    // Values that differ from one database to the next are tested by their shape: the creation
    // time only has to be present, giving 1, and the id has to be 36 characters long.
    EXPECT_EQ(rows(QStringLiteral("SELECT cst_icms, p_red_bc_efet_icms, p_aliq_efet_icms, cst_pis_cofins, "
                                  "data_hora_criado IS NOT NULL, LENGTH(id_config_fiscal) FROM config_fiscal")),
              QStringList{QStringLiteral("500|NULL|NULL|99|1|36")});
    // The join checks the link as well as the names: a subgroup pointing at no group would drop
    // out and leave the list empty.
    EXPECT_EQ(rows(QStringLiteral("SELECT g.descricao, s.descricao, g.id_prod_grupo_ifood, g.data_hora_criado IS NOT NULL "
                                  "FROM prod_subgrupo s JOIN prod_grupo g USING (id_prod_grupo)")),
              QStringList{QStringLiteral("Geral|Geral|NULL|1")});
    // A group without a subgroup would not appear in the join above, so the groups are counted
    // separately.
    EXPECT_EQ(d.scalar(QStringLiteral("SELECT COUNT(*) FROM prod_grupo")).toInt(), 1);
    // Ordering by rowid returns the units in the order they were inserted, so the sequence is part
    // of the expectation. The superscripts are written as escapes and decoded as UTF-8.
    EXPECT_EQ(rows(QStringLiteral("SELECT descricao, numero_casas_decimais, pesada_no_caixa FROM prod_unidade ORDER BY rowid")),
              (QStringList{QStringLiteral("UN|0|0"), QStringLiteral("KG|3|1"), QStringLiteral("LT|3|1"),
                           QStringLiteral("MT|2|1"), QString::fromUtf8("MT\u00B2|2|1"), QString::fromUtf8("MT\u00B3|2|1"),
                           QStringLiteral("PR|0|0"), QStringLiteral("PC|0|0")}));
    // Eight distinct ids show that no unit shares its key with another, and the single distinct
    // time shows that the units carry one common stamp instead of one each.
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(DISTINCT id_prod_unidade), COUNT(DISTINCT data_hora_criado) FROM prod_unidade")),
              QStringList{QStringLiteral("8|1")});
    // This one row carries the flag that the duplicate checks and the iFood queue consult. It
    // starts with ativada at 0, so a new database validates local edits, and baseAtiva() relies on
    // there being no second row.
    EXPECT_EQ(rows(QStringLiteral("SELECT id_dispositivo, ativada, sincronizando, carga_inicial, codigo_dispositivo, "
                                  "ultimo_id_sincronizado, ambiente_servidor_cloud, data_hora_criado IS NOT NULL "
                                  "FROM base_centralizada")),
              QStringList{QStringLiteral("00000000-0000-0000-0000-000000000000|0|0|0|1|0|1|1")});
    for (const char* empty : {"dados_empresa", "config_nfe", "cliente", "produto", "venda", "nota_fiscal", "impressora_config",
                              "fechamento_caixa"})
        EXPECT_EQ(d.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(empty))).toInt(), 0) << empty;
    const QString ddl = d.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'nota_fiscal_inutilizacao'")).toString();
    EXPECT_TRUE(ddl.contains(QStringLiteral("CONSTRAINT nota_fiscal_serie_modelo_numeracao_inicial_ukey UNIQUE")));
    EXPECT_TRUE(ddl.contains(QStringLiteral("CONSTRAINT nota_fiscal_serie_modelo_numeracao_final_ukey UNIQUE")));
}

// One row per model, state and environment, NFC-e first, states in order, production first.
TEST_F(SchemaRangeATest, WebServiceRowsPointEachStateAtItsAuthoriser)
{
    Database& d = db();
    // 27 states in alphabetical order. With two models and two environments they give 27 x 2 x 2 =
    // 108 rows, the number the query further down must count.
    const QStringList ufs = QStringLiteral("AC AL AM AP BA CE DF ES GO MA MG MS MT PA PB PE PI PR RJ RN RO RR RS SC SE SP TO")
                                .split(QLatin1Char(' '));
    QStringList esperado, lido;
    // The innermost loop is the environment, so the list runs 65/AC/1, 65/AC/2, 65/AL/1 and so on,
    // and the 55 rows follow after all the 65 rows. A table filled in another nesting order would
    // fail although it held the same rows.
    for (const char* modelo : {"65", "55"})
        for (const QString& uf : ufs)
            for (int ambiente : {1, 2}) esperado << QStringLiteral("%1/%2/%3").arg(QLatin1String(modelo), uf).arg(ambiente);
    // Sorting by rowid exposes the order of insertion. Comparing full lists also catches a
    // duplicated or missing combination, which a count alone could let through when the two cancel
    // out.
    for (const Row& r : d.query(QStringLiteral("SELECT modelo, uf, ambiente FROM nfe_web_service ORDER BY rowid")))
        lido << QStringLiteral("%1/%2/%3").arg(r.text(u"modelo"), r.text(u"uf")).arg(r.integer(u"ambiente"));
    EXPECT_EQ(lido, esperado);
    // One count stands for a check on each row: a single row that breaks any condition lowers it
    // below 108. The last condition compares two truth values, so they must hold together or fail
    // together: the 55 rows have neither the QR code nor the DANFE address, and the 65 rows have
    // at least one of them.
    EXPECT_EQ(d.scalar(QStringLiteral("SELECT COUNT(*) FROM nfe_web_service WHERE versao = '4.00' AND proxy_api IS NULL "
                                      "AND transmissao_sincrona = 1 AND LENGTH(id_nfe_web_service) = 36 "
                                      "AND endereco_nfe_autorizacao LIKE 'https://%' AND endereco_nfe_consulta LIKE 'https://%' "
                                      "AND endereco_nfe_recepcao_evento LIKE 'https://%' "
                                      "AND endereco_nfe_inutilizacao LIKE 'https://%' "
                                      "AND (modelo = '55') = (endereco_qrcode = '' AND endereco_danfe = '')"))
                  .toInt(),
              108);
    // Lists the rows that have a separate address for fetching the authorisation result: one state
    // for model 65 and two for model 55, each in both environments. The query has no ORDER BY, so
    // the text follows the order in which SQLite visits the rows, and the expected text is in
    // insertion order.
    EXPECT_EQ(d.scalar(QStringLiteral("SELECT GROUP_CONCAT(modelo || '/' || uf || '/' || ambiente, ' ') FROM nfe_web_service "
                                      "WHERE endereco_nfe_ret_autorizacao IS NOT NULL"))
                  .toString(),
              QStringLiteral("65/SC/1 65/SC/2 55/BA/1 55/BA/2 55/SP/1 55/SP/2"));
    // coluna is a column name that is spliced into the query, so it must be spelled exactly as in
    // the table. The other fields are bound or compared as values.
    struct Case {
        const char* modelo;
        const char* uf;
        int ambiente;
        const char* coluna;
        const char* endereco;
    };
    // A sample picked where neighbouring rows differ: PE goes to different hosts for models 65 and
    // 55, and MT has a query suffix in production but not in environment 2. The comparison is
    // exact, so the letter case of a path counts. The AC entry has no scheme in front, and the
    // prefix check above leaves that column out.
    const Case cases[] = {
        {"65", "SC", 1, "endereco_nfe_autorizacao", "https://nfce.svrs.rs.gov.br/ws/NfeAutorizacao/NFeAutorizacao4.asmx"},
        {"65", "SC", 2, "endereco_nfe_ret_autorizacao",
         "https://nfce-homologacao.svrs.rs.gov.br/ws/NfeRetAutorizacao/NFeRetAutorizacao4.asmx"},
        {"65", "PE", 1, "endereco_nfe_consulta", "https://nfce.svrs.rs.gov.br/ws/NfeConsulta/NfeConsulta4.asmx"},
        {"55", "PE", 1, "endereco_nfe_autorizacao", "https://nfe.sefaz.pe.gov.br/nfe-service/services/NFeAutorizacao4"},
        {"65", "RS", 1, "endereco_nfe_inutilizacao", "https://nfce.sefazrs.rs.gov.br/ws/nfeinutilizacao/nfeinutilizacao4.asmx"},
        {"55", "MA", 2, "endereco_nfe_recepcao_evento",
         "https://hom.sefazvirtual.fazenda.gov.br/NFeRecepcaoEvento4/NFeRecepcaoEvento4.asmx"},
        {"55", "MT", 1, "endereco_nfe_autorizacao", "https://nfe.sefaz.mt.gov.br/nfews/v2/services/NfeAutorizacao4?wsdl"},
        {"55", "MT", 2, "endereco_nfe_autorizacao", "https://homologacao.sefaz.mt.gov.br/nfews/v2/services/NfeAutorizacao4"},
        {"65", "GO", 1, "endereco_nfe_autorizacao", "https://nfe.sefaz.go.gov.br/nfe/services/NFeAutorizacao4?wsdl"},
        {"55", "SP", 1, "endereco_nfe_ret_autorizacao", "https://nfe.fazenda.sp.gov.br/ws/nferetautorizacao4.asmx"},
        {"65", "SP", 1, "endereco_qrcode", "https://www.nfce.fazenda.sp.gov.br/qrcode"},
        {"65", "AC", 1, "endereco_danfe", "www.sefaznet.ac.gov.br/nfce/consulta"},
        {"55", "RJ", 1, "endereco_dfe_consulta", "https://www1.nfe.fazenda.gov.br/NFeDistribuicaoDFe/NFeDistribuicaoDFe.asmx"},
        {"55", "RJ", 2, "endereco_dfe_recepcao", "https://hom1.nfe.fazenda.gov.br/NFeRecepcaoEvento4/NFeRecepcaoEvento4.asmx"},
    };
    // The trace names the model, state, environment and column, since an address by itself would
    // not tell which row was read.
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1/%2/%3 %4").arg(QLatin1String(c.modelo), QLatin1String(c.uf)).arg(c.ambiente).arg(
            QLatin1String(c.coluna)).toStdString());
        // Only the column name goes in through arg(), because SQL cannot bind an identifier. If no
        // row matched, the result would be an empty text and the case would fail.
        EXPECT_EQ(d.scalar(QStringLiteral("SELECT %1 FROM nfe_web_service WHERE modelo = ? AND uf = ? AND ambiente = ?")
                               .arg(QLatin1String(c.coluna)),
                           {QString::fromLatin1(c.modelo), QString::fromLatin1(c.uf), c.ambiente})
                      .toString(),
                  QString::fromLatin1(c.endereco));
    }
}

// Runs statements that touch only tables of this range, so unlike the next test it needs no check
// for other modules.
TEST_F(SchemaRangeATest, TriggersOnTheseTablesAbortWithTheirMessages)
{
    // The texts are compared whole, accents and full stops included, so a message reworded in a
    // trigger has to be reworded here too.
    const QString cpf = QStringLiteral("Já existe um cliente cadastrado com este nome e CPF.");
    const QString cnpj = QStringLiteral("Já existe um cliente cadastrado com este nome e CNPJ.");
    // This rule looks at the registration alone, whatever the name: Caio is refused because '99 '
    // matches the '99' stored on Ana's row once both are trimmed.
    const QString ie = QStringLiteral("Já existe um cliente cadastrado com essa Inscrição Estadual.");
    const QString grupo = QStringLiteral("Já existe um grupo cadastrado com esta descrição.");
    const QString subgrupo = QStringLiteral("Já existe um subgrupo cadastrado com esta descrição no mesmo grupo.");
    const QString unidade = QStringLiteral("Já existe uma unidade cadastrada com esta descrição.");
    // The customer cases lean on c1. It first gets the registration 99, so that c4 breaks two
    // rules at once and shows that the CPF message wins, and is later blanked for the c8 case. c10
    // enters as a duplicate while the base is active. A later local change of its phone alone is
    // refused, because the update checks the whole row and not just the changed column. g3 keeps
    // the name Bebidas after its refused rename and then serves as the other group for s3.
    const std::vector<TriggerCase> cases = {
        {"same name (trimmed) and CPF", {"INSERT INTO cliente (id_cliente, nome, cpf) VALUES ('c1', 'Ana', '111.222.333-44')"},
         "INSERT INTO cliente (id_cliente, nome, cpf) VALUES ('c2', 'Ana ', '111.222.333-44')", cpf},
        {"same CPF, other name", {}, "INSERT INTO cliente (id_cliente, nome, cpf) VALUES ('c3', 'Bia', '111.222.333-44')", {}},
        {"CPF rule before the state registration",
         {"UPDATE cliente SET inscricao_estadual = '99' WHERE id_cliente = 'c1'"},
         "INSERT INTO cliente (id_cliente, nome, cpf, inscricao_estadual) VALUES ('c4', 'Ana', '111.222.333-44', ' 99 ')", cpf},
        {"same name and CNPJ", {"INSERT INTO cliente (id_cliente, nome, cnpj) VALUES ('c5', 'Loja', '11.222.333/0001-81')"},
         "INSERT INTO cliente (id_cliente, nome, cnpj) VALUES ('c6', 'Loja', '11.222.333/0001-81')", cnpj},
        {"state registration alone", {}, "INSERT INTO cliente (id_cliente, nome, inscricao_estadual) VALUES ('c7', 'Caio', '99 ')",
         ie},
        {"blank state registration never compared", {"UPDATE cliente SET inscricao_estadual = '  ' WHERE id_cliente = 'c1'"},
         "INSERT INTO cliente (id_cliente, nome, inscricao_estadual) VALUES ('c8', 'Davi', '  ')", {}},
        {"a deleted customer frees the pair", {"UPDATE cliente SET data_hora_deletado = '2026-01-01' WHERE id_cliente = 'c5'"},
         "INSERT INTO cliente (id_cliente, nome, cnpj) VALUES ('c9', 'Loja', '11.222.333/0001-81')", {}},
        {"duplicate accepted while the base is active", {},
         "INSERT INTO cliente (id_cliente, nome, cpf) VALUES ('c10', 'Ana', '111.222.333-44')", {}, true},
        {"and it can be updated while the base is active", {}, "UPDATE cliente SET fone = '1' WHERE id_cliente = 'c10'", {},
         true},
        {"but not by a local edit", {}, "UPDATE cliente SET fone = '2' WHERE id_cliente = 'c10'", cpf},
        {"an update never collides with the row itself", {}, "UPDATE cliente SET fone = '3' WHERE id_cliente = 'c3'", {}},

        {"group name, trimmed", {}, "INSERT INTO prod_grupo (id_prod_grupo, descricao) VALUES ('g2', ' Geral ')", grupo},
        {"group renamed onto another", {"INSERT INTO prod_grupo (id_prod_grupo, descricao) VALUES ('g3', 'Bebidas')"},
         "UPDATE prod_grupo SET descricao = 'Geral' WHERE id_prod_grupo = 'g3'", grupo},
        {"group name accepted while the base is active", {},
         "INSERT INTO prod_grupo (id_prod_grupo, descricao) VALUES ('g4', 'Geral')", {}, true},
        {"subgroup name in the same group", {},
         "INSERT INTO prod_subgrupo (id_prod_subgrupo, id_prod_grupo, descricao) SELECT 's2', id_prod_grupo, 'Geral ' "
         "FROM prod_subgrupo WHERE descricao = 'Geral'",
         subgrupo},
        {"subgroup name in another group", {},
         "INSERT INTO prod_subgrupo (id_prod_subgrupo, id_prod_grupo, descricao) VALUES ('s3', 'g3', 'Geral')", {}},
        {"unit name, trimmed", {},
         "INSERT INTO prod_unidade (id_prod_unidade, descricao, numero_casas_decimais) VALUES ('u9', ' KG', 3)", unidade},
        {"unit renamed onto another", {}, "UPDATE prod_unidade SET descricao = 'PC' WHERE descricao = 'PR'", unidade},
        {"unit name is case-sensitive", {},
         "INSERT INTO prod_unidade (id_prod_unidade, descricao, numero_casas_decimais) VALUES ('u10', 'kg', 3)", {}},

        {"defaults kept at CSOSN 500 without own-production products", {},
         "UPDATE config_fiscal SET cst_pis_cofins = '01'", {}},
        {"a void range starts once per series and model",
         {"INSERT INTO nota_fiscal_inutilizacao (id_nota_fiscal_inutilizacao, numeracao_inicial, numeracao_final, modelo, serie, "
          "justificativa, data_inutilizacao, id_dispositivo) VALUES ('i1', 5, 9, 65, 1, 'Falha', '2026-01-01', 'd')"},
         "INSERT INTO nota_fiscal_inutilizacao (id_nota_fiscal_inutilizacao, numeracao_inicial, numeracao_final, modelo, serie, "
         "justificativa, data_inutilizacao, id_dispositivo) VALUES ('i2', 5, 5, 65, 1, 'Falha', '2026-01-01', 'd')",
         QStringLiteral("UNIQUE constraint failed: nota_fiscal_inutilizacao.serie, nota_fiscal_inutilizacao.modelo, "
                        "nota_fiscal_inutilizacao.numeracao_inicial")},
    };
    // The last case ends in SQLite's own constraint text, not a trigger's. The ranges 5 to 9 and 5
    // to 5 share their start but not their end, so only the constraint on numeracao_inicial can be
    // the one that fails.
    run(cases);
}

// The triggers that read tables of the operator, print-point, address, iFood-queue, weighing-app,
// composition and receipt modules: they run once those tables are part of the build.
TEST_F(SchemaRangeATest, CatalogueCashAndSaleTriggersAbortWithTheirMessages)
{
    // GTEST_SKIP returns from the test and reports it as skipped, not passed. The list names the
    // tables whose absence would stop the statements below from compiling.
    if (!hasTables({"operador", "config_ponto_impressao", "cliente_endereco", "sincronizacao_ifood", "pesavio_produto",
                    "prod_composicao_item", "venda_item_composicao", "config_comprovantes", "prod_complemento",
                    "recebimento_pagamento"}))
        GTEST_SKIP() << "tables of other modules not in this build";
    // p1 is the source row for the INSERT ... SELECT statements below, so the test stops if it
    // cannot be made. It starts in unit UN, with no scale code and no fiscal code of its own.
    ASSERT_EQ(produto(QStringLiteral("p1"), QStringLiteral("Arroz"), 1), QString());
    // The description is compared after trimming, so 'Arroz ' collides with 'Arroz'. The pair
    // includes the unit, which is why p1 can later move to PR while p5 keeps the same description
    // in UN.
    const QString descricao = QStringLiteral("Já existe um produto cadastrado com esta descrição e unidade.");
    // The code p1 received when its scale flag was switched on is not written in the test. The
    // case for p3 reads it with a subquery, and brings p3 back to life in the same update so that
    // both products are live.
    const QString balancaDup =
        QStringLiteral("Código do produto da balança etiquetadora já existe. Por favor, insira um código único.");
    const std::vector<TriggerCase> cases = {
        {"product description and unit", {},
         "INSERT INTO produto (id_produto, descricao, id_prod_unidade, id_prod_subgrupo, id_prod_grupo, origem_mercadoria, "
         "codigo_produto) SELECT 'p2', 'Arroz ', id_prod_unidade, id_prod_subgrupo, id_prod_grupo, 0, 2 FROM produto",
         descricao},
        {"product number of a deleted product",
         {"INSERT INTO produto (id_produto, descricao, id_prod_unidade, id_prod_subgrupo, id_prod_grupo, origem_mercadoria, "
          "codigo_produto, data_hora_deletado) SELECT 'p3', 'Feijão', id_prod_unidade, id_prod_subgrupo, id_prod_grupo, 0, 3, "
          "'2026-01-01' FROM produto"},
         "INSERT INTO produto (id_produto, descricao, id_prod_unidade, id_prod_subgrupo, id_prod_grupo, origem_mercadoria, "
         "codigo_produto) SELECT 'p4', 'Milho', id_prod_unidade, id_prod_subgrupo, id_prod_grupo, 0, 3 FROM produto "
         "WHERE id_produto = 'p1'",
         QStringLiteral("Já existe um produto cadastrado com este código.")},
        {"scale code of more than 6 digits", {},
         "UPDATE produto SET codigo_produto_balanca_etiquetadora_habilitado = 1, codigo_produto_balanca_etiquetadora = 1234567 "
         "WHERE id_produto = 'p1'",
         QStringLiteral("O código do produto da balança etiquetadora não pode ter mais que 6 caracteres.")},
        {"scale code generated when enabled without one", {},
         "UPDATE produto SET codigo_produto_balanca_etiquetadora_habilitado = 1 WHERE id_produto = 'p1'", {}},
        {"scale code taken by another live product, tested before the length",
         {"UPDATE produto SET codigo_produto_balanca_etiquetadora = 1234567 WHERE id_produto = 'p3'"},
         "UPDATE produto SET codigo_produto_balanca_etiquetadora = (SELECT codigo_produto_balanca_etiquetadora FROM produto "
         "WHERE id_produto = 'p1'), codigo_produto_balanca_etiquetadora_habilitado = 1, data_hora_deletado = NULL "
         "WHERE id_produto = 'p3'",
         balancaDup},
        {"a shared description from the server", {},
         "INSERT INTO produto (id_produto, descricao, id_prod_unidade, id_prod_subgrupo, id_prod_grupo, origem_mercadoria, "
         "codigo_produto) SELECT 'p5', 'Arroz', id_prod_unidade, id_prod_subgrupo, id_prod_grupo, 0, 5 FROM produto "
         "WHERE id_produto = 'p1'",
         {}, true},
        {"still moves stock locally", {}, "UPDATE produto SET qtd_estoque = 7 WHERE id_produto = 'p5'", {}},
        {"but is not saved locally", {}, "UPDATE produto SET descricao = 'Arroz' WHERE id_produto = 'p5'", descricao},
        {"barcode of another product",
         {"INSERT INTO prod_cod_barras (id_prod_cod_barras, codigo_barra, id_produto) VALUES ('b1', '789', 'p1')"},
         "INSERT INTO prod_cod_barras (id_prod_cod_barras, codigo_barra, id_produto) VALUES ('b2', '789', 'p5')",
         QStringLiteral("O código de barras já está cadastrado em outro produto.")},
        {"barcode with a trailing blank is another code", {},
         "INSERT INTO prod_cod_barras (id_prod_cod_barras, codigo_barra, id_produto) VALUES ('b3', '789 ', 'p5')", {}},
        {"unit of a weighing-app product from whole to fractional",
         {"PRAGMA foreign_keys = OFF",
          "INSERT INTO pesavio_produto (id_pesavio_produto, id_produto_vendido, id_config_pesavio) VALUES ('pp', 'p1', 'cp')",
          "PRAGMA foreign_keys = ON"},
         "UPDATE produto SET id_prod_unidade = (SELECT id_prod_unidade FROM prod_unidade WHERE descricao = 'KG') "
         "WHERE id_produto = 'p1'",
         QStringLiteral("Não é permitido alterar a unidade de um produto vinculado ao Pesavio.")},
        {"unit of a weighing-app product between whole units", {},
         "UPDATE produto SET id_prod_unidade = (SELECT id_prod_unidade FROM prod_unidade WHERE descricao = 'PR') "
         "WHERE id_produto = 'p1'",
         {}},
        {"weighing-app product deleted", {}, "UPDATE produto SET data_hora_deletado = '2026-01-02' WHERE id_produto = 'p1'",
         QStringLiteral("Não é permitido excluir um produto que está vinculado ao Pesavio.")},
        {"group in use", {}, "UPDATE prod_grupo SET data_hora_deletado = '2026-01-02' WHERE descricao = 'Geral'",
         QStringLiteral("Há produto(s) utilizando este grupo.")},
        {"subgroup in use", {}, "UPDATE prod_subgrupo SET data_hora_deletado = '2026-01-02' WHERE descricao = 'Geral'",
         QStringLiteral("Há produto(s) utilizando este subgrupo.")},
        {"unit in use", {}, "UPDATE prod_unidade SET data_hora_deletado = '2026-01-02' WHERE descricao = 'UN'",
         QStringLiteral("Há produto(s) utilizando esta unidade.")},
        {"CSOSN 500 with an own-production product on the defaults",
         {"UPDATE produto SET producao_propria = 1 WHERE id_produto = 'p1'"}, "UPDATE config_fiscal SET cst_icms = '500'",
         QStringLiteral("O CSOSN 500 não pode ser utilizado para produção própria!\nRevise os produtos que estão marcados como "
                        "\"Produção própria\" e utilizam a configuração fiscal padrão.")},

        {"withdrawal cancelled on another device",
         {"INSERT INTO fechamento_caixa (id_fechamento_caixa, data_abertura, id_dispositivo) VALUES ('f1', "
          "'2026-01-05T08:00:00', 'd1')",
          "INSERT INTO sangria (id_sangria, data_hora_criado, valor, id_dispositivo) VALUES ('sg1', '2026-01-05T09:00:00', -5, "
          "'d1')",
          "INSERT INTO sangria (id_sangria, data_hora_criado, valor, id_dispositivo) VALUES ('sg2', '2026-01-04T09:00:00', -5, "
          "'d1')"},
         "UPDATE sangria SET data_hora_deletado = '2026-01-05T10:00:00', id_dispositivo = 'd2' WHERE id_sangria = 'sg1'",
         QStringLiteral("Não é possível excluir uma sangria de outro dispositivo.")},
        {"withdrawal of a closed session", {},
         "UPDATE sangria SET data_hora_deletado = '2026-01-05T10:00:00' WHERE id_sangria = 'sg2'",
         QStringLiteral("Não é possível excluir uma sangria de um caixa já fechado.")},
        {"withdrawal of the latest session", {},
         "UPDATE sangria SET data_hora_deletado = '2026-01-05T10:00:00' WHERE id_sangria = 'sg1'", {}},
        {"deposit cancelled on another device",
         {"INSERT INTO suprimento (id_suprimento, data_hora_criado, valor, id_dispositivo) VALUES ('sp1', "
          "'2026-01-04T09:00:00', 5, 'd1')"},
         "UPDATE suprimento SET data_hora_deletado = '2026-01-05T10:00:00', id_dispositivo = 'd2' WHERE id_suprimento = 'sp1'",
         QStringLiteral("Não é possível excluir um suprimento de outro dispositivo.")},
        {"deposit of a closed session", {},
         "UPDATE suprimento SET data_hora_deletado = '2026-01-05T10:00:00' WHERE id_suprimento = 'sp1'",
         QStringLiteral("Não é possível excluir um suprimento de um caixa já fechado.")},
    };
    // Afterwards f1 is still open, but it belongs to device d1. It therefore does not count as an
    // open session for the sales below, which are made by other devices.
    run(cases);

    // Sales of this device (the all-zero id of the centralised-base row).
    const QString este = QStringLiteral("00000000-0000-0000-0000-000000000000");
    // The same refusal is expected by both routes to a finalised sale: inserting one already
    // finalised, and finalising an open one by an update.
    const QString fechado = QStringLiteral("Não é possível realizar esta operação com o caixa fechado.");
    // The refused insert leaves no row, so the next statement can use the id v1 again for the
    // other device.
    EXPECT_EQ(venda(QStringLiteral("v1"), este, QStringLiteral("2026-01-05T10:00:00")), fechado);
    EXPECT_EQ(venda(QStringLiteral("v1"), QStringLiteral("outro"), QStringLiteral("2026-01-05T10:00:00")), QString())
        << "another device's sale needs no open cash register here";
    // Left open on purpose: v2 is finalised twice below, once without a session and once with one.
    ASSERT_EQ(venda(QStringLiteral("v2"), este), QString()) << "an open sale needs none";
    // The row exists by now, so this goes through the update trigger, and the abort leaves v2 open
    // for the second attempt.
    EXPECT_EQ(falha(QStringLiteral("UPDATE venda SET data_hora_finalizada = '2026-01-05T10:00:00' WHERE id_venda = 'v2'")),
              fechado);
    // data_fechamento is left NULL, which makes f2 an open session. It belongs to the same device
    // as v2.
    db().execute(QStringLiteral("INSERT INTO fechamento_caixa (id_fechamento_caixa, data_abertura, id_dispositivo) "
                                "VALUES ('f2', '2026-01-05T11:00:00', ?)"),
                 {este});
    // The statement differs from the refused one only in its time, 12:00, which lies after the
    // opening of f2 at 11:00.
    EXPECT_EQ(falha(QStringLiteral("UPDATE venda SET data_hora_finalizada = '2026-01-05T12:00:00' WHERE id_venda = 'v2'")),
              QString());
    // The update writes the deletion time and another device id together. The abort undoes both
    // assignments, so v2 is still live and still belongs to its own device for the last check.
    EXPECT_EQ(falha(QStringLiteral("UPDATE venda SET data_hora_deletado = '2026-01-06', id_dispositivo = 'x' "
                                   "WHERE id_venda = 'v2'")),
              QStringLiteral("Não é possível excluir uma venda de outro dispositivo."));
    // A session of the other device that opens at 11:00, an hour after v1 was finalised.
    db().execute(QStringLiteral("INSERT INTO fechamento_caixa (id_fechamento_caixa, data_abertura, data_fechamento, "
                                "id_dispositivo) VALUES ('f0', '2026-01-05T11:00:00', '2026-01-05T11:30:00', 'outro')"));
    // v1 was finalised at 10:00, before the latest session of its device began, so its takings
    // belong to a cash register that is already closed.
    EXPECT_EQ(falha(QStringLiteral("UPDATE venda SET data_hora_deletado = '2026-01-06' WHERE id_venda = 'v1'")),
              QStringLiteral("Não é possível excluir uma venda de um caixa já fechado."));
    // v2 was created at 10:00, before f2 opened, but finalised at 12:00. Its deletion is accepted,
    // so the creation time is not what decides here.
    EXPECT_EQ(falha(QStringLiteral("UPDATE venda SET data_hora_deletado = '2026-01-06' WHERE id_venda = 'v2'")), QString());

    // The attendance number advances with each sale of this device while numbering is on.
    if (db().scalar(QStringLiteral("SELECT COUNT(*) FROM config_comprovantes")).toInt() == 1) {
        // Starting from 7 makes the result readable: 8 after two sales means exactly one of them
        // advanced the number.
        db().execute(QStringLiteral("UPDATE config_comprovantes SET habilitado_numero_atendimento = 1, "
                                    "proximo_numero_atendimento = 7"));
        // Neither sale is finalised, so the number moves when a sale is inserted and not when it
        // is closed.
        ASSERT_EQ(venda(QStringLiteral("v3"), este), QString());
        ASSERT_EQ(venda(QStringLiteral("v4"), QStringLiteral("outro")), QString());
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT proximo_numero_atendimento FROM config_comprovantes")).toInt(), 8);
    }
}

// Stock follows what each item row holds: its quantity while live and not cancelled.
TEST_F(SchemaRangeATest, SaleItemsMoveTheStockOfTheirProductsOnce)
{
    if (!hasTables({"operador", "config_ponto_impressao", "cliente_endereco", "sincronizacao_ifood", "pesavio_produto",
                    "prod_composicao_item", "venda_item_composicao", "config_comprovantes", "recebimento_pagamento"}))
        GTEST_SKIP() << "tables of other modules not in this build";
    // The product ids repeat the names of the two stock fields in Case below, so each figure can
    // be matched to its product.
    ASSERT_EQ(produto(QStringLiteral("kg"), QStringLiteral("Queijo"), 1, QStringLiteral("KG")), QString());
    ASSERT_EQ(produto(QStringLiteral("un"), QStringLiteral("Pão"), 2), QString());
    // Without a WHERE both products start at 10. That replaces a possible NULL and leaves room to
    // see a movement in either direction.
    db().execute(QStringLiteral("UPDATE produto SET qtd_estoque = 10"));
    ASSERT_EQ(venda(QStringLiteral("v"), QStringLiteral("outro")), QString());
    // Both stocks are stated for each step, so a quantity booked on the wrong product shows up
    // even when the right one is also correct.
    struct Case {
        const char* name;
        QString statement;
        double kg, un;
    };
    // Each figure follows from the row left by the step before. Selling 1.5 leaves 10 - 1.5 = 8.5,
    // and raising the quantity to 2 leaves 8. Moving the item to the other product with quantity 3
    // returns the 2 and gives 10 and 7. The cancelling update also writes quantity 5, but gives
    // back the 3 that had been taken. Later steps work with 5: the deletion adds 5, the
    // restoration takes it again, and cancelling and deleting together adds 5 once, not twice.
    const Case cases[] = {
        {"sold 1.5", {}, 8.5, 10},
        {"quantity up to 2", QStringLiteral("UPDATE venda_item SET qtd = 2 WHERE id_venda_item = 'i'"), 8, 10},
        {"moved to another product", QStringLiteral("UPDATE venda_item SET id_produto = 'un', qtd = 3 WHERE id_venda_item = 'i'"),
         10, 7},
        {"cancelled with a new quantity gives back what it held",
         QStringLiteral("UPDATE venda_item SET cancelado = 1, qtd = 5 WHERE id_venda_item = 'i'"), 10, 10},
        {"un-cancelled takes nothing", QStringLiteral("UPDATE venda_item SET cancelado = 0 WHERE id_venda_item = 'i'"), 10, 10},
        {"deleted while live gives back", QStringLiteral("UPDATE venda_item SET data_hora_deletado = '2026-01-06' "
                                                         "WHERE id_venda_item = 'i'"),
         10, 15},
        {"brought back live takes again", QStringLiteral("UPDATE venda_item SET data_hora_deletado = NULL "
                                                         "WHERE id_venda_item = 'i'"),
         10, 10},
        {"cancelled and deleted in one update gives back once",
         QStringLiteral("UPDATE venda_item SET cancelado = 1, data_hora_deletado = '2026-01-07' WHERE id_venda_item = 'i'"), 10,
         15},
        {"deleted row stamped again moves nothing",
         QStringLiteral("UPDATE venda_item SET data_hora_deletado = '2026-01-08' WHERE id_venda_item = 'i'"), 10, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the first case has no statement. It stands for the insertion of the item, which
        // goes through item() because of its long column list.
        if (c.statement.isEmpty()) {
            ASSERT_EQ(item(QStringLiteral("i"), QStringLiteral("v"), QStringLiteral("kg"), 1.5), QString());
        } else {
            // A failing step ends the test, because the figures after it assume that its change
            // was made.
            ASSERT_EQ(falha(c.statement), QString());
        }
        // The quantities are halves and whole numbers, which a double holds exactly, so no
        // rounding error builds up over the steps.
        EXPECT_DOUBLE_EQ(estoque(QStringLiteral("kg")), c.kg);
        EXPECT_DOUBLE_EQ(estoque(QStringLiteral("un")), c.un);
    }
    // Deleting the sale returns its live items once, the already deleted one nothing.
    ASSERT_EQ(item(QStringLiteral("j"), QStringLiteral("v"), QStringLiteral("kg"), 4), QString());
    // The new item takes 4 from the 10 that the first item had left on this product.
    EXPECT_DOUBLE_EQ(estoque(QStringLiteral("kg")), 6);
    // One update of the sale is enough: a trigger on venda carries the deletion over to its items
    // and so to the stock.
    db().execute(QStringLiteral("UPDATE venda SET data_hora_deletado = '2026-01-09' WHERE id_venda = 'v'"));
    EXPECT_DOUBLE_EQ(estoque(QStringLiteral("kg")), 10);
    // Item i was on this product with quantity 5 and had already given it back. A second return
    // would show here as 20.
    EXPECT_DOUBLE_EQ(estoque(QStringLiteral("un")), 15);
    // The insert itself is accepted, as the ASSERT requires; only the stock movement is left out.
    ASSERT_EQ(item(QStringLiteral("k"), QStringLiteral("v"), QStringLiteral("kg"), 1), QString());
    EXPECT_DOUBLE_EQ(estoque(QStringLiteral("kg")), 10) << "an item of a deleted sale takes nothing";
}

namespace {

// The tables as their modules declare them; the first four columns are the usual head.
std::vector<TableCase> expectedTables()
{
    using namespace Qt::StringLiterals;
    // Each entry gives the name, columns, foreign keys, UNIQUE constraints, indexes and triggers,
    // in that order. Empty braces for keys, constraints or indexes mean there must be none, while
    // empty braces for triggers check nothing. Texts sort by character code, and '-' comes before
    // '_', so "id_venda->..." stands ahead of "id_venda_item_composicao->...". A new column
    // belongs at its declared position, not at a sorted one.
    return {
        {"dados_empresa",
         withHead("dados_empresa", {u"razao_social TEXT"_s, u"nome TEXT"_s, u"cpf_cnpj TEXT NN"_s, u"cpf_cnpj_antigo TEXT"_s, u"inscricao_estadual TEXT"_s, u"contato TEXT"_s, u"fone TEXT"_s, u"logradouro TEXT"_s, u"numero TEXT"_s, u"cep TEXT"_s, u"complemento TEXT"_s, u"bairro TEXT"_s, u"id_cidade TEXT"_s, u"email TEXT"_s, u"logo_empresa BLOB"_s}),
         {u"id_cidade->cidade(id_cidade) CASCADE"_s},
         {u"fone"_s, u"nome"_s, u"razao_social"_s},
         {},
         {}},
        {"config_fiscal",
         withHead("config_fiscal", {u"cst_icms TEXT NN"_s, u"p_red_bc_efet_icms REAL"_s, u"p_aliq_efet_icms REAL"_s, u"cst_pis_cofins TEXT NN"_s}),
         {},
         {},
         {},
         {u"config_fiscal_cst_icms_update_validate"_s}},
        {"config_nfe",
         withHead("config_nfe", {u"senha TEXT NN"_s, u"vencimento TEXT"_s, u"sujeito TEXT"_s, u"certificado_digital_arquivo BLOB NN"_s, u"id_csc INTEGER NN"_s, u"csc TEXT NN"_s, u"motivo_cancelamento_nfce TEXT NN"_s, u"tipo_emissao_nfce INTEGER NN"_s, u"justificativa_contingencia_nfce TEXT NN"_s, u"serie_nfce INTEGER NN"_s, u"ultimo_numero_nfce INTEGER NN"_s, u"data_hora_entrada_em_contingencia TEXT"_s, u"ambiente INTEGER NN =1"_s, u"nfc_habilitada INTEGER NN =1"_s, u"informacoes_pos_habilitado INTEGER NN =0"_s, u"obrigatorio_informar_instituicao_financeira INTEGER NN =0"_s, u"obrigatorio_informar_bandeira_cartao INTEGER NN =0"_s, u"obrigatorio_informar_numero_autorizacao INTEGER NN =0"_s, u"uuid_certificado_digital TEXT"_s, u"imprimir_comprovante_nao_fiscal INTEGER NN =0"_s, u"serie_nfe INTEGER NN"_s, u"ultimo_numero_nfe INTEGER NN"_s, u"informacoes_adicionais TEXT"_s, u"codigo_regime_tributario INTEGER NN =1"_s, u"versao_qrcode TEXT NN ='3'"_s, u"emitir_nfe_automaticamente_para_pessoa_juridica INTEGER NN =1"_s}),
         {},
         {},
         {},
         {}},
        {"cliente",
         withHead("cliente", {u"nome TEXT NN"_s, u"email TEXT"_s, u"cnpj TEXT"_s, u"cpf TEXT"_s, u"rg TEXT"_s, u"fone TEXT"_s, u"inscricao_estadual TEXT"_s}),
         {},
         {},
         {u"idx_cliente_cnpj"_s, u"idx_cliente_cpf"_s, u"idx_cliente_inscricao_estadual"_s},
         {u"cliente_insert_validate"_s, u"cliente_update_validate"_s}},
        {"prod_grupo",
         withHead("prod_grupo", {u"descricao TEXT NN"_s, u"id_prod_grupo_ifood TEXT"_s}),
         {},
         {},
         {},
         {u"prod_grupo_delete_validate"_s, u"prod_grupo_insert_validate"_s, u"prod_grupo_sincronizacao_ifood_update"_s, u"prod_grupo_update_validate"_s}},
        {"prod_subgrupo",
         withHead("prod_subgrupo", {u"id_prod_grupo TEXT NN"_s, u"descricao TEXT NN"_s, u"id_prod_subgrupo_ifood TEXT"_s, u"id_item_pizza_ifood TEXT"_s, u"id_item_product_pizza_ifood TEXT"_s, u"id_grupo_opcoes_tamanhos_pizza_ifood TEXT"_s, u"id_grupo_opcoes_massas_pizza_ifood TEXT"_s, u"id_grupo_opcoes_bordas_pizza_ifood TEXT"_s, u"id_grupo_opcoes_sabores_pizza_ifood TEXT"_s}),
         {u"id_prod_grupo->prod_grupo(id_prod_grupo) CASCADE"_s},
         {},
         {},
         {u"prod_subgrupo_delete_complemento"_s, u"prod_subgrupo_delete_validate"_s, u"prod_subgrupo_insert_validate"_s, u"prod_subgrupo_update_validate"_s}},
        {"prod_unidade",
         withHead("prod_unidade", {u"descricao TEXT NN"_s, u"numero_casas_decimais INTEGER NN"_s, u"pesada_no_caixa INTEGER NN =0"_s}),
         {},
         {},
         {},
         {u"prod_unidade_delete_validate"_s, u"prod_unidade_insert_validate"_s, u"prod_unidade_update_validate"_s}},
        {"produto",
         withHead("produto", {u"descricao TEXT NN"_s, u"id_prod_unidade TEXT NN"_s, u"id_prod_subgrupo TEXT NN"_s, u"id_prod_grupo TEXT NN"_s, u"preco_custo REAL NN =0"_s, u"outros_custos REAL NN =0"_s, u"margem DOUBLE NN =0"_s, u"producao_propria INTEGER NN =0"_s, u"produto_financeiro INTEGER NN =0"_s, u"preco_venda REAL NN =0"_s, u"qtd_estoque DOUBLE"_s, u"qtd_estoque_minimo DOUBLE"_s, u"cst_icms TEXT"_s, u"p_red_bc_efet_icms REAL"_s, u"p_aliq_efet_icms REAL"_s, u"cst_pis_cofins TEXT"_s, u"ncm TEXT"_s, u"ex_tipi TEXT"_s, u"cest TEXT"_s, u"origem_mercadoria INTEGER NN"_s, u"codigo_produto INTEGER NN"_s, u"codigo_produto_balanca_etiquetadora INTEGER"_s, u"codigo_produto_balanca_etiquetadora_habilitado INTEGER NN =0"_s, u"vendido_no_ifood INTEGER"_s, u"id_produto_ifood TEXT"_s, u"vendido_no_catalogo INTEGER NN =0"_s, u"exibido_no_menu_digital INTEGER NN =0"_s, u"descricao_detalhada TEXT"_s, u"limite_sabores INTEGER"_s, u"forma_calculo_multissabor INTEGER"_s, u"tipo_produto_composicao INTEGER NN =1"_s, u"id_config_ponto_impressao TEXT"_s, u"ingredientes TEXT"_s, u"modo_preparo TEXT"_s}),
         {u"id_config_ponto_impressao->config_ponto_impressao(id_config_ponto_impressao) CASCADE"_s, u"id_prod_grupo->prod_grupo(id_prod_grupo) CASCADE"_s, u"id_prod_subgrupo->prod_subgrupo(id_prod_subgrupo) CASCADE"_s, u"id_prod_unidade->prod_unidade(id_prod_unidade) CASCADE"_s},
         {},
         {},
         {u"codigo_produto_balanca_etiquetadora_insert_validate"_s, u"codigo_produto_balanca_etiquetadora_update_validate"_s, u"gerar_codigo_produto_balanca_etiquetadora_automatico_insert"_s, u"gerar_codigo_produto_balanca_etiquetadora_automatico_update"_s, u"produto_codigo_duplicado_insert_validate"_s, u"produto_codigo_duplicado_update_validate"_s, u"produto_fornecedor_delete"_s, u"produto_insert_validate"_s, u"produto_multissabor_sincronizacao_ifood_update"_s, u"produto_pesavio_delete_validate"_s, u"produto_pesavio_update_validate"_s, u"produto_sincronizacao_ifood_insert"_s, u"produto_sincronizacao_ifood_update"_s, u"produto_update_validate"_s}},
        {"prod_cod_barras",
         withHead("prod_cod_barras", {u"codigo_barra TEXT NN"_s, u"id_produto TEXT NN"_s}),
         {u"id_produto->produto(id_produto) CASCADE"_s},
         {},
         {u"idx_prod_cod_barras_codigo_barra"_s, u"idx_prod_cod_barras_id_produto"_s},
         {u"prod_cod_barras_insert_validate"_s, u"prod_cod_barras_update_validate"_s}},
        {"venda",
         withHead("venda", {u"codigo_venda INTEGER NN"_s, u"codigo_dispositivo INTEGER NN"_s, u"id_dispositivo TEXT NN"_s, u"data_hora_finalizada TEXT"_s, u"cancelada_pelo_usuario INT"_s, u"valor_total_bruto_itens REAL NN"_s, u"valor_total_complementos_itens REAL NN"_s, u"valor_total_desconto_reais_itens REAL NN"_s, u"valor_total_taxas_servico REAL NN =0"_s, u"valor_total_liquido_itens REAL NN"_s, u"desconto_percentual REAL NN"_s, u"desconto_reais REAL NN"_s, u"informado_desconto_percentual_ou_reais INTEGER NN"_s, u"valor_total_liquido REAL NN"_s, u"valor_total_liquido_recebimentos REAL NN"_s, u"valor_total REAL NN"_s, u"valor_pago REAL NN"_s, u"valor_troco REAL NN"_s, u"id_cliente TEXT"_s, u"cpf_cliente TEXT"_s, u"cnpj_cliente TEXT"_s, u"inscricao_estadual_cliente TEXT"_s, u"nome_cliente TEXT"_s, u"id_cliente_endereco_selecionado TEXT"_s, u"logradouro_cliente TEXT"_s, u"numero_cliente TEXT"_s, u"cep_cliente TEXT"_s, u"complemento_cliente TEXT"_s, u"bairro_cliente TEXT"_s, u"ponto_referencia_cliente TEXT"_s, u"id_cidade_cliente TEXT"_s, u"codigo_cidade_cliente INTEGER"_s, u"descricao_cidade_cliente TEXT"_s, u"codigo_estado_cidade_cliente INTEGER"_s, u"sigla_estado_cidade_cliente TEXT"_s, u"fone_cliente TEXT"_s, u"email_cliente TEXT"_s, u"cpf_nota_fiscal TEXT"_s, u"observacao TEXT"_s, u"id_nota_fiscal TEXT"_s, u"tipo_venda INTEGER"_s, u"delivery_taxa_nome TEXT"_s, u"delivery_taxa_valor REAL"_s, u"delivery_status INTEGER"_s, u"delivery_status_data_hora TEXT"_s, u"delivery_tipo_entrega INTEGER"_s, u"delivery_momento_cobranca INTEGER"_s, u"delivery_forma_pagamento_entrega INTEGER"_s, u"delivery_troco REAL"_s, u"delivery_bandeira_cartao TEXT"_s, u"delivery_ifood_cancelado_pelo_ifood INTEGER"_s, u"delivery_ifood_id TEXT"_s, u"delivery_ifood_reference TEXT"_s, u"delivery_ifood_codigo TEXT"_s, u"delivery_ifood_motivo_cancelamento TEXT"_s, u"delivery_ifood_consumidor_solicitou_cancelamento INTEGER"_s, u"delivery_ifood_agendado INTEGER"_s, u"delivery_ifood_agendado_data_hora_inicio TEXT"_s, u"delivery_ifood_agendado_data_hora_final TEXT"_s, u"delivery_catalogo_online_id TEXT"_s, u"delivery_catalogo_online_codigo TEXT"_s, u"id_operador TEXT"_s, u"numero_atendimento INTEGER"_s, u"finalizacao_atendimentos INTEGER NN =0"_s, u"versao INTEGER NN =1"_s, u"valor_total_acrescimos REAL NN =0"_s}),
         {u"id_cidade_cliente->cidade(id_cidade) CASCADE"_s, u"id_cliente->cliente(id_cliente) CASCADE"_s, u"id_cliente_endereco_selecionado->cliente_endereco(id_cliente_endereco) CASCADE"_s, u"id_nota_fiscal->nota_fiscal(id_nota_fiscal) CASCADE"_s, u"id_operador->operador(id_operador) CASCADE"_s},
         {u"id_nota_fiscal"_s},
         {u"idx_venda_aberta"_s, u"idx_venda_codigo_dispositivo_codigo_venda"_s, u"idx_venda_data_hora_criado"_s, u"idx_venda_data_hora_deletado"_s, u"idx_venda_tipo_venda_delivery_status"_s},
         {u"venda_caixa_fechado_insert"_s, u"venda_caixa_fechado_update"_s, u"venda_deleta_formas_pagamento"_s, u"venda_deleta_itens"_s, u"venda_deleta_recebimentos"_s, u"venda_delete_validate"_s, u"venda_increment_numero_atendimento"_s}},
        {"venda_item",
         withHead("venda_item", {u"id_venda TEXT NN"_s, u"id_venda_item_composicao TEXT"_s, u"id_produto TEXT NN"_s, u"descricao TEXT NN"_s, u"unidade TEXT NN"_s, u"casas_decimais_unidade INTEGER NN"_s, u"preco_custo_unitario REAL NN =0"_s, u"outros_custos_unitario REAL NN =0"_s, u"margem DOUBLE NN =0"_s, u"valor_unitario REAL NN"_s, u"qtd REAL NN"_s, u"valor_total_bruto REAL NN"_s, u"valor_total_complementos REAL NN =0.0"_s, u"desconto_percentual REAL NN"_s, u"desconto_reais REAL NN"_s, u"informado_desconto_percentual_ou_reais INTEGER NN"_s, u"valor_total_liquido REAL NN"_s, u"desconto_reais_operacao REAL NN"_s, u"taxa_entrega_reais_operacao REAL NN"_s, u"taxa_servico_reais_operacao REAL NN =0.0"_s, u"valor_total_operacao REAL NN"_s, u"cancelado INTEGER NN"_s, u"observacao TEXT"_s, u"id_operador TEXT"_s, u"comissao_reais REAL NN =0.0"_s, u"comissao_percentual REAL NN =0.0"_s, u"id_pedido_menu_digital TEXT"_s, u"codigo_pedido_menu_digital TEXT"_s, u"id_config_ponto_impressao TEXT"_s, u"codigo_pedido TEXT"_s, u"data_hora_finalizado_kds TEXT"_s, u"status_producao_kds INTEGER"_s}),
         {u"id_config_ponto_impressao->config_ponto_impressao(id_config_ponto_impressao) CASCADE"_s, u"id_operador->operador(id_operador) CASCADE"_s, u"id_produto->produto(id_produto) CASCADE"_s, u"id_venda->venda(id_venda) CASCADE"_s, u"id_venda_item_composicao->venda_item_composicao(id_venda_item_composicao) CASCADE"_s},
         {},
         {u"idx_venda_item_id_venda"_s},
         {u"update_estoque_venda_item_delete"_s, u"update_estoque_venda_item_insert"_s, u"update_estoque_venda_item_update"_s}},
        {"venda_forma_pagamento",
         withHead("venda_forma_pagamento", {u"id_venda TEXT NN"_s, u"id_dispositivo TEXT"_s, u"forma_pagamento INTEGER NN"_s, u"pagamento_cancelado_pelo_usuario INTEGER NN =0"_s, u"valor REAL NN"_s, u"valor_recebimento REAL NN =0"_s, u"valor_venda REAL NN =0"_s, u"vencimento TEXT"_s, u"bandeira_cartao INTEGER"_s, u"nome_instituicao TEXT"_s, u"cnpj_instituicao TEXT"_s, u"serial_ordem_pagamento_aplicativo TEXT"_s, u"nome_ordem_pagamento_aplicativo TEXT"_s}),
         {u"id_venda->venda(id_venda) CASCADE"_s},
         {},
         {u"idx_venda_forma_pagamento_id_dispositivo_data_hora_criado"_s, u"idx_venda_forma_pagamento_id_venda"_s},
         {}},
        {"suprimento",
         withHead("suprimento", {u"valor REAL NN"_s, u"id_dispositivo TEXT NN"_s, u"motivo_exclusao TEXT"_s, u"observacao TEXT"_s, u"id_operador TEXT"_s}),
         {u"id_operador->operador(id_operador) CASCADE"_s},
         {},
         {},
         {u"suprimento_delete_validate"_s}},
        {"sangria",
         withHead("sangria", {u"valor REAL NN"_s, u"id_dispositivo TEXT NN"_s, u"motivo_exclusao TEXT"_s, u"observacao TEXT"_s, u"id_operador TEXT"_s}),
         {u"id_operador->operador(id_operador) CASCADE"_s},
         {},
         {},
         {u"sangria_delete_validate"_s}},
        {"fechamento_caixa",
         withHead("fechamento_caixa", {u"data_abertura TEXT NN"_s, u"data_fechamento TEXT"_s, u"id_dispositivo TEXT NN"_s}),
         {},
         {},
         {u"idx_fechamento_caixa_aberto"_s, u"idx_fechamento_caixa_id_dispositivo_data_abertura"_s,
          u"idx_fechamento_caixa_id_dispositivo_data_hora_criado"_s},
         {}},
        {"fechamento_caixa_forma_pagamento",
         withHead("fechamento_caixa_forma_pagamento", {u"id_fechamento_caixa TEXT NN"_s, u"forma_pagamento INTEGER NN"_s, u"valor REAL NN"_s, u"id_dispositivo TEXT NN"_s}),
         {u"id_fechamento_caixa->fechamento_caixa(id_fechamento_caixa) CASCADE"_s},
         {},
         {u"idx_fechamento_caixa_forma_pagamento_id_fechamento_caixa"_s},
         {}},
        {"nota_fiscal",
         withHead("nota_fiscal", {u"modelo TEXT NN"_s, u"is_ambiente_producao INTEGER"_s, u"chave_acesso TEXT NN"_s, u"serie INTEGER NN"_s, u"numero INTEGER NN"_s, u"data_hora_emissao TEXT NN"_s, u"cnf TEXT NN"_s, u"valor_total REAL NN"_s, u"xml_enviado_autorizacao BLOB"_s, u"xml_retornado_autorizacao BLOB"_s, u"protocolo_autorizacao INTEGER"_s, u"c_msg TEXT"_s, u"x_msg TEXT"_s, u"xml_enviado_cancelamento BLOB"_s, u"xml_retornado_cancelamento BLOB"_s, u"protocolo_cancelamento INTEGER"_s, u"situacao INTEGER NN"_s, u"is_offline INTEGER"_s, u"is_pendente INTEGER"_s, u"is_arquivada INTEGER"_s, u"id_dispositivo TEXT NN"_s, u"id_nota_fiscal_substituta TEXT"_s, u"id_nota_fiscal_referenciada TEXT"_s, u"n_rec TEXT"_s}),
         {},
         {},
         {u"idx_nota_fiscal_id_nota_fiscal_referenciada"_s, u"idx_nota_fiscal_serie_modelo_numero"_s},
         {}},
        {"nfe_web_service",
         withHead("nfe_web_service", {u"modelo TEXT NN"_s, u"uf TEXT NN"_s, u"ambiente INTEGER NN"_s, u"versao TEXT NN"_s, u"endereco_qrcode TEXT NN"_s, u"endereco_danfe TEXT NN"_s, u"endereco_nfe_autorizacao TEXT NN"_s, u"endereco_nfe_consulta TEXT NN"_s, u"endereco_nfe_recepcao_evento TEXT NN"_s, u"endereco_nfe_inutilizacao TEXT NN"_s, u"proxy_api TEXT"_s, u"endereco_nfe_ret_autorizacao TEXT"_s, u"transmissao_sincrona INTEGER"_s, u"endereco_dfe_consulta TEXT"_s, u"endereco_dfe_recepcao TEXT"_s}),
         {},
         {},
         {},
         {}},
        {"impressora_config",
         withHead("impressora_config", {u"tipo_comunicacao_impressora INTEGER NN"_s, u"nome_impressora TEXT"_s, u"serial_impressora TEXT"_s, u"porta_comunicacao TEXT"_s, u"ip_comunicacao TEXT"_s, u"numero_colunas INTEGER NN =32"_s, u"tamanho_bobina_impressora INTEGER NN"_s, u"impressora_habilitada INTEGER NN =0"_s, u"configuracao INTEGER NN =0"_s, u"aumentar_fonte_impressao INTEGER NN =0"_s, u"is_elgin_mini_pdv INTEGER NN =0"_s, u"gaveta_dinheiro_habilitado INTEGER NN =0"_s, u"gaveta_modelo_impressora INTEGER NN =0"_s, u"gaveta_comando_abertura TEXT"_s}),
         {},
         {},
         {},
         {}},
        {"nota_fiscal_inutilizacao",
         withHead("nota_fiscal_inutilizacao", {u"numeracao_inicial INTEGER NN"_s, u"numeracao_final INTEGER NN"_s, u"modelo INTEGER NN"_s, u"serie INTEGER NN"_s, u"justificativa TEXT NN"_s, u"data_inutilizacao TEXT NN"_s, u"data_recebimento TEXT"_s, u"xml_enviado BLOB"_s, u"xml_retornado BLOB"_s, u"protocolo INTEGER"_s, u"id_dispositivo TEXT NN"_s}),
         {},
         {u"serie,modelo,numeracao_final"_s, u"serie,modelo,numeracao_inicial"_s},
         {},
         {}},
        {"base_centralizada",
         withHead("base_centralizada", {u"id_dispositivo TEXT"_s, u"id_empresa TEXT"_s, u"id_usuario TEXT"_s, u"codigo_dispositivo INTEGER NN =1"_s, u"ultimo_id_sincronizado INTEGER NN =0"_s, u"data_ultima_sincronizacao TEXT"_s, u"ativada INTEGER NN =0"_s, u"sincronizando INTEGER NN =0"_s, u"carga_inicial INTEGER NN =0"_s, u"tabelas_sincronizadas TEXT"_s, u"mensagem_erro TEXT"_s, u"ambiente_servidor_cloud INTEGER NN =1"_s, u"ip_servidor_local TEXT"_s}),
         {},
         {},
         {},
         {}},
    };
}

}  // namespace

// The iFood queue is fed while the centralised-base row says the base is off.
TEST_F(SchemaRangeATest, CatalogueChangesQueueTheirRecordsForIfood)
{
    // Updates of these catalogue tables compile triggers that read the listed tables, so the test
    // needs them even where it does not query them itself.
    if (!hasTables({"operador", "config_ponto_impressao", "sincronizacao_ifood", "pesavio_produto"}))
        GTEST_SKIP() << "tables of other modules not in this build";
    // Reads the queue in key order as "entity:id" texts, so that a comparison covers what was
    // queued, in which order and how many times.
    auto fila = [this] {
        QStringList out;
        for (const Row& r : db().query(QStringLiteral("SELECT nome_entidade, id_entidade FROM sincronizacao_ifood "
                                                      "ORDER BY id_sincronizacao_ifood")))
            out << r.text(u"nome_entidade") + QLatin1Char(':') + r.text(u"id_entidade");
        return out;
    };
    const QString subgrupo = id(QStringLiteral("SELECT id_prod_subgrupo FROM prod_subgrupo"));
    const QString grupo = id(QStringLiteral("SELECT id_prod_grupo FROM prod_grupo"));
    // Neither product is marked as sold on iFood yet, so the two inserts must leave the queue
    // empty.
    ASSERT_EQ(produto(QStringLiteral("p1"), QStringLiteral("Pizza"), 1), QString());
    ASSERT_EQ(produto(QStringLiteral("p2"), QStringLiteral("Pizza meia"), 2), QString());
    EXPECT_TRUE(fila().isEmpty()) << "not sold on iFood";
    // Sets up p2 as a multi-flavour product without touching its times, so the flags are in place
    // before the first update that does queue.
    db().execute(QStringLiteral("UPDATE produto SET vendido_no_ifood = 1, tipo_produto_composicao = 2 WHERE id_produto = 'p2'"));
    EXPECT_TRUE(fila().isEmpty()) << "only a change of the last-change or deletion time queues";
    // Marks p1 as sold and stamps the change in one statement. The new value of the flag is what
    // counts, so this first stamped update already queues p1.
    db().execute(QStringLiteral("UPDATE produto SET vendido_no_ifood = 1, data_hora_ultima_alteracao = '2026-01-02' "
                                "WHERE id_produto = 'p1'"));
    // Touches both products. p1 is in the queue already and is not added again, while p2, being
    // multi-flavour, adds its subgroup instead of itself. The result is two entries, not three.
    db().execute(QStringLiteral("UPDATE produto SET data_hora_ultima_alteracao = '2026-01-03'"));
    EXPECT_EQ(fila(), (QStringList{QStringLiteral("produto:p1"), QStringLiteral("prod_subgrupo:") + subgrupo}))
        << "each record once";
    // Only the last entry is compared, because the two queued earlier are still there.
    db().execute(QStringLiteral("UPDATE prod_grupo SET data_hora_ultima_alteracao = '2026-01-03'"));
    EXPECT_EQ(fila().last(), QStringLiteral("prod_grupo:") + grupo);
    // Emptied so that the next checks can expect no entry at all. With the group still queued, the
    // rule of one entry per record would hide a second attempt.
    db().execute(QStringLiteral("DELETE FROM sincronizacao_ifood"));
    // The column goes from NULL to an id in the same update that stamps the change. The earlier
    // stamp without that change did queue the group, so the new id is what makes the difference.
    db().execute(QStringLiteral("UPDATE prod_grupo SET id_prod_grupo_ifood = 'cat-1', data_hora_ultima_alteracao = '2026-01-04'"));
    EXPECT_TRUE(fila().isEmpty()) << "the group receiving its first iFood id";
    // The queue is empty at this point, so an entry made with the flag on would be visible and not
    // merged into an older one.
    baseAtiva(true);
    db().execute(QStringLiteral("UPDATE produto SET data_hora_ultima_alteracao = '2026-01-05'"));
    EXPECT_TRUE(fila().isEmpty()) << "nothing while the base is active";
    // Switched off again because the insert below is expected to queue.
    baseAtiva(false);
    // The row is new, so no change time is needed, unlike in the updates above. It is sold on
    // iFood and multi-flavour from the start, and takes its unit, group and subgroup from p1.
    db().execute(QStringLiteral("INSERT INTO produto (id_produto, descricao, id_prod_unidade, id_prod_subgrupo, id_prod_grupo, "
                                "origem_mercadoria, codigo_produto, vendido_no_ifood, tipo_produto_composicao) "
                                "SELECT 'p3', 'Borda', id_prod_unidade, id_prod_subgrupo, id_prod_grupo, 0, 3, 1, 2 FROM produto "
                                "WHERE id_produto = 'p1'"));
    // The queue was empty before the insert, so the single entry also shows that p3 itself is not
    // queued.
    EXPECT_EQ(fila(), QStringList{QStringLiteral("prod_subgrupo:") + subgrupo}) << "a new multi-flavour product queues its subgroup";
}
