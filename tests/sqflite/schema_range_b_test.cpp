// Tables 26-55 of a new database with their indexes, seed rows and triggers, built through the
// real open path.
#include <map>

#include <gtest/gtest.h>

#include "db_test.h"
#include "shared/sqflite/sqflite_utils.h"

namespace {

// Tables of the other ranges that the triggers of this range are created on or read. While a
// slot is still empty in the build, the test puts a stand-in with the columns those triggers
// use in it; once the slot is filled the real table is used.
struct StandIn {
    int order;
    const char* table;
    // One or more statements parted by a semicolon and a space. SetUp cuts the text at exactly
    // that pair, so the pair must not occur inside a literal or a trigger body.
    const char* sql;
};

// The list is built on the first call and then shared by every test. Its columns are the few that
// the triggers and this file's own statements touch; a trigger that starts reading another column
// of these tables needs that column added here too.
const std::vector<StandIn>& standIns()
{
    // The last entry, base_centralizada, also inserts a row. setBase changes that row with an
    // UPDATE and inserts nothing, so without the seed the switch for the queue and the catalogue
    // guards could not be turned on. Its defaults of 0 leave the centralised base inactive until a
    // test calls setBase.
    static const std::vector<StandIn> list = {
        {10, "prod_subgrupo", "CREATE TABLE prod_subgrupo (id_prod_subgrupo TEXT PRIMARY KEY NOT NULL)"},
        {12, "produto",
         "CREATE TABLE produto (id_produto TEXT PRIMARY KEY NOT NULL, data_hora_deletado TEXT, tipo_produto_composicao "
         "INTEGER, vendido_no_catalogo INTEGER, exibido_no_menu_digital INTEGER, vendido_no_ifood INTEGER, qtd_estoque REAL)"},
        {14, "venda",
         "CREATE TABLE venda (id_venda TEXT PRIMARY KEY NOT NULL, data_hora_deletado TEXT, id_dispositivo TEXT, "
         "tipo_venda INTEGER, id_nota_fiscal TEXT)"},
        {17, "suprimento", "CREATE TABLE suprimento (id_suprimento TEXT PRIMARY KEY NOT NULL, id_dispositivo TEXT)"},
        {18, "sangria", "CREATE TABLE sangria (id_sangria TEXT PRIMARY KEY NOT NULL, id_dispositivo TEXT)"},
        {19, "fechamento_caixa", "CREATE TABLE fechamento_caixa (id_fechamento_caixa TEXT PRIMARY KEY NOT NULL, id_dispositivo TEXT)"},
        {20, "fechamento_caixa_forma_pagamento",
         "CREATE TABLE fechamento_caixa_forma_pagamento (id_fechamento_caixa_forma_pagamento TEXT PRIMARY KEY NOT NULL, "
         "id_dispositivo TEXT)"},
        {21, "nota_fiscal", "CREATE TABLE nota_fiscal (id_nota_fiscal TEXT PRIMARY KEY NOT NULL, id_dispositivo TEXT)"},
        {24, "nota_fiscal_inutilizacao",
         "CREATE TABLE nota_fiscal_inutilizacao (id_nota_fiscal_inutilizacao TEXT PRIMARY KEY NOT NULL, id_dispositivo TEXT)"},
        {25, "base_centralizada",
         "CREATE TABLE base_centralizada (id_base_centralizada TEXT PRIMARY KEY NOT NULL, id_dispositivo TEXT, "
         "ativada INTEGER NOT NULL DEFAULT 0, sincronizando INTEGER NOT NULL DEFAULT 0, carga_inicial INTEGER NOT NULL DEFAULT 0); "
         "INSERT INTO base_centralizada (id_base_centralizada, id_dispositivo) "
         "VALUES ('b', '00000000-0000-0000-0000-000000000000')"},
    };
    return list;
}

// Stands for this device: setBase stores it in base_centralizada, and rows carrying the same
// id_dispositivo are the ones expected in the queue.
const QString kEste = QStringLiteral("dddddddd-0000-0000-0000-000000000001");
// Differs from kEste in the last digit alone and stands for some other device, whose rows must
// stay out of the queue.
const QString kOutro = QStringLiteral("dddddddd-0000-0000-0000-000000000002");

// Fixture shared by all the tests below. SetUp fills the empty table slots, and the helpers then
// write rows, read back the queue and turn a refused statement into its message. All of them work
// on the same db(), so what one statement stores is seen by the next.
class SchemaRangeBTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        for (const StandIn& s : standIns()) {
            // A table that already has a step keeps it, so the real definition is tested wherever
            // there is one.
            if (CreationBatch::hasTable(s.table)) continue;
            // The text is converted here and captured by value, so the step owns its copy when it
            // runs later, after this loop has ended.
            const QString sql = QString::fromUtf8(s.sql);
            CreationBatch::setTableStep(s.order, [sql](Batch& b) {
                // The base_centralizada text gives two statements, the CREATE TABLE and the INSERT
                // of its row, added in that order. The other texts hold no such separator and give
                // one statement each.
                for (const QString& statement : sql.split(QStringLiteral("; "))) b.add(statement);
            });
        }
    }

    // Inserts a row with the given values; NOT NULL columns without a default that the test
    // does not care about get a filler of their type, so the row fits the real table too.
    void insert(const QString& table, const ColumnValues& given)
    {
        // The three lists grow in step: entry n of columns, marks and args belongs to the same
        // column. The given values come first and the fillers follow.
        QStringList columns, marks;
        QVariantList args;
        for (const auto& [column, value] : given) {
            columns << column;
            marks << QStringLiteral("?");
            args << value;
        }
        for (const Row& c : db().query(QStringLiteral("PRAGMA table_xinfo(%1)").arg(table))) {
            const QString name = c.text(u"name");
            // A column is left out of the statement if the test gave it, if it may be NULL, or if
            // it has a default. Leaving it out lets the default apply, which is how the tests see
            // defaults such as the one of id_dispositivo in prod_ajuste_estoque.
            if (findColumn(given, name) || c.integer(u"notnull") == 0 || !c.isNull(u"dflt_value")) continue;
            // A lone INTEGER primary key is the rowid in SQLite and gets its value by itself. A
            // TEXT key that the test did not give falls through and receives a filler.
            if (c.integer(u"pk") == 1 && c.text(u"type") == QLatin1String("INTEGER")) continue;
            const QString type = c.text(u"type");
            columns << name;
            marks << QStringLiteral("?");
            // Matching on a part of the type covers both spellings in the schema: INTEGER, and the
            // plain INT of dia_da_semana. The types REAL and DOUBLE are compared whole in the next
            // branch, so a type with a length or precision would fall to the text filler.
            if (type.contains(QLatin1String("INT")))
                args << ++filler_;  // distinct, for unique indexes over numbers
            else if (type == QLatin1String("REAL") || type == QLatin1String("DOUBLE"))
                args << 1.0;
            else
                args << QStringLiteral("%1-%2").arg(name).arg(++filler_);
        }
        // Table and column names cannot be bound as parameters, so they are put into the text,
        // while the values are bound. For two columns the text ends in VALUES (?,?). An error here
        // is not caught, so a setup row that a trigger refuses ends the test.
        db().execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, columns.join(u','), marks.join(u',')), args);
    }

    // The message a statement fails with, empty when it succeeds.
    QString failureOf(const QString& sql, const QVariantList& args = {})
    {
        // A statement that succeeds keeps its effect on the database, so later checks build on it;
        // a refused one leaves no row behind. Exceptions of other types are not caught and fail
        // the test.
        try {
            db().execute(sql, args);
        } catch (const SqliteException& e) {
            // The trigger's own message is returned unchanged, and the tests compare it whole,
            // accents and full stop included.
            return e.message();
        }
        return {};
    }

    // Sets the three values the triggers consult. Both ativada and carga_inicial must be 1 before
    // changes are queued, and idDispositivo says which device counts as this one.
    void setBase(int ativada, int cargaInicial, const QString& idDispositivo)
    {
        // There is no WHERE, so the row needs no known id. The UPDATE adds nothing to an empty
        // table: it depends on the row being there already.
        db().execute(QStringLiteral("UPDATE base_centralizada SET ativada = ?, carga_inicial = ?, id_dispositivo = ?"),
                     {ativada, cargaInicial, idDispositivo});
    }

    // Returns the queued changes as "entity id operation", such as "sangria x-sangria insert", and
    // empties the queue. Each call therefore shows what was queued since the one before, and a
    // test may also call it just to drop entries it does not want to check.
    QStringList queue()
    {
        QStringList rows;
        // Sorting by the integer key gives the order in which the triggers wrote the entries,
        // which matters where one check expects an insert followed by an update.
        for (const Row& r : db().query(QStringLiteral(
                 "SELECT nome_entidade, id_entidade, operacao FROM sincronizacao ORDER BY id_sincronizacao")))
            rows << r.text(u"nome_entidade") + u' ' + r.text(u"id_entidade") + u' ' + r.text(u"operacao");
        // The delete comes after the rows have been copied into the list. Without it, entries
        // already checked would turn up again in the next comparison.
        db().execute(QStringLiteral("DELETE FROM sincronizacao"));
        return rows;
    }

    // Rows the trigger tests write are outside the foreign keys' concern.
    void withoutForeignKeys() { db().executeScript(QStringLiteral("PRAGMA foreign_keys = OFF;")); }

