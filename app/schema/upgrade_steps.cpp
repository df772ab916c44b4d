/*
 * Brings an older database file up to the current schema, version by version. The step functions
 * here only queue SQL in the Batch they are given, so they rely on their numeric order: 107 and
 * 108 rework the address table that 105 creates, and 123 replaces the table made by 122. Steps
 * that need web-service addresses take them from the seed of a new file. `plan()` joins the
 * historical steps, these steps, the notices about discarded data and the retired columns into
 * what the schema registry passes on.
 */
#include "schema/upgrade_steps.h"

#include <QRegularExpression>

#include "modules/nfe_web_service_configuration/nfe_web_service_schema.h"
#include "shared/sqflite/db_time.h"
#include "shared/sqflite/sqflite_helper.h"
#include "shared/sqflite/sqflite_utils.h"
#include "shared/utils/uuid_generator.h"

namespace UpgradeSteps {
namespace {

// The web-service rows a new file is seeded with, by column: the steps take each state's
// addresses from there, so an upgraded file and a new one hold the same addresses.
const std::vector<SeedRow>& webServiceRows()
{
    // Built on the first call and kept for the life of the process. The seed statements are only
    // collected in a local Batch and read back as text and arguments; no database is involved.
    static const std::vector<SeedRow> rows = [] {
        std::vector<SeedRow> out;
        Batch seed;
        nfeWebServiceTable().seed(seed);
        // Captures the text between the first pair of parentheses, so "INSERT INTO t (a, b) VALUES
        // ..." gives "a, b". A statement that does not match gives a single empty column name, and
        // its rows, having no modelo, are later dropped by the filter in `webServiceRowsOf`.
        static const QRegularExpression columnList(QStringLiteral(R"(^INSERT INTO \w+ \(([^)]*)\))"));
        for (const Batch::Statement& s : seed.statements()) {
            const QStringList columns = columnList.match(s.sql).captured(1).split(QStringLiteral(", "));
            // One statement may hold several rows in a flat argument list: with 16 columns and 32
            // arguments, rows start at 0 and 16. This needs every listed column to be a bound
            // argument, since a literal in VALUES would shift all that follow. A tail shorter than
            // a row is ignored.
            for (qsizetype at = 0; at + columns.size() <= s.args.size(); at += columns.size()) {
                SeedRow row;
                for (qsizetype i = 0; i < columns.size(); ++i) row.insert(columns[i].trimmed(), s.args[at + i]);
                out.push_back(std::move(row));
            }
        }
        return out;
    }();
    return rows;
}

}  // namespace

std::vector<SeedRow> webServiceRowsOf(const char* modelo, const char* uf)
{
    // Matching rows are copied in seed order. `uf` is dereferenced to test for the empty string,
    // so it must not be null. When nothing matches the result is empty, and the loops in steps 116
    // and 118 queue nothing.
    std::vector<SeedRow> out;
    for (const SeedRow& r : webServiceRows())
        if (r.value(QStringLiteral("modelo")).toString() == QLatin1String(modelo) &&
            (!*uf || r.value(QStringLiteral("uf")).toString() == QLatin1String(uf)))
            out.push_back(r);
    return out;
}

namespace {

// Column order matters only to inserts without a column list; the ones in these steps name their
// columns.
const char* const kCommon =
    "data_hora_criado TEXT, data_hora_deletado TEXT, data_hora_ultima_alteracao TEXT";

// "CREATE TABLE t (id_t TEXT PRIMARY KEY NOT NULL, <common>, <own>)", as the creation batch writes it.
QString createWithBase(const QString& table, const QString& own)
{
    // The table name is used twice, so "config_pesavio" gets the key `id_config_pesavio`. All
    // three values go in through one `arg` call, which keeps a percent sign inside `own` from
    // being taken as a placeholder.
    return QStringLiteral("CREATE TABLE %1 (id_%1 TEXT PRIMARY KEY NOT NULL, %2, %3)").arg(table, QLatin1String(kCommon), own);
}

// SQLite accepts a NOT NULL column here only with a non-null default, which existing rows then
// show. That is why each NOT NULL definition passed in carries a DEFAULT, while the others start
// as NULL.
void addColumn(Batch& b, const char* table, const char* definition)
{
    b.add(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(QLatin1String(table), QLatin1String(definition)));
}

void step104(Batch& b) { addColumn(b, "config_nfe", "codigo_regime_tributario INTEGER NOT NULL DEFAULT 1"); }

// Moves the address out of `cliente` into a table of its own. The copy has to be queued before
// `cliente` is rebuilt, because the rebuilt table no longer has the address columns.
void step105(Batch& b)
{
    b.add(createWithBase(QStringLiteral("cliente_endereco"),
                         QStringLiteral("logradouro TEXT, numero TEXT, cep TEXT, complemento TEXT, ponto_referencia TEXT, "
                                        "bairro TEXT, principal INTEGER NOT NULL DEFAULT 0, nome TEXT NOT NULL, "
                                        "id_cidade TEXT REFERENCES cidade(id_cidade) ON UPDATE CASCADE, "
                                        "id_cliente TEXT REFERENCES cliente(id_cliente) ON UPDATE CASCADE")));
    // The client's id doubles as the address id, which is unique because each client yields at
    // most one row. Client "c1" with a city gets address "c1", named 'Principal' and with
    // principal = 1; a client without a city gets none.
    b.add(QStringLiteral(
        "INSERT INTO cliente_endereco (id_cliente_endereco, data_hora_criado, data_hora_deletado, data_hora_ultima_alteracao, "
        "logradouro, numero, cep, complemento, ponto_referencia, bairro, id_cidade, id_cliente, principal, nome) "
        "SELECT id_cliente, data_hora_criado, data_hora_deletado, data_hora_ultima_alteracao, logradouro, numero, cep, "
        "complemento, ponto_referencia, bairro, id_cidade, id_cliente, 1, 'Principal' FROM cliente "
        "WHERE id_cliente IS NOT NULL AND id_cidade IS NOT NULL"));
    // The same list names the target and the source columns, so values are matched by name and not
    // by their position in the old table. A column left out of it does not survive the rebuild.
    const QString columns = QStringLiteral("id_cliente, data_hora_criado, data_hora_deletado, data_hora_ultima_alteracao, nome, "
                                           "email, cnpj, cpf, rg, fone, inscricao_estadual");
    b.add(QStringLiteral("CREATE TABLE cliente_dg_tmp (id_cliente TEXT NOT NULL PRIMARY KEY, data_hora_criado TEXT, "
                         "data_hora_deletado TEXT, data_hora_ultima_alteracao TEXT, nome TEXT NOT NULL, email TEXT, cnpj TEXT, "
                         "cpf TEXT, rg TEXT, fone TEXT, inscricao_estadual TEXT)"));
    b.add(QStringLiteral("INSERT INTO cliente_dg_tmp (%1) SELECT %1 FROM cliente").arg(columns));
    b.add(QStringLiteral("DROP TABLE cliente"));
    b.add(QStringLiteral("ALTER TABLE cliente_dg_tmp RENAME TO cliente"));
    addColumn(b, "venda",
              "id_cliente_endereco_selecionado TEXT REFERENCES cliente_endereco(id_cliente_endereco) ON UPDATE CASCADE");
}

void step106(Batch& b)
{
    b.add(QStringLiteral(
        "CREATE INDEX IF NOT EXISTS idx_nota_fiscal_id_nota_fiscal_referenciada ON nota_fiscal(id_nota_fiscal_referenciada)"));
}

// Soft-deletes the addresses without a city, marking their names, and then allows one live
// receivable per sale payment from this moment on. The index compares times as text, which works
// because ISO text of one format sorts in time order. Rows already soft-deleted stay outside the
// index too.
void step107(Batch& b)
{
    // One moment for both: the receivables created before it are never checked by the index.
    const QString t = DbTime::nowText();
    b.add(QStringLiteral("UPDATE cliente_endereco SET nome = nome || ' DELETADO MIGRATION', data_hora_deletado = ? "
                         "WHERE id_cidade IS NULL"),
          {t});
    // An index condition takes no bound values; the time is our own ISO text.
    b.add(QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS conta_pagar_receber_venda_forma_pagamento_ukey ON conta_pagar_receber "
                         "(id_venda_forma_pagamento) WHERE data_hora_deletado IS NULL AND data_hora_criado > '%1'")
              .arg(t));
}

void step108(Batch& b)
{
    // Gives addresses without a city the one of the first company row, since the rebuilt table
    // requires a city. With no company row the subquery yields NULL, and the copy below leaves
    // those addresses out.
    b.add(QStringLiteral("UPDATE cliente_endereco SET id_cidade = (SELECT id_cidade FROM dados_empresa ORDER BY rowid LIMIT 1) "
                         "WHERE id_cidade IS NULL"));
    const QString columns = QStringLiteral("id_cliente_endereco, data_hora_criado, data_hora_deletado, data_hora_ultima_alteracao, "
                                           "logradouro, numero, cep, complemento, ponto_referencia, bairro, id_cidade, id_cliente, "
                                           "principal, nome");
    // `createWithBase` derives the key from the temporary name, giving
    // `id_cliente_endereco_dg_tmp`; the replacement restores `id_cliente_endereco`. The table name
    // itself is untouched, as the searched text begins with "id_". The later rename changes only
    // the table, not its columns.
    b.add(createWithBase(QStringLiteral("cliente_endereco_dg_tmp"),
                         QStringLiteral("logradouro TEXT, numero TEXT, cep TEXT, complemento TEXT, ponto_referencia TEXT, "
                                        "bairro TEXT, id_cidade TEXT REFERENCES cidade(id_cidade) ON UPDATE CASCADE NOT NULL, "
                                        "id_cliente TEXT REFERENCES cliente(id_cliente) ON UPDATE CASCADE NOT NULL, "
                                        "principal INTEGER NOT NULL DEFAULT 0, nome TEXT NOT NULL"))
              .replace(QStringLiteral("id_cliente_endereco_dg_tmp TEXT"), QStringLiteral("id_cliente_endereco TEXT")));
    // Soft-deleted addresses are not carried over, including those step 107 marked, even though
    // the update above has just given them a city.
    b.add(QStringLiteral("INSERT INTO cliente_endereco_dg_tmp (%1) SELECT %1 FROM cliente_endereco "
                         "WHERE id_cidade IS NOT NULL AND data_hora_deletado IS NULL")
              .arg(columns));
    b.add(QStringLiteral("DROP TABLE cliente_endereco"));
    b.add(QStringLiteral("ALTER TABLE cliente_endereco_dg_tmp RENAME TO cliente_endereco"));
}

void step110(Batch& b)
{
    static const char* const indexes[] = {
        "idx_venda_data_hora_deletado ON venda (data_hora_deletado)",
        "idx_venda_data_hora_criado ON venda (data_hora_criado)",
        "idx_venda_item_id_venda ON venda_item (id_venda)",
        // The name says venda_item; the column is the sale's, as older files have it.
        "idx_venda_item_composicao_id_venda_item ON venda_item_composicao (id_venda)",
        "idx_venda_item_complemento_item_id_venda_item ON venda_item_complemento_item (id_venda_item)",
        "idx_venda_forma_pagamento_id_venda ON venda_forma_pagamento (id_venda)",
        "idx_venda_item_transferencia_id_venda_item ON venda_item_transferencia (id_venda_item)",
    };
    // There is no IF NOT EXISTS here, unlike in step 106, so an index of the same name already in
    // the file makes the statement fail.
    for (const char* index : indexes) b.add(QStringLiteral("CREATE INDEX ") + QLatin1String(index));
}

void step112(Batch& b)
{
    addColumn(b, "dados_empresa", "logo_empresa BLOB");
    // Starts at 0, so existing receipt settings do not print a logo until the option is turned on.
    addColumn(b, "config_comprovantes", "habilitado_impressao_logo INTEGER NOT NULL DEFAULT 0");
}

// Adds the kitchen monitor columns and the three pesavio tables. Existing print points keep
// printing, with `impressao_habilitada` at 1, and start with the monitor off.
void step113(Batch& b)
{
    addColumn(b, "venda_item", "codigo_pedido TEXT");
    addColumn(b, "venda_item", "data_hora_finalizado_kds TEXT");
    addColumn(b, "venda_item", "status_producao_kds INTEGER");
    addColumn(b, "config_ponto_impressao", "impressao_habilitada INTEGER NOT NULL DEFAULT 1");
    addColumn(b, "config_ponto_impressao", "monitor_kds_habilitado INTEGER NOT NULL DEFAULT 0");
    addColumn(b, "config_ponto_impressao", "monitor_kds_id_vinculacao TEXT");
    addColumn(b, "produto", "ingredientes TEXT");
    addColumn(b, "produto", "modo_preparo TEXT");
    b.add(QStringLiteral("UPDATE config_ponto_impressao SET impressao_habilitada = 1"));
    b.add(createWithBase(QStringLiteral("pesavio_vinculacao"),
                         QStringLiteral("pesavio_id_vinculacao TEXT NOT NULL, nome_dispositivo TEXT NOT NULL")));
    b.add(createWithBase(QStringLiteral("config_pesavio"),
                         QStringLiteral("senha TEXT NOT NULL, produto_buffet_livre_habilitado INTEGER NOT NULL")));
    // With foreign keys enforced, deleting a product removes its rows here, whereas a
    // `config_pesavio` row cannot be deleted while rows point to it. A changed configuration id is
    // followed, and `id_produto_vendido` may be NULL.
    b.add(createWithBase(QStringLiteral("pesavio_produto"),
                         QStringLiteral("id_produto_vendido TEXT REFERENCES produto(id_produto) ON DELETE CASCADE, "
                                        "id_config_pesavio TEXT NOT NULL REFERENCES config_pesavio(id_config_pesavio) ON UPDATE CASCADE, "
                                        "produto_principal INTEGER NOT NULL DEFAULT 0")));
}

void step114(Batch& b)
{
    b.add(createWithBase(QStringLiteral("config_balanca_etiquetadora"),
                         QStringLiteral("casas_decimais INT NOT NULL, habilitado_balanca_etiquetadora INTEGER NOT NULL DEFAULT 0, "
                                        "modo_utilizacao INTEGER NOT NULL, modelo_balanca_etiquetadora INTEGER NOT NULL")));
    // The code stays NULL for existing products and the flag below starts at 0, so none of them is
    // enabled by the upgrade.
    addColumn(b, "produto", "codigo_produto_balanca_etiquetadora INTEGER");
    addColumn(b, "produto", "codigo_produto_balanca_etiquetadora_habilitado INTEGER NOT NULL DEFAULT 0");
}

void step115(Batch& b)
{
    b.add(createWithBase(QStringLiteral("busca_preco_vinculacao"),
                         QStringLiteral("busca_preco_id_vinculacao TEXT NOT NULL, nome_dispositivo TEXT NOT NULL")));
    b.add(createWithBase(QStringLiteral("busca_preco_config"), QStringLiteral("senha TEXT NOT NULL")));
}

void step116(Batch& b)
{
    // Whatever rows the file holds for this state are removed first, so the inserts below leave
    // one row for each seed row and no leftovers from before.
    b.add(QStringLiteral("DELETE FROM nfe_web_service WHERE modelo = '65' AND uf = 'CE'"));
    // Only the environment and the addresses come from the seed; version '4.00', the two NULLs and
    // the synchronous flag 1 are fixed in the SQL. Each row gets a fresh id while the step is
    // being queued. The ten bound values must stay in the order of the question marks.
    for (const SeedRow& r : webServiceRowsOf("65", "CE"))
        b.add(QStringLiteral("INSERT INTO nfe_web_service (id_nfe_web_service, modelo, uf, ambiente, versao, endereco_qrcode, "
                             "endereco_danfe, endereco_nfe_autorizacao, endereco_nfe_consulta, endereco_nfe_recepcao_evento, "
                             "endereco_nfe_inutilizacao, proxy_api, endereco_nfe_ret_autorizacao, transmissao_sincrona, "
                             "endereco_dfe_consulta, endereco_dfe_recepcao) "
                             "VALUES (?, '65', 'CE', ?, '4.00', ?, ?, ?, ?, ?, ?, NULL, NULL, 1, ?, ?)"),
              {UuidGenerator::v1(), r.value(QStringLiteral("ambiente")), r.value(QStringLiteral("endereco_qrcode")),
               r.value(QStringLiteral("endereco_danfe")), r.value(QStringLiteral("endereco_nfe_autorizacao")),
               r.value(QStringLiteral("endereco_nfe_consulta")), r.value(QStringLiteral("endereco_nfe_recepcao_evento")),
               r.value(QStringLiteral("endereco_nfe_inutilizacao")), r.value(QStringLiteral("endereco_dfe_consulta")),
               r.value(QStringLiteral("endereco_dfe_recepcao"))});
}

// Written out in full because its common columns come in a different order from `kCommon`. Both
// statements may meet a file that already has the table.
void step117(Batch& b)
{
    b.add(QStringLiteral("CREATE TABLE IF NOT EXISTS config_dispositivo (id_config_dispositivo TEXT PRIMARY KEY NOT NULL, "
                         "data_hora_criado TEXT, data_hora_ultima_alteracao TEXT, data_hora_deletado TEXT, "
                         "manter_tela_sempre_ativa INTEGER NOT NULL DEFAULT 0)"));
    // Adds the single settings row only when the table is empty: SELECT without FROM yields one
    // row, and WHERE NOT EXISTS takes it away if any row is there. The two bound values are the id
    // and the creation time.
    b.add(QStringLiteral("INSERT INTO config_dispositivo (id_config_dispositivo, data_hora_criado, data_hora_ultima_alteracao, "
                         "data_hora_deletado, manter_tela_sempre_ativa) SELECT ?, ?, NULL, NULL, 0 "
                         "WHERE NOT EXISTS (SELECT 1 FROM config_dispositivo)"),
          {UuidGenerator::v1(), DbTime::nowText()});
}

void step118(Batch& b)
{
    // Changes the QR code address alone, matched by environment, so the other columns and the ids
    // of the existing rows stay as they are.
    for (const SeedRow& r : webServiceRowsOf("65", "GO"))
        b.add(QStringLiteral("UPDATE nfe_web_service SET endereco_qrcode = ? WHERE modelo = '65' AND uf = 'GO' AND ambiente = ?"),
              {r.value(QStringLiteral("endereco_qrcode")), r.value(QStringLiteral("ambiente"))});
    b.add(createWithBase(QStringLiteral("event_ifood"), QStringLiteral("id_poll TEXT, id_order TEXT, polling_event_type TEXT, "
                                                                       "id_dispute TEXT, metadata TEXT")));
    addColumn(b, "config_catalogo", "notificacao_habilitada INTEGER NOT NULL DEFAULT 0");
    addColumn(b, "config_ifood", "notificacao_habilitada INTEGER NOT NULL DEFAULT 0");
    // Applies to every environment of both states, as the condition does not mention `ambiente`.
    b.add(QStringLiteral("UPDATE nfe_web_service SET transmissao_sincrona = 1 WHERE modelo = '55' AND uf IN ('BA', 'SP')"));
}

// The default also fills existing rows, so an upgraded configuration reads '3' without a separate
// UPDATE.
void step119(Batch& b) { addColumn(b, "config_nfe", "versao_qrcode TEXT NOT NULL DEFAULT '3'"); }

// Existing configurations get the value 1, the same as new rows that leave the column out.
void step120(Batch& b) { addColumn(b, "config_nfe", "emitir_nfe_automaticamente_para_pessoa_juridica INTEGER NOT NULL DEFAULT 1"); }

void step121(Batch& b)
{
    // Existing rows get environment 1 and no local server address.
    addColumn(b, "base_centralizada", "ambiente_servidor_cloud INTEGER NOT NULL DEFAULT 1");
    addColumn(b, "base_centralizada", "ip_servidor_local TEXT");
}

void step122(Batch& b)
{
    // The pending card transactions of older files go: they lack the payment they belong to.
    b.add(QStringLiteral("DROP TABLE IF EXISTS transacao_pendente"));
    b.add(QStringLiteral("CREATE TABLE transacao_pendente (id_transacao_pos_pendente INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, "
                         "data_hora_criado TEXT, id_venda_forma_pagamento TEXT NOT NULL, venda_json TEXT NOT NULL)"));
    addColumn(b, "taxa_servico", "gorjeta INTEGER NOT NULL DEFAULT 0");
    addColumn(b, "venda_taxa_servico", "gorjeta INTEGER NOT NULL DEFAULT 0");
    // Repeats for BA what step 118 sets. The value is absolute, so a second run changes nothing.
    b.add(QStringLiteral("UPDATE nfe_web_service SET transmissao_sincrona = 1 WHERE modelo = '55' AND uf = 'BA'"));
}

// Recreates the table of step 122 with the key named `id_transacao_pendente` instead of
// `id_transacao_pos_pendente`; the other columns are the same. DROP has no IF EXISTS, as it counts
// on step 122 having made the table. Rows are not copied.
void step123(Batch& b)
{
    b.add(QStringLiteral("DROP TABLE transacao_pendente"));
    b.add(QStringLiteral("CREATE TABLE transacao_pendente (id_transacao_pendente INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, "
                         "data_hora_criado TEXT, id_venda_forma_pagamento TEXT NOT NULL, venda_json TEXT NOT NULL)"));
}

// Has to read the table before step 122 drops it, or the count would be of the new one. A version
// 121 file with 3 pending rows gives one line ending its count with 3; a version 122 file gives no
// line. The existence check keeps the count from failing on files without the table.
QStringList notices(Database& db, int oldVersion)
{
    QStringList lines;
    if (oldVersion < 122 && SQFliteUtils::tableExists(db, QStringLiteral("transacao_pendente")))
        lines << QStringLiteral("Transações pendentes descartadas pela atualização: %1 (a cópia do banco anterior as mantém)")
                     .arg(db.scalar(QStringLiteral("SELECT COUNT(*) FROM transacao_pendente")).toLongLong());
    return lines;
}

}  // namespace

