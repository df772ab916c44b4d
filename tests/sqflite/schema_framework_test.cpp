/*
 * Exercises the schema layer end to end against a real SQLite file: column declarations that build
 * tables and convert records, saving and loading of nested records, the statement cache, cursor
 * reads, and the completion of an existing database when it opens. The fixtures build on one
 * another: SchemaFrameworkTest registers the test tables on top of DbTest, and CompletionTest adds
 * a fixed city row. The completion tests follow a fixed cycle of closing the shared connection,
 * altering the file through a separate Database, then calling db(), which opens it again. Results
 * are mostly checked twice, through the repositories and through plain SQL on the stored rows.
 */
#include <QFile>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "db_test.h"
#include "modules/administrativo/ncm_config/ncm_config_schema.h"
#include "modules/app_config/app_config_repository_local.h"
#include "modules/cidade/cidade_repository_local.h"
#include "schema_catalogue.h"
#include "shared/plugins/device_info_plugin.h"
#include "shared/sqflite/cursor_reader.h"
#include "shared/sqflite/schema_completion.h"
#include "test_entities.h"

namespace {

// The values have gaps on purpose of the check below: a stored 7 and 3 can only be the
// enumerators' own values, since their positions would give 2 and 1.
enum class Situacao { aberta = 0, fechada = 3, cancelada = 7 };

// A record with a member of every kind the bound column table converts.
struct TiposDto {
    // Holds the id and the timestamps, whose four columns come from withBase in table() and not
    // from the list written there.
    BaseDtoFields base;
    QString texto;
    std::optional<QString> textoOpcional;
    int inteiro = 0;
    std::optional<int> inteiroOpcional;
    qint64 grande = 0;
    double real = 0;
    std::optional<double> realOpcional;
    bool flag = false;
    std::optional<bool> flagOpcional;
    QDateTime quando;
    std::optional<QDateTime> quandoOpcional;
    Situacao situacao = Situacao::aberta;
    std::optional<Situacao> situacaoOpcional;
    QByteArray bytes;
    // Has no column in table(), so neither a save nor a read touches it. A record read back must
    // still hold the initial "fica".
    QString naoMapeado = QStringLiteral("fica");
    // Compares every member, base included, so the round-trip test also covers the id and
    // timestamps that a save leaves in the record. A member added to the struct joins the
    // comparison by itself and needs a column, or an unchanged initial value, to pass.
    bool operator==(const TiposDto&) const = default;
};

class TiposRepositoryLocal : public SingleTableRepositoryLocal<TiposDto> {
public:
    // Built on the first call and kept for the life of the program, which is what lets
    // boundTable() hand out its address. Column order matters: the base columns come first, then
    // the list as written, and the CREATE text is compared word for word. The last entry,
    // so_na_tabela, names no member, so it exists in the table but is neither read into nor
    // written from a record.
    static const schema::Bound<TiposDto>& table()
    {
        using D = TiposDto;
        const QString text = QStringLiteral("TEXT");
        const QString integer = QStringLiteral("INTEGER");
        const QString real = QStringLiteral("REAL");
        static const schema::Bound<D> t{
            QStringLiteral("tipos"),
            schema::withBase<D>(QStringLiteral("tipos"),
                                {
                                    {QStringLiteral("texto"), text, QStringLiteral("NOT NULL"), &D::texto},
                                    {QStringLiteral("texto_opcional"), text, {}, &D::textoOpcional},
                                    {QStringLiteral("inteiro"), integer, QStringLiteral("NOT NULL DEFAULT 0"), &D::inteiro},
                                    {QStringLiteral("inteiro_opcional"), integer, {}, &D::inteiroOpcional},
                                    {QStringLiteral("grande"), integer, {}, &D::grande},
                                    {QStringLiteral("real"), real, {}, &D::real},
                                    {QStringLiteral("real_opcional"), real, {}, &D::realOpcional},
                                    {QStringLiteral("flag"), integer, {}, &D::flag},
                                    {QStringLiteral("flag_opcional"), integer, {}, &D::flagOpcional},
                                    {QStringLiteral("quando"), text, {}, &D::quando},
                                    {QStringLiteral("quando_opcional"), text, {}, &D::quandoOpcional},
                                    {QStringLiteral("situacao"), integer, {}, &D::situacao},
                                    {QStringLiteral("situacao_opcional"), integer, {}, &D::situacaoOpcional},
                                    {QStringLiteral("bytes"), QStringLiteral("BLOB"), {}, &D::bytes},
                                    {QStringLiteral("so_na_tabela"), text, QStringLiteral("DEFAULT 'x'")},
                                }),
            {QStringLiteral("UNIQUE (texto, grande)")},
            {QStringLiteral("CREATE INDEX tipos_situacao ON tipos (situacao)")}};
        return t;
    }
    // Connects the declaration to SingleTableRepositoryLocal; this class adds no SQL or conversion
    // code of its own.
    const schema::Bound<TiposDto>* boundTable() const override { return &table(); }
};

class SchemaFrameworkTest : public DbTest {
protected:
    // The base fixture is set up first, then the table steps are registered, all before a test
    // body runs its first query. The step for tipos creates the table through the repository, so
    // the declaration above is the only source of its SQL.
    void SetUp() override
    {
        DbTest::SetUp();
        registerTestTables();
        CreationBatch::setTableStep(84, [](Batch& b) { TiposRepositoryLocal().create(b); });
    }
    int rows(const QString& sql) { return db().scalar(sql).toInt(); }
};

// Records the statements run on a connection (one tracer per connection at a time).
class StatementLog {
public:
    // Gives SQLite the address of this object, so the log must stay where it was built while it is
    // registered. SQLite keeps one trace callback per connection: a second log on the same
    // connection would replace the first.
    explicit StatementLog(Database& db) : db_(db)
    {
        sqlite3_trace_v2(db_.handle(), SQLITE_TRACE_STMT, &StatementLog::onTrace, this);
    }
    // A zero mask and a null callback switch tracing off. Without this SQLite would go on calling
    // onTrace with a pointer to a destroyed object.
    ~StatementLog() { sqlite3_trace_v2(db_.handle(), 0, nullptr, nullptr); }
    // Matches on the start of the text, so a table name needs the space after it: "SELECT * FROM
    // pedido " does not count reads of pedido_linha, while the same prefix without the space
    // would.
    int count(const QString& prefix) const
    {
        return static_cast<int>(std::count_if(texts_.begin(), texts_.end(), [&](const QString& t) { return t.startsWith(prefix); }));
    }

private:
    // Called by SQLite as a statement starts to run. For this event the third argument is the
    // prepared statement, and sqlite3_sql gives its text with the placeholders still in it, so
    // runs of one statement with different values log the same text.
    static int onTrace(unsigned, void* self, void* stmt, void*)
    {
        const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(stmt));
        // sqlite3_sql returns a null pointer when a statement has no text to give, and building a
        // log entry from that would record an empty statement.
        if (sql) static_cast<StatementLog*>(self)->texts_ << QString::fromUtf8(sql);
        return 0;
    }
    // Only a reference, so the connection must outlive the log; the destructor still uses its
    // handle.
    Database& db_;
    QStringList texts_;
};

}  // namespace