private:
    // Counter behind the fillers of insert(), used for numbers and texts alike, so no value
    // repeats within a test. The framework makes a new fixture object for each test, so it starts
    // again from 0.
    int filler_ = 0;
};

// The four leading columns shared by most of the tables, in the notation of Expected.
// base("prod_foto") starts with "id_prod_foto TEXT PK NN". The order counts, because the whole
// list is compared as one text.
QString base(const char* table)
{
    return QStringLiteral("id_%1 TEXT PK NN, data_hora_criado TEXT, data_hora_deletado TEXT, data_hora_ultima_alteracao TEXT")
        .arg(QLatin1String(table));
}
// Same four columns with the last two swapped: here data_hora_ultima_alteracao comes before
// data_hora_deletado. The operador, permissoes_operadores, login and log_autenticacao tables have
// this order, and using base() for them would fail the comparison.
QString baseOperador(const char* table)
{
    return QStringLiteral("id_%1 TEXT PK NN, data_hora_criado TEXT, data_hora_ultima_alteracao TEXT, data_hora_deletado TEXT")
        .arg(QLatin1String(table));
}

// Each table's columns as "name TYPE [PK] [NN] [=default]", and its foreign keys as
// "column>table.column".
struct Expected {
    const char* table;
    QString columns;
    // Both sides are sorted before they are compared, so these may be listed in any order. An
    // empty list is a check too: the table must then have no foreign key.
    QStringList references;
};

