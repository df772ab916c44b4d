// The historical steps 3 to 47 and the block that runs them all.
#include <QRegularExpression>

#include "schema/historical_context.h"
#include "shared/sqflite/db_time.h"
#include "shared/sqflite/sqflite_helper.h"
#include "shared/sqflite/sqflite_migracao_quelvo_cloud.h"
#include "shared/sqflite/sqflite_utils.h"
#include "shared/utils/instalacao_settings.h"
#include "shared/utils/uuid_generator.h"

namespace UpgradeSteps {
namespace Historical {

// Runs the pending statements in the order they were added, reports the phase, then puts an empty
// batch in place. A step needs this before it reads or changes the tables directly through db(),
// because add() only queues text and the database doesn't see it yet. Steps 23, 42 and 47 call it
// for that reason; the others leave their statements pending.
void Ctx::commit(int step)
{
    b.commit(txn.db());
    SQFLiteHelper::upgradePhase(QStringLiteral("historico %1 commit").arg(step));
    // `b` is a reference, so this empties the caller's batch too. Without it the statements just
    // run would still be in the batch and a second commit would repeat them, and a repeated ADD
    // COLUMN or CREATE TABLE fails.
    b = Batch{};
}

// Queues the change; the column exists only once the batch has run. SQLite sets limits on the
// definition: a NOT NULL column needs a non-null default, since the table may already hold rows,
// and UNIQUE or PRIMARY KEY can't be added this way. Steps that must change a constraint therefore
// rebuild the table instead.
void addColumn(Ctx& c, const char* table, const char* definition)
{
    // Names and definitions can't be bound as arguments, so they are pasted into the text. They
    // have to be literals of the program, not data.
    c.add(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(QLatin1String(table), QLatin1String(definition)));
}

// The columns one a line, as the definitions of the integer-key time were written: the key
// conversion of 23 looks for each reference on its own line.
QString oneColumnALine(const QString& columns)
{
    QStringList lines;
    QString current;
    // Nesting level of parentheses. It lets the split tell a comma between columns from one inside
    // REFERENCES or UNIQUE lists.
    int depth = 0;
    for (const QChar ch : columns) {
        if (ch == u'(') ++depth;
        if (ch == u')') --depth;
        // Only a comma at depth 0 ends a column. "serie INTEGER, CONSTRAINT k UNIQUE (serie,
        // modelo)" gives two lines, because the second comma is met at depth 1 and stays in the
        // text. Quotes aren't tracked, so a definition passed here must not hold commas or lone
        // parentheses inside a quoted literal.
        if (ch == u',' && depth == 0) {
            lines << current.trimmed();
            current.clear();
        } else {
            current += ch;
        }
    }
    // The last column has no comma after it, so the loop never stores it; without this line it
    // would be missing from the table.
    lines << current.trimmed();
    return QStringLiteral("\n  ") + lines.join(QStringLiteral(",\n  ")) + QStringLiteral("\n");
}

// The key's name comes from the table's: "config_pix" gets id_config_pix. `own` goes last, so it
// may end in table constraints, which SQLite accepts only after the columns; step 12 relies on
// this. `keyNotNull` changes only the text of the definition: an INTEGER PRIMARY KEY never stores
// NULL in SQLite, and an insert without a key receives the next number.
QString integerKeyTable(const char* table, const char* own, bool keyNotNull)
{
    return QStringLiteral("CREATE TABLE %1 (%2)")
        .arg(QLatin1String(table),
             oneColumnALine(QStringLiteral("id_%1 INTEGER PRIMARY KEY AUTOINCREMENT%2, data_hora_criado TEXT, data_hora_deletado TEXT, "
                                           "data_hora_ultima_alteracao TEXT, %3")
                                .arg(QLatin1String(table), keyNotNull ? QStringLiteral(" NOT NULL") : QString(), QLatin1String(own))));
}

// Nothing fills a text key by itself, so each insert must supply one, either a new UUID or an id
// taken from another table. NOT NULL is spelled out because SQLite otherwise admits NULL in a
// primary key that isn't an INTEGER one. The key is named after `table`, so a caller that passes a
// tmp_ name has to correct it in the returned text.
QString textKeyTable(const char* table, const char* own)
{
    return QStringLiteral("CREATE TABLE %1 (id_%1 TEXT PRIMARY KEY NOT NULL, data_hora_criado TEXT, data_hora_deletado TEXT, "
                          "data_hora_ultima_alteracao TEXT, %2)")
        .arg(QLatin1String(table), QLatin1String(own));
}

// `createTemporary` must create exactly tmp_<table>, because the last statement renames that name.
// The original is dropped, not renamed, so foreign keys in other tables go on naming it and find
// the new table afterwards. Indexes and triggers of the old table go with the drop and would have
// to be made again by the caller.
void rebuildThrough(Ctx& c, const char* table, const QString& createTemporary, const QString& copy)
{
    c.add(createTemporary);
    c.add(copy);
    // Must follow the copy, since it removes the only other place the rows are kept, and must
    // precede the rename, which needs the name to be free.
    c.add(QStringLiteral("DROP TABLE %1").arg(QLatin1String(table)));
    c.add(QStringLiteral("ALTER TABLE tmp_%1 RENAME TO %1").arg(QLatin1String(table)));
}

// Read when a step is queued, not when its batch runs. Steps 27 and 41 bind the result to
// proxy_api.
QVariant relay()
{
    const QString endereco = InstalacaoSettings::value(QStringLiteral("nfeRelayEndereco"), [] { return QString(); }).trimmed();
    // After trimming, a setting of blanks counts as unset. The invalid QVariant stands for NULL,
    // so a row without a relay holds NULL and not an empty text.
    return endereco.isEmpty() ? QVariant() : QVariant(endereco);
}

// `columns` and `args` grow in pairs, first from the seed and then from `fixed`, so position n in
// one belongs to position n in the other. A column may appear in only one of the two sources, or
// the INSERT would name it twice. The caller must cover each NOT NULL column that has no default,
// and the key too once that is text.
void insertWebService(Ctx& c, const SeedRow& row, const QStringList& fromSeed, const std::vector<std::pair<QString, QVariant>>& fixed)
{
    QStringList columns;
    QVariantList args;
    for (const QString& col : fromSeed) {
        columns << col;
        args << row.value(col);
    }
    for (const auto& [col, value] : fixed) {
        columns << col;
        args << value;
    }
    QStringList marks;
    // One marker for each column. Step 40, for example, passes eight seed columns and two fixed
    // ones, which makes ten names, ten markers and ten values.
    for (qsizetype i = 0; i < columns.size(); ++i) marks << QStringLiteral("?");
    c.add(QStringLiteral("INSERT INTO nfe_web_service (%1) VALUES (%2)").arg(columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
          args);
}

namespace {

// Each name is used twice, as the key looked up in the seed row and as the column of
// nfe_web_service, so it has to exist under the same spelling in both.
const QStringList kNfceAddresses{QStringLiteral("uf"),
                                 QStringLiteral("ambiente"),
                                 QStringLiteral("endereco_qrcode"),
                                 QStringLiteral("endereco_danfe"),
                                 QStringLiteral("endereco_nfe_autorizacao"),
                                 QStringLiteral("endereco_nfe_consulta"),
                                 QStringLiteral("endereco_nfe_recepcao_evento"),
                                 QStringLiteral("endereco_nfe_inutilizacao")};
// Leaves out endereco_qrcode and endereco_danfe. Both are NOT NULL in the table made by step 12,
// so step 47 has to give them as fixed values.
const QStringList kNfeAddresses{QStringLiteral("uf"),
                                QStringLiteral("ambiente"),
                                QStringLiteral("endereco_nfe_autorizacao"),
                                QStringLiteral("endereco_nfe_consulta"),
                                QStringLiteral("endereco_nfe_recepcao_evento"),
                                QStringLiteral("endereco_nfe_inutilizacao")};

// The company's state, for a statement: the city of the first company row.
const char* const kEstadoDaEmpresa =
    "(SELECT c.sigla_estado FROM dados_empresa d JOIN cidade c ON c.id_cidade = d.id_cidade ORDER BY d.rowid LIMIT 1)";

void step3(Ctx& c)
{
    addColumn(c, "app_config", "numero_consultas_cadastro_automatico_produto_encontradas INTEGER DEFAULT 0");
    addColumn(c, "app_config", "numero_consultas_cadastro_automatico_produto_nao_encontradas INTEGER DEFAULT 0");
}

void step4(Ctx& c) { addColumn(c, "app_config", "token_api TEXT"); }

// Rename first, then the new table: the old rows get new keys.
void printersRebuild(Ctx& c, bool withSpeed)
{
    // Used by steps 7 and 11. A database at version 6 passes through both rebuilds, one at version
    // 8 only through the second. The rename comes first because the new table needs the name.
    c.add(QStringLiteral("ALTER TABLE impressora_config RENAME TO tmp_impressora_config"));
    // The two definitions differ in velocidade_comunicacao: step 7 creates the column and step 11
    // builds the table without it.
    c.add(integerKeyTable("impressora_config", withSpeed
                                                   ? "is_bluetooth INTEGER NOT NULL DEFAULT 0, nome_impressora TEXT, serial_impressora TEXT, "
                                                     "porta_comunicacao TEXT, velocidade_comunicacao TEXT, numero_colunas INTEGER NOT NULL DEFAULT 32, "
                                                     "tamanho_bobina_impressora INTEGER NOT NULL, impressora_habilitada INTEGER NOT NULL DEFAULT 0"
                                                   : "is_bluetooth INTEGER NOT NULL DEFAULT 0, nome_impressora TEXT, serial_impressora TEXT, "
                                                     "porta_comunicacao TEXT, numero_colunas INTEGER NOT NULL DEFAULT 32, "
                                                     "tamanho_bobina_impressora INTEGER NOT NULL, impressora_habilitada INTEGER NOT NULL DEFAULT 0"));
    // The copy lists follow what each step carries over. Step 7 doesn't copy porta_comunicacao, so
    // it and the speed start as NULL; step 11 does copy the port. In both, is_bluetooth starts at
    // 0 and the dates are not carried over.
    if (withSpeed)
        c.add(QStringLiteral("INSERT INTO impressora_config (is_bluetooth, nome_impressora, serial_impressora, numero_colunas, "
                             "tamanho_bobina_impressora, impressora_habilitada) SELECT 0, nome_impressora, serial_impressora, numero_colunas, "
                             "tamanho_bobina_impressora, impressora_habilitada FROM tmp_impressora_config"));
    else
        c.add(QStringLiteral("INSERT INTO impressora_config (is_bluetooth, nome_impressora, serial_impressora, porta_comunicacao, numero_colunas, "
                             "tamanho_bobina_impressora, impressora_habilitada) SELECT 0, nome_impressora, serial_impressora, porta_comunicacao, "
                             "numero_colunas, tamanho_bobina_impressora, impressora_habilitada FROM tmp_impressora_config"));
    c.add(QStringLiteral("DROP TABLE tmp_impressora_config"));
}

void step7(Ctx& c) { printersRebuild(c, true); }

void step8(Ctx& c)
{
    addColumn(c, "produto", "preco_custo REAL NOT NULL DEFAULT 0");
    addColumn(c, "produto", "outros_custos REAL NOT NULL DEFAULT 0");
    addColumn(c, "produto", "margem DOUBLE NOT NULL DEFAULT 0");
    addColumn(c, "venda_item", "preco_custo_unitario REAL NOT NULL DEFAULT 0");
    addColumn(c, "venda_item", "outros_custos_unitario REAL NOT NULL DEFAULT 0");
    addColumn(c, "venda_item", "margem DOUBLE NOT NULL DEFAULT 0");
    addColumn(c, "venda", "observacao TEXT");
}

void step9(Ctx& c) { addColumn(c, "app_config", "ultimo_historico_versoes_exibido TEXT"); }

void step11(Ctx& c) { printersRebuild(c, false); }

void step12(Ctx& c)
{
    // The two constraints stop a second row of the same serie and modelo from starting, or from
    // ending, at the same number. Ranges that merely overlap are not caught: 1 to 5 and 3 to 8 are
    // both accepted.
    c.add(integerKeyTable("nota_fiscal_inutilizacao",
                          "numeracao_inicial INTEGER NOT NULL, numeracao_final INTEGER NOT NULL, modelo INTEGER NOT NULL, serie INTEGER NOT NULL, "
                          "justificativa TEXT NOT NULL, data_inutilizacao TEXT NOT NULL, data_recebimento TEXT, xml_enviado BLOB, "
                          "xml_retornado BLOB, protocolo INTEGER, "
                          "CONSTRAINT nota_fiscal_serie_modelo_numeracao_inicial_ukey UNIQUE (serie, modelo, numeracao_inicial), "
                          "CONSTRAINT nota_fiscal_serie_modelo_numeracao_final_ukey UNIQUE (serie, modelo, numeracao_final)"));
    // The old addresses are not copied. The table is made anew with its present columns and filled
    // from the seed, so the drop must come before the CREATE of the same name.
    c.add(QStringLiteral("DROP TABLE nfe_web_service"));
    c.add(integerKeyTable("nfe_web_service",
                          "uf TEXT NOT NULL, ambiente INTEGER NOT NULL, versao TEXT NOT NULL, endereco_qrcode TEXT NOT NULL, "
                          "endereco_danfe TEXT NOT NULL, endereco_nfe_autorizacao TEXT NOT NULL, endereco_nfe_consulta TEXT NOT NULL, "
                          "endereco_nfe_recepcao_evento TEXT NOT NULL, endereco_nfe_inutilizacao TEXT NOT NULL"));
    // CE is not in this list; its rows arrive with step 40. No key is passed, because the table
    // still has an integer key here and numbers the rows itself. The eight seed columns and versao
    // cover all the NOT NULL columns.
    for (const char* uf : {"AC", "AL", "AM", "AP", "BA", "DF", "ES", "GO", "MA", "MG", "MS", "MT", "PA",
                           "PB", "PE", "PI", "PR", "RJ", "RN", "RO", "RR", "RS", "SE", "SP", "TO"})
        for (const SeedRow& r : webServiceRowsOf("65", uf)) insertWebService(c, r, kNfceAddresses, {{QStringLiteral("versao"), QStringLiteral("4.00")}});
}

void step13(Ctx& c)
{
    addColumn(c, "impressora_config", "configuracao INTEGER NOT NULL DEFAULT 0");
    addColumn(c, "app_config", "tutorial_importar_cliente INTEGER DEFAULT 0");
}

void step14(Ctx& c) { addColumn(c, "app_config", "versao_minima TEXT"); }

void step15(Ctx& c)
{
    // The table is rebuilt because columns change their names and constraints. The old one steps
    // aside under a tmp_ name until its rows are copied.
    c.add(QStringLiteral("ALTER TABLE dados_empresa RENAME TO tmp_dados_empresa"));
    c.add(integerKeyTable("dados_empresa", "razao_social TEXT UNIQUE, nome TEXT UNIQUE, cpf_cnpj TEXT NOT NULL, inscricao_estadual TEXT, "
                                           "contato TEXT, fone TEXT UNIQUE, logradouro TEXT, numero TEXT, cep TEXT, complemento TEXT, "
                                           "bairro TEXT, id_cidade INTEGER REFERENCES cidade(id_cidade), email TEXT"));
    // nome takes nome_fantasia and cpf_cnpj takes cnpj; the other columns keep their names. The
    // key is not in the list, so the rows are numbered anew, and neither is the deletion date.
    // razao_social, nome and fone are UNIQUE: a value held by two old rows would make this insert
    // fail, while repeated NULLs are allowed.
    c.add(QStringLiteral("INSERT INTO dados_empresa (nome, cpf_cnpj, razao_social, inscricao_estadual, contato, fone, logradouro, numero, cep, "
                         "complemento, bairro, id_cidade, email, data_hora_criado, data_hora_ultima_alteracao) SELECT nome_fantasia, cnpj, "
                         "razao_social, inscricao_estadual, contato, fone, logradouro, numero, cep, complemento, bairro, id_cidade, email, "
                         "data_hora_criado, data_hora_ultima_alteracao FROM tmp_dados_empresa"));
    c.add(QStringLiteral("DROP TABLE tmp_dados_empresa"));
}

void step16(Ctx& c)
{
    // One list serves as target and source of the copy, so the two can't drift apart in order. It
    // includes id_cidade: other tables refer to cities by that key, so the numbers must survive
    // the rebuild.
    const QString columns = QStringLiteral("id_cidade, data_hora_criado, data_hora_deletado, data_hora_ultima_alteracao, codigo_cidade, descricao, sigla_estado");
    // The CREATE is written out because integerKeyTable would name the key after the temporary
    // table, id_tmp_cidade.
    rebuildThrough(c, "cidade",
                   QStringLiteral("CREATE TABLE tmp_cidade (id_cidade INTEGER PRIMARY KEY AUTOINCREMENT, data_hora_criado TEXT, "
                                  "data_hora_deletado TEXT, data_hora_ultima_alteracao TEXT, codigo_cidade INTEGER NOT NULL, "
                                  "descricao TEXT NOT NULL, sigla_estado TEXT NOT NULL)"),
                   QStringLiteral("INSERT INTO tmp_cidade (%1) SELECT %1 FROM cidade").arg(columns));
}

void step17(Ctx& c)
{
    c.add(integerKeyTable("financeiro_config", "tipo_juros INTEGER NOT NULL DEFAULT 0, juros_percentual REAL NOT NULL DEFAULT 0, "
                                               "multa_percentual REAL NOT NULL DEFAULT 0, carencia INTEGER NOT NULL DEFAULT 0"));
    // Creates the single settings row out of the column defaults, all of them 0; only the creation
    // date is given.
    c.add(QStringLiteral("INSERT INTO financeiro_config (data_hora_criado) VALUES (?)"), {DbTime::nowText()});
    // Has to exist before rows are written to recebimento_pagamento, which refers to it. The
    // tables of this step are listed parent first, as with prod_complemento and its items further
    // down.
    c.add(integerKeyTable("conta_pagar_receber",
                          "tipo_conta INTEGER NOT NULL, id_cliente INTEGER REFERENCES cliente(id_cliente), "
                          "id_venda INTEGER REFERENCES venda(id_venda), "
                          "id_venda_forma_pagamento INTEGER REFERENCES venda_forma_pagamento(id_venda_forma_pagamento), "
                          "positiva_negativa INTEGER NOT NULL, valor REAL NOT NULL, vencimento TEXT, documento TEXT"));
    c.add(integerKeyTable("recebimento_pagamento",
                          "id_venda INTEGER NOT NULL REFERENCES venda(id_venda), "
                          "id_conta_pagar_receber INTEGER NOT NULL REFERENCES conta_pagar_receber(id_conta_pagar_receber), "
                          "valor REAL NOT NULL, carencia INTEGER NOT NULL, tipo_juros INTEGER NOT NULL, juros_percentual REAL NOT NULL, "
                          "juros_reais REAL NOT NULL, multa_percentual REAL NOT NULL, multa_reais REAL NOT NULL, valor_liquido REAL NOT NULL, "
                          "data_liquidacao TEXT NOT NULL, valor_liquidado REAL NOT NULL",
                          false));
    c.add(integerKeyTable("prod_complemento", "nome TEXT NOT NULL, limite_minimo REAL DEFAULT 1, limite_maximo REAL DEFAULT 1, "
                                              "id_prod_subgrupo INTEGER NOT NULL REFERENCES prod_subgrupo(id_prod_subgrupo)"));
    c.add(integerKeyTable("prod_complemento_item", "descricao TEXT NOT NULL, preco REAL DEFAULT 0, "
                                                   "id_prod_complemento INTEGER NOT NULL REFERENCES prod_complemento(id_prod_complemento)"));
    c.add(integerKeyTable("venda_item_complemento_item",
                          "id_venda_item INTEGER NOT NULL REFERENCES venda_item(id_venda_item), "
                          "id_prod_complemento INTEGER REFERENCES prod_complemento(id_prod_complemento), descricao TEXT, preco REAL, "
                          "descricao_complemento TEXT, limite_minimo_complemento DOUBLE, limite_maximo_complemento DOUBLE",
                          false));
    addColumn(c, "venda", "valor_total_complementos_itens REAL NOT NULL DEFAULT 0");
    addColumn(c, "venda_forma_pagamento", "vencimento TEXT");
    addColumn(c, "venda_forma_pagamento", "valor_recebimento REAL NOT NULL DEFAULT 0");
    addColumn(c, "venda_forma_pagamento", "valor_venda REAL NOT NULL DEFAULT 0");
    // The column was just added with default 0, so past payments take their full amount as the
    // sale's part. A payment of 30 gets valor_venda 30 and keeps valor_recebimento 0.
    c.add(QStringLiteral("UPDATE venda_forma_pagamento SET valor_venda = valor"));
    addColumn(c, "venda", "valor_total_liquido_recebimentos REAL NOT NULL DEFAULT 0");
    addColumn(c, "venda", "valor_total REAL NOT NULL DEFAULT 0");
    // Past sales held no receipts of older debts, so their total equals the net total: a sale of
    // 50 gets valor_total 50, with valor_total_liquido_recebimentos left at 0.
    c.add(QStringLiteral("UPDATE venda SET valor_total = valor_total_liquido"));
}

void step18(Ctx& c)
{
    // One parent and child pair for the statement below, which marks children as deleted when
    // their parent is.
    struct Orfao {
        const char* tabela;
        // Names both the child's reference and the parent's key, because the statement uses it on
        // both sides; a pair whose two columns had different names wouldn't fit here.
        const char* coluna;
        const char* pai;
    };
    // The order matters, since each statement sees the marks set by those before it. With a
    // deleted group, its subgroups are marked second, their complements fifth and the items of
    // those complements sixth. That is why prod_complemento_item stands in the list twice: the
    // first pass comes before its parents receive their marks. Rows that already have a deletion
    // date keep it.
    for (const Orfao& o : {Orfao{"prod_cod_barras", "id_produto", "produto"}, Orfao{"prod_subgrupo", "id_prod_grupo", "prod_grupo"},
                           Orfao{"prod_complemento_item", "id_prod_complemento", "prod_complemento"},
                           Orfao{"venda_item", "id_venda", "venda"}, Orfao{"prod_complemento", "id_prod_subgrupo", "prod_subgrupo"},
                           Orfao{"prod_complemento_item", "id_prod_complemento", "prod_complemento"}})
        c.add(QStringLiteral("UPDATE %1 SET data_hora_deletado = datetime('now', 'localtime') WHERE data_hora_deletado IS NULL AND %2 IN "
                             "(SELECT %2 FROM %3 WHERE data_hora_deletado IS NOT NULL)")
                  .arg(QLatin1String(o.tabela), QLatin1String(o.coluna), QLatin1String(o.pai)));
}

void step19(Ctx& c)
{
    // A table of short life: step 22 drops it again and puts config_ifood in its place.
    c.add(textKeyTable("configuracao_ifood", "username TEXT NOT NULL, password TEXT NOT NULL, aceitar_pedido_automaticamente INTEGER, "
                                             "token TEXT, merchant_id TEXT, catalog_id TEXT"));
    addColumn(c, "produto", "vendido_no_ifood INTEGER");
    addColumn(c, "produto", "id_produto_ifood TEXT");
    addColumn(c, "prod_grupo", "id_prod_grupo_ifood TEXT");
    c.add(textKeyTable("taxa_delivery", "nome TEXT NOT NULL, valor REAL NOT NULL DEFAULT 0"));
    c.add(QStringLiteral("CREATE TABLE sincronizacao_ifood (id_sincronizacao_ifood INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, "
                         "nome_entidade TEXT NOT NULL, id_entidade TEXT NOT NULL)"));
    // None of these has a default, so sales already stored hold NULL in each of them until the
    // UPDATE below fills two.
    for (const char* col : {"tipo_venda INTEGER", "data_hora_finalizada TEXT", "id_cidade_cliente INTEGER", "delivery_taxa_nome TEXT",
                            "delivery_taxa_valor REAL", "delivery_status INTEGER", "delivery_status_data_hora TEXT",
                            "delivery_tipo_entrega INTEGER", "delivery_momento_cobranca INTEGER", "delivery_forma_pagamento_entrega INTEGER",
                            "delivery_troco REAL", "delivery_bandeira_cartao TEXT", "delivery_ifood_cancelado_pelo_ifood INTEGER",
                            "delivery_ifood_id TEXT", "delivery_ifood_reference TEXT", "delivery_ifood_codigo TEXT",
                            "delivery_ifood_motivo_cancelamento TEXT", "delivery_ifood_consumidor_solicitou_cancelamento INTEGER"})
        addColumn(c, "venda", col);
    // Sales from before this version get tipo_venda 1 and count as finalized at the moment they
    // were created.
    c.add(QStringLiteral("UPDATE venda SET tipo_venda = ?, data_hora_finalizada = data_hora_criado"), {1});
    addColumn(c, "prod_complemento", "id_prod_complemento_ifood TEXT");
    addColumn(c, "prod_complemento_item", "id_prod_complemento_item_ifood TEXT");
    c.add(integerKeyTable("order_error_ifood", "id TEXT NOT NULL, json TEXT NOT NULL, error TEXT NOT NULL"));
    addColumn(c, "venda_item", "taxa_entrega_reais_operacao REAL NOT NULL DEFAULT 0");
    addColumn(c, "config_nfe", "nfc_habilitada INTEGER NOT NULL DEFAULT 1");
}

void step20(Ctx& c)
{
    c.add(integerKeyTable("config_pix", "chave_pix TEXT, cidade TEXT, titular_conta TEXT, descricao TEXT, "
                                        "is_habilitado INTEGER NOT NULL DEFAULT 0, tipo_chave INTEGER NOT NULL DEFAULT 0"));
}

void step21(Ctx& c)
{
    // replace() changes each occurrence of the text and leaves an address without it as it is, so
    // running it over a row already converted changes nothing. endereco_qrcode is not among the
    // columns changed.
    c.add(QStringLiteral("UPDATE nfe_web_service SET endereco_danfe = replace(endereco_danfe, 'https', 'http'), "
                         "endereco_nfe_autorizacao = replace(endereco_nfe_autorizacao, 'https', 'http'), "
                         "endereco_nfe_consulta = replace(endereco_nfe_consulta, 'https', 'http'), "
                         "endereco_nfe_recepcao_evento = replace(endereco_nfe_recepcao_evento, 'https', 'http'), "
                         "endereco_nfe_inutilizacao = replace(endereco_nfe_inutilizacao, 'https', 'http') WHERE uf = 'MG'"));
}

void step22(Ctx& c)
{
    // The rows are not carried over: the new table wants an access and a refresh token, both NOT
    // NULL without default, and the old one has no pair of columns to fill them. config_ifood
    // therefore starts empty.
    c.add(QStringLiteral("DROP TABLE configuracao_ifood"));
    c.add(integerKeyTable("config_ifood", "aceitar_pedido_automaticamente INTEGER, access_token TEXT NOT NULL, refresh_token TEXT NOT NULL, "
                                          "merchant_id TEXT, catalog_id TEXT, ifood_habilitado INTEGER NOT NULL DEFAULT 1"));
    addColumn(c, "venda", "delivery_ifood_agendado INTEGER");
    addColumn(c, "venda", "delivery_ifood_agendado_data_hora_inicio TEXT");
    addColumn(c, "venda", "delivery_ifood_agendado_data_hora_final TEXT");
}

// One column a line: a later step removes `foto` by its line.
const char* const kProduto23 =
    "CREATE TABLE produto (\n"
    "  id_produto INTEGER PRIMARY KEY AUTOINCREMENT,\n"
    "  data_hora_criado TEXT,\n"
    "  data_hora_deletado TEXT,\n"
    "  data_hora_ultima_alteracao TEXT,\n"
    "  descricao TEXT NOT NULL,\n"
    "  id_prod_unidade TEXT NOT NULL REFERENCES prod_unidade(id_prod_unidade) ON UPDATE CASCADE,\n"
    "  id_prod_subgrupo TEXT NOT NULL REFERENCES prod_subgrupo(id_prod_subgrupo) ON UPDATE CASCADE,\n"
    "  id_prod_grupo TEXT NOT NULL REFERENCES prod_grupo(id_prod_grupo) ON UPDATE CASCADE,\n"
    "  preco_custo REAL NOT NULL DEFAULT 0,\n"
    "  outros_custos REAL NOT NULL DEFAULT 0,\n"
    "  margem DOUBLE NOT NULL DEFAULT 0,\n"
    "  preco_venda REAL NOT NULL DEFAULT 0,\n"
    "  qtd_estoque DOUBLE,\n"
    "  qtd_estoque_minimo DOUBLE,\n"
    "  cst_icms TEXT,\n"
    "  p_red_bc_efet_icms REAL,\n"
    "  p_aliq_efet_icms REAL,\n"
    "  cst_pis_cofins TEXT,\n"
    "  ncm TEXT,\n"
    "  ex_tipi TEXT,\n"
    "  cest TEXT,\n"
    "  origem_mercadoria INTEGER NOT NULL,\n"
    "  foto BLOB,\n"
    "  codigo_produto INTEGER NOT NULL,\n"
    "  vendido_no_ifood INTEGER,\n"
    "  id_produto_ifood TEXT\n"
    ")";

// Columns copied under the same name from the old venda to the new one. The key, the dates,
// codigo_venda and the two device columns are absent, because step 23 adds them to its statement
// separately. A name listed here must exist in both tables.
const char* const kVendaColunas23 =
    "valor_total_bruto_itens, valor_total_complementos_itens, valor_total_desconto_reais_itens, valor_total_liquido_itens, "
    "desconto_percentual, desconto_reais, informado_desconto_percentual_ou_reais, valor_total_liquido, valor_total_liquido_recebimentos, "
    "valor_total, valor_pago, valor_troco, id_cliente, cpf_cliente, cnpj_cliente, nome_cliente, logradouro_cliente, numero_cliente, "
    "cep_cliente, complemento_cliente, bairro_cliente, id_cidade_cliente, codigo_cidade_cliente, descricao_cidade_cliente, "
    "codigo_estado_cidade_cliente, sigla_estado_cidade_cliente, fone_cliente, email_cliente, cpf_nota_fiscal, observacao, id_nota_fiscal, "
    "tipo_venda, delivery_taxa_nome, delivery_taxa_valor, delivery_status, delivery_status_data_hora, delivery_tipo_entrega, "
    "delivery_momento_cobranca, delivery_forma_pagamento_entrega, delivery_troco, delivery_bandeira_cartao, "
    "delivery_ifood_cancelado_pelo_ifood, delivery_ifood_id, delivery_ifood_reference, delivery_ifood_codigo, "
    "delivery_ifood_motivo_cancelamento, delivery_ifood_consumidor_solicitou_cancelamento, delivery_ifood_agendado, "
    "delivery_ifood_agendado_data_hora_inicio, delivery_ifood_agendado_data_hora_final";

// One column a line, for the key conversion that step 23 starts. The references are already TEXT
// and carry ON UPDATE CASCADE, so a changed key in the parent table follows into the sale, while
// id_venda itself is still an integer here. id_nota_fiscal is UNIQUE: a fiscal note belongs to one
// sale at most, though many sales may have none.
const char* const kVenda23 =
    "CREATE TABLE venda (\n"
    "  id_venda INTEGER PRIMARY KEY AUTOINCREMENT,\n"
    "  data_hora_criado TEXT,\n"
    "  data_hora_deletado TEXT,\n"
    "  data_hora_ultima_alteracao TEXT,\n"
    "  codigo_venda INTEGER NOT NULL,\n"
    "  codigo_dispositivo INTEGER NOT NULL,\n"
    "  id_dispositivo TEXT NOT NULL,\n"
    "  data_hora_finalizada TEXT,\n"
    "  valor_total_bruto_itens REAL NOT NULL,\n"
    "  valor_total_complementos_itens REAL NOT NULL,\n"
    "  valor_total_desconto_reais_itens REAL NOT NULL,\n"
    "  valor_total_liquido_itens REAL NOT NULL,\n"
    "  desconto_percentual REAL NOT NULL,\n"
    "  desconto_reais REAL NOT NULL,\n"
    "  informado_desconto_percentual_ou_reais INTEGER NOT NULL,\n"
    "  valor_total_liquido REAL NOT NULL,\n"
    "  valor_total_liquido_recebimentos REAL NOT NULL,\n"
    "  valor_total REAL NOT NULL,\n"
    "  valor_pago REAL NOT NULL,\n"
    "  valor_troco REAL NOT NULL,\n"
    "  id_cliente TEXT REFERENCES cliente(id_cliente) ON UPDATE CASCADE,\n"
    "  cpf_cliente TEXT,\n"
    "  cnpj_cliente TEXT,\n"
    "  nome_cliente TEXT,\n"
    "  logradouro_cliente TEXT,\n"
    "  numero_cliente TEXT,\n"
    "  cep_cliente TEXT,\n"
    "  complemento_cliente TEXT,\n"
    "  bairro_cliente TEXT,\n"
    "  id_cidade_cliente TEXT REFERENCES cidade(id_cidade) ON UPDATE CASCADE,\n"
    "  codigo_cidade_cliente INTEGER,\n"
    "  descricao_cidade_cliente TEXT,\n"
    "  codigo_estado_cidade_cliente INTEGER,\n"
    "  sigla_estado_cidade_cliente TEXT,\n"
    "  fone_cliente TEXT,\n"
    "  email_cliente TEXT,\n"
    "  cpf_nota_fiscal TEXT,\n"
    "  observacao TEXT,\n"
    "  id_nota_fiscal TEXT UNIQUE REFERENCES nota_fiscal(id_nota_fiscal) ON UPDATE CASCADE,\n"
    "  tipo_venda INTEGER,\n"
    "  delivery_taxa_nome TEXT,\n"
    "  delivery_taxa_valor REAL,\n"
    "  delivery_status INTEGER,\n"
    "  delivery_status_data_hora TEXT,\n"
    "  delivery_tipo_entrega INTEGER,\n"
    "  delivery_momento_cobranca INTEGER,\n"
    "  delivery_forma_pagamento_entrega INTEGER,\n"
    "  delivery_troco REAL,\n"
    "  delivery_bandeira_cartao TEXT,\n"
    "  delivery_ifood_cancelado_pelo_ifood INTEGER,\n"
    "  delivery_ifood_id TEXT,\n"
    "  delivery_ifood_reference TEXT,\n"
    "  delivery_ifood_codigo TEXT,\n"
    "  delivery_ifood_motivo_cancelamento TEXT,\n"
    "  delivery_ifood_consumidor_solicitou_cancelamento INTEGER,\n"
    "  delivery_ifood_agendado INTEGER,\n"
    "  delivery_ifood_agendado_data_hora_inicio TEXT,\n"
    "  delivery_ifood_agendado_data_hora_final TEXT\n"
    ")";

// Moves from integer keys to text ones in three stages. First it queues the new tables and
// rebuilds produto and venda in a form the conversion can work on; then it commits and runs the
// conversion directly on the database; last it queues what needs the converted keys. Moving a
// statement from one stage to another changes which keys it sees.
void step23(Ctx& c)
{
    c.add(QStringLiteral("CREATE TABLE sincronizacao (id_sincronizacao INTEGER PRIMARY KEY AUTOINCREMENT, nome_entidade TEXT, "
                         "id_entidade TEXT, operacao TEXT, data_hora TEXT)"));
    c.add(textKeyTable("base_centralizada",
                       "id_dispositivo TEXT, id_empresa TEXT, id_usuario TEXT, codigo_dispositivo INTEGER NOT NULL DEFAULT 1, "
                       "ultimo_id_sincronizado INTEGER NOT NULL DEFAULT 0, data_ultima_sincronizacao TEXT, ativada INTEGER NOT NULL DEFAULT 0, "
                       "sincronizando INTEGER NOT NULL DEFAULT 0, carga_inicial INTEGER NOT NULL DEFAULT 0, tabelas_sincronizadas TEXT, "
                       "mensagem_erro TEXT"));
    c.add(textKeyTable("dispositivo_cliente", "codigo_dispositivo INTEGER NOT NULL DEFAULT 1, nome TEXT NOT NULL, "
                                              "id_dispositivo TEXT NOT NULL, numero_serie_nfce INTEGER UNIQUE"));
    // The single row of this table. It begins with the nil device id, the same one given below to
    // the sales and cash records already stored.
    c.add(QStringLiteral("INSERT INTO base_centralizada (id_base_centralizada, data_hora_criado, id_dispositivo) VALUES (?, ?, ?)"),
          {UuidGenerator::v1(), DbTime::nowText(), QLatin1String(kNilUuid)});

    // Columns present in both the old and the new produto. codigo_produto is missing since it is
    // new and gets its value in the copy.
    const QString produtoColunas = QStringLiteral(
        "id_produto, data_hora_criado, data_hora_deletado, data_hora_ultima_alteracao, descricao, id_prod_unidade, id_prod_subgrupo, "
        "id_prod_grupo, preco_custo, outros_custos, margem, preco_venda, qtd_estoque, qtd_estoque_minimo, cst_icms, p_red_bc_efet_icms, "
        "p_aliq_efet_icms, cst_pis_cofins, ncm, ex_tipi, cest, origem_mercadoria, foto, vendido_no_ifood, id_produto_ifood");
    c.add(QStringLiteral("ALTER TABLE produto RENAME TO tmp_produto"));
    c.add(QString::fromLatin1(kProduto23));
    // id_produto is read twice, once as the key and once as codigo_produto. Product 17 becomes key
    // 17 with code 17, so its number is still there as the code after the key has turned into
    // text.
    c.add(QStringLiteral("INSERT INTO produto (%1, codigo_produto) SELECT %1, id_produto FROM tmp_produto").arg(produtoColunas));
    c.add(QStringLiteral("DROP TABLE tmp_produto"));

    // The same key, dates and data columns are named on both sides of the copy below.
    const QString vendaColunas =
        QStringLiteral("id_venda, data_hora_criado, data_hora_deletado, data_hora_ultima_alteracao, data_hora_finalizada, ") +
        QLatin1String(kVendaColunas23);
    c.add(QStringLiteral("ALTER TABLE venda RENAME TO tmp_venda"));
    c.add(QString::fromLatin1(kVenda23));
    // As with products, the old key also becomes the visible number: sale 120 gets codigo_venda
    // 120. All stored sales are assigned to the nil device with codigo_dispositivo 1, because no
    // device was recorded until now.
    c.add(QStringLiteral("INSERT INTO venda (%1, codigo_venda, id_dispositivo, codigo_dispositivo) SELECT %1, id_venda, ?, 1 FROM tmp_venda")
              .arg(vendaColunas),
          {QLatin1String(kNilUuid)});
    c.add(QStringLiteral("DROP TABLE tmp_venda"));

    // Existing rows read this default, which must stay equal to kNilUuid: it ties old cash records
    // and notes to the same device id as the old sales.
    for (const char* t : {"sangria", "suprimento", "nota_fiscal", "nota_fiscal_inutilizacao", "fechamento_caixa",
                          "fechamento_caixa_forma_pagamento"})
        addColumn(c, t, "id_dispositivo NOT NULL DEFAULT \"00000000-0000-0000-0000-000000000000\"");
    // The conversion works on the tables themselves, so the rebuilt produto and venda and the new
    // columns must be in the database before it starts.
    c.commit(23);

    // The object is kept in a holder shared through SQFLiteHelper and not in a local, so it
    // outlives this step. It is built on the open transaction and must not outlast it;
    // historical() clears it at the end.
    SQFLiteHelper::migracaoQuelvoCloud() = std::make_unique<SqfliteMigracaoQuelvoCloud>(c.txn);
    SQFLiteHelper::migracaoQuelvoCloud()->realizarMigracaoQuelvoCloud();
    // The one time this block writes in UTC, as the step always did.
    c.db().execute(QStringLiteral("UPDATE cidade SET data_hora_criado = datetime('now') WHERE data_hora_criado IS NULL"));

    // From here on the statements are queued again and run with the next commit, after the
    // conversion.
    addColumn(c, "venda", "cancelada_pelo_usuario INTEGER");
    // Created after the conversion so that the opening rows receive the converted product ids.
    // Each opening row uses the product's id as its own key, which keeps it unique with one row
    // for each product not deleted, and lets step 24 recognise these rows by the start of their
    // key.
    c.add(textKeyTable("prod_ajuste_estoque", "id_produto TEXT NOT NULL REFERENCES produto(id_produto) ON UPDATE CASCADE, "
                                              "id_dispositivo TEXT NOT NULL DEFAULT '00000000-0000-0000-0000-000000000000', "
                                              "qtd_ajuste DOUBLE NOT NULL"));
    // A product without a stock count opens at zero instead of stopping the upgrade for good.
    c.add(QStringLiteral("INSERT INTO prod_ajuste_estoque (id_prod_ajuste_estoque, data_hora_criado, id_produto, qtd_ajuste) "
                         "SELECT id_produto, data_hora_criado, id_produto, COALESCE(qtd_estoque, 0) FROM produto WHERE data_hora_deletado IS NULL"));
}

void step24(Ctx& c)
{
    // No index on the item's product at this version: without one the sum scans every item for
    // every product (minutes for a shop of 10,000 products). Made for this statement and dropped.
    c.add(QStringLiteral("CREATE INDEX idx_passo24_venda_item_id_produto ON venda_item (id_produto)"));
    // Adds back what was sold, so that adjustment less sales gives the counted stock: with 5 in
    // stock and 3 sold the adjustment becomes 8, and 8 less 3 is 5. Cancelled and deleted items
    // don't count, and COALESCE makes a product never sold add 0. The first 24 characters of the
    // key limit both sides to ids with the zero prefix. The unit's decimals set the rounding; with
    // no value there round() would give NULL, which qtd_ajuste refuses.
    c.add(QStringLiteral(
        "UPDATE prod_ajuste_estoque SET qtd_ajuste = round(qtd_ajuste + COALESCE((SELECT SUM(vi.qtd) FROM venda_item vi "
        "WHERE vi.id_produto = prod_ajuste_estoque.id_produto AND vi.cancelado = 0 AND vi.data_hora_deletado IS NULL "
        "AND substr(vi.id_venda_item, 1, 24) = '00000000-0000-0000-0000-'), 0), (SELECT u.numero_casas_decimais FROM produto p "
        "JOIN prod_unidade u ON u.id_prod_unidade = p.id_prod_unidade WHERE p.id_produto = prod_ajuste_estoque.id_produto)) "
        "WHERE substr(id_prod_ajuste_estoque, 1, 24) = '00000000-0000-0000-0000-'"));
    c.add(QStringLiteral("DROP INDEX idx_passo24_venda_item_id_produto"));
}

void step25(Ctx& c)
{
    addColumn(c, "venda_forma_pagamento", "bandeira_cartao INTEGER");
    addColumn(c, "produto", "vendido_no_catalogo INTEGER NOT NULL DEFAULT 0");
    addColumn(c, "produto", "descricao_detalhada TEXT");
    c.add(textKeyTable("config_catalogo", "catalogo_habilitado INTEGER NOT NULL DEFAULT 0, cor_primaria TEXT NOT NULL, "
                                          "cor_secundaria TEXT NOT NULL, areas_atendidas TEXT, logo BLOB, subdominio TEXT"));
    // Refers to config_catalogo, created just above, so a timetable row needs its configuration
    // row first.
    c.add(textKeyTable("config_catalogo_horario_atendimento",
                       "id_config_catalogo TEXT NOT NULL REFERENCES config_catalogo(id_config_catalogo) ON UPDATE CASCADE, "
                       "dia_da_semana INT NOT NULL, inicio TEXT, fim TEXT"));
    addColumn(c, "config_nfe", "is_pedir_bandeira_cartao INTEGER NOT NULL DEFAULT 0");
    addColumn(c, "venda", "delivery_catalogo_online_id TEXT");
    addColumn(c, "venda", "delivery_catalogo_online_codigo TEXT");
    // The subquery doesn't depend on the row being updated, so either all rows of config_nfe
    // change or none. Without a company or its city it yields NULL, the comparison is not true and
    // the setting stays 0.
    c.add(QStringLiteral("UPDATE config_nfe SET is_pedir_bandeira_cartao = 1 WHERE %1 = 'GO'").arg(QLatin1String(kEstadoDaEmpresa)));
}

void step26(Ctx& c) { addColumn(c, "impressora_config", "aumentar_fonte_impressao INTEGER NOT NULL DEFAULT 0"); }

void step27(Ctx& c)
{
    // The column must be queued before the UPDATE that fills it. With no relay configured the
    // UPDATE writes NULL, which is what the new column holds anyway.
    addColumn(c, "nfe_web_service", "proxy_api TEXT");
    c.add(QStringLiteral("UPDATE nfe_web_service SET proxy_api = ? WHERE uf = 'SP'"), {relay()});
}

void step28(Ctx& c) { addColumn(c, "impressora_config", "is_elgin_mini_pdv INTEGER NOT NULL DEFAULT 0"); }

void step29(Ctx& c)
{
    // Sets the emission type and clears the contingency date together, so no row is left with type
    // 1 and an entry date. upper() makes a state stored as "sp" match too; with no company the
    // condition is NULL and nothing changes.
    c.add(QStringLiteral("UPDATE config_nfe SET tipo_emissao_nfce = 1, data_hora_entrada_em_contingencia = NULL WHERE upper(%1) = 'SP'")
              .arg(QLatin1String(kEstadoDaEmpresa)));
}

void step33(Ctx& c)
{
    // First of the tables here, since login, log_autenticacao and venda refer to operador.
    c.add(textKeyTable("operador", "nome TEXT NOT NULL, login TEXT NOT NULL, senha TEXT NOT NULL, funcao INTEGER NOT NULL"));
    c.add(QStringLiteral("CREATE TABLE permissoes_operadores (id_permissoes_operadores TEXT PRIMARY KEY NOT NULL, data_hora_criado TEXT, "
                         "data_hora_ultima_alteracao TEXT, data_hora_deletado TEXT, validar_cancelamento INTEGER NOT NULL DEFAULT 0, "
                         "validar_desconto INTEGER NOT NULL DEFAULT 0, valor_maximo_desconto REAL NOT NULL DEFAULT 0)"));
    c.add(QStringLiteral("CREATE TABLE login (id_login TEXT PRIMARY KEY NOT NULL, data_hora_criado TEXT, data_hora_ultima_alteracao TEXT, "
                         "data_hora_deletado TEXT, id_operador TEXT NOT NULL REFERENCES operador(id_operador) ON UPDATE CASCADE, "
                         "senha TEXT NOT NULL)"));
    // The operator logged in is required, the one who authorises is not, so an entry can be
    // written without a second person.
    c.add(QStringLiteral("CREATE TABLE log_autenticacao (id_log_autenticacao TEXT PRIMARY KEY NOT NULL, data_hora_criado TEXT, "
                         "data_hora_ultima_alteracao TEXT, data_hora_deletado TEXT, "
                         "id_operador_logado TEXT NOT NULL REFERENCES operador(id_operador) ON UPDATE CASCADE, "
                         "id_operador_autorizador TEXT REFERENCES operador(id_operador) ON UPDATE CASCADE, "
                         "autorizada INTEGER NOT NULL DEFAULT 0, tipo_autenticacao INTEGER NOT NULL, id_dispositivo TEXT, detalhes TEXT)"));
    addColumn(c, "app_config", "id_operador TEXT");
    addColumn(c, "app_config", "senha_operador_logado TEXT");
    addColumn(c, "app_config", "qtd_reenvio_email_recuperar_senha INTEGER NOT NULL DEFAULT 0");
    addColumn(c, "app_config", "data_hora_ultimo_reenvio_email_recuperar_senha TEXT");
    // Has no default on purpose of the rule in SQLite: with foreign keys enabled, an added column
    // with REFERENCES must default to NULL. Sales already stored therefore have no operator.
    addColumn(c, "venda", "id_operador TEXT REFERENCES operador(id_operador) ON UPDATE CASCADE");
}

void step34(Ctx& c)
{
    const QString columns = QStringLiteral("id_dispositivo_cliente, data_hora_criado, data_hora_deletado, data_hora_ultima_alteracao, "
                                           "codigo_dispositivo, nome, id_dispositivo, numero_serie_nfce");
    // The rebuild removes the UNIQUE on numero_serie_nfce that step 23 had declared, which ALTER
    // TABLE can't do in SQLite. textKeyTable names the key id_tmp_dispositivo_cliente, after the
    // temporary table; the replace gives it back its real name and leaves the table's own tmp_
    // name alone, as the searched text begins with id_.
    rebuildThrough(c, "dispositivo_cliente",
                   textKeyTable("tmp_dispositivo_cliente", "codigo_dispositivo INTEGER NOT NULL DEFAULT 1, nome TEXT NOT NULL, "
                                                           "id_dispositivo TEXT NOT NULL, numero_serie_nfce INTEGER")
                       .replace(QStringLiteral("id_tmp_dispositivo_cliente"), QStringLiteral("id_dispositivo_cliente")),
                   QStringLiteral("INSERT INTO tmp_dispositivo_cliente (%1) SELECT %1 FROM dispositivo_cliente").arg(columns));
}

void step35(Ctx& c)
{
    addColumn(c, "config_catalogo", "menu_digital_habilitado INTEGER NOT NULL DEFAULT 0");
    // is_bluetooth becomes tipo_comunicacao_impressora with the values turned round: 1 gives 0,
    // and anything else gives 1. ip_comunicacao is not in the copy and starts as NULL. Unlike the
    // rebuilds of steps 7 and 11, this one keeps keys and dates, and the key name is corrected as
    // in step 34.
    rebuildThrough(
        c, "impressora_config",
        textKeyTable("tmp_impressora_config",
                     "tipo_comunicacao_impressora INTEGER NOT NULL, nome_impressora TEXT, serial_impressora TEXT, porta_comunicacao TEXT, "
                     "ip_comunicacao TEXT, numero_colunas INTEGER NOT NULL DEFAULT 32, tamanho_bobina_impressora INTEGER NOT NULL, "
                     "impressora_habilitada INTEGER NOT NULL DEFAULT 0, configuracao INTEGER NOT NULL DEFAULT 0, "
                     "aumentar_fonte_impressao INTEGER NOT NULL DEFAULT 0, is_elgin_mini_pdv INTEGER NOT NULL DEFAULT 0")
            .replace(QStringLiteral("id_tmp_impressora_config"), QStringLiteral("id_impressora_config")),
        QStringLiteral("INSERT INTO tmp_impressora_config (id_impressora_config, data_hora_criado, data_hora_deletado, "
                       "data_hora_ultima_alteracao, tipo_comunicacao_impressora, nome_impressora, serial_impressora, porta_comunicacao, "
                       "numero_colunas, tamanho_bobina_impressora, impressora_habilitada, configuracao, aumentar_fonte_impressao, "
                       "is_elgin_mini_pdv) SELECT id_impressora_config, data_hora_criado, data_hora_deletado, data_hora_ultima_alteracao, "
                       "CASE WHEN is_bluetooth = 1 THEN 0 ELSE 1 END, nome_impressora, serial_impressora, porta_comunicacao, "
                       "numero_colunas, tamanho_bobina_impressora, impressora_habilitada, configuracao, aumentar_fonte_impressao, "
                       "is_elgin_mini_pdv FROM impressora_config"));
}

// Caps the decimals at 4: a unit with 6 becomes 4, one with 3 is untouched.
void step36(Ctx& c) { c.add(QStringLiteral("UPDATE prod_unidade SET numero_casas_decimais = 4 WHERE numero_casas_decimais > 4")); }

void step37(Ctx& c)
{
    // Removes the entries of these three entities only; those of other names stay in
    // sincronizacao_ifood.
    for (const char* nome : {"prod_complemento_item", "prod_complemento", "prod_unidade"})
        c.add(QStringLiteral("DELETE FROM sincronizacao_ifood WHERE nome_entidade = ?"), {QLatin1String(nome)});
}

void step38(Ctx& c)
{
    // Repeats the fill of step 17 for sales that came through iFood and whose payments still have
    // the default 0. A value already set is kept.
    c.add(QStringLiteral("UPDATE venda_forma_pagamento SET valor_venda = valor WHERE valor_venda = 0 AND id_venda IN "
                         "(SELECT id_venda FROM venda WHERE delivery_ifood_id IS NOT NULL)"));
}

void step39(Ctx& c)
{
    addColumn(c, "sangria", "motivo_exclusao TEXT");
    addColumn(c, "suprimento", "motivo_exclusao TEXT");
    addColumn(c, "sangria", "id_operador TEXT REFERENCES operador(id_operador) ON UPDATE CASCADE");
    addColumn(c, "suprimento", "id_operador TEXT REFERENCES operador(id_operador) ON UPDATE CASCADE");
    c.add(textKeyTable("balanca_checkout_config", "habilitada INTEGER NOT NULL DEFAULT 0, modelo_balanca INTEGER, porta TEXT, "
                                                  "baud_rate INTEGER, bits INTEGER, parity INTEGER, stop_bits INTEGER, sleep INTEGER, "
                                                  "tempo_limite INTEGER"));
    addColumn(c, "prod_unidade", "pesada_no_caixa INTEGER NOT NULL DEFAULT 0");
    // Units that allow fractions are marked as weighed at the till: 3 decimals give 1, 0 decimals
    // give 0.
    c.add(QStringLiteral("UPDATE prod_unidade SET pesada_no_caixa = 1 WHERE numero_casas_decimais > 0"));
    // Covers the opposite case. A NULL count satisfies neither condition, so such a unit keeps the
    // default 0 of the new column.
    c.add(QStringLiteral("UPDATE prod_unidade SET pesada_no_caixa = 0 WHERE NOT (numero_casas_decimais > 0)"));
    addColumn(c, "dados_empresa", "cpf_cnpj_antigo TEXT");
}

void step40(Ctx& c)
{
    // Comes before the inserts because they use fixed keys; a row already there under one of them
    // would make the insert fail.
    c.add(QStringLiteral("DELETE FROM nfe_web_service WHERE uf = 'CE'"));
    for (const SeedRow& r : webServiceRowsOf("65", "CE")) {
        // Selects one of two fixed keys, so the rows have the same ids on each installation. The
        // seed may hold just one row with ambiente 1 and one with another value, since a second
        // would repeat the primary key.
        const bool producao = r.value(QStringLiteral("ambiente")).toInt() == 1;
        insertWebService(c, r, kNfceAddresses,
                         {{QStringLiteral("id_nfe_web_service"), producao ? QStringLiteral("c97d0090-1fce-11ed-bed1-91e2f8b5c4ad")
                                                                          : QStringLiteral("c97d0090-1fce-11ed-bed1-91e2f8b5c4ac")},
                          {QStringLiteral("versao"), QStringLiteral("4.00")}});
    }
    addColumn(c, "impressora_config", "gaveta_comando_abertura TEXT");
    addColumn(c, "impressora_config", "gaveta_dinheiro_habilitado INTEGER NOT NULL DEFAULT 0");
    addColumn(c, "impressora_config", "gaveta_modelo_impressora INTEGER NOT NULL DEFAULT 0");
    addColumn(c, "produto", "limite_sabores INTEGER");
    addColumn(c, "produto", "forma_calculo_multissabor INTEGER");
    // Products already stored take type 1, and complements likewise get tipo_complemento 1 below.
    addColumn(c, "produto", "tipo_produto_composicao INTEGER NOT NULL DEFAULT 1");
    c.add(textKeyTable("prod_composicao_item", "id_produto_composto TEXT NOT NULL REFERENCES produto(id_produto) ON UPDATE CASCADE, "
                                               "id_produto_item TEXT NOT NULL REFERENCES produto(id_produto) ON UPDATE CASCADE, "
                                               "qtd DOUBLE NOT NULL, id_topping_pizza_ifood TEXT"));
    // Created before venda_item gains its reference to it. The table holds its own description,
    // unit and values beside id_produto, so the row can be read without the product's present
    // data.
    c.add(textKeyTable("venda_item_composicao",
                       "id_venda TEXT NOT NULL REFERENCES venda(id_venda) ON UPDATE CASCADE, "
                       "id_produto TEXT NOT NULL REFERENCES produto(id_produto) ON UPDATE CASCADE, descricao TEXT NOT NULL, "
                       "unidade TEXT NOT NULL, casas_decimais_unidade INTEGER NOT NULL, tipo_produto_composicao INTEGER NOT NULL, "
                       "qtd REAL NOT NULL, valor_unitario REAL NOT NULL, valor_total_bruto REAL NOT NULL, desconto_percentual REAL NOT NULL, "
                       "desconto_reais REAL NOT NULL, valor_total_liquido REAL NOT NULL, cancelado INTEGER NOT NULL"));
    // NULL in all items stored so far, which means they belong to no composition.
    addColumn(c, "venda_item", "id_venda_item_composicao TEXT REFERENCES venda_item_composicao(id_venda_item_composicao) ON UPDATE CASCADE");
    addColumn(c, "prod_subgrupo", "id_prod_subgrupo_ifood TEXT");
    addColumn(c, "produto", "id_size_pizza_ifood TEXT");
    addColumn(c, "prod_complemento", "tipo_complemento INTEGER NOT NULL DEFAULT 1");
    addColumn(c, "prod_complemento_item", "id_edge_crust_pizza_ifood TEXT");
}

void step41(Ctx& c)
{
    addColumn(c, "config_catalogo", "mostrar_taxas_delivery INTEGER NOT NULL DEFAULT 0");
    for (const char* col : {"app_name TEXT", "primary_color INTEGER", "secondary_color INTEGER", "font_color INTEGER",
                            "font_in_primary_color INTEGER", "font_in_secondary_color INTEGER"})
        addColumn(c, "app_config", col);
    // IF NOT EXISTS because the table may already be there; a plain CREATE would then stop the
    // upgrade.
    c.add(QStringLiteral("CREATE TABLE IF NOT EXISTS pos_config (id_pos_config TEXT PRIMARY KEY NOT NULL, data_hora_criado TEXT, "
                         "data_hora_deletado TEXT, data_hora_ultima_alteracao TEXT, data_hora_ultima_verificacao TEXT, pos_code TEXT, "
                         "habilitado INTEGER NOT NULL DEFAULT 0)"));
    // The check reads the database at once, while the statements around it are only queued. That
    // holds because no step up to 47 queues a statement that creates stone_config, so the answer
    // can't be stale. Where the table exists, its rows move to pos_config with their ids and
    // stone_code becomes pos_code.
    if (SQFliteUtils::tableExists(c.db(), QStringLiteral("stone_config"))) {
        c.add(QStringLiteral("INSERT INTO pos_config (id_pos_config, pos_code, data_hora_criado, data_hora_deletado, data_hora_ultima_alteracao, "
                             "data_hora_ultima_verificacao, habilitado) SELECT id_stone_config, stone_code, data_hora_criado, "
                             "data_hora_deletado, data_hora_ultima_alteracao, data_hora_ultima_verificacao, habilitado FROM stone_config"));
        c.add(QStringLiteral("DROP TABLE stone_config"));
    }
    c.add(QStringLiteral("CREATE TABLE IF NOT EXISTS venda_forma_pagamento_transacao (id_venda_forma_pagamento_transacao TEXT PRIMARY KEY "
                         "NOT NULL, data_hora_criado TEXT, data_hora_deletado TEXT, data_hora_ultima_alteracao TEXT, id_transacao TEXT NOT NULL, "
                         "codigo_autorizacao TEXT NOT NULL, nsu_transacao TEXT NOT NULL, parcela INTEGER NOT NULL, modelo_pos INTEGER NOT NULL, "
                         "id_venda_forma_pagamento TEXT NOT NULL REFERENCES venda_forma_pagamento(id_venda_forma_pagamento) ON UPDATE CASCADE)"));
    addColumn(c, "app_config", "busca_por_impressoras_realizada INTEGER NOT NULL DEFAULT 0");
    c.add(textKeyTable("config_negociacao", "habilitado_numero_atendimento INTEGER NOT NULL DEFAULT 0, proximo_numero_atendimento INTEGER"));
    // The single settings row: numbering of orders is switched off and there is no next number
    // yet.
    c.add(QStringLiteral("INSERT INTO config_negociacao (id_config_negociacao, data_hora_criado, habilitado_numero_atendimento, "
                         "proximo_numero_atendimento) VALUES (?, ?, ?, ?)"),
          {UuidGenerator::v1(), DbTime::nowText(), 0, QVariant()});
    addColumn(c, "venda", "numero_atendimento INTEGER");
    addColumn(c, "config_nfe", "imprimir_comprovante_nao_fiscal INTEGER NOT NULL DEFAULT 0");
    addColumn(c, "config_nfe", "uuid_certificado_digital TEXT");
    addColumn(c, "venda_item_composicao", "observacao TEXT");
    addColumn(c, "venda_item", "observacao TEXT");
    // The same as step 27 did for SP, now for MG. The column proxy_api exists since that step.
    c.add(QStringLiteral("UPDATE nfe_web_service SET proxy_api = ? WHERE uf = 'MG'"), {relay()});
}

void step42(Ctx& c)
{
    c.add(textKeyTable("prod_preco_plataforma", "plataforma_venda INTEGER NOT NULL, preco_venda REAL NOT NULL DEFAULT 0, "
                                                "id_produto TEXT NOT NULL REFERENCES produto(id_produto) ON UPDATE CASCADE"));
    addColumn(c, "produto", "exibido_no_menu_digital INTEGER NOT NULL DEFAULT 0");
    // Starts the new flag from the catalogue's, so a product sold in the catalogue also appears in
    // the digital menu until someone changes it.
    c.add(QStringLiteral("UPDATE produto SET exibido_no_menu_digital = vendido_no_catalogo"));
    // Photos move out of produto into rows of their own, which allows more than one for a product.
    c.add(textKeyTable("prod_foto", "id_produto TEXT NOT NULL REFERENCES produto(id_produto) ON UPDATE CASCADE, foto BLOB NOT NULL, "
                                    "principal INTEGER NOT NULL DEFAULT 0"));
    // A product had one photo at most, so its id can serve as the photo's key without repeats.
    // That photo becomes the main one; products without a photo get no row.
    c.add(QStringLiteral("INSERT INTO prod_foto (id_prod_foto, data_hora_criado, data_hora_ultima_alteracao, id_produto, foto, principal) "
                         "SELECT id_produto, data_hora_criado, data_hora_ultima_alteracao, id_produto, foto, 1 FROM produto WHERE foto IS NOT NULL"));
    // The removal below acts on the database directly. If the copy were still pending, the column
    // would be gone before its photos were read.
    c.commit(42);
    // Works on the definition kept in kProduto23, where foto has a line of its own.
    SQFliteUtils::removerColuna(c.db(), QStringLiteral("produto"), QStringLiteral("foto"));
}

void step43(Ctx& c) { addColumn(c, "nota_fiscal", "id_nota_fiscal_substituta TEXT"); }

void step44(Ctx& c)
{
    addColumn(c, "config_catalogo", "ultimo_id_pedido_importado INTEGER NOT NULL DEFAULT 0");
    addColumn(c, "config_catalogo", "enviar_pedido_pelo_whatsapp INTEGER NOT NULL DEFAULT 1");
    // COALESCE covers a shop with no catalogue orders, which gets 0; without it MAX gives NULL,
    // and the column is NOT NULL. Deleted configurations are left alone.
    c.add(QStringLiteral("UPDATE config_catalogo SET ultimo_id_pedido_importado = COALESCE((SELECT CAST(MAX(delivery_catalogo_online_id) AS "
                         "INTEGER) FROM venda WHERE delivery_catalogo_online_id IS NOT NULL), 0) WHERE data_hora_deletado IS NULL"));
    // Marks as deleted the prices of platforms on which the product isn't offered. Each
    // plataforma_venda value is paired with its own flag: 0 with vendido_no_catalogo, 1 with
    // exibido_no_menu_digital, 2 with vendido_no_ifood. A product with vendido_no_catalogo 0 loses
    // its price for platform 0 and keeps the one for platform 1 if that flag is 1.
    c.add(QStringLiteral("UPDATE prod_preco_plataforma SET data_hora_deletado = datetime('now', 'localtime') WHERE data_hora_deletado IS NULL "
                         "AND ((plataforma_venda = 0 AND id_produto IN (SELECT id_produto FROM produto WHERE vendido_no_catalogo = 0)) "
                         "OR (plataforma_venda = 1 AND id_produto IN (SELECT id_produto FROM produto WHERE exibido_no_menu_digital = 0)) "
                         "OR (plataforma_venda = 2 AND id_produto IN (SELECT id_produto FROM produto WHERE vendido_no_ifood = 0)))"));
    // Read once, so both tables receive the same moment.
    const QString agora = DbTime::nowText();
    c.add(QStringLiteral("UPDATE app_config SET data_hora_criado = ? WHERE data_hora_criado IS NULL"), {agora});
    c.add(QStringLiteral("UPDATE config_nfe SET data_hora_criado = ? WHERE data_hora_criado IS NULL"), {agora});
}

void step45(Ctx& c) { addColumn(c, "config_negociacao", "imprimir_ticket INTEGER NOT NULL DEFAULT 0"); }

void step46(Ctx& c) { addColumn(c, "venda", "valor_total_acrescimos REAL NOT NULL DEFAULT 0"); }

void step47(Ctx& c)
{
    // Added before the rebuild so that the copy below has a modelo to read: all notes stored so
    // far become "65". The rebuilt table declares the column without a default, so from then on
    // each insert must state the model.
    addColumn(c, "nota_fiscal", "modelo TEXT NOT NULL DEFAULT \"65\"");
    addColumn(c, "nota_fiscal", "id_nota_fiscal_referenciada TEXT");
    // Holds the columns of both tables, including the two added just above. A column left out
    // would lose its data with the drop, or fail the insert where it is NOT NULL.
    const QString columns = QStringLiteral(
        "id_nota_fiscal, data_hora_criado, data_hora_deletado, data_hora_ultima_alteracao, modelo, is_ambiente_producao, chave_acesso, serie, "
        "numero, data_hora_emissao, cnf, valor_total, xml_enviado_autorizacao, xml_retornado_autorizacao, protocolo_autorizacao, c_msg, "
        "x_msg, xml_enviado_cancelamento, xml_retornado_cancelamento, protocolo_cancelamento, situacao, is_offline, is_pendente, "
        "is_arquivada, id_dispositivo, id_nota_fiscal_substituta, id_nota_fiscal_referenciada");
    // Rebuilt for the unique constraint, which now includes modelo: a "55" and a "65" may share
    // serie 1 and numero 10, two of the same model may not. The key name is corrected as in step
    // 34.
    rebuildThrough(c, "nota_fiscal",
                   textKeyTable("tmp_nota_fiscal",
                                "modelo TEXT NOT NULL, is_ambiente_producao INTEGER, chave_acesso TEXT NOT NULL, serie INTEGER NOT NULL, "
                                "numero INTEGER NOT NULL, data_hora_emissao TEXT NOT NULL, cnf TEXT NOT NULL, valor_total REAL NOT NULL, "
                                "xml_enviado_autorizacao BLOB, xml_retornado_autorizacao BLOB, protocolo_autorizacao INTEGER, c_msg TEXT, "
                                "x_msg TEXT, xml_enviado_cancelamento BLOB, xml_retornado_cancelamento BLOB, protocolo_cancelamento INTEGER, "
                                "situacao INTEGER NOT NULL, is_offline INTEGER, is_pendente INTEGER, is_arquivada INTEGER, "
                                "id_dispositivo TEXT NOT NULL, id_nota_fiscal_substituta TEXT, id_nota_fiscal_referenciada TEXT, "
                                "CONSTRAINT nota_fiscal_numero_serie_ukey UNIQUE (serie, numero, modelo)")
                       .replace(QStringLiteral("id_tmp_nota_fiscal"), QStringLiteral("id_nota_fiscal")),
                   QStringLiteral("INSERT INTO tmp_nota_fiscal (%1) SELECT %1 FROM nota_fiscal").arg(columns));
    // The default marks the addresses already stored as "65" and must be in place before the "55"
    // rows are inserted with their own modelo.
    addColumn(c, "nfe_web_service", "modelo TEXT NOT NULL DEFAULT \"65\"");
    // Six columns come from the seed and six are fixed, twelve in all. The key is text by now and
    // has to be supplied, a new UUID for each row. The two addresses missing from kNfeAddresses
    // are given here because their columns are NOT NULL.
    for (const SeedRow& r : webServiceRowsOf("55", ""))
        insertWebService(c, r, kNfeAddresses,
                         {{QStringLiteral("id_nfe_web_service"), UuidGenerator::v1()}, {QStringLiteral("modelo"), QStringLiteral("55")},
                          {QStringLiteral("versao"), QStringLiteral("4.00")}, {QStringLiteral("endereco_qrcode"), QString(QLatin1String(""))},
                          {QStringLiteral("endereco_danfe"), QString(QLatin1String(""))}, {QStringLiteral("proxy_api"), QVariant()}});
    addColumn(c, "config_nfe", "serie_nfe INTEGER NOT NULL DEFAULT 0");
    addColumn(c, "config_nfe", "ultimo_numero_nfe INTEGER NOT NULL DEFAULT 0");
    addColumn(c, "config_nfe", "ultimo_numero_nfce INTEGER NOT NULL DEFAULT 0");
    // Moves the counter to its new name before the old column is removed. The subquery reads the
    // first row only, so all rows of config_nfe receive that row's number.
    c.add(QStringLiteral("UPDATE config_nfe SET ultimo_numero_nfce = (SELECT ultimo_numero_ncfe FROM config_nfe ORDER BY rowid LIMIT 1)"));
    // Same order as in step 42: the copy of the counter must have run before removerColuna takes
    // ultimo_numero_ncfe away. This also runs whatever earlier steps left pending.
    c.commit(47);
    SQFliteUtils::removerColuna(c.db(), QStringLiteral("config_nfe"), QStringLiteral("ultimo_numero_ncfe"));
}

}  // namespace

// Runs the steps above oldVersion up to and including upTo. From 20 to 23 it runs 21, 22 and 23.
// Most steps only queue statements, so their effect may wait for a commit in a later step or by
// the caller.
void stepsUpTo47(Ctx& c, int oldVersion, int upTo)
{
    using Step = void (*)(Ctx&);
    // Has to stay in ascending order, since the loop follows the table and doesn't sort, and later
    // steps use tables and columns made by earlier ones. Numbers missing here, such as 5, 10 or
    // 30, have no step and are passed over.
    static const std::pair<int, Step> steps[] = {
        {3, &step3},   {4, &step4},   {7, &step7},   {8, &step8},   {9, &step9},   {11, &step11}, {12, &step12}, {13, &step13},
        {14, &step14}, {15, &step15}, {16, &step16}, {17, &step17}, {18, &step18}, {19, &step19}, {20, &step20}, {21, &step21},
        {22, &step22}, {23, &step23}, {24, &step24}, {25, &step25}, {26, &step26}, {27, &step27}, {28, &step28}, {29, &step29},
        {33, &step33}, {34, &step34}, {35, &step35}, {36, &step36}, {37, &step37}, {38, &step38}, {39, &step39}, {40, &step40},
        {41, &step41}, {42, &step42}, {43, &step43}, {44, &step44}, {45, &step45}, {46, &step46}, {47, &step47},
    };
    for (const auto& [number, step] : steps)
        if (oldVersion < number && number <= upTo) step(c);
}

}  // namespace Historical

// Runs both halves over one context, so statements left pending by the first half go on into the
// second in order. Both get the same bounds and each picks its own steps.
void historical(Transaction& txn, Batch& pending, int oldVersion, int upTo)
{
    // The context refers to the caller's batch and doesn't own one: what is still unrun on return
    // is left in `pending` for the caller.
    Historical::Ctx c{txn, pending};
    Historical::stepsUpTo47(c, oldVersion, upTo);
    Historical::stepsFrom48(c, oldVersion, upTo);
    // The conversion held the transaction handle, which ends with this block.
    SQFLiteHelper::migracaoQuelvoCloud().reset();
}

}  // namespace UpgradeSteps