TEST_F(SchemaFrameworkTest, BoundColumnsBuildTheTableAndRoundTripEveryKindOfMember)
{
    // The UNIQUE constraint is expected inside the CREATE TABLE text, after the last column. The
    // index on situacao is a separate statement and must not show up here.
    EXPECT_EQ(TiposRepositoryLocal::table().createSql(),
              QStringLiteral("CREATE TABLE tipos (id_tipos TEXT PRIMARY KEY NOT NULL, data_hora_criado TEXT, data_hora_deletado TEXT, "
                             "data_hora_ultima_alteracao TEXT, texto TEXT NOT NULL, texto_opcional TEXT, inteiro INTEGER NOT "
                             "NULL DEFAULT 0, inteiro_opcional INTEGER, grande INTEGER, real REAL, real_opcional REAL, flag "
                             "INTEGER, flag_opcional INTEGER, quando TEXT, quando_opcional TEXT, situacao INTEGER, "
                             "situacao_opcional INTEGER, bytes BLOB, so_na_tabela TEXT DEFAULT 'x', UNIQUE (texto, grande))"));

    TiposDto cheio;
    cheio.texto = QStringLiteral("Pão de queijo");
    cheio.textoOpcional = QString();  // present but empty is not absent
    cheio.inteiro = -42;
    cheio.inteiroOpcional = 0;
    // This is 2^53 + 1, the first whole number a double cannot hold. If the value passed through a
    // double on its way in or out, it would come back as 9007199254740992.
    cheio.grande = 9007199254740993LL;
    cheio.real = 2.5;
    cheio.realOpcional = -0.125;
    cheio.flag = true;
    cheio.flagOpcional = false;
    // The 12 milliseconds check that the fraction is kept and padded to three digits, stored as
    // ".012". The next value has none and is stored with ".000".
    cheio.quando = QDateTime(QDate(2026, 3, 7), QTime(9, 5, 4, 12));
    cheio.quandoOpcional = QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59));
    cheio.situacao = Situacao::cancelada;
    cheio.situacaoOpcional = Situacao::fechada;
    // The length is given because the first byte is zero; taken as a C string the literal would
    // end there and yield no bytes.
    cheio.bytes = QByteArray("\x00\x01\xff", 3);
    TiposDto vazio;  // every optional absent, every plain member at its initial value
    vazio.texto = QStringLiteral("vazio");

    struct Case {
        const char* name;
        TiposDto record;
        const char* stored;  // the row as SQLite holds it, from texto_opcional on
    } cases[] = {
        {"cheio", cheio, "|-42|0|9007199254740993|2.5|-0.125|1|0|2026-03-07T09:05:04.012|2025-12-31T23:59:59.000|7|3|blob|x"},
        {"vazio", vazio, "NULL|0|NULL|0|0|NULL|0|NULL|NULL|NULL|0|NULL|blob|x"},
    };
    TiposRepositoryLocal repo;
    // Taken by non-const reference because saving fills in the record, and the comparison after
    // the read needs those filled-in base fields.
    for (Case& c : cases) {
        const QString id = repo.save(c.record);
        auto read = repo.getById(id);
        ASSERT_TRUE(read.has_value()) << c.name;
        EXPECT_EQ(*read, c.record) << c.name;
        const auto stored = db().query(QStringLiteral("SELECT texto_opcional, inteiro, inteiro_opcional, grande, real, real_opcional, "
                                                      "flag, flag_opcional, quando, quando_opcional, situacao, situacao_opcional, "
                                                      "typeof(bytes), so_na_tabela FROM tipos WHERE id_tipos = ?"),
                                       {id});
        ASSERT_EQ(stored.size(), 1u);
        QStringList values;
        // NULL is spelled out so that it can be told from an empty string, which leaves nothing
        // between two separators.
        for (const QVariant& v : stored.front().values()) values << (v.isNull() ? QStringLiteral("NULL") : v.toString());
        EXPECT_EQ(values.join(QLatin1Char('|')), QString::fromLatin1(c.stored)) << c.name;
    }
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT texto_opcional IS NULL FROM tipos WHERE texto = 'vazio'")).toInt(), 1);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT texto_opcional IS NULL FROM tipos WHERE texto = 'Pão de queijo'")).toInt(), 0);

    // A row without some columns (a hand-written read) leaves those members as they start.
    const auto partial = db().query(QStringLiteral("SELECT id_tipos, texto, situacao FROM tipos WHERE texto = 'Pão de queijo'"));
    ASSERT_EQ(partial.size(), 1u);
    // Converts the row directly through the declaration, without the repository, because a
    // repository read would select every column.
    const TiposDto some = TiposRepositoryLocal::table().fromMap(partial.front());
    EXPECT_EQ(some.situacao, Situacao::cancelada);
    EXPECT_EQ(some.inteiro, 0);
    EXPECT_FALSE(some.base.dataHoraCriado.has_value());
    EXPECT_EQ(some.naoMapeado, QStringLiteral("fica"));
    // Four base columns plus the fourteen bound members. cheio itself was not saved, since the
    // cases hold copies, so its base fields without a value still count as entries of the map.
    EXPECT_EQ(TiposRepositoryLocal::table().toMap(cheio).size(), 18u);  // so_na_tabela is not written
}