// The 30 tables of the range, one entry for each. Two tests walk this list: one compares columns
// and foreign keys, the other counts rows. A table added here is therefore also expected to be
// empty in a new database unless the counting test names it.
std::vector<Expected> expectedTables()
{
    // The quotes are part of the value, because SQLite reports a default as the SQL text it was
    // declared with. The same holds for '[0, 1]' further down, whose inner comma does no harm
    // since the lists are compared whole and not split.
    const QString zero = QStringLiteral("'00000000-0000-0000-0000-000000000000'");
    return {
        {"sincronizacao",
         QStringLiteral("id_sincronizacao INTEGER PK NN, nome_entidade TEXT, id_entidade TEXT, operacao TEXT, data_hora TEXT"),
         {}},
        {"config_ifood",
         base("config_ifood") + QStringLiteral(", aceitar_pedido_automaticamente INTEGER, access_token TEXT NN, "
                                               "refresh_token TEXT NN, merchant_id TEXT, catalog_id TEXT, "
                                               "ifood_habilitado INTEGER NN =1, id_dispositivo_polling TEXT NN =%1, "
                                               "aviso_sonoro INTEGER NN =0, aviso_sonoro_continuo INTEGER NN =0, "
                                               "notificacao_habilitada INTEGER NN =0").arg(zero),
         {}},
        {"integracoes_pedido_error",
         base("integracoes_pedido_error") +
             QStringLiteral(", id_pedido TEXT NN, integrador INTEGER NN, json TEXT NN, error TEXT NN"),
         {}},
        {"taxa_delivery", base("taxa_delivery") + QStringLiteral(", nome TEXT NN, valor REAL NN =0"), {}},
        {"prod_complemento",
         base("prod_complemento") + QStringLiteral(", nome TEXT NN, limite_minimo REAL =1, limite_maximo REAL =1, "
                                                   "id_prod_subgrupo TEXT NN, id_prod_complemento_ifood TEXT, "
                                                   "tipo_complemento INTEGER NN =1"),
         {QStringLiteral("id_prod_subgrupo>prod_subgrupo.id_prod_subgrupo")}},
        {"prod_complemento_item",
         base("prod_complemento_item") + QStringLiteral(", descricao TEXT NN, preco REAL =0, id_prod_complemento TEXT NN, "
                                                        "id_prod_complemento_item_ifood TEXT"),
         {QStringLiteral("id_prod_complemento>prod_complemento.id_prod_complemento")}},
        {"venda_item_complemento_item",
         base("venda_item_complemento_item") +
             QStringLiteral(", id_venda_item TEXT NN, id_prod_complemento TEXT, descricao TEXT, preco REAL, "
                            "descricao_complemento TEXT, limite_minimo_complemento DOUBLE, limite_maximo_complemento DOUBLE"),
         {QStringLiteral("id_venda_item>venda_item.id_venda_item"),
          QStringLiteral("id_prod_complemento>prod_complemento.id_prod_complemento")}},
        {"financeiro_config",
         base("financeiro_config") + QStringLiteral(", tipo_juros INTEGER NN =0, juros_percentual REAL NN =0, "
                                                    "multa_percentual REAL NN =0, carencia INTEGER NN =0"),
         {}},
        {"conta_pagar_receber",
         base("conta_pagar_receber") + QStringLiteral(", tipo_conta INTEGER NN, id_cliente TEXT, id_venda TEXT, "
                                                      "id_venda_forma_pagamento TEXT, positiva_negativa INTEGER NN, "
                                                      "valor REAL NN, vencimento TEXT, documento TEXT"),
         {QStringLiteral("id_cliente>cliente.id_cliente"), QStringLiteral("id_venda>venda.id_venda"),
          QStringLiteral("id_venda_forma_pagamento>venda_forma_pagamento.id_venda_forma_pagamento")}},
        {"recebimento_pagamento",
         base("recebimento_pagamento") +
             QStringLiteral(", id_venda TEXT NN, id_conta_pagar_receber TEXT NN, valor REAL NN, carencia INTEGER NN, "
                            "tipo_juros INTEGER NN, juros_percentual REAL NN, juros_reais REAL NN, multa_percentual REAL NN, "
                            "multa_reais REAL NN, valor_liquido REAL NN, data_liquidacao TEXT NN, valor_liquidado REAL NN"),
         {QStringLiteral("id_venda>venda.id_venda"),
          QStringLiteral("id_conta_pagar_receber>conta_pagar_receber.id_conta_pagar_receber")}},
        {"sincronizacao_ifood",
         QStringLiteral("id_sincronizacao_ifood INTEGER PK NN, nome_entidade TEXT NN, id_entidade TEXT NN"),
         {}},
        {"dispositivo_cliente",
         base("dispositivo_cliente") + QStringLiteral(", codigo_dispositivo INTEGER NN =1, nome TEXT NN, "
                                                      "id_dispositivo TEXT NN, numero_serie_nfce INTEGER"),
         {}},
        {"config_pix",
         base("config_pix") + QStringLiteral(", chave_pix TEXT, cidade TEXT, titular_conta TEXT, descricao TEXT, "
                                             "caixa_habilitado INTEGER NN =0, catalogo_habilitado INTEGER NN =0, "
                                             "tipo_chave INTEGER NN"),
         {}},
        {"prod_ajuste_estoque",
         base("prod_ajuste_estoque") + QStringLiteral(", id_produto TEXT NN, id_dispositivo TEXT NN =%1, "
                                                      "qtd_ajuste DOUBLE NN, id_entrada TEXT").arg(zero),
         {QStringLiteral("id_produto>produto.id_produto"), QStringLiteral("id_entrada>entrada.id_entrada")}},
        {"config_catalogo",
         base("config_catalogo") +
             QStringLiteral(", catalogo_habilitado INTEGER NN =0, menu_digital_habilitado INTEGER NN =0, "
                            "cor_primaria TEXT NN, cor_secundaria TEXT NN, areas_atendidas TEXT, logo BLOB, subdominio TEXT, "
                            "mostrar_taxas_delivery INTEGER NN =0, enviar_pedido_pelo_whatsapp INTEGER NN =1, "
                            "bloquear_pedidos_fora_do_horario INTEGER NN =0, ultimo_id_pedido_importado INTEGER NN =0, "
                            "id_dispositivo_polling TEXT NN =%1, aviso_sonoro INTEGER NN =0, "
                            "aviso_sonoro_continuo INTEGER NN =0, notificacao_habilitada INTEGER NN =0, "
                            "pedidos_menu_digital_habilitado INTEGER NN =0, opcao_entrega INTEGER NN =3, "
                            "formas_pagamento_entrega_retirada TEXT NN ='[0, 1]'").arg(zero),
         {}},
        {"config_catalogo_horario_atendimento",
         base("config_catalogo_horario_atendimento") +
             QStringLiteral(", id_config_catalogo TEXT NN, dia_da_semana INT NN, inicio TEXT, fim TEXT"),
         {QStringLiteral("id_config_catalogo>config_catalogo.id_config_catalogo")}},
        {"operador",
         baseOperador("operador") + QStringLiteral(", nome TEXT NN, login TEXT NN, senha TEXT NN, funcao INTEGER NN, "
                                                   "comissao_percentual REAL NN =0"),
         {}},
        {"permissoes_operadores",
         baseOperador("permissoes_operadores") +
             QStringLiteral(", validar_cancelamento INTEGER NN =0, validar_desconto INTEGER NN =0, "
                            "valor_maximo_desconto REAL NN =0, validar_reimpressao_ticket INTEGER NN =1, "
                            "validar_cadastro_item_complemento INTEGER NN =0, "
                            "validar_transferencia_itens_atendimento INTEGER NN =0"),
         {}},
        {"login", baseOperador("login") + QStringLiteral(", id_operador TEXT NN, senha TEXT NN"),
         {QStringLiteral("id_operador>operador.id_operador")}},
        {"log_autenticacao",
         baseOperador("log_autenticacao") +
             QStringLiteral(", id_operador_logado TEXT NN, id_operador_autorizador TEXT, autorizada INTEGER NN =0, "
                            "tipo_autenticacao INTEGER NN, id_dispositivo TEXT, detalhes TEXT"),
         {QStringLiteral("id_operador_logado>operador.id_operador"),
          QStringLiteral("id_operador_autorizador>operador.id_operador")}},
        {"balanca_checkout_config",
         base("balanca_checkout_config") +
             QStringLiteral(", habilitada INTEGER NN =0, modelo_balanca INTEGER, porta TEXT, baud_rate INTEGER, "
                            "bits INTEGER, parity INTEGER, stop_bits INTEGER, sleep INTEGER, tempo_limite INTEGER"),
         {}},
        {"prod_composicao_item",
         base("prod_composicao_item") + QStringLiteral(", id_produto_composto TEXT NN, id_produto_item TEXT NN, "
                                                       "qtd DOUBLE NN, id_topping_pizza_ifood TEXT"),
         {QStringLiteral("id_produto_composto>produto.id_produto"), QStringLiteral("id_produto_item>produto.id_produto")}},
        {"venda_item_composicao",
         base("venda_item_composicao") +
             QStringLiteral(", id_venda TEXT NN, id_produto TEXT NN, descricao TEXT NN, unidade TEXT NN, "
                            "casas_decimais_unidade INTEGER NN, tipo_produto_composicao INTEGER NN, qtd REAL NN, "
                            "valor_unitario REAL NN, valor_total_bruto REAL NN, desconto_percentual REAL NN, "
                            "desconto_reais REAL NN, valor_total_liquido REAL NN, cancelado INTEGER NN, observacao TEXT, "
                            "id_config_ponto_impressao TEXT"),
         {QStringLiteral("id_venda>venda.id_venda"), QStringLiteral("id_produto>produto.id_produto"),
          QStringLiteral("id_config_ponto_impressao>config_ponto_impressao.id_config_ponto_impressao")}},
        {"config_comprovantes",
         base("config_comprovantes") +
             QStringLiteral(", habilitado_cancelamento INTEGER NN, habilitado_carne_pagamento INTEGER NN, "
                            "habilitado_fechamento_caixa INTEGER NN, habilitado_nfce INTEGER NN, "
                            "habilitado_numero_atendimento INTEGER NN, proximo_numero_atendimento INTEGER, "
                            "habilitado_pix INTEGER NN, habilitado_recebimento INTEGER NN, habilitado_sangria INTEGER NN, "
                            "habilitado_suprimento INTEGER NN, habilitado_ticket INTEGER NN, "
                            "habilitado_transacao_pos INTEGER NN, habilitado_venda INTEGER NN, "
                            "habilitado_pedido_atendimento INTEGER NN, habilitado_impressao_logo INTEGER NN"),
         {}},
        {"venda_forma_pagamento_transacao",
         base("venda_forma_pagamento_transacao") +
             QStringLiteral(", id_transacao TEXT NN, codigo_autorizacao TEXT NN, codigo_transacao TEXT, "
                            "nsu_transacao TEXT NN, tipo_parcelamento INTEGER, parcela INTEGER NN, modelo_pos INTEGER, "
                            "id_venda_forma_pagamento TEXT NN, id_config_pagamento_integrado_pos TEXT, "
                            "serial_pagamento_integrado_aplicativo TEXT, data_hora_transacao TEXT, serial_dispositivo TEXT"),
         {QStringLiteral("id_venda_forma_pagamento>venda_forma_pagamento.id_venda_forma_pagamento")}},
        {"prod_preco_plataforma",
         base("prod_preco_plataforma") +
             QStringLiteral(", plataforma_venda INTEGER NN, preco_venda REAL NN =0, id_produto TEXT NN"),
         {QStringLiteral("id_produto>produto.id_produto")}},
        {"prod_foto", base("prod_foto") + QStringLiteral(", id_produto TEXT NN, foto BLOB, principal INTEGER NN =0"),
         {QStringLiteral("id_produto>produto.id_produto")}},
        {"config_mesas_comandas",
         base("config_mesas_comandas") +
             QStringLiteral(", habilitado INTEGER NN =0, tipo_atendimento INTEGER NN =0, pedir_localizacao INTEGER NN =0, "
                            "limite_consumo_habilitado INTEGER NN =0, limite_consumo_valor REAL NN =0"),
         {}},
        {"mesa_config",
         base("mesa_config") + QStringLiteral(", numero INTEGER NN, bloqueada INTEGER NN =0, versao INTEGER NN =1"), {}},
        {"comanda_config", base("comanda_config") + QStringLiteral(", numero INTEGER NN"), {}},
    };
}

const QStringList kTriggers = {
    QStringLiteral("prod_complemento_insert_validate"),
    QStringLiteral("prod_complemento_update_validate"),
    QStringLiteral("prod_complemento_delete_prod_complemento_item"),
    QStringLiteral("prod_complemento_item_insert_validate"),
    QStringLiteral("prod_complemento_item_update_validate"),
    QStringLiteral("sincronizacao_venda_insert"),
    QStringLiteral("sincronizacao_venda_deletada"),
    QStringLiteral("sincronizacao_vincular_venda_nota_fiscal"),
    QStringLiteral("sincronizacao_nota_fiscal_insert"),
    QStringLiteral("sincronizacao_nota_fiscal_update"),
    QStringLiteral("sincronizacao_nota_fiscal_inutilizacao_insert"),
    QStringLiteral("sincronizacao_nota_fiscal_inutilizacao_update"),
    QStringLiteral("sincronizacao_fechamento_caixa_insert"),
    QStringLiteral("sincronizacao_fechamento_caixa_update"),
    QStringLiteral("sincronizacao_fechamento_caixa_forma_pagamento_insert"),
    QStringLiteral("sincronizacao_fechamento_caixa_forma_pagamento_update"),
    QStringLiteral("sincronizacao_sangria_insert"),
    QStringLiteral("sincronizacao_sangria_update"),
    QStringLiteral("sincronizacao_suprimento_insert"),
    QStringLiteral("sincronizacao_suprimento_update"),
    QStringLiteral("sincronizacao_dispositivo_cliente_insert"),
    QStringLiteral("sincronizacao_dispositivo_cliente_update"),
    QStringLiteral("sincronizacao_log_autenticacao_insert"),
    QStringLiteral("sincronizacao_log_autenticacao_update"),
    QStringLiteral("integracoes_pedido_error_insert_validate"),
    QStringLiteral("update_estoque_ajuste_estoque_insert"),
    QStringLiteral("update_estoque_ajuste_estoque_update"),
    QStringLiteral("operador_insert_validate"),
    QStringLiteral("operador_update_validate"),
    QStringLiteral("operador_delete_validate"),
    QStringLiteral("prod_composicao_item_delete_produto_composto"),
    QStringLiteral("prod_composicao_item_delete_produto_item"),
    QStringLiteral("prod_composicao_item_insert"),
    QStringLiteral("prod_preco_diferente_insert"),
    QStringLiteral("prod_preco_diferente_update"),
    QStringLiteral("prod_preco_diferente_delete"),
    QStringLiteral("prod_foto_delete"),
};

}  // namespace