// Each entry pairs a target version with its function, so a new step needs both a function and a
// line here. The numbers leave gaps where a version has no step.
SchemaUpgrade::Steps recent()
{
    return {
        {104, &step104}, {105, &step105}, {106, &step106}, {107, &step107}, {108, &step108}, {110, &step110},
        {112, &step112}, {113, &step113}, {114, &step114}, {115, &step115}, {116, &step116}, {117, &step117},
        {118, &step118}, {119, &step119}, {120, &step120}, {121, &step121}, {122, &step122}, {123, &step123},
    };
}

SchemaUpgrade::Plan plan()
{
    SchemaUpgrade::Plan p;
    p.oldest = kOldest;
    // The lambda is needed because `historical` takes a fourth parameter whose default, 102, a
    // plain function pointer would not carry.
    p.historical = [](Transaction& txn, Batch& pending, int oldVersion) { historical(txn, pending, oldVersion); };
    p.steps = recent();
    p.notices = &notices;
    // The lookup counters of version 3: a rebuild of 54 kept them, no later definition has them.
    p.retiredColumns = {QStringLiteral("app_config.numero_consultas_cadastro_automatico_produto_encontradas"),
                        QStringLiteral("app_config.numero_consultas_cadastro_automatico_produto_nao_encontradas")};
    return p;
}

}  // namespace UpgradeSteps