TEST_F(SchemaFrameworkTest, LandedTablesKeepTheirCreateText)
{
    // These texts are spelled out in full and not derived from the declarations, so renaming,
    // moving or retyping a column shows up as a difference here.
    const std::pair<const schema::Table*, const char*> tables[] = {
        {&AppConfigSchema::table(),
         "CREATE TABLE app_config (id_app_config TEXT PRIMARY KEY NOT NULL, data_hora_criado TEXT, data_hora_deletado TEXT, "
         "data_hora_ultima_alteracao TEXT, hide_config_nota_fiscal INTEGER, tutorial_cadastro_automatico_produto INTEGER, "
         "tutorial_importar_cliente INTEGER, token_api TEXT, ultimo_historico_versoes_exibido TEXT, versao_minima TEXT, "
         "id_operador TEXT, senha_operador_logado TEXT, qtd_reenvio_email_recuperar_senha INTEGER NOT NULL DEFAULT 0, "
         "data_hora_ultimo_reenvio_email_recuperar_senha TEXT, app_name TEXT, primary_color INTEGER, secondary_color INTEGER, "
         "font_color INTEGER, font_in_primary_color INTEGER, font_in_secondary_color INTEGER, serial_aplicativo TEXT, "
         "serial_hardware TEXT, migracao_serial_realizada INTEGER NOT NULL DEFAULT 0, "
         "apenas_produtos_com_estoque INTEGER NOT NULL DEFAULT 0, exibir_estoque INTEGER NOT NULL DEFAULT 0, "
         "solicitar_cpf INTEGER NOT NULL DEFAULT 1, definir_limite_cpf INTEGER, valor_limite_cpf REAL, "
         "exibir_produtos_pdv_em_grid INTEGER NOT NULL DEFAULT 1, data_hora_ultimo_reenvio_email_restaurar_backup TEXT, "
         "qtd_reenvio_email_restaurar_backup INTEGER NOT NULL DEFAULT 0, hide_sincronizacao_desabilitada INTEGER NOT NULL "
         "DEFAULT 0, hide_valores_dashboard INTEGER NOT NULL DEFAULT 0, fonte_ncm TEXT)"},
        {&AppConfigDefaultUfSchema::table(),
         "CREATE TABLE app_config_default_uf (id_app_config_default_uf TEXT PRIMARY KEY NOT NULL, "
         "data_hora_criado TEXT, data_hora_deletado TEXT, data_hora_ultima_alteracao TEXT, "
         "sigla_estado TEXT NOT NULL, definir_limite_cpf INTEGER NOT NULL, valor_limite_cpf REAL NOT NULL)"},
        {&NcmConfigSchema::table(),
         "CREATE TABLE ncm_config (id_ncm_config TEXT PRIMARY KEY NOT NULL, data_hora_criado TEXT, data_hora_deletado TEXT, "
         "data_hora_ultima_alteracao TEXT, sigla_estado TEXT NOT NULL, codigo_ncm TEXT NOT NULL, excecao TEXT NOT NULL, "
         "valor_tributos_nacional_federal REAL, valor_tributos_importados_federal REAL, valor_tributos_estadual REAL, "
         "valor_tributos_municipal REAL)"},
        {&CidadeSchema::table(),
         "CREATE TABLE cidade (id_cidade TEXT PRIMARY KEY NOT NULL, data_hora_criado TEXT, data_hora_deletado TEXT, "
         "data_hora_ultima_alteracao TEXT, codigo_cidade INTEGER NOT NULL, descricao TEXT NOT NULL, sigla_estado TEXT NOT NULL)"},
    };
    for (const auto& [table, sql] : tables) {
        EXPECT_EQ(table->createSql(), QString::fromUtf8(sql)) << table->name.toStdString();
        // SQLite keeps the text of CREATE TABLE in sqlite_master, so this proves that the open
        // database was really created from the declaration, down to the order of the constraints.
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = ?"), {table->name}).toString(),
                  QString::fromUtf8(sql));
    }

    // The settings row through its declaration: the password stored encrypted, the theme all or nothing.
    AppConfigRepositoryLocal repo;
    // Dereferenced without a check: the test relies on the settings row being there as soon as the
    // database is open.
    AppConfigDto cfg = *repo.getFirst();
    EXPECT_EQ(cfg.serialHardware, DeviceInfoPluginBase::instance().serial());
    EXPECT_TRUE(cfg.solicitarCpf);
    EXPECT_EQ(cfg.customizacaoApp, CustomizacaoApp::padrao());
    cfg.senhaOperadorLogado = QStringLiteral("segredo");
    cfg.customizacaoApp.appName = QStringLiteral("Loja");
    cfg.definirLimiteCpf = true;
    repo.update(cfg);
    // Read with plain SQL to get past the repository's conversion. It shows only that the column
    // does not hold the plain text; the read through the repository below shows that the password
    // can be recovered.
    EXPECT_NE(db().scalar(QStringLiteral("SELECT senha_operador_logado FROM app_config")).toString(), QStringLiteral("segredo"));
    AppConfigDto back = *repo.getFirst();
    EXPECT_EQ(back.senhaOperadorLogado, QStringLiteral("segredo"));
    EXPECT_EQ(back.customizacaoApp.appName, QStringLiteral("Loja"));
    EXPECT_EQ(back.definirLimiteCpf, true);
    // One missing colour makes the whole theme fall back to the default, so the name "Loja" is no
    // longer returned either, although its column was not touched by this statement.
    db().execute(QStringLiteral("UPDATE app_config SET font_color = NULL"));
    EXPECT_EQ(repo.getFirst()->customizacaoApp, CustomizacaoApp::padrao());
}