// Rebuilds the text form of each table from what SQLite itself reports and compares it with
// expectedTables(), then checks the indexes, the trigger names and the consistency of the stored
// data. The comparison rests on the schema that results and not on how the CREATE statements are
// written.
TEST_F(SchemaRangeBTest, TablesColumnsReferencesIndexesAndTriggersAreTheDeclaredOnes)
{
    Database& d = db();
    for (const Expected& e : expectedTables()) {
        const QString table = QString::fromLatin1(e.table);
        QStringList columns;
        for (const Row& c : d.query(QStringLiteral("PRAGMA table_xinfo(%1)").arg(table))) {
            // The parts are appended in the fixed order name, type, PK, NN, default. The valor
            // column of taxa_delivery, REAL, required and with default 0, becomes "valor REAL NN
            // =0".
            QString text = c.text(u"name") + u' ' + c.text(u"type");
            // The pk field is the position of the column within the primary key, counted from 1,
            // and 0 for columns outside it. Hence the test against 0.
            if (c.integer(u"pk") != 0) text += QStringLiteral(" PK");
            if (c.integer(u"notnull") != 0) text += QStringLiteral(" NN");
            // A column without a default reports NULL here, which differs from one declared with
            // an empty text. Asking isNull keeps the two apart.
            if (!c.isNull(u"dflt_value")) text += QStringLiteral(" =") + c.text(u"dflt_value");
            columns << text;
        }
        EXPECT_EQ(columns.join(QStringLiteral(", ")), e.columns) << e.table;

        QStringList references;
        for (const Row& f : d.query(QStringLiteral("PRAGMA foreign_key_list(%1)").arg(table))) {
            // Gives, for example, "id_operador>operador.id_operador" for the login table. Two keys
            // to the same parent, as in log_autenticacao, stay distinct through their own column
            // names.
            references << f.text(u"from") + u'>' + f.text(u"table") + u'.' + f.text(u"to");
            // Every foreign key of the range must pass a changed parent id on to its child rows.
            // The action on delete is not compared here.
            EXPECT_EQ(f.text(u"on_update"), QStringLiteral("CASCADE")) << e.table;
        }
        // SQLite does not list the keys in the order they were declared, so both sides are put in
        // the same order first.
        references.sort();
        QStringList expected = e.references;
        expected.sort();
        EXPECT_EQ(references, expected) << e.table;
    }

    std::map<QString, QString> indexes;
    // Indexes that SQLite makes by itself, as for the TEXT primary keys, have no SQL text and are
    // filtered out by the NULL test. What remains are the indexes created by explicit statements
    // on these four tables.
    for (const Row& r : d.query(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL "
                                               "AND tbl_name IN ('venda_item_complemento_item', 'venda_item_composicao', "
                                               "'conta_pagar_receber', 'recebimento_pagamento')")))
        indexes[r.text(u"name")] = r.text(u"sql");
    // The count rules out extra indexes on these tables, while the checks below pin each name.
    // Looking up an absent name with [] adds an empty text, which then fails its endsWith or
    // startsWith check.
    ASSERT_EQ(indexes.size(), 8u);
    // The end of the statement is compared, which fixes the table and the column without depending
    // on how the CREATE INDEX part in front is written.
    EXPECT_TRUE(indexes[QStringLiteral("idx_recebimento_pagamento_id_venda")].endsWith(QStringLiteral("recebimento_pagamento (id_venda)")));
    // This is a partial index: rows without a payment id are left out of it. The WHERE clause is
    // part of what is pinned, so turning it into a full index fails here.
    EXPECT_TRUE(indexes[QStringLiteral("idx_conta_pagar_receber_id_venda_forma_pagamento")].endsWith(
        QStringLiteral("WHERE id_venda_forma_pagamento IS NOT NULL")));
    EXPECT_TRUE(indexes.count(QStringLiteral("idx_conta_pagar_receber_id_cliente")));
    EXPECT_TRUE(indexes[QStringLiteral("idx_conta_pagar_receber_id_venda")].endsWith(QStringLiteral("WHERE id_venda IS NOT NULL")));
    EXPECT_TRUE(indexes.count(QStringLiteral("idx_recebimento_pagamento_id_conta_pagar_receber")));
    EXPECT_TRUE(indexes.count(QStringLiteral("idx_venda_item_complemento_item_id_venda_item")));
    // What is pinned is the indexed column, id_venda. The table has no id_venda_item column, so
    // the name of the index is no guide to what it covers.
    EXPECT_TRUE(indexes[QStringLiteral("idx_venda_item_composicao_id_venda_item")].endsWith(
        QStringLiteral("venda_item_composicao (id_venda)")));
    // The UNIQUE keyword is what matters here: the index is a rule on the data as well as a help
    // for reading.
    EXPECT_TRUE(indexes[QStringLiteral("conta_pagar_receber_venda_forma_pagamento_ukey")].startsWith(
        QStringLiteral("CREATE UNIQUE INDEX")));

    const QStringList triggers = SQFliteUtils::getAllTriggers(d);
    for (const QString& t : kTriggers) EXPECT_TRUE(triggers.contains(t)) << t.toStdString();

    // SQLite answers with the single text "ok" when it finds no problem and with a description of
    // each problem otherwise.
    EXPECT_EQ(d.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    // One row would come back for each stored row whose parent is missing, so an empty result
    // means the seed rows respect the foreign keys.
    EXPECT_TRUE(d.query(QStringLiteral("PRAGMA foreign_key_check")).empty());
}

// Checks the seed rows value by value and then counts the rows of all tables in the range. Foreign
// keys stay on and nothing is inserted, so what is read is exactly what creating the database left
// behind.
TEST_F(SchemaRangeBTest, NewDatabaseHoldsTheDefaultFinancialAndReceiptSettingsAndNothingElse)
{
    Database& d = db();
    const std::vector<Row> financeiro = d.query(QStringLiteral("SELECT * FROM financeiro_config"));
    // A fatal check, because front() on an empty result would be undefined behaviour.
    ASSERT_EQ(financeiro.size(), 1u);
    const Row& f = financeiro.front();
    // The length of an id in the form of kEste: 32 digits and 4 hyphens. The id itself is not
    // compared, just its shape.
    EXPECT_EQ(f.text(u"id_financeiro_config").size(), 36);
    EXPECT_FALSE(f.isNull(u"data_hora_criado"));
    EXPECT_TRUE(f.isNull(u"data_hora_deletado"));
    // The expected value is 0, so -1 is passed as the fallback: a column that could not be read
    // would then not be mistaken for a stored 0. The checks below do the same.
    EXPECT_EQ(f.integer(u"tipo_juros", -1), 0);
    EXPECT_EQ(f.real(u"juros_percentual", -1), 0.0);
    EXPECT_EQ(f.real(u"multa_percentual", -1), 0.0);
    EXPECT_EQ(f.integer(u"carencia", -1), 0);

    const std::vector<Row> comprovantes = d.query(QStringLiteral("SELECT * FROM config_comprovantes"));
    ASSERT_EQ(comprovantes.size(), 1u);
    const Row& c = comprovantes.front();
    EXPECT_EQ(c.text(u"id_config_comprovantes").size(), 36);
    EXPECT_FALSE(c.isNull(u"data_hora_criado"));
    EXPECT_TRUE(c.isNull(u"data_hora_ultima_alteracao"));
    // No next number is set, in line with habilitado_numero_atendimento being 0 in the map below.
    EXPECT_TRUE(c.isNull(u"proximo_numero_atendimento"));
    // These columns are required and have no default in the schema, so the values can come from
    // nowhere but the seed statement. Three start switched off: the attendance number, the ticket
    // and the printed logo. A new flag column needs its own entry here to be checked.
    const std::map<QString, int> flags = {
        {QStringLiteral("habilitado_cancelamento"), 1},       {QStringLiteral("habilitado_carne_pagamento"), 1},
        {QStringLiteral("habilitado_fechamento_caixa"), 1},   {QStringLiteral("habilitado_nfce"), 1},
        {QStringLiteral("habilitado_numero_atendimento"), 0}, {QStringLiteral("habilitado_pix"), 1},
        {QStringLiteral("habilitado_recebimento"), 1},        {QStringLiteral("habilitado_sangria"), 1},
        {QStringLiteral("habilitado_suprimento"), 1},         {QStringLiteral("habilitado_ticket"), 0},
        {QStringLiteral("habilitado_transacao_pos"), 1},      {QStringLiteral("habilitado_venda"), 1},
        {QStringLiteral("habilitado_pedido_atendimento"), 1}, {QStringLiteral("habilitado_impressao_logo"), 0},
    };
    for (const auto& [column, value] : flags) EXPECT_EQ(c.integer(column, -1), value) << column.toStdString();

    for (const Expected& e : expectedTables()) {
        const QString table = QString::fromLatin1(e.table);
        // The two settings tables hold one row each and the others none. This includes
        // sincronizacao, so writing the seed rows must not queue anything.
        const int expected = table == QLatin1String("financeiro_config") || table == QLatin1String("config_comprovantes") ? 1 : 0;
        EXPECT_EQ(d.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt(), expected) << e.table;
    }
}