TEST_F(SchemaFrameworkTest, GrandchildrenAreSavedReadAndDeletedWithTheParentInOneTransaction)
{
    PedidoRepositoryLocal pedidos;
    PedidoDto p;
    p.cliente = QStringLiteral("Ana");
    // The two empty braces at the start of each line and each extra stand for the base fields and
    // the parent's id. Both are left blank because saving fills them in, first for the parent and
    // then for its children. "borda" is listed before "azeitona" so that the sorted read further
    // down differs from this order.
    p.linhas = {{{}, {}, QStringLiteral("pizza"), 1, {{{}, {}, QStringLiteral("borda"), 5}, {{}, {}, QStringLiteral("azeitona"), 1}}},
                {{}, {}, QStringLiteral("suco"), 2, {{{}, {}, QStringLiteral("gelo"), 0}}}};
    const QString id = pedidos.save(p);
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM pedido_linha_adicional")), 3);
    // Checks the object in memory and not the table: after a save the extras must already carry
    // the id given to their line.
    EXPECT_EQ(p.linhas[0].adicionais[1].idLinha, *p.linhas[0].base.id);
    // The join reaches an extra only through a line of this order, so a count of 3 also rules out
    // extras linked to a wrong or missing line.
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM pedido_linha_adicional a JOIN pedido_linha l ON l.id_pedido_linha = "
                                  "a.id_linha WHERE l.id_pedido = '%1'")
                       .arg(id)),
              3);

    auto read = pedidos.getById(id);
    ASSERT_TRUE(read.has_value());
    ASSERT_EQ(read->linhas.size(), 2u);
    ASSERT_EQ(read->linhas[0].produto, QStringLiteral("pizza"));
    ASSERT_EQ(read->linhas[0].adicionais.size(), 2u);
    EXPECT_EQ(read->linhas[0].adicionais[0].descricao, QStringLiteral("azeitona"));  // ordered by descricao

    // An update adds a grandchild and removes one; deleting the parent takes every level.
    read->linhas[0].adicionais.push_back({{}, {}, QStringLiteral("catupiry"), 3});
    // Setting the deletion time on a child asks the update to delete it. The count of live extras
    // stays at 3 because one is added and one goes: 3 + 1 - 1. The reads below tell the two apart,
    // with three extras on the first line and none on the second.
    read->linhas[1].adicionais[0].base.dataHoraDeletado = QDateTime::currentDateTime();
    pedidos.update(*read);
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM pedido_linha_adicional WHERE data_hora_deletado IS NULL")), 3);
    auto again = pedidos.getById(id);
    EXPECT_EQ(again->linhas[0].adicionais.size(), 3u);
    EXPECT_TRUE(again->linhas[1].adicionais.empty());
    pedidos.deleteRecord(*again);
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM pedido_linha_adicional WHERE data_hora_deletado IS NULL")), 0);

    // A refused grandchild rolls the whole order back and leaves every record new for a retry.
    PedidoDto ruim;
    ruim.cliente = QStringLiteral("Bia");
    // "bacon" is valid and stands before the refused extra with value -1, so the checks below show
    // that accepted rows vanish too, along with the order and its line.
    ruim.linhas = {{{}, {}, QStringLiteral("lanche"), 1, {{{}, {}, QStringLiteral("bacon"), 2}, {{}, {}, QStringLiteral("erro"), -1}}}};
    EXPECT_THROW(pedidos.save(ruim), AppException);
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM pedido WHERE cliente = 'Bia'")), 0);
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM pedido_linha WHERE produto = 'lanche'")), 0);
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM pedido_linha_adicional WHERE descricao = 'bacon'")), 0);
    // The ids handed out during the failed save must be taken back from the objects as well. A
    // record that kept one would no longer count as new, and the retry would treat it as a row
    // that is already stored.
    EXPECT_TRUE(ruim.base.isNew());
    EXPECT_TRUE(ruim.linhas[0].base.isNew());
    EXPECT_FALSE(ruim.linhas[0].adicionais[0].base.id.has_value());
    // Corrects the same object and saves it again without rebuilding it, which works only because
    // the failed save left every level new.
    ruim.linhas[0].adicionais[1].valor = 1;
    pedidos.save(ruim);
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM pedido_linha_adicional WHERE descricao IN ('bacon', 'erro')")), 2);
}

TEST_F(SchemaFrameworkTest, ChildrenOfManyParentsLoadInOneQueryPerChunkAndChildTable)
{
    // Five more than four full chunks of 500, so the last chunk is a partial one. Orders get 0, 1
    // or 2 lines in turn: the 668 full groups of three give 3 lines each, 2,004 in all, and order
    // 2004 has none. That makes a fifth, partial chunk for the lines too.
    constexpr int kPedidos = 2005;
    PedidoRepositoryLocal pedidos;
    {
        // All the orders share this transaction through saveInTransaction, so they are committed
        // once and not one by one.
        Transaction txn(db());
        for (int i = 0; i < kPedidos; ++i) {
            PedidoDto p;
            p.cliente = QStringLiteral("c%1").arg(i);
            // Every third order has no line, so empty lists are filled too.
            for (int l = 0; l < i % 3; ++l)
                p.linhas.push_back({{}, {}, QStringLiteral("p%1-%2").arg(i).arg(l), 1.0 + l,
                                    {{{}, {}, QStringLiteral("a%1-%2").arg(i).arg(l), 1}}});
            pedidos.saveInTransaction(p, txn);
        }
        txn.commit();
    }
    std::vector<PedidoDto> all;
    {
        // Lives only in this block, so the inserts above and the queries after it are not counted.
        StatementLog log(db());
        all = pedidos.getAll();
        EXPECT_EQ(log.count(QStringLiteral("SELECT * FROM pedido ")), 1);
        EXPECT_EQ(log.count(QStringLiteral("SELECT * FROM pedido_linha ")), 5);           // 2,005 parents in chunks of 500
        EXPECT_EQ(log.count(QStringLiteral("SELECT * FROM pedido_linha_adicional ")), 5);  // 2,004 lines
    }
    ASSERT_EQ(all.size(), static_cast<size_t>(kPedidos));
    int checked = 0;
    for (const PedidoDto& p : all) {
        // Recovers the number from the name, so the check does not depend on the order in which
        // the orders are returned. "c17" gives 17, and 17 % 3 means two lines, "p17-0" and
        // "p17-1".
        const int i = p.cliente.mid(1).toInt();
        ASSERT_EQ(p.linhas.size(), static_cast<size_t>(i % 3)) << i;
        for (size_t l = 0; l < p.linhas.size(); ++l) {
            EXPECT_EQ(p.linhas[l].produto, QStringLiteral("p%1-%2").arg(i).arg(l));
            // Guards against children landing on the wrong parent when one query loads the lines
            // of many orders at once.
            EXPECT_EQ(p.linhas[l].idPedido, *p.base.id);
            ASSERT_EQ(p.linhas[l].adicionais.size(), 1u);
            EXPECT_EQ(p.linhas[l].adicionais[0].descricao, QStringLiteral("a%1-%2").arg(i).arg(l));
            ++checked;
        }
    }
    EXPECT_EQ(checked, 2004);

    // The test predicate sees complete records.
    auto comDuas = pedidos.getAll({}, [](const PedidoDto& p) { return p.linhas.size() == 2; });
    // Orders 2, 5, 8 and so on up to 2003 have two lines, which is (2003 - 2) / 3 + 1 = 668. If
    // the predicate ran before the lines were attached, it would find none.
    EXPECT_EQ(comDuas.size(), 668u);
}

TEST_F(SchemaFrameworkTest, StatementCacheEvictsTheLeastRecentlyUsed)
{
    Database& d = db();
    d.setStatementCacheCapacity(3);
    const QString a = QStringLiteral("SELECT 1"), b = QStringLiteral("SELECT 2"), c = QStringLiteral("SELECT 3"),
                  e = QStringLiteral("SELECT 4");
    // Fills the cache exactly, with a as the oldest entry. Without the extra use of a that
    // follows, a and not b would be the one dropped for the fourth statement.
    for (const QString& s : {a, b, c}) d.scalar(s);
    EXPECT_EQ(d.cachedStatementCount(), 3u);
    d.scalar(a);  // a is now the most recent; b the least
    d.scalar(e);
    EXPECT_TRUE(d.isStatementCached(a));
    EXPECT_FALSE(d.isStatementCached(b));
    EXPECT_TRUE(d.isStatementCached(c));
    EXPECT_TRUE(d.isStatementCached(e));
    EXPECT_EQ(d.cachedStatementCount(), 3u);

    // Schema statements are not kept; a smaller capacity drops the oldest at once.
    d.execute(QStringLiteral("CREATE TABLE passageira (x)"));
    EXPECT_FALSE(d.isStatementCached(QStringLiteral("CREATE TABLE passageira (x)")));
    // The order from oldest to newest is now c, a, e, so only e may remain. That it does also
    // shows that asking isStatementCached does not count as a use and that the CREATE TABLE above
    // did not empty the cache.
    d.setStatementCacheCapacity(1);
    EXPECT_EQ(d.cachedStatementCount(), 1u);
    EXPECT_TRUE(d.isStatementCached(e));
    d.setStatementCacheCapacity(Database::kDefaultStatementCacheCapacity);
    // Runs 300 different texts, "SELECT 4" among them already cached. The check holds only while
    // the default capacity is at most 300; a larger default needs a longer loop.
    for (int i = 0; i < 300; ++i) d.scalar(QStringLiteral("SELECT %1").arg(i));
    EXPECT_EQ(d.cachedStatementCount(), Database::kDefaultStatementCacheCapacity);
}


// The cursor's typed reads give what a Row's value gives, for every storage class, non-ASCII
// text and a column past the end included.
TEST_F(SchemaFrameworkTest, CursorReadsAgreeWithTheRowForEveryStorageClass)
{
    // One column for each case: non-ASCII text, an integer, a real, a real without a fraction, a
    // blob, NULL and an empty string. The 1.0 is there because it must not be taken for an
    // integer.
    const QString sql = QStringLiteral("SELECT 'ação ✓', 42, 2.5, 1.0, x'6869', NULL, ''");
    std::vector<Row> rows = db().query(sql);
    ASSERT_EQ(rows.size(), 1u);
    const Row& row = rows.front();
    int vistos = 0;
    db().forEachCursor(sql, {}, [&](const RowCursor& c) {
        ++vistos;
        EXPECT_EQ(c.columnCount(), 7);
        // Goes one past the last column on purpose. Index 7 must behave like the NULL at index 5:
        // a null value, an empty text, no optional text and the fallback number.
        for (int i = 0; i <= 7; ++i) {
            EXPECT_EQ(c.value(i), row.value(i)) << i;
            EXPECT_EQ(c.isNull(i), row.value(i).isNull()) << i;
            EXPECT_EQ(c.text(i), row.value(i).toString()) << i;
            EXPECT_EQ(c.optText(i).has_value(), !row.value(i).isNull()) << i;
            // The fallback -9 is for NULL or a missing column only. Text that is no number gives
            // 0, as QVariant converts it, so index 0 must yield 0 and not -9.
            EXPECT_EQ(c.integer(i, -9), row.value(i).isNull() ? -9 : row.value(i).toLongLong()) << i;
            EXPECT_EQ(c.isInteger(i), row.value(i).typeId() == QMetaType::LongLong) << i;
        }
    });
    // The checks above sit in a callback and would pass unnoticed if it were not called, so the
    // count makes sure that one row was seen.
    EXPECT_EQ(vistos, 1);
    EXPECT_EQ(row.value(0).toString(), QStringLiteral("ação ✓"));
    EXPECT_EQ(row.value(4).toByteArray(), QByteArrayLiteral("hi"));
    // An empty string must stay apart from NULL: the text has no characters, yet the value is not
    // null.
    EXPECT_TRUE(row.value(6).toString().isEmpty() && !row.value(6).isNull());
}
// Shared texts read what optText reads, row after row: repeats near and far, texts that take one
// another's slot, long ones kept out, empty apart from NULL, other storage classes as text.
TEST_F(SchemaFrameworkTest, RepeatedTextsReadWhatEachRowHolds)
{
    // Each row takes its kind of value from i % 9. "Bairro 2" appears at row 2 and again at row
    // 335, since the two cycles of 9 and 37 meet every 333 rows, while "São João ✓" repeats every
    // 9 rows. The ELSE branch adds a trailing space, giving texts that differ from the other
    // "Bairro" ones only at the end, and the printf branch gives a text of 45 digits.
    const QString sql = QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 1999) SELECT "
        "CASE i % 9 WHEN 0 THEN NULL WHEN 1 THEN '' WHEN 2 THEN 'Bairro ' || (i % 37) WHEN 3 THEN 'Único ' || i "
        "WHEN 4 THEN i % 5 WHEN 5 THEN printf('%.45d', i % 3) WHEN 6 THEN 'São João ✓' WHEN 7 THEN 2.5 "
        "ELSE 'Bairro ' || (i % 37) || ' ' END FROM n");
    // One reader serves the whole query, because what it remembers from earlier rows is what could
    // make a later row read wrongly. optText, read from the same cursor, is the reference.
    TextosRepetidos textos;
    int linhas = 0;
    db().forEachCursor(sql, {}, [&](const RowCursor& c) {
        const std::optional<QString> esperado = c.optText(0);
        const std::optional<QString> lido = textos.ler(c, 0);
        // A failed ASSERT inside the lambda leaves only the lambda, so the remaining rows are
        // still visited. The failing row is then not counted and the total below fails as well.
        ASSERT_EQ(lido.has_value(), esperado.has_value()) << linhas;
        if (esperado) {
            EXPECT_EQ(*lido, *esperado) << linhas;
            // Two QStrings compare equal when one is null and the other empty, so this difference
            // needs a check of its own.
            EXPECT_EQ(lido->isNull(), esperado->isNull()) << linhas;
        }
        ++linhas;
    });
    EXPECT_EQ(linhas, 2000);
}