// Stores one valid row of each kind, then runs statements that clash with those rows or just avoid
// a clash. The same clashes are then repeated after soft deletes, with the centralised base
// active, and after it is switched off again.
TEST_F(SchemaRangeBTest, ValidationTriggersRefuseWithTheirMessages)
{
    db();
    // The rows below name parents that are not stored, such as the subgroups s1 and s2. With
    // foreign keys on, those inserts would fail on the key before a guard's message could be
    // checked.
    withoutForeignKeys();
    insert(QStringLiteral("produto"), {{QStringLiteral("id_produto"), QStringLiteral("pizza")}});
    insert(QStringLiteral("produto"), {{QStringLiteral("id_produto"), QStringLiteral("sabor")}});
    // Makes sabor a part of pizza. The case that later tries to give sabor parts of its own
    // depends on this link.
    insert(QStringLiteral("prod_composicao_item"), {{QStringLiteral("id_prod_composicao_item"), QStringLiteral("c1")},
                                                    {QStringLiteral("id_produto_composto"), QStringLiteral("pizza")},
                                                    {QStringLiteral("id_produto_item"), QStringLiteral("sabor")}});
    // The row the group cases run into: name Bordas, subgroup s1, type 3. A clash may be over the
    // name or over the type, and the cases try each one separately.
    insert(QStringLiteral("prod_complemento"), {{QStringLiteral("id_prod_complemento"), QStringLiteral("g1")},
                                                {QStringLiteral("nome"), QStringLiteral("Bordas")},
                                                {QStringLiteral("id_prod_subgrupo"), QStringLiteral("s1")},
                                                {QStringLiteral("tipo_complemento"), 3}});
    insert(QStringLiteral("prod_complemento_item"), {{QStringLiteral("id_prod_complemento_item"), QStringLiteral("i1")},
                                                     {QStringLiteral("descricao"), QStringLiteral("Catupiry")},
                                                     {QStringLiteral("id_prod_complemento"), QStringLiteral("g1")}});
    // Has a description of its own at first, so that a later case can try to rename it to that of
    // i1 and reach the update trigger.
    insert(QStringLiteral("prod_complemento_item"), {{QStringLiteral("id_prod_complemento_item"), QStringLiteral("i9")},
                                                     {QStringLiteral("descricao"), QStringLiteral("Cheddar")},
                                                     {QStringLiteral("id_prod_complemento"), QStringLiteral("g1")}});
    insert(QStringLiteral("prod_preco_plataforma"), {{QStringLiteral("id_prod_preco_plataforma"), QStringLiteral("p1")},
                                                     {QStringLiteral("plataforma_venda"), 2},
                                                     {QStringLiteral("id_produto"), QStringLiteral("pizza")}});
    // json and error are required but left out here, so insert() fills them with texts such as
    // json-1. The cases below depend on the order id 1234 together with integrador 2.
    insert(QStringLiteral("integracoes_pedido_error"), {{QStringLiteral("id_integracoes_pedido_error"), QStringLiteral("e1")},
                                                        {QStringLiteral("id_pedido"), QStringLiteral("1234")},
                                                        {QStringLiteral("integrador"), 2}});

    // The cases use plain statements in place of insert(), because failureOf needs the SQL text to
    // run and catches its error. Each one names the required columns that have no default.
    const QString complemento = QStringLiteral(
        "INSERT INTO prod_complemento (id_prod_complemento, nome, id_prod_subgrupo, tipo_complemento) VALUES (?, ?, ?, ?)");
    const QString item = QStringLiteral(
        "INSERT INTO prod_complemento_item (id_prod_complemento_item, descricao, id_prod_complemento) VALUES (?, ?, ?)");
    const QString preco = QStringLiteral(
        "INSERT INTO prod_preco_plataforma (id_prod_preco_plataforma, plataforma_venda, id_produto) VALUES (?, ?, ?)");
    const QString pedido = QStringLiteral("INSERT INTO integracoes_pedido_error (id_integracoes_pedido_error, id_pedido, "
                                          "integrador, json, error) VALUES (?, ?, ?, '{}', 'falha')");
    const QString composicao = QStringLiteral(
        "INSERT INTO prod_composicao_item (id_prod_composicao_item, id_produto_composto, id_produto_item, qtd) VALUES (?, ?, ?, 1)");
    struct Case {
        // Printed when the case fails, since the loop that runs the cases would not otherwise show
        // which one it was.
        const char* what;
        QString sql;
        QVariantList args;
        QString message;  // empty: the statement goes through
    };
    // These texts must equal the messages in the triggers character for character, since the
    // result of failureOf is compared whole.
    const QString nomeRepetido = QStringLiteral("Já existe um complemento cadastrado com esta descrição para esse subgrupo.");
    const QString tipoRepetido = QStringLiteral("Já existe um complemento cadastrado com este tipo.");
    const QString itemRepetido = QStringLiteral("Já existe um item cadastrado com essa descrição.");
    const QString precoRepetido = QStringLiteral("Esse produto já possui um preço diferente para essa plataforma.");
    // The order matters, because accepted rows stay for the cases after them. g2 is refused and
    // leaves nothing, while g5 is stored as Molhos and then serves both the refused renaming to
    // Bordas and, as another group, the second Catupiry. g3 is accepted with type 3 in s2 although
    // g1 has type 3 in s1, so both the name and the type are compared within one subgroup.
    const std::vector<Case> cases = {
        {"group name repeated in the subgroup, blanks aside", complemento, {QStringLiteral("g2"), QStringLiteral(" Bordas "), QStringLiteral("s1"), 1}, nomeRepetido},
        {"same name in another subgroup", complemento, {QStringLiteral("g3"), QStringLiteral("Bordas"), QStringLiteral("s2"), 3}, {}},
        {"a second crust group", complemento, {QStringLiteral("g4"), QStringLiteral("Bordas finas"), QStringLiteral("s1"), 3}, tipoRepetido},
        {"a second plain group", complemento, {QStringLiteral("g5"), QStringLiteral("Molhos"), QStringLiteral("s1"), 1}, {}},
        {"renaming a group onto another's name",
         QStringLiteral("UPDATE prod_complemento SET nome = 'Bordas' WHERE id_prod_complemento = 'g5'"), {}, nomeRepetido},
        {"item description repeated in the group", item, {QStringLiteral("i2"), QStringLiteral("Catupiry "), QStringLiteral("g1")}, itemRepetido},
        {"same item in another group", item, {QStringLiteral("i3"), QStringLiteral("Catupiry"), QStringLiteral("g5")}, {}},
        {"an item renamed onto another's description",
         QStringLiteral("UPDATE prod_complemento_item SET descricao = 'Catupiry' WHERE id_prod_complemento_item = 'i9'"), {},
         itemRepetido},
        {"a second live price for the platform", preco, {QStringLiteral("p2"), 2, QStringLiteral("pizza")}, precoRepetido},
        {"a price for another platform", preco, {QStringLiteral("p3"), 1, QStringLiteral("pizza")}, {}},
        {"touching the one live price of the platform",
         QStringLiteral("UPDATE prod_preco_plataforma SET data_hora_deletado = NULL WHERE id_prod_preco_plataforma = 'p1'"), {}, {}},
        {"an order recorded twice", pedido, {QStringLiteral("e2"), QStringLiteral("1234"), 2}, QStringLiteral("Já existe um pedido cadastrado com este id.")},
        {"the same order from another origin", pedido, {QStringLiteral("e3"), QStringLiteral("1234"), 1}, {}},
        {"a flavour taking flavours", composicao, {QStringLiteral("c2"), QStringLiteral("sabor"), QStringLiteral("pizza")},
         QStringLiteral("Já existe um multissabor utilizando este produto.")},
    };
    // An accepted statement gives a null string and an expected success is a default one; Qt
    // treats null and empty strings as equal, so the two match. The loop goes on after a failure,
    // and the cases that follow may then start from other rows than intended.
    for (const Case& c : cases) EXPECT_EQ(failureOf(c.sql, c.args), c.message) << c.what;

    // Soft-deleted rows block nothing.
    db().execute(QStringLiteral("UPDATE integracoes_pedido_error SET data_hora_deletado = '2024-01-01T00:00:00.000'"));
    // The same pair, 1234 and 2, was refused as e2 while e1 was live. The update above marked all
    // rows as deleted, so now it is accepted.
    EXPECT_EQ(failureOf(pedido, {QStringLiteral("e4"), QStringLiteral("1234"), 2}), QString());
    // Frees platform 1 for p4, so that p3 and p4 share a platform while just one of them is live.
    db().execute(QStringLiteral("UPDATE prod_preco_plataforma SET data_hora_deletado = '2024-01-01T00:00:00.000' "
                                "WHERE id_prod_preco_plataforma = 'p3'"));
    insert(QStringLiteral("prod_preco_plataforma"), {{QStringLiteral("id_prod_preco_plataforma"), QStringLiteral("p4")},
                                                     {QStringLiteral("plataforma_venda"), 1},
                                                     {QStringLiteral("id_produto"), QStringLiteral("pizza")}});
    // Restoring p3 would leave two live prices for platform 1, so the update is refused. Together
    // with the case that touched p1, this shows that the check runs when data_hora_deletado is
    // written and does not count the row itself as a clash.
    EXPECT_EQ(failureOf(QStringLiteral("UPDATE prod_preco_plataforma SET data_hora_deletado = NULL "
                                       "WHERE id_prod_preco_plataforma = 'p3'")),
              precoRepetido);

    // With the centralised base active the catalogue guards stand aside.
    setBase(1, 1, kEste);
    // g6 equals g1 in name, subgroup and type, so it would break two rules at once. It stays
    // stored as the twin needed further down, as does i4 in the next line.
    EXPECT_EQ(failureOf(complemento, {QStringLiteral("g6"), QStringLiteral("Bordas"), QStringLiteral("s1"), 3}), QString());
    EXPECT_EQ(failureOf(item, {QStringLiteral("i4"), QStringLiteral("Catupiry"), QStringLiteral("g1")}), QString());
    EXPECT_EQ(failureOf(preco, {QStringLiteral("p5"), 2, QStringLiteral("pizza")}), QString());
    EXPECT_EQ(failureOf(composicao, {QStringLiteral("c3"), QStringLiteral("sabor"), QStringLiteral("pizza")}), QString());

    // Back in local mode, the twins stored meanwhile still take their marketplace ids; a full
    // write of their names is checked again.
    setBase(0, 0, kEste);
    // Only the marketplace id is written, so the name and type guards must not run. If they ran on
    // every update, a duplicate that is already stored could no longer receive its id.
    EXPECT_EQ(failureOf(QStringLiteral("UPDATE prod_complemento SET id_prod_complemento_ifood = 'x' WHERE id_prod_complemento = 'g6'")),
              QString());
    EXPECT_EQ(failureOf(QStringLiteral("UPDATE prod_complemento_item SET id_prod_complemento_item_ifood = 'x' "
                                       "WHERE id_prod_complemento_item = 'i4'")),
              QString());
    // The name keeps its value and the update is still refused: what counts is that nome appears
    // in the SET list, not that it changes. g6 also shares its type with g1, and it is the name
    // message that is expected.
    EXPECT_EQ(failureOf(QStringLiteral("UPDATE prod_complemento SET nome = nome, id_prod_complemento_ifood = 'y' "
                                       "WHERE id_prod_complemento = 'g6'")),
              nomeRepetido);
    // The same rule for items: i4 writes its own description back and is checked against i1, which
    // has the same text in the same group.
    EXPECT_EQ(failureOf(QStringLiteral("UPDATE prod_complemento_item SET descricao = descricao WHERE id_prod_complemento_item = 'i4'")),
              itemRepetido);
}