TEST_F(SchemaFrameworkTest, OrderingColumnsAreReadOncePerTableUntilTheSchemaChanges)
{
    ItemRepositoryLocal itens;
    QueryOptions o;
    o.orderBy = QStringLiteral("descricao");
    {
        StatementLog log(db());
        // Five sorted reads may ask for the table's columns just once, so the list has to be
        // remembered between calls.
        for (int i = 0; i < 5; ++i) itens.getAll(o);
        EXPECT_EQ(log.count(QStringLiteral("SELECT name FROM pragma_table_info")), 1);
    }
    o.orderBy = QStringLiteral("nova");
    // The sort column is checked against the table's own columns, so an unknown name is refused
    // with an ArgumentError before it can become part of the SQL.
    EXPECT_THROW(itens.getAll(o), ArgumentError);
    db().execute(QStringLiteral("ALTER TABLE item ADD COLUMN nova TEXT"));
    // Passes only if the remembered column list is dropped when the table changes; with the old
    // list "nova" would still be refused.
    EXPECT_NO_THROW(itens.getAll(o));
}

// ---- completion at open -------------------------------------------------------------------

namespace {

class CompletionTest : public SchemaFrameworkTest {
protected:
    void SetUp() override
    {
        SchemaFrameworkTest::SetUp();
        // Replaces the source of the city rows with a single known row, so that a test can tell by
        // a count of 1 that a recreated cidade table was filled again.
        CreationBatch::setCityRowsSource([] {
            return std::vector<Batch::Statement>{
                {QStringLiteral("REPLACE INTO cidade (id_cidade, codigo_cidade, descricao, sigla_estado) VALUES (?, ?, ?, ?)"),
                 {QStringLiteral("c1"), 4205407, QStringLiteral("Florianópolis"), QStringLiteral("SC")}}};
        });
    }
    // Only closes the shared connection. The next call to db() opens the file again, and the
    // completion runs then, so a test can alter the file in between with a Database of its own.
    void reopen() { SQFLiteHelper::closeDb(); }
    // The schema part of a dump: what a fresh file and a completed one must share.
    static QString schemaOf(Database& d)
    {
        // Sorted by type and name because a recreated object takes a new place in sqlite_master,
        // and the stored order would then differ although the schema is the same. The table with
        // the schema id and SQLite's internal objects are left out.
        QString out;
        for (const Row& row : d.query(QStringLiteral("SELECT type, name, sql FROM sqlite_master WHERE name <> 'esquema_banco' "
                                                     "AND name NOT LIKE 'sqlite_%' ORDER BY type, name")))
            out += row.text(u"type") + QLatin1Char(' ') + row.text(u"name") + QStringLiteral(": ") + row.text(u"sql") + QLatin1Char('\n');
        return out;
    }
    // The table name is put into the text because SQL cannot bind a name as a parameter. Sorting
    // by rowid keeps the order of insertion, so rows that were deleted and written again in
    // another order would show.
    static QString rowsOf(Database& d, const QString& table)
    {
        QStringList out;
        for (const Row& row : d.query(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(table))) {
            QStringList v;
            for (const QVariant& x : row.values()) v << (x.isNull() ? QStringLiteral("NULL") : x.toString());
            out << v.join(QLatin1Char('|'));
        }
        return out.join(QLatin1Char('\n'));
    }
};

}  // namespace

TEST_F(CompletionTest, MissingTablesIndexesAndTriggersComeBackAndNothingElseIsTouched)
{
    const QString fresh = schemaOf(db());
    // Makes sure the reference really contains the test tables; two schemas that both lacked them
    // would compare equal below.
    ASSERT_TRUE(fresh.contains(QStringLiteral("pedido_linha_adicional")));
    EXPECT_EQ(SchemaCompletion::storedSchemaId(db()), SchemaCompletion::buildSchemaId());
    PedidoRepositoryLocal pedidos;
    PedidoDto p;
    p.cliente = QStringLiteral("Ana");
    p.linhas = {{{}, {}, QStringLiteral("pizza"), 1, {}}};
    pedidos.save(p);
    ItemDto item{{}, QStringLiteral("1"), QStringLiteral("Pão"), 2};
    ItemRepositoryLocal().save(item);
    const QString appConfigBefore = rowsOf(db(), QStringLiteral("app_config"));
    const QString pedidosBefore = rowsOf(db(), QStringLiteral("pedido")) + rowsOf(db(), QStringLiteral("pedido_linha"));
    const QString cidadeTrigger =
        db().scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'cidade_update_validate'")).toString();
    reopen();

    // What an earlier build left: tables, an index and triggers missing, same schema id.
    {
        // Opens the file directly and not through db(), so the objects stay dropped until the
        // shared connection is opened again. Dropping cidade also takes its triggers with it,
        // which is why the text of one was saved above.
        Database raw(SQFLiteHelper::getPath());
        raw.executeScript(QStringLiteral("DROP TABLE pedido_linha_adicional; DROP TABLE app_config_default_uf; DROP TABLE cidade; "
                                         "DROP INDEX pedido_linha_id_pedido; DROP INDEX tipos_situacao; "
                                         "DROP TRIGGER item_insert_validate;"));
        // The version number does not change when objects are dropped, so it cannot tell that the
        // file is incomplete. The completion has to compare the objects themselves.
        EXPECT_EQ(raw.userVersion(), 123);
    }
    // This call reopens the file and with it runs the completion; the checks below look at the
    // result.
    Database& d = db();
    EXPECT_EQ(schemaOf(d), fresh);
    EXPECT_EQ(rowsOf(d, QStringLiteral("app_config")), appConfigBefore);
    EXPECT_EQ(rowsOf(d, QStringLiteral("pedido")) + rowsOf(d, QStringLiteral("pedido_linha")), pedidosBefore);
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM app_config_default_uf")), 27);  // seed rows of the new table
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM cidade")), 1);                  // city rows with their table
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM item")), 1);
    EXPECT_EQ(d.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'cidade_update_validate'")).toString(), cidadeTrigger);
    EXPECT_EQ(d.userVersion(), 123);
    // SQLite keeps this setting per connection and not in the file, so it must be on again after
    // the completion has finished.
    EXPECT_EQ(rows(QStringLiteral("PRAGMA foreign_keys")), 1);
    EXPECT_TRUE(d.query(QStringLiteral("PRAGMA foreign_key_check")).empty());
    ItemDto negativo{{}, QStringLiteral("2"), QStringLiteral("x"), -1};
    EXPECT_THROW(ItemRepositoryLocal().save(negativo), AppException);  // its trigger is back

    // A second start changes nothing at all.
    const QString completed = catalogue::dump(d);
    reopen();
    EXPECT_EQ(catalogue::dump(db()), completed);
}

TEST_F(CompletionTest, ADifferentSchemaIdRecreatesEveryTriggerAndTheSameIdKeepsThem)
{
    const QString built = db().scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'item_insert_validate'")).toString();
    reopen();
    // Has the name of the real trigger but a body that checks nothing, so its text alone tells
    // whether the trigger was kept or rebuilt.
    const QString old = QStringLiteral("CREATE TRIGGER item_insert_validate BEFORE INSERT ON item BEGIN SELECT 1; END");
    // Alters the file while the shared connection is closed, so reopen() has to come before each
    // use. With changeId the stored schema id is overwritten too, and that is the only difference
    // between the two runs.
    auto tamper = [&](bool changeId) {
        Database raw(SQFLiteHelper::getPath());
        raw.executeScript(QStringLiteral("DROP TRIGGER item_insert_validate; ") + old + QStringLiteral(";"));
        // A trigger of a module this build no longer has.
        raw.executeScript(QStringLiteral("CREATE TRIGGER IF NOT EXISTS antigo_gatilho AFTER INSERT ON item BEGIN SELECT 1; END;"));
        if (changeId) raw.execute(QStringLiteral("UPDATE esquema_banco SET valor = 'de outra versao'"));
    };
    // The first call after a close also reopens the file through db() and so runs the completion.
    // It returns an empty string when no object has that name.
    auto triggerSql = [&](const char* name) {
        return db().scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = ?"), {QString::fromLatin1(name)}).toString();
    };

    tamper(false);
    EXPECT_EQ(triggerSql("item_insert_validate"), old);  // same id: existing triggers are left as they are
    EXPECT_FALSE(triggerSql("antigo_gatilho").isEmpty());
    reopen();

    tamper(true);
    EXPECT_EQ(triggerSql("item_insert_validate"), built);
    EXPECT_TRUE(triggerSql("antigo_gatilho").isEmpty());
    EXPECT_EQ(SchemaCompletion::storedSchemaId(db()), SchemaCompletion::buildSchemaId());
    // A trigger that was not altered must also be there after the rebuild, so recreating does not
    // stop at the ones that differ.
    EXPECT_EQ(triggerSql("cidade_insert_validate").isEmpty(), false);
    reopen();

    // A file of an earlier build without any schema id has its triggers rebuilt too.
    {
        // Without the table there is no stored id to compare, which must count as a different id,
        // and the table has to be created again with the current one.
        Database raw(SQFLiteHelper::getPath());
        raw.executeScript(QStringLiteral("DROP TABLE esquema_banco; DROP TRIGGER item_insert_validate; ") + old + QStringLiteral(";"));
    }
    EXPECT_EQ(triggerSql("item_insert_validate"), built);
    EXPECT_EQ(SchemaCompletion::storedSchemaId(db()), SchemaCompletion::buildSchemaId());
}

// Works on text alone, so it uses no fixture and opens no database.
TEST(SchemaCompletionNames, CreatedByReadsKindAndName)
{
    // The cases cover lower case and leading spaces, the words between CREATE and the kind
    // (UNIQUE, TEMP), an optional IF NOT EXISTS, and names in double quotes or brackets, which
    // come back without them and may contain a space. A statement that creates nothing gives an
    // empty kind and name.
    struct Case {
        const char* sql;
        const char* kind;
        const char* name;
    } cases[] = {
        {"CREATE TABLE cidade (id_cidade TEXT)", "table", "cidade"},
        {"  create table if not exists \"venda item\" (x)", "table", "venda item"},
        {"CREATE UNIQUE INDEX idx_a ON a (x)", "index", "idx_a"},
        {"CREATE INDEX IF NOT EXISTS [idx b] ON b (x)", "index", "idx b"},
        {"CREATE TRIGGER t_1 AFTER UPDATE ON a BEGIN SELECT 1; END", "trigger", "t_1"},
        {"CREATE TEMP VIEW v AS SELECT 1", "view", "v"},
        {"INSERT INTO a VALUES (1)", "", ""},
        {"UPDATE app_config SET serial_hardware = ?", "", ""},
    };
    for (const Case& c : cases) {
        const auto got = SchemaCompletion::createdBy(QString::fromLatin1(c.sql));
        EXPECT_EQ(got.kind, QString::fromLatin1(c.kind)) << c.sql;
        EXPECT_EQ(got.name, QString::fromLatin1(c.name)) << c.sql;
    }
}

TEST_F(SchemaFrameworkTest, CatalogueCheckerReportsEachDifference)
{
    Database& d = db();
    // Columns are listed in table order as name, type and whether NOT NULL is expected, false when
    // left out. The last list holds the indexes.
    const std::vector<catalogue::Table> expected = {
        {QStringLiteral("item"),
         {{QStringLiteral("id_item"), QStringLiteral("TEXT"), true},
          {QStringLiteral("data_hora_criado"), QStringLiteral("TEXT")},
          {QStringLiteral("data_hora_deletado"), QStringLiteral("TEXT")},
          {QStringLiteral("data_hora_ultima_alteracao"), QStringLiteral("TEXT")},
          {QStringLiteral("codigo"), QStringLiteral("TEXT")},
          {QStringLiteral("descricao"), QStringLiteral("TEXT"), true},
          {QStringLiteral("valor"), QStringLiteral("REAL")}},
         {QStringLiteral("item_codigo")}},
    };
    catalogue::Options only;
    // Limits the check to the tables named in the list. The file holds many more, and each would
    // be reported as extra without this.
    only.onlyListed = true;
    EXPECT_EQ(catalogue::differences(d, expected, {QStringLiteral("item_insert_validate")}, only), QStringList());
    catalogue::expectCatalogue(d, expected, {QStringLiteral("item_insert_validate")}, only);

    std::vector<catalogue::Table> wrong = expected;
    // Dropping "valor" from the expectation leaves six columns against the seven in the file, so
    // it is reported as an extra column 7. The next line changes index 5, which the message calls
    // column 6 because it counts from 1.
    wrong[0].columns.pop_back();
    wrong[0].columns[5].notNull = false;
    // Swapping the name gives two messages, one for the expected index that is missing and one for
    // the existing index that was not expected.
    wrong[0].indexes = {QStringLiteral("item_outro")};
    wrong.push_back({QStringLiteral("inexistente"), {}, {}});
    const QStringList diff = catalogue::differences(d, wrong, {QStringLiteral("gatilho_x")}, only);
    // Compared as a whole list, so the order counts as well: columns, then indexes, table by
    // table, and the missing trigger last.
    const QStringList want = {
        QStringLiteral("item, coluna 6: descricao: NOT NULL esperado 0, encontrado 1"),
        QStringLiteral("item, coluna 7: a mais: valor REAL"),
        QStringLiteral("item: índice ausente item_outro"),
        QStringLiteral("item: índice a mais item_codigo"),
        QStringLiteral("tabela ausente: inexistente"),
        QStringLiteral("gatilho ausente: gatilho_x"),
    };
    EXPECT_EQ(diff, want);
    // Without `onlyListed` every other table and trigger of the file is reported, never the schema id table.
    const QStringList all = catalogue::differences(d, expected, {QStringLiteral("item_insert_validate")});
    EXPECT_TRUE(all.contains(QStringLiteral("tabela a mais: pedido")));
    EXPECT_TRUE(all.contains(QStringLiteral("gatilho a mais: cidade_insert_validate")));
    EXPECT_FALSE(all.join(QLatin1Char('\n')).contains(QStringLiteral("esquema_banco")));
}

// The landed tables through the catalogue checker, as the whole-schema test lists all of them.
namespace {
// Derives from DbTest directly, because the tables checked here belong to the application and need
// none of the test tables that SchemaFrameworkTest registers.
class LandedCatalogue : public DbTest {};
}  // namespace

TEST_F(LandedCatalogue, SettingsNcmAndCityTablesAsDeclared)
{
    Database& d = db();
    // Puts the four columns shared by every table in front of the table's own. The id column takes
    // its name from the table, so "cidade" gives "id_cidade".
    auto base = [](const char* table, std::vector<catalogue::Column> own) {
        std::vector<catalogue::Column> all = {{QStringLiteral("id_") + QString::fromLatin1(table), QStringLiteral("TEXT"), true},
                                              {QStringLiteral("data_hora_criado"), QStringLiteral("TEXT")},
                                              {QStringLiteral("data_hora_deletado"), QStringLiteral("TEXT")},
                                              {QStringLiteral("data_hora_ultima_alteracao"), QStringLiteral("TEXT")}};
        all.insert(all.end(), own.begin(), own.end());
        return all;
    };
    const QString text = QStringLiteral("TEXT"), integer = QStringLiteral("INTEGER"), real = QStringLiteral("REAL");
    // An empty index list is a requirement too: an index found on such a table would be reported
    // as extra.
    const std::vector<catalogue::Table> tables = {
        {QStringLiteral("app_config_default_uf"),
         base("app_config_default_uf", {{QStringLiteral("sigla_estado"), text, true},
                                        {QStringLiteral("definir_limite_cpf"), integer, true},
                                        {QStringLiteral("valor_limite_cpf"), real, true}}),
         {}},
        {QStringLiteral("ncm_config"),
         base("ncm_config", {{QStringLiteral("sigla_estado"), text, true},
                             {QStringLiteral("codigo_ncm"), text, true},
                             {QStringLiteral("excecao"), text, true},
                             {QStringLiteral("valor_tributos_nacional_federal"), real},
                             {QStringLiteral("valor_tributos_importados_federal"), real},
                             {QStringLiteral("valor_tributos_estadual"), real},
                             {QStringLiteral("valor_tributos_municipal"), real}}),
         {QStringLiteral("idx_ncm_config_codigo_ncm")}},
        {QStringLiteral("cidade"),
         base("cidade", {{QStringLiteral("codigo_cidade"), integer, true},
                         {QStringLiteral("descricao"), text, true},
                         {QStringLiteral("sigla_estado"), text, true}}),
         {}},
    };
    catalogue::Options only;
    only.onlyListed = true;
    catalogue::expectCatalogue(d,
                               tables,
                               {QStringLiteral("cidade_insert_validate"), QStringLiteral("cidade_update_validate"),
                                QStringLiteral("cidade_delete_validate")},
                               only);
    EXPECT_EQ(d.scalar(QStringLiteral("SELECT COUNT(*) FROM app_config_default_uf")).toInt(), 27);
    EXPECT_TRUE(d.query(QStringLiteral("PRAGMA foreign_key_check")).empty());
    EXPECT_EQ(d.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
}