// Runs the life of a small set of operators in one database, each case starting from what the
// accepted ones left. The rule that comes out is that an administrator is required as long as any
// live operator remains, and that a login is unique among live operators. Function 0 is the
// administrator.
TEST_F(SchemaRangeBTest, OperatorTriggersKeepALiveAdministratorAndUniqueLogins)
{
    db();
    // The password is a fixed text, as no case depends on it. The placeholders are id, name, login
    // and function, in that order.
    const QString novo = QStringLiteral("INSERT INTO operador (id_operador, nome, login, senha, funcao) VALUES (?, ?, ?, 's', ?)");
    const QString precisaAdmin = QStringLiteral("Pelo menos um dos usuários cadastrados deve ser administrador.");
    struct Case {
        const char* what;
        QString sql;
        QVariantList args;
        QString message;
    };
    // c1 is refused while the table is empty and can be used again after a1 exists. a1 can be
    // neither demoted nor deleted while c1 would remain without an administrator, yet it can be
    // demoted once a2 is there. After a1 and c3 go together, a2 is the last live operator and may
    // be deleted, since nobody is left who would need an administrator. Reordering the cases
    // changes these outcomes.
    const std::vector<Case> cases = {
        {"a cashier first", novo, {QStringLiteral("c1"), QStringLiteral("Caixa"), QStringLiteral("caixa"), 1},
         QStringLiteral("O primeiro usuário deve ser administrador.")},
        {"an administrator first", novo, {QStringLiteral("a1"), QStringLiteral("Admin"), QStringLiteral("admin"), 0}, {}},
        {"a cashier after it", novo, {QStringLiteral("c1"), QStringLiteral("Caixa"), QStringLiteral("caixa"), 1}, {}},
        {"a login repeated with blanks", novo, {QStringLiteral("c2"), QStringLiteral("Outro"), QStringLiteral(" caixa "), 2},
         QStringLiteral("Já existe um usuário com esse login.")},
        {"a login taken on update", QStringLiteral("UPDATE operador SET login = 'admin' WHERE id_operador = 'c1'"), {},
         QStringLiteral("Já existe um usuário com esse login.")},
        {"the only administrator made cashier", QStringLiteral("UPDATE operador SET funcao = 1 WHERE id_operador = 'a1'"), {},
         precisaAdmin},
        {"the only administrator deleted beside a cashier",
         QStringLiteral("UPDATE operador SET data_hora_deletado = '2024-01-01T00:00:00.000' WHERE id_operador = 'a1'"), {},
         precisaAdmin},
        {"a cashier renamed", QStringLiteral("UPDATE operador SET nome = 'Caixa 1' WHERE id_operador = 'c1'"), {}, {}},
        {"the cashier deleted",
         QStringLiteral("UPDATE operador SET data_hora_deletado = '2024-01-01T00:00:00.000' WHERE id_operador = 'c1'"), {}, {}},
        {"the deleted cashier's login again", novo, {QStringLiteral("c3"), QStringLiteral("Caixa"), QStringLiteral("caixa"), 1}, {}},
        {"a second administrator", novo, {QStringLiteral("a2"), QStringLiteral("Gerente"), QStringLiteral("gerente"), 0}, {}},
        {"one of two administrators made cashier",
         QStringLiteral("UPDATE operador SET funcao = 1 WHERE id_operador = 'a1'"), {}, {}},
        {"two operators deleted beside an administrator",
         QStringLiteral("UPDATE operador SET data_hora_deletado = '2024-01-01T00:00:00.000' WHERE id_operador IN ('a1', 'c3')"),
         {}, {}},
        {"the last operator deleted",
         QStringLiteral("UPDATE operador SET data_hora_deletado = '2024-01-01T00:00:00.000' WHERE id_operador = 'a2'"), {}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(failureOf(c.sql, c.args), c.message) << c.what;
}

// Follows two products through changes of stock, sales channels, composition and deletion, and
// checks what the triggers do to the rows that hang on them. The triggers mark rows as deleted
// rather than removing them, so the checks look at data_hora_deletado.
TEST_F(SchemaRangeBTest, StockPhotosFlavoursAndPlatformPricesFollowTheirProduct)
{
    db();
    withoutForeignKeys();
    const auto estoque = [&](const char* produto) {
        return db().scalar(QStringLiteral("SELECT qtd_estoque FROM produto WHERE id_produto = ?"), {QString::fromLatin1(produto)});
    };
    // For queries that count rows still live; the result of COUNT is read as an int.
    const auto vivos = [&](const QString& sql) { return db().scalar(sql).toInt(); };
    // Starts out sold on all three channels and with composition type 2, so that switching off one
    // channel or changing the type later is a real change for the triggers to react to.
    insert(QStringLiteral("produto"), {{QStringLiteral("id_produto"), QStringLiteral("p")},
                                       {QStringLiteral("vendido_no_catalogo"), 1},
                                       {QStringLiteral("exibido_no_menu_digital"), 1},
                                       {QStringLiteral("vendido_no_ifood"), 1},
                                       {QStringLiteral("tipo_produto_composicao"), 2}});
    insert(QStringLiteral("produto"), {{QStringLiteral("id_produto"), QStringLiteral("sabor")}});
    // Sets both products to NULL whatever default the table has. In SQL, NULL plus 5 is NULL, so
    // reaching 5 below shows that the trigger counts a missing stock as 0.
    db().execute(QStringLiteral("UPDATE produto SET qtd_estoque = NULL"));

    // Adjustments move stock on insert and on a change of quantity only.
    insert(QStringLiteral("prod_ajuste_estoque"), {{QStringLiteral("id_prod_ajuste_estoque"), QStringLiteral("a1")},
                                                   {QStringLiteral("id_produto"), QStringLiteral("sabor")},
                                                   {QStringLiteral("qtd_ajuste"), 5.0}});
    EXPECT_DOUBLE_EQ(estoque("sabor").toDouble(), 5.0);
    // The trigger must apply the difference: 5 becomes 2, so 3 is taken off and the stock is 2.
    // Adding the new quantity on top would give 7.
    db().execute(QStringLiteral("UPDATE prod_ajuste_estoque SET qtd_ajuste = 2 WHERE id_prod_ajuste_estoque = 'a1'"));
    EXPECT_DOUBLE_EQ(estoque("sabor").toDouble(), 2.0);
    // Marking the adjustment as deleted does not give the quantity back; the stock stays at 2.
    db().execute(QStringLiteral("UPDATE prod_ajuste_estoque SET data_hora_deletado = '2024-01-01T00:00:00.000'"));
    EXPECT_DOUBLE_EQ(estoque("sabor").toDouble(), 2.0);
    // The insert above did not give the device, and insert() leaves out columns that have a
    // default, so this reads the default declared in the schema.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT id_dispositivo FROM prod_ajuste_estoque")).toString(),
              QStringLiteral("00000000-0000-0000-0000-000000000000"));

    // One live price for each of the platforms 0, 1 and 2, all for the same product, which the
    // rule of one live price per platform allows.
    for (int plataforma : {0, 1, 2})
        insert(QStringLiteral("prod_preco_plataforma"),
               {{QStringLiteral("id_prod_preco_plataforma"), QStringLiteral("preco%1").arg(plataforma)},
                {QStringLiteral("plataforma_venda"), plataforma},
                {QStringLiteral("id_produto"), QStringLiteral("p")}});
    // The rows are sorted in an inner query before they are joined, so that the result reads 0,1,2
    // regardless of the order in which they are stored.
    const QString precosVivos = QStringLiteral(
        "SELECT group_concat(plataforma_venda) FROM (SELECT plataforma_venda FROM prod_preco_plataforma "
        "WHERE data_hora_deletado IS NULL ORDER BY plataforma_venda)");
    // An update of the product that does not touch a sales channel must leave all three prices
    // live.
    db().execute(QStringLiteral("UPDATE produto SET qtd_estoque = 1 WHERE id_produto = 'p'"));
    EXPECT_EQ(db().scalar(precosVivos).toString(), QStringLiteral("0,1,2"));
    // Switching off this channel ends the price of platform 2 alone; those of 0 and 1 stay live.
    db().execute(QStringLiteral("UPDATE produto SET vendido_no_ifood = 0 WHERE id_produto = 'p'"));
    EXPECT_EQ(db().scalar(precosVivos).toString(), QStringLiteral("0,1"));

    // Two links between the same two products, so the checks below show that the triggers reach
    // every matching link and not just the first.
    for (const char* id : {"c1", "c2"})
        insert(QStringLiteral("prod_composicao_item"), {{QStringLiteral("id_prod_composicao_item"), QString::fromLatin1(id)},
                                                        {QStringLiteral("id_produto_composto"), QStringLiteral("p")},
                                                        {QStringLiteral("id_produto_item"), QStringLiteral("sabor")}});
    const QString linksVivos = QStringLiteral("SELECT COUNT(*) FROM prod_composicao_item WHERE data_hora_deletado IS NULL");
    // Here the product on the composed side changes: with its type moved from 2 to 1 it no longer
    // keeps parts, and both links are marked as deleted.
    db().execute(QStringLiteral("UPDATE produto SET tipo_produto_composicao = 1 WHERE id_produto = 'p'"));
    EXPECT_EQ(vivos(linksVivos), 0);
    // Brings both links back, so that the next step starts from live rows and its count of 0 is
    // the work of the other trigger.
    db().execute(QStringLiteral("UPDATE prod_composicao_item SET data_hora_deletado = NULL"));
    // This time the product on the item side is deleted, which must end the links just as well.
    db().execute(QStringLiteral("UPDATE produto SET data_hora_deletado = '2024-01-01T00:00:00.000' WHERE id_produto = 'sabor'"));
    EXPECT_EQ(vivos(linksVivos), 0);

    insert(QStringLiteral("prod_foto"), {{QStringLiteral("id_prod_foto"), QStringLiteral("f1")},
                                         {QStringLiteral("id_produto"), QStringLiteral("p")},
                                         {QStringLiteral("foto"), QByteArray("png")}});
    // A photo that was already deleted and still has its bytes. It is there to show that deleting
    // the product leaves such rows alone.
    insert(QStringLiteral("prod_foto"), {{QStringLiteral("id_prod_foto"), QStringLiteral("f2")},
                                         {QStringLiteral("id_produto"), QStringLiteral("p")},
                                         {QStringLiteral("data_hora_deletado"), QStringLiteral("2020-01-01T00:00:00.000")},
                                         {QStringLiteral("foto"), QByteArray("old")}});
    db().execute(QStringLiteral("UPDATE produto SET data_hora_deletado = '2024-01-01T00:00:00.000' WHERE id_produto = 'p'"));
    const std::vector<Row> fotos = db().query(QStringLiteral("SELECT * FROM prod_foto ORDER BY id_prod_foto"));
    // Fatal, because the lines below index both rows. Sorted by id, f1 is at 0 and f2 at 1.
    ASSERT_EQ(fotos.size(), 2u);
    EXPECT_FALSE(fotos[0].isNull(u"data_hora_deletado"));
    // Deleting the product also empties the image of a live photo, so the row remains as a mark of
    // the deletion without its data.
    EXPECT_TRUE(fotos[0].isNull(u"foto"));
    // f2 keeps its date of 2020 and its bytes. A trigger without a test for live rows would have
    // replaced the date and cleared the image.
    EXPECT_EQ(fotos[1].text(u"data_hora_deletado"), QStringLiteral("2020-01-01T00:00:00.000"));
    EXPECT_EQ(fotos[1].value(u"foto").toByteArray(), QByteArray("old"));

    // Deleting an add-on group deletes its live items.
    insert(QStringLiteral("prod_complemento"), {{QStringLiteral("id_prod_complemento"), QStringLiteral("g")},
                                                {QStringLiteral("nome"), QStringLiteral("Molhos")},
                                                {QStringLiteral("id_prod_subgrupo"), QStringLiteral("s")}});
    // The id also serves as the description, which keeps the two apart for the guard against
    // repeated descriptions within a group.
    for (const char* id : {"i1", "i2"})
        insert(QStringLiteral("prod_complemento_item"), {{QStringLiteral("id_prod_complemento_item"), QString::fromLatin1(id)},
                                                         {QStringLiteral("descricao"), QString::fromLatin1(id)},
                                                         {QStringLiteral("id_prod_complemento"), QStringLiteral("g")}});
    db().execute(QStringLiteral("UPDATE prod_complemento SET data_hora_deletado = '2024-01-01T00:00:00.000'"));
    EXPECT_EQ(vivos(QStringLiteral("SELECT COUNT(*) FROM prod_complemento_item WHERE data_hora_deletado IS NULL")), 0);
}

// Goes through what puts an entry in the queue: the state of the centralised base, the device on
// the row, the kind of sale and the note a sale is linked to. Each queue() call empties the queue,
// so every check sees just the steps since the one before.
TEST_F(SchemaRangeBTest, ChangesOfThisDeviceAreQueuedOnlyWhileTheCentralisedBaseIsActiveAndLoaded)
{
    db();
    // Several rows name parents that are not stored, such as the operator o1 in log_autenticacao.
    withoutForeignKeys();
    const auto novaSangria = [&](const QString& id, const QString& dispositivo) {
        insert(QStringLiteral("sangria"), {{QStringLiteral("id_sangria"), id}, {QStringLiteral("id_dispositivo"), dispositivo}});
    };
    // The three states in which at least one of the two switches is off. The ids s00, s01 and s10
    // are built from the pair, since the rows stay in the table and must not share a key.
    for (const auto& [ativada, carga] : std::vector<std::pair<int, int>>{{0, 0}, {0, 1}, {1, 0}}) {
        setBase(ativada, carga, kEste);
        novaSangria(QStringLiteral("s%1%2").arg(ativada).arg(carga), kEste);
        EXPECT_TRUE(queue().isEmpty()) << ativada << carga;
    }
    setBase(1, 1, kEste);
    // Now both switches are on, so the device is the one thing left that can keep this row out of
    // the queue.
    novaSangria(QStringLiteral("s-outro"), kOutro);
    EXPECT_TRUE(queue().isEmpty());
    // The row passes from the other device to this one and is queued, so the trigger goes by the
    // device after the update and not by the one before.
    db().execute(QStringLiteral("UPDATE sangria SET id_dispositivo = ? WHERE id_sangria = 's-outro'"), {kEste});
    EXPECT_EQ(queue(), QStringList{QStringLiteral("sangria s-outro update")});

    // Every table of the generic list queues its own rows.
    const QStringList generic = {QStringLiteral("nota_fiscal"),      QStringLiteral("nota_fiscal_inutilizacao"),
                                 QStringLiteral("fechamento_caixa"), QStringLiteral("fechamento_caixa_forma_pagamento"),
                                 QStringLiteral("sangria"),          QStringLiteral("suprimento")};
    for (const QString& table : generic) {
        // The key column is the table name with "id_" in front, which holds for all six tables, so
        // one loop serves them all. Other required columns of a real table get fillers.
        insert(table, {{QStringLiteral("id_") + table, QStringLiteral("x-") + table}, {QStringLiteral("id_dispositivo"), kEste}});
        // The whole list is compared, so it also shows that one insert makes one entry and that no
        // trigger of another table adds its own.
        EXPECT_EQ(queue(), QStringList{table + QStringLiteral(" x-") + table + QStringLiteral(" insert")});
    }
    insert(QStringLiteral("dispositivo_cliente"), {{QStringLiteral("id_dispositivo_cliente"), QStringLiteral("d1")},
                                                   {QStringLiteral("nome"), QStringLiteral("Dispositivo 01")},
                                                   {QStringLiteral("id_dispositivo"), kEste}});
    db().execute(QStringLiteral("UPDATE dispositivo_cliente SET nome = 'Caixa'"));
    // The extra parentheses keep the comma inside the braces from being read by the macro as a
    // separator between its arguments.
    EXPECT_EQ(queue(), (QStringList{QStringLiteral("dispositivo_cliente d1 insert"), QStringLiteral("dispositivo_cliente d1 update")}));
    insert(QStringLiteral("log_autenticacao"), {{QStringLiteral("id_log_autenticacao"), QStringLiteral("l1")},
                                                {QStringLiteral("id_operador_logado"), QStringLiteral("o1")},
                                                {QStringLiteral("tipo_autenticacao"), 7},
                                                {QStringLiteral("id_dispositivo"), kEste}});
    EXPECT_EQ(queue(), QStringList{QStringLiteral("log_autenticacao l1 insert")});

    // Sales: a counter sale is queued, deliveries and attendances are not; a deletion once.
    const auto novaVenda = [&](const QString& id, int tipo, const QString& dispositivo) {
        insert(QStringLiteral("venda"), {{QStringLiteral("id_venda"), id},
                                         {QStringLiteral("tipo_venda"), tipo},
                                         {QStringLiteral("id_dispositivo"), dispositivo}});
    };
    novaVenda(QStringLiteral("v1"), 1, kEste);
    novaVenda(QStringLiteral("v2"), 2, kEste);
    novaVenda(QStringLiteral("v3"), 3, kEste);
    novaVenda(QStringLiteral("v4"), 1, kOutro);
    // Of the four sales just v1 is queued: v2 and v3 are of kinds 2 and 3, and v4 belongs to the
    // other device.
    EXPECT_EQ(queue(), QStringList{QStringLiteral("venda v1 insert")});
    const QString apagar = QStringLiteral("UPDATE venda SET data_hora_deletado = '2024-01-01T00:00:00.000' WHERE id_venda = ?");
    for (const char* id : {"v1", "v2", "v3"}) db().execute(apagar, {QString::fromLatin1(id)});
    // v1 is deleted a second time with the same date. The single entry expected below shows that a
    // sale already marked as deleted is not queued again.
    db().execute(apagar, {QStringLiteral("v1")});
    // A deletion is queued as an update, because the row stays and just gets its date. v2 and v3
    // are still left out, as they were when inserted.
    EXPECT_EQ(queue(), QStringList{QStringLiteral("venda v1 update")});

    // A link to a note of this device is queued whoever made the sale.
    insert(QStringLiteral("nota_fiscal"), {{QStringLiteral("id_nota_fiscal"), QStringLiteral("n-este")}, {QStringLiteral("id_dispositivo"), kEste}});
    insert(QStringLiteral("nota_fiscal"), {{QStringLiteral("id_nota_fiscal"), QStringLiteral("n-outro")}, {QStringLiteral("id_dispositivo"), kOutro}});
    // Drops the entry that the insert of n-este has just made, so that the next check sees the
    // link alone.
    queue();
    // v4 was made by the other device, so an entry for it can come from nothing but the device of
    // the note.
    const QString vincular = QStringLiteral("UPDATE venda SET id_nota_fiscal = ? WHERE id_venda = 'v4'");
    db().execute(vincular, {QStringLiteral("n-este")});
    // The entry has a name of its own in place of venda, carries the id of the sale and counts as
    // an insert although the statement is an update.
    EXPECT_EQ(queue(), QStringList{QStringLiteral("vincular_venda_nota_fiscal v4 insert")});
    // Three updates that must queue nothing: the same note once more, a note of the other device,
    // and a NULL that removes the link, since an empty QVariant is bound as NULL.
    db().execute(vincular, {QStringLiteral("n-este")});
    db().execute(vincular, {QStringLiteral("n-outro")});
    db().execute(vincular, {QVariant()});
    EXPECT_TRUE(queue().isEmpty());

    const QString dataHora = db().scalar(QStringLiteral("SELECT datetime('now', 'localtime')")).toString();
    // Writes the device back unchanged, and the update is queued all the same. The table holds one
    // row, x-suprimento, and the queue was emptied above, so there is one entry for the next line
    // to read.
    db().execute(QStringLiteral("UPDATE suprimento SET id_dispositivo = id_dispositivo"));
    // Compares the first 10 characters, the date as yyyy-mm-dd. The time differs between the two
    // statements and is left out; the date has to be the local one, as in the query above.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT data_hora FROM sincronizacao")).toString().left(10), dataHora.left(10));
}
