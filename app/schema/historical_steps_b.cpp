// The historical steps 48 to 101.
#include <QDateTime>

#include "modules/administrativo/config_comprovantes/stores/config_comprovantes_store.h"
#include "modules/pdv/submodules/venda/dtos/enum_forma_pagamento.h"
#include "schema/historical_context.h"
#include "shared/exceptions/app_exception.h"
#include "shared/plugins/device_info_plugin.h"
#include "shared/sqflite/db_time.h"
#include "shared/sqflite/sqflite_utils.h"
#include "shared/utils/uuid_generator.h"

namespace UpgradeSteps {
namespace {

// The function-local static gives setSerialSource and step80 the same std::function object without
// a global whose initialisation order would matter. It starts empty, and step80 tests for that.
// Returning a reference lets the setter replace the stored function in place.
std::function<QString()>& serialSource()
{
    static std::function<QString()> source;
    return source;
}

}  // namespace

// Takes effect only if called before step80 runs, because that is where the source is read.
// Passing an empty function makes step80 go back to the device plugin.
void setSerialSource(std::function<QString()> source) { serialSource() = std::move(source); }

namespace Historical {
namespace {

// SQL fragment placed in the WHERE of INSERT ... SELECT statements, so that a database without an
// active base_centralizada row queues no synchronisation entries. It is evaluated when the
// statement runs and yields 0 or 1, never NULL.
const char* const kBaseAtiva = "EXISTS (SELECT 1 FROM base_centralizada WHERE ativada = 1)";

// These columns already exist at step 50, which uses the list as it stands. Columns that arrive
// later, such as endereco_nfe_ret_autorizacao in step 59 or endereco_dfe_consulta in step 76, must
// stay out of it, or the insert of step 50 would name columns the table does not have yet. Step 78
// appends them itself.
const QStringList kTodosOsEnderecos{QStringLiteral("uf"),
                                    QStringLiteral("ambiente"),
                                    QStringLiteral("endereco_qrcode"),
                                    QStringLiteral("endereco_danfe"),
                                    QStringLiteral("endereco_nfe_autorizacao"),
                                    QStringLiteral("endereco_nfe_consulta"),
                                    QStringLiteral("endereco_nfe_recepcao_evento"),
                                    QStringLiteral("endereco_nfe_inutilizacao")};

// The first base_centralizada row's device, or nothing when the table has no row.
std::optional<QVariant> firstDevice(Ctx& c)
{
    // Ordering by rowid makes the choice repeatable when the table holds several rows. A row whose
    // id_dispositivo is NULL still yields a filled optional holding a null value, which is
    // different from the nullopt of an empty table. Comparing a column with that null through =
    // matches no record.
    const auto rows = c.db().query(QStringLiteral("SELECT id_dispositivo FROM base_centralizada ORDER BY rowid LIMIT 1"));
    if (rows.empty()) return std::nullopt;
    return rows.front().value(u"id_dispositivo");
}

// Creates the tables for tables, tabs and service charges before altering older ones, since the
// version column at the end also goes onto two of the tables created here. Every NOT NULL column
// added to an existing table carries a default, because SQLite refuses such an ADD COLUMN without
// one.
void step48(Ctx& c)
{
    c.add(textKeyTable("config_mesas_comandas", "habilitado INTEGER NOT NULL DEFAULT 0, tipo_atendimento INTEGER NOT NULL DEFAULT 0, "
                                                "pedir_localizacao INTEGER NOT NULL DEFAULT 0"));
    c.add(textKeyTable("mesa_config", "numero INTEGER NOT NULL, bloqueada INTEGER NOT NULL DEFAULT 0"));
    c.add(textKeyTable("comanda_config", "numero INTEGER NOT NULL"));
    c.add(textKeyTable("taxa_servico", "nome TEXT NOT NULL, tipo INTEGER NOT NULL, valor REAL NOT NULL DEFAULT 0, "
                                       "obrigatoria INTEGER NOT NULL DEFAULT 0"));
    // An attendance must belong to a sale, while the table and the tab are both optional, so a row
    // may name either, both or neither. ON UPDATE CASCADE makes a changed parent key follow
    // through to these rows where foreign keys are enforced.
    c.add(textKeyTable("venda_atendimento", "id_venda TEXT NOT NULL REFERENCES venda(id_venda) ON UPDATE CASCADE, "
                                            "id_mesa_config TEXT REFERENCES mesa_config(id_mesa_config) ON UPDATE CASCADE, "
                                            "id_comanda_config TEXT REFERENCES comanda_config(id_comanda_config) ON UPDATE CASCADE, "
                                            "identificador TEXT, em_fechamento INTEGER NOT NULL DEFAULT 0"));
    // The row repeats nome, tipo, valor and obrigatoria next to the reference to taxa_servico, so
    // a sale holds its own values and does not have to read them from the charge's current
    // definition.
    c.add(textKeyTable("venda_taxa_servico", "id_venda TEXT NOT NULL REFERENCES venda(id_venda) ON UPDATE CASCADE, "
                                             "id_taxa_servico TEXT NOT NULL REFERENCES taxa_servico(id_taxa_servico) ON UPDATE CASCADE, "
                                             "nome TEXT NOT NULL, tipo INTEGER NOT NULL, valor REAL NOT NULL DEFAULT 0, "
                                             "valor_total REAL NOT NULL DEFAULT 0, obrigatoria INTEGER NOT NULL DEFAULT 0, "
                                             "selecionada INTEGER NOT NULL DEFAULT 0"));
    c.add(textKeyTable("venda_item_transferencia", "id_venda_original TEXT NOT NULL REFERENCES venda(id_venda) ON UPDATE CASCADE, "
                                                   "id_venda_item TEXT NOT NULL REFERENCES venda_item(id_venda_item) ON UPDATE CASCADE, "
                                                   "data_hora_abertura_venda_original TEXT NOT NULL, qtd REAL NOT NULL, "
                                                   "operacao INTEGER NOT NULL"));
    addColumn(c, "operador", "comissao_percentual REAL NOT NULL DEFAULT 0.0");
    // The column is left nullable without a default: with foreign keys enabled, SQLite accepts an
    // added REFERENCES column only when its default is NULL. Existing sale items therefore start
    // without an operator.
    addColumn(c, "venda_item", "id_operador TEXT REFERENCES operador(id_operador) ON UPDATE CASCADE");
    addColumn(c, "venda_item", "comissao_reais REAL NOT NULL DEFAULT 0.0");
    addColumn(c, "venda_item", "comissao_percentual REAL NOT NULL DEFAULT 0.0");
    addColumn(c, "venda_item", "taxa_servico_reais_operacao REAL NOT NULL DEFAULT 0.0");
    addColumn(c, "venda", "finalizacao_atendimentos INTEGER NOT NULL DEFAULT 0");
    addColumn(c, "venda", "valor_total_taxas_servico REAL NOT NULL DEFAULT 0");
    addColumn(c, "venda_forma_pagamento", "id_dispositivo TEXT");
    // Payments already stored inherit the device of their sale. The column was added as nullable,
    // so a payment whose sale is not found simply ends up with NULL instead of stopping the
    // upgrade.
    c.add(QStringLiteral("UPDATE venda_forma_pagamento SET id_dispositivo = (SELECT v.id_dispositivo FROM venda v "
                         "WHERE v.id_venda = venda_forma_pagamento.id_venda)"));
    // Existing rows all start at version 1. This has to come after the CREATE statements above, as
    // venda_atendimento and mesa_config do not exist before this step.
    for (const char* t : {"venda", "venda_atendimento", "mesa_config"}) addColumn(c, t, "versao INTEGER NOT NULL DEFAULT 1");
}

// Inserts one model 55 row for each seed row returned, under a fresh key. It does not remove
// earlier rows, so the caller deletes the model 55 rows first to avoid having each state and
// ambiente twice.
void nfeRows(Ctx& c, bool relayForMgSp)
{
    for (const SeedRow& r : webServiceRowsOf("55", "")) {
        const QString uf = r.value(QStringLiteral("uf")).toString();
        // The columns taken from the seed row are listed by name because the seed also carries
        // later ones, such as endereco_nfe_ret_autorizacao, that the table does not have at this
        // version. The values in the second list are set here. The relay goes only to MG and SP,
        // and only when the flag is set; a BA row, for example, gets a null proxy_api.
        insertWebService(c, r,
                         {QStringLiteral("uf"), QStringLiteral("ambiente"), QStringLiteral("endereco_nfe_autorizacao"),
                          QStringLiteral("endereco_nfe_consulta"), QStringLiteral("endereco_nfe_recepcao_evento"),
                          QStringLiteral("endereco_nfe_inutilizacao")},
                         {{QStringLiteral("id_nfe_web_service"), UuidGenerator::v1()}, {QStringLiteral("modelo"), QStringLiteral("55")},
                          {QStringLiteral("versao"), QStringLiteral("4.00")}, {QStringLiteral("endereco_qrcode"), QString(QLatin1String(""))},
                          {QStringLiteral("endereco_danfe"), QString(QLatin1String(""))},
                          {QStringLiteral("proxy_api"), relayForMgSp && (uf == u"MG" || uf == u"SP") ? relay() : QVariant()}});
    }
}

// Rebuilds the photo table, queues the photos for synchronisation and then replaces the model 55
// web services. The order of the photo statements matters: the clearing of images relies on the
// nullable foto column that the rebuild brings.
void step49(Ctx& c)
{
    // The same list fills both the INSERT and the SELECT, so source and target columns stay paired
    // whatever their physical order is in the old table.
    const QString columns = QStringLiteral("id_prod_foto, data_hora_criado, data_hora_deletado, data_hora_ultima_alteracao, id_produto, foto, principal");
    // SQLite cannot change a column's constraints with ALTER TABLE, so the data is copied through
    // a temporary table. textKeyTable derives the key name from the table name, giving
    // id_tmp_prod_foto; the replace restores id_prod_foto, which the copy statement and the rest
    // of the schema expect.
    rebuildThrough(c, "prod_foto",
                   textKeyTable("tmp_prod_foto", "id_produto TEXT NOT NULL REFERENCES produto(id_produto) ON UPDATE CASCADE, foto BLOB, "
                                                 "principal INTEGER NOT NULL DEFAULT 0")
                       .replace(QStringLiteral("id_tmp_prod_foto"), QStringLiteral("id_prod_foto")),
                   QStringLiteral("INSERT INTO tmp_prod_foto (%1) SELECT %1 FROM prod_foto").arg(columns));
    // Soft-deleted photos keep their row, so the deletion remains known, but give up the image
    // bytes.
    c.add(QStringLiteral("UPDATE prod_foto SET foto = NULL WHERE data_hora_deletado IS NOT NULL"));
    // Queues every photo, deleted ones included, and unlike steps 52, 54 and 56 does so whether or
    // not a base is active.
    c.add(QStringLiteral("INSERT INTO sincronizacao (nome_entidade, id_entidade, operacao, data_hora) "
                         "SELECT 'prod_foto', id_prod_foto, 'update', datetime('now', 'localtime') FROM prod_foto"));
    addColumn(c, "cliente", "inscricao_estadual TEXT");
    addColumn(c, "venda", "inscricao_estadual_cliente TEXT");
    c.add(QStringLiteral("DELETE FROM nfe_web_service WHERE modelo = '55'"));
    nfeRows(c, true);
}

// Replaces the model 65 rows of MG with the seed's, and gives sale items a stored total of their
// complements.
void step50(Ctx& c)
{
    c.add(QStringLiteral("DELETE FROM nfe_web_service WHERE modelo = '65' AND uf = 'MG'"));
    for (const SeedRow& r : webServiceRowsOf("65", "MG"))
        insertWebService(c, r, kTodosOsEnderecos,
                         {{QStringLiteral("id_nfe_web_service"), UuidGenerator::v1()}, {QStringLiteral("modelo"), QStringLiteral("65")},
                          {QStringLiteral("versao"), QStringLiteral("4.00")}, {QStringLiteral("proxy_api"), relay()}});
    addColumn(c, "venda_item", "valor_total_complementos REAL NOT NULL DEFAULT 0.0");
    // The outer EXISTS limits the update to items that have complements. Without it, SUM over no
    // rows would give NULL and break the NOT NULL constraint, whereas skipped items keep the
    // default 0.0. An item with complements priced 2.50 and 1.25 gets 3.75.
    c.add(QStringLiteral("UPDATE venda_item SET valor_total_complementos = (SELECT round(SUM(x.preco), 2) FROM venda_item_complemento_item x "
                         "WHERE x.id_venda_item = venda_item.id_venda_item) WHERE EXISTS (SELECT 1 FROM venda_item_complemento_item x "
                         "WHERE x.id_venda_item = venda_item.id_venda_item)"));
}

void step51(Ctx& c) { addColumn(c, "config_catalogo", "bloquear_pedidos_fora_do_horario INTEGER NOT NULL DEFAULT 0"); }

void step52(Ctx& c)
{
    // Queues the model 55 notes that refer to another note, restricted to the device of the first
    // base_centralizada row, and in order of issue so that the queue follows the same order.
    // COALESCE supplies the nil UUID when no device is found, which keeps the comparison from
    // being made against NULL.
    c.add(QStringLiteral("INSERT INTO sincronizacao (nome_entidade, id_entidade, operacao, data_hora) "
                         "SELECT 'nota_fiscal', id_nota_fiscal, 'update', datetime('now', 'localtime') FROM nota_fiscal "
                         "WHERE %1 AND modelo = '55' AND id_nota_fiscal_referenciada IS NOT NULL AND id_dispositivo = "
                         "COALESCE((SELECT id_dispositivo FROM base_centralizada ORDER BY rowid LIMIT 1), '%2') ORDER BY data_hora_emissao")
              .arg(QLatin1String(kBaseAtiva), QLatin1String(kNilUuid)));
}

// "-03:00" west of Greenwich, "01:00" east of it: the offset's whole hours, a sign only when negative.
QString offsetSuffix()
{
    // Qt gives the offset in seconds, taken at this moment and so including any daylight saving in
    // force. For -10800 the sign is written separately and 10800 / 3600 = 3 is padded to 03,
    // giving -03:00.
    const int offset = QDateTime::currentDateTime().offsetFromUtc();
    return (offset < 0 ? QStringLiteral("-") : QString()) + QStringLiteral("%1:00").arg(std::abs(offset) / 3600, 2, 10, QLatin1Char('0'));
}

// Adds time offsets to opening hours, prepares the polling and card columns, and rebuilds
// config_nfe and app_config. The old pos_config table is read one last time before it is dropped
// at the end.
void step54(Ctx& c)
{
    const QString suffix = offsetSuffix();
    // One suffix is computed beforehand and bound twice, so both ends of every period get the same
    // offset: with -03:00, a stored 08:00 becomes 08:00-03:00. The text is appended without
    // checking for an existing suffix, so the step must run once only.
    c.add(QStringLiteral("UPDATE config_catalogo_horario_atendimento SET inicio = inicio || ?, fim = fim || ?"), {suffix, suffix});
    // The opening hours changed in their own table, but it is the parent config_catalogo that is
    // queued, and only when a base is active.
    c.add(QStringLiteral("INSERT INTO sincronizacao (nome_entidade, id_entidade, operacao, data_hora) "
                         "SELECT 'config_catalogo', id_config_catalogo, 'update', datetime('now') FROM config_catalogo WHERE %1")
              .arg(QLatin1String(kBaseAtiva)));
    addColumn(c, "config_catalogo", "id_dispositivo_polling TEXT NOT NULL DEFAULT '00000000-0000-0000-0000-000000000000'");
    addColumn(c, "config_ifood", "id_dispositivo_polling TEXT NOT NULL DEFAULT '00000000-0000-0000-0000-000000000000'");
    c.add(textKeyTable("instituicao_financeira", "nome TEXT NOT NULL, cnpj TEXT NOT NULL, padrao INTEGER NOT NULL DEFAULT 0"));
    addColumn(c, "venda_forma_pagamento", "nome_instituicao TEXT");
    addColumn(c, "venda_forma_pagamento", "cnpj_instituicao TEXT");

    // The columns whose names are the same before and after the rebuild. Those that change are
    // handled separately in the copy statement; any old column named in neither place is lost with
    // the old table.
    const QString mesmas = QStringLiteral(
        "id_config_nfe, data_hora_criado, data_hora_deletado, data_hora_ultima_alteracao, senha, vencimento, sujeito, "
        "certificado_digital_arquivo, id_csc, csc, motivo_cancelamento_nfce, tipo_emissao_nfce, justificativa_contingencia_nfce, serie_nfce, "
        "ultimo_numero_nfce, cnpj_cpf_autorizado_obter_xml, data_hora_entrada_em_contingencia, ambiente, nfc_habilitada, "
        "uuid_certificado_digital, imprimir_comprovante_nao_fiscal, serie_nfe, ultimo_numero_nfe");
    // The single old flag is_pedir_bandeira_cartao feeds two new ones: a row with 1 gets
    // informacoes_pos_habilitado = 1 and obrigatorio_informar_bandeira_cartao = 1, while the
    // institution and authorisation number requirements start at 0. The SELECT order must follow
    // the INSERT order, since values are paired by position.
    rebuildThrough(
        c, "config_nfe",
        textKeyTable("tmp_config_nfe",
                     "senha TEXT NOT NULL, vencimento TEXT, sujeito TEXT, certificado_digital_arquivo BLOB NOT NULL, id_csc INTEGER NOT NULL, "
                     "csc TEXT NOT NULL, motivo_cancelamento_nfce TEXT NOT NULL, tipo_emissao_nfce INTEGER NOT NULL, "
                     "justificativa_contingencia_nfce TEXT NOT NULL, serie_nfce INTEGER NOT NULL, ultimo_numero_nfce INTEGER NOT NULL, "
                     "cnpj_cpf_autorizado_obter_xml TEXT, data_hora_entrada_em_contingencia TEXT, ambiente INTEGER NOT NULL DEFAULT 1, "
                     "nfc_habilitada INTEGER NOT NULL DEFAULT 1, informacoes_pos_habilitado INTEGER NOT NULL DEFAULT 0, "
                     "obrigatorio_informar_instituicao_financeira INTEGER NOT NULL DEFAULT 0, "
                     "obrigatorio_informar_bandeira_cartao INTEGER NOT NULL DEFAULT 0, "
                     "obrigatorio_informar_numero_autorizacao INTEGER NOT NULL DEFAULT 0, uuid_certificado_digital TEXT, "
                     "imprimir_comprovante_nao_fiscal INTEGER NOT NULL DEFAULT 0, serie_nfe INTEGER NOT NULL, ultimo_numero_nfe INTEGER NOT NULL")
            .replace(QStringLiteral("id_tmp_config_nfe"), QStringLiteral("id_config_nfe")),
        QStringLiteral("INSERT INTO tmp_config_nfe (%1, informacoes_pos_habilitado, obrigatorio_informar_bandeira_cartao, "
                       "obrigatorio_informar_instituicao_financeira, obrigatorio_informar_numero_autorizacao) "
                       "SELECT %1, is_pedir_bandeira_cartao, is_pedir_bandeira_cartao, 0, 0 FROM config_nfe")
            .arg(mesmas));

    const QString app = QStringLiteral(
        "id_app_config, data_hora_criado, data_hora_deletado, data_hora_ultima_alteracao, hide_config_nota_fiscal, fonte_ncm, "
        "tutorial_cadastro_automatico_produto, tutorial_importar_cliente, numero_consultas_cadastro_automatico_produto_encontradas, "
        "numero_consultas_cadastro_automatico_produto_nao_encontradas, token_api, ultimo_historico_versoes_exibido, versao_minima, "
        "id_operador, senha_operador_logado, qtd_reenvio_email_recuperar_senha, data_hora_ultimo_reenvio_email_recuperar_senha, app_name, "
        "primary_color, secondary_color, font_color, font_in_primary_color, font_in_secondary_color");
    // The copy leaves out data_hora_ultima_verificacao_pos, which is new in this table and so
    // starts as NULL. Step 75 drops it again, and an upgrade that crosses both versions relies on
    // it being here.
    rebuildThrough(
        c, "app_config",
        textKeyTable("tmp_app_config",
                     "hide_config_nota_fiscal INTEGER, fonte_ncm TEXT, tutorial_cadastro_automatico_produto INTEGER, "
                     "tutorial_importar_cliente INTEGER, numero_consultas_cadastro_automatico_produto_encontradas INTEGER, "
                     "numero_consultas_cadastro_automatico_produto_nao_encontradas INTEGER, token_api TEXT, "
                     "ultimo_historico_versoes_exibido TEXT, versao_minima TEXT, id_operador TEXT, senha_operador_logado TEXT, "
                     "qtd_reenvio_email_recuperar_senha INTEGER NOT NULL DEFAULT 0, data_hora_ultimo_reenvio_email_recuperar_senha TEXT, "
                     "app_name TEXT, primary_color INTEGER, secondary_color INTEGER, font_color INTEGER, font_in_primary_color INTEGER, "
                     "font_in_secondary_color INTEGER, data_hora_ultima_verificacao_pos TEXT")
            .replace(QStringLiteral("id_tmp_app_config"), QStringLiteral("id_app_config")),
        QStringLiteral("INSERT INTO tmp_app_config (%1) SELECT %1 FROM app_config").arg(app));
    // The EXISTS does not depend on the printer row, so this is all or nothing: a single
    // pos_config row clears the whole of impressora_config, and an empty pos_config leaves it
    // untouched. It must run before the DROP below.
    c.add(QStringLiteral("DELETE FROM impressora_config WHERE EXISTS (SELECT 1 FROM pos_config)"));
    c.add(QStringLiteral("DROP TABLE pos_config"));
}

// Creates the integrated payment tables, then links transactions to a device. The link is
// nullable, so transactions stored earlier stay valid without one; step 60 later keeps the column
// but removes its foreign key.
void step55(Ctx& c)
{
    c.add(textKeyTable("config_pagamento_integrado_pos", "nome TEXT NOT NULL, serial TEXT NOT NULL, possui_pix INTEGER NOT NULL"));
    c.add(textKeyTable("config_pagamento_integrado", "nome_dispositivo TEXT NOT NULL, serial_dispositivo TEXT NOT NULL"));
    addColumn(c, "venda_forma_pagamento_transacao", "id_config_pagamento_integrado_pos TEXT REFERENCES "
                                                     "config_pagamento_integrado_pos(id_config_pagamento_integrado_pos) ON UPDATE CASCADE");
}

void step56(Ctx& c)
{
    addColumn(c, "config_catalogo", "aviso_sonoro INTEGER NOT NULL DEFAULT 0");
    // A sale still waiting in the queue and already tied to a note gets an extra entry for that
    // link. Sales no longer in the queue are left alone. Step 74 later looks for these entries to
    // queue notes that are missing.
    c.add(QStringLiteral("INSERT INTO sincronizacao (nome_entidade, id_entidade, operacao, data_hora) "
                         "SELECT DISTINCT 'vincular_venda_nota_fiscal', v.id_venda, 'insert', datetime('now', 'localtime') FROM venda v "
                         "WHERE %1 AND v.id_nota_fiscal IS NOT NULL AND v.id_venda IN "
                         "(SELECT s.id_entidade FROM sincronizacao s WHERE s.nome_entidade = 'venda')")
              .arg(QLatin1String(kBaseAtiva)));
    c.add(QStringLiteral("UPDATE nfe_web_service SET proxy_api = ? WHERE uf = 'MA' AND modelo IN ('65', '55')"), {relay()});
}

// The repair of the cash register records needs a device and is skipped when base_centralizada is
// empty. The columns and the move of the order errors that follow apply to every database.
void step58(Ctx& c)
{
    if (const std::optional<QVariant> device = firstDevice(c)) {
        const QVariant d = *device;
        // 1. One payment total per form of payment: the newest stays.
        for (const Row& s : c.db().query(QStringLiteral("SELECT fc.id_fechamento_caixa FROM fechamento_caixa fc WHERE fc.id_dispositivo = ? "
                                                        "AND (SELECT COUNT(*) FROM fechamento_caixa_forma_pagamento f "
                                                        "WHERE f.id_fechamento_caixa = fc.id_fechamento_caixa AND f.data_hora_deletado IS NULL) > ?"),
                                         {d, static_cast<int>(FormaPagamento::kTodas.size())}))
            c.add(QStringLiteral("UPDATE fechamento_caixa_forma_pagamento SET data_hora_deletado = data_hora_criado "
                                 "WHERE id_fechamento_caixa = ? AND id_dispositivo = ? AND data_hora_criado <> "
                                 "(SELECT MAX(x.data_hora_criado) FROM fechamento_caixa_forma_pagamento x WHERE x.id_fechamento_caixa = "
                                 "fechamento_caixa_forma_pagamento.id_fechamento_caixa AND x.forma_pagamento = "
                                 "fechamento_caixa_forma_pagamento.forma_pagamento)"),
                  {s.value(u"id_fechamento_caixa"), d});
        // 2. Stale open records.
        closeStaleRecords(c, d);
        // 3. A closed last record: the register opens again where it closed.
        const auto last = c.db().query(QStringLiteral("SELECT data_fechamento FROM fechamento_caixa WHERE id_dispositivo = ? "
                                                      "ORDER BY data_hora_criado DESC LIMIT 1"),
                                       {d});
        // closeStaleRecords leaves out the device's newest record, so its updates cannot change
        // the row examined here. An open last record needs nothing, and a device without records
        // gets none.
        if (!last.empty() && !last.front().isNull(u"data_fechamento")) {
            const QVariant fechamento = last.front().value(u"data_fechamento");
            // The new record takes the closing time as both its creation and its opening: one
            // closed at 18:00 is followed by one opened at 18:00, with no gap between them.
            // data_fechamento is not given, so it stays NULL and the record counts as open.
            c.add(QStringLiteral("INSERT INTO fechamento_caixa (id_fechamento_caixa, data_hora_criado, data_abertura, id_dispositivo) "
                                 "VALUES (?, ?, ?, ?)"),
                  {UuidGenerator::v1(), fechamento, fechamento, d});
        }
    }
    addColumn(c, "config_catalogo", "pedidos_menu_digital_habilitado INTEGER NOT NULL DEFAULT 0");
    addColumn(c, "venda_item", "id_pedido_menu_digital TEXT");
    addColumn(c, "venda_item", "codigo_pedido_menu_digital TEXT");
    c.add(textKeyTable("integracoes_pedido_error", "id_pedido TEXT NOT NULL, integrador INTEGER NOT NULL, json TEXT NOT NULL, error TEXT NOT NULL"));
    // Carries the old errors into the general table with their keys and dates. The old id column
    // becomes id_pedido, and integrador is the constant 1 for all of them, since the old table had
    // no such column. The copy has to precede the DROP.
    c.add(QStringLiteral("INSERT INTO integracoes_pedido_error (id_integracoes_pedido_error, data_hora_criado, data_hora_deletado, "
                         "data_hora_ultima_alteracao, id_pedido, integrador, json, error) SELECT id_order_error_ifood, data_hora_criado, "
                         "data_hora_deletado, data_hora_ultima_alteracao, id, 1, json, error FROM order_error_ifood"));
    c.add(QStringLiteral("DROP TABLE order_error_ifood"));
}

// Adds the return address column and fills it for SP and BA only, so other states keep NULL. The
// updates match on state and ambiente because each state can have one row per ambiente, and only
// existing rows change; nothing is inserted.
void step59(Ctx& c)
{
    addColumn(c, "nfe_web_service", "endereco_nfe_ret_autorizacao TEXT");
    addColumn(c, "nota_fiscal", "n_rec TEXT");
    for (const char* uf : {"SP", "BA"})
        for (const SeedRow& r : webServiceRowsOf("55", uf))
            c.add(QStringLiteral("UPDATE nfe_web_service SET endereco_nfe_ret_autorizacao = ? WHERE modelo = '55' AND uf = ? AND ambiente = ?"),
                  {r.value(QStringLiteral("endereco_nfe_ret_autorizacao")), QLatin1String(uf), r.value(QStringLiteral("ambiente"))});
    for (const SeedRow& r : webServiceRowsOf("65", "AM"))
        if (r.value(QStringLiteral("ambiente")).toInt() == 2)
            c.add(QStringLiteral("UPDATE nfe_web_service SET endereco_qrcode = ? WHERE modelo = '65' AND uf = 'AM' AND ambiente = 2"),
                  {r.value(QStringLiteral("endereco_qrcode"))});
}

// Besides the alert columns, this frees transactions from the foreign key on
// id_config_pagamento_integrado_pos that step 55 added; the value itself is kept.
void step60(Ctx& c)
{
    addColumn(c, "config_catalogo", "aviso_sonoro_continuo INTEGER NOT NULL DEFAULT 0");
    addColumn(c, "config_ifood", "aviso_sonoro INTEGER NOT NULL DEFAULT 0");
    addColumn(c, "config_ifood", "aviso_sonoro_continuo INTEGER NOT NULL DEFAULT 0");
    // SELECT * pairs columns by position, so the temporary table must list them exactly in the old
    // table's order. That is why id_config_pagamento_integrado_pos, which step 55 appended, comes
    // last here, and why the two new columns are added only after the rebuild.
    rebuildThrough(c, "venda_forma_pagamento_transacao",
                   textKeyTable("tmp_venda_forma_pagamento_transacao",
                                "id_transacao TEXT NOT NULL, codigo_autorizacao TEXT NOT NULL, nsu_transacao TEXT NOT NULL, "
                                "parcela INTEGER NOT NULL, modelo_pos INTEGER NOT NULL, id_venda_forma_pagamento TEXT NOT NULL "
                                "REFERENCES venda_forma_pagamento(id_venda_forma_pagamento) ON UPDATE CASCADE, "
                                "id_config_pagamento_integrado_pos TEXT")
                       .replace(QStringLiteral("id_tmp_venda_forma_pagamento_transacao"), QStringLiteral("id_venda_forma_pagamento_transacao")),
                   QStringLiteral("INSERT INTO tmp_venda_forma_pagamento_transacao SELECT * FROM venda_forma_pagamento_transacao"));
    addColumn(c, "venda_forma_pagamento_transacao", "serial_pagamento_integrado_aplicativo TEXT");
    addColumn(c, "venda_forma_pagamento_transacao", "data_hora_transacao TEXT");
}

// Withdraws the relay from every state, including those that steps 49, 50 and 56 had set. In an
// upgrade that crosses all of these versions the earlier values are therefore only passing ones.
void step61(Ctx& c) { c.add(QStringLiteral("UPDATE nfe_web_service SET proxy_api = NULL")); }

void step63(Ctx& c)
{
    c.add(textKeyTable("config_ordem_pagamento", "id_empresa INTEGER NOT NULL"));
    c.add(textKeyTable("config_ordem_pagamento_pos", "id_pos INTEGER NOT NULL, nome TEXT NOT NULL, serial TEXT NOT NULL"));
    c.add(textKeyTable("venda_ordem_pagamento", "id_ordem_pagamento INTEGER NOT NULL, id_venda TEXT REFERENCES venda NOT NULL, "
                                                "nome_pos TEXT NOT NULL, status INTEGER NOT NULL"));
    addColumn(c, "venda_forma_pagamento", "serial_ordem_pagamento_aplicativo TEXT");
    addColumn(c, "venda_forma_pagamento", "nome_ordem_pagamento_aplicativo TEXT");
    c.add(QStringLiteral("UPDATE nfe_web_service SET proxy_api = NULL"));
}

// The default gives every existing row 1, after which the model 55 rows of BA and SP are set to 0.
// The order matters, as the update needs the column.
void step64(Ctx& c)
{
    addColumn(c, "nfe_web_service", "transmissao_sincrona INTEGER DEFAULT 1");
    c.add(QStringLiteral("UPDATE nfe_web_service SET transmissao_sincrona = 0 WHERE modelo = '55' AND uf IN ('BA', 'SP')"));
}

void step65(Ctx& c) { addColumn(c, "venda_forma_pagamento_transacao", "tipo_parcelamento INTEGER"); }

// The pizza identifiers now belong to prod_subgrupo, where they start as NULL. The values in the
// two dropped columns are not copied over.
void step68(Ctx& c)
{
    for (const char* col : {"id_item_pizza_ifood TEXT", "id_grupo_opcoes_tamanhos_pizza_ifood TEXT", "id_grupo_opcoes_massas_pizza_ifood TEXT",
                            "id_grupo_opcoes_bordas_pizza_ifood TEXT", "id_grupo_opcoes_sabores_pizza_ifood TEXT"})
        addColumn(c, "prod_subgrupo", col);
    c.add(QStringLiteral("ALTER TABLE produto DROP COLUMN id_size_pizza_ifood"));
    c.add(QStringLiteral("ALTER TABLE prod_complemento_item DROP COLUMN id_edge_crust_pizza_ifood"));
}

// Runs the same closing of forgotten cash records as step 58, for records left open since then.
// Databases without a base_centralizada row skip it.
void step69(Ctx& c)
{
    addColumn(c, "venda_forma_pagamento_transacao", "codigo_transacao TEXT");
    if (const std::optional<QVariant> device = firstDevice(c)) closeStaleRecords(c, *device);
}

void step70(Ctx& c) { addColumn(c, "config_nfe", "informacoes_adicionais TEXT"); }

// Turns config_negociacao into config_comprovantes. The old row is read into memory first, because
// its table is dropped at the end of the step.
void step71(Ctx& c)
{
    const auto negociacao = c.db().query(QStringLiteral("SELECT * FROM config_negociacao ORDER BY rowid LIMIT 1"));
    // Settings without an older counterpart take the application's own defaults for a new
    // configuration, so a change to that factory also changes what this step writes.
    const ConfigComprovantesDto novo = ConfigComprovantesFactory::newDto();
    // Gives the old value when there is one, and the fallback when the table is empty, the column
    // does not exist or it holds NULL. An old 0 is a real value and wins over a default of 1.
    auto antigo = [&](const char16_t* col, const QVariant& fallback) {
        if (negociacao.empty() || !negociacao.front().contains(col) || negociacao.front().isNull(col)) return fallback;
        return negociacao.front().value(col);
    };
    c.add(textKeyTable("config_comprovantes",
                       "habilitado_cancelamento INTEGER NOT NULL, habilitado_carne_pagamento INTEGER NOT NULL, "
                       "habilitado_fechamento_caixa INTEGER NOT NULL, habilitado_nfce INTEGER NOT NULL, "
                       "habilitado_numero_atendimento INTEGER NOT NULL, proximo_numero_atendimento INTEGER, habilitado_pix INTEGER NOT NULL, "
                       "habilitado_recebimento INTEGER NOT NULL, habilitado_sangria INTEGER NOT NULL, habilitado_suprimento INTEGER NOT NULL, "
                       "habilitado_ticket INTEGER NOT NULL, habilitado_transacao_pos INTEGER NOT NULL, habilitado_venda INTEGER NOT NULL"));
    auto b = [](bool v) { return QVariant(v ? 1 : 0); };
    // One row is written even if config_negociacao was empty. Three settings may come from the old
    // row: the attendance number switch, the next number, and the ticket switch, whose old name
    // was imprimir_ticket. The values are bound by position, so the list and the columns must
    // change together.
    c.add(QStringLiteral("INSERT INTO config_comprovantes (id_config_comprovantes, data_hora_criado, habilitado_cancelamento, "
                         "habilitado_carne_pagamento, habilitado_fechamento_caixa, habilitado_nfce, habilitado_numero_atendimento, "
                         "proximo_numero_atendimento, habilitado_pix, habilitado_recebimento, habilitado_sangria, habilitado_suprimento, "
                         "habilitado_ticket, habilitado_transacao_pos, habilitado_venda) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
          {UuidGenerator::v1(), DbTime::nowText(), b(novo.habilitadoCancelamento), b(novo.habilitadoCarnePagamento),
           b(novo.habilitadoFechamentoCaixa), b(novo.habilitadoNFCe),
           antigo(u"habilitado_numero_atendimento", b(novo.habilitadoNumeroAtendimento)),
           antigo(u"proximo_numero_atendimento",
                  novo.proximoNumeroAtendimento ? QVariant(*novo.proximoNumeroAtendimento) : QVariant()),
           b(novo.habilitadoPix), b(novo.habilitadoRecebimento), b(novo.habilitadoSangria), b(novo.habilitadoSuprimento),
           antigo(u"imprimir_ticket", b(novo.habilitadoTicket)), b(novo.habilitadoTransacaoPOS), b(novo.habilitadoVenda)});
    c.add(QStringLiteral("DROP TABLE config_negociacao"));
}

// The print point table comes first, then the columns that refer to it. Products and sale items
// already stored have no print point until one is assigned.
void step72(Ctx& c)
{
    c.add(textKeyTable("config_ponto_impressao", "descricao TEXT NOT NULL, servidor TEXT NOT NULL, porta TEXT NOT NULL, "
                                                 "tamanho_bobina_impressora INTEGER NOT NULL, aumentar_fonte_impressao INTEGER NOT NULL, "
                                                 "numero_colunas INTEGER NOT NULL"));
    for (const char* t : {"produto", "venda_item", "venda_item_composicao"})
        addColumn(c, t, "id_config_ponto_impressao TEXT REFERENCES config_ponto_impressao(id_config_ponto_impressao) ON UPDATE CASCADE");
    addColumn(c, "venda_forma_pagamento", "pagamento_cancelado_pelo_usuario INTEGER NOT NULL DEFAULT 0");
}

// Rebuilds nota_fiscal by copying named columns, so the result does not depend on the order in
// which earlier steps added them.
void step73(Ctx& c)
{
    const QString columns = QStringLiteral(
        "id_nota_fiscal, data_hora_criado, data_hora_deletado, data_hora_ultima_alteracao, modelo, is_ambiente_producao, chave_acesso, serie, "
        "numero, data_hora_emissao, cnf, valor_total, xml_enviado_autorizacao, xml_retornado_autorizacao, protocolo_autorizacao, c_msg, "
        "x_msg, xml_enviado_cancelamento, xml_retornado_cancelamento, protocolo_cancelamento, situacao, is_offline, is_pendente, "
        "is_arquivada, id_dispositivo, id_nota_fiscal_substituta, id_nota_fiscal_referenciada, n_rec");
    rebuildThrough(c, "nota_fiscal",
                   textKeyTable("tmp_nota_fiscal",
                                "modelo TEXT NOT NULL, is_ambiente_producao INTEGER, chave_acesso TEXT NOT NULL, serie INTEGER NOT NULL, "
                                "numero INTEGER NOT NULL, data_hora_emissao TEXT NOT NULL, cnf TEXT NOT NULL, valor_total REAL NOT NULL, "
                                "xml_enviado_autorizacao BLOB, xml_retornado_autorizacao BLOB, protocolo_autorizacao INTEGER, c_msg TEXT, "
                                "x_msg TEXT, xml_enviado_cancelamento BLOB, xml_retornado_cancelamento BLOB, protocolo_cancelamento INTEGER, "
                                "situacao INTEGER NOT NULL, is_offline INTEGER, is_pendente INTEGER, is_arquivada INTEGER, "
                                "id_dispositivo TEXT NOT NULL, id_nota_fiscal_substituta TEXT, id_nota_fiscal_referenciada TEXT, n_rec TEXT")
                       .replace(QStringLiteral("id_tmp_nota_fiscal"), QStringLiteral("id_nota_fiscal")),
                   QStringLiteral("INSERT INTO tmp_nota_fiscal (%1) SELECT %1 FROM nota_fiscal").arg(columns));
    // Created after the rebuild, since an index belongs to its table and goes with it when the
    // table is dropped. Only live rows count, so a soft-deleted note may share its serie, numero
    // and modelo with a live one. Creation requires that no two live rows already share all three.
    c.add(QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS nota_fiscal_numero_serie_ukey ON nota_fiscal (serie, numero, modelo) "
                         "WHERE data_hora_deletado IS NULL"));
    addColumn(c, "config_comprovantes", "habilitado_pedido_atendimento INTEGER NOT NULL DEFAULT 1");
}

// Gives duplicated product codes new numbers, widens the unique key of the notes and queues notes
// whose sale link is waiting without them.
void step74(Ctx& c)
{
    const QVariant ativa = c.db().scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM base_centralizada WHERE ativada = 1) AS base_centralizada_ativa"));
    // A missing or null answer counts as inactive. With an active base the duplicated codes are
    // left as they are, and only a database without one is renumbered.
    if (!ativa.isValid() || ativa.isNull() || ativa.toInt() == 0) {
        // Every product of a duplicated code is renumbered, the first one included. The maximum is
        // worked out inside each UPDATE, so each sees the number given just before it: with codes
        // 5, 5 and 9, the two products become 10 and 11. COALESCE covers a table where all codes
        // are NULL.
        for (const Row& r : c.db().query(QStringLiteral("SELECT id_produto FROM produto WHERE codigo_produto IN (SELECT codigo_produto FROM produto "
                                                        "GROUP BY codigo_produto HAVING COUNT(*) > 1) ORDER BY codigo_produto")))
            c.add(QStringLiteral("UPDATE produto SET codigo_produto = (SELECT COALESCE(MAX(codigo_produto), 0) + 1 FROM produto) WHERE id_produto = ?"),
                  {r.value(u"id_produto")});
    }
    c.add(QStringLiteral("DROP INDEX nota_fiscal_numero_serie_ukey"));
    // Adding is_offline lets one offline and one online note share serie, numero and modelo. The
    // index must be dropped first, because IF NOT EXISTS goes by name and would otherwise keep the
    // narrower one. SQLite treats NULLs in a unique index as distinct, so rows with a NULL
    // is_offline do not collide.
    c.add(QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS nota_fiscal_numero_serie_ukey ON nota_fiscal (serie, numero, modelo, is_offline) "
                         "WHERE data_hora_deletado IS NULL"));
    // Finds link entries, such as those step 56 creates, whose note has no entry of its own in the
    // queue, and adds an insert for that note. Notes already queued under any operation are left
    // out.
    for (const Row& r : c.db().query(QStringLiteral(
             "SELECT v.id_nota_fiscal FROM venda v WHERE v.id_nota_fiscal IS NOT NULL AND EXISTS (SELECT 1 FROM sincronizacao s "
             "WHERE s.nome_entidade = 'vincular_venda_nota_fiscal' AND s.id_entidade = v.id_venda) AND NOT EXISTS (SELECT 1 FROM "
             "sincronizacao s WHERE s.nome_entidade = 'nota_fiscal' AND s.id_entidade = v.id_nota_fiscal)")))
        c.add(QStringLiteral("INSERT INTO sincronizacao (nome_entidade, id_entidade, operacao, data_hora) VALUES ('nota_fiscal', ?, 'insert', "
                             "datetime('now', 'localtime'))"),
              {r.value(u"id_nota_fiscal")});
    // The default of 1 applies to existing operators too, unlike the permissions of steps 84 and
    // 100, which start at 0.
    addColumn(c, "permissoes_operadores", "validar_reimpressao_ticket INTEGER NOT NULL DEFAULT 1");
}

void step75(Ctx& c) { c.add(QStringLiteral("ALTER TABLE app_config DROP COLUMN data_hora_ultima_verificacao_pos")); }

// Creates the purchase tables from parent to child: nota_fiscal_compra, then entrada, then the
// stock adjustment's link to it. The web services then get their DF-e addresses.
void step76(Ctx& c)
{
    c.add(textKeyTable("produto_fornecedor", "cpf_cnpj_fornecedor TEXT NOT NULL, id_produto TEXT NOT NULL REFERENCES produto(id_produto) "
                                             "ON UPDATE CASCADE, unidade_nota TEXT NOT NULL, quantidade_produto REAL NOT NULL"));
    c.add(textKeyTable("nota_fiscal_compra", "nome_fornecedor TEXT NOT NULL, cpf_cnpj_fornecedor TEXT NOT NULL, chave_acesso TEXT NOT NULL, "
                                             "serie INTEGER NOT NULL, numero INTEGER NOT NULL, data_hora_emissao TEXT NOT NULL, "
                                             "xml_compactado BLOB, situacao INTEGER NOT NULL, valor_total REAL NOT NULL, "
                                             "manifestacao_realizada INTEGER NOT NULL"));
    c.add(textKeyTable("entrada", "id_nota_fiscal_compra TEXT NOT NULL REFERENCES nota_fiscal_compra(id_nota_fiscal_compra) ON UPDATE CASCADE, "
                                  "tipo_entrada INTEGER"));
    addColumn(c, "prod_ajuste_estoque", "id_entrada TEXT REFERENCES entrada(id_entrada) ON UPDATE CASCADE");
    addColumn(c, "nfe_web_service", "endereco_dfe_consulta TEXT");
    addColumn(c, "nfe_web_service", "endereco_dfe_recepcao TEXT");
    // The addresses are not looked up by state: for each ambiente the first seed row with a
    // consultation address supplies both values.
    for (int ambiente : {1, 2}) {
        QVariant consulta, recepcao;
        for (const SeedRow& r : webServiceRowsOf("55", ""))
            if (r.value(QStringLiteral("ambiente")).toInt() == ambiente && !r.value(QStringLiteral("endereco_dfe_consulta")).isNull()) {
                consulta = r.value(QStringLiteral("endereco_dfe_consulta"));
                recepcao = r.value(QStringLiteral("endereco_dfe_recepcao"));
                break;
            }
        // The condition names only ambiente, so all states and both models receive the same
        // address. If no seed row had one, both values are still unset here and the columns
        // receive NULL.
        c.add(QStringLiteral("UPDATE nfe_web_service SET endereco_dfe_consulta = ? WHERE ambiente = ?"), {consulta, ambiente});
        c.add(QStringLiteral("UPDATE nfe_web_service SET endereco_dfe_recepcao = ? WHERE ambiente = ?"), {recepcao, ambiente});
    }
    c.add(textKeyTable("config_dfe", "ult_nsu INTEGER NOT NULL DEFAULT 0, max_nsu INTEGER NOT NULL DEFAULT 0, data_hora_proxima_consulta TEXT NOT NULL"));
}

// Makes the purchase note optional and the entry type mandatory on entrada. SELECT * copies by
// position, which works because the temporary table keeps the column order of step 76.
void step77(Ctx& c)
{
    addColumn(c, "produto_fornecedor", "codigo_produto_fornecedor TEXT");
    rebuildThrough(c, "entrada",
                   textKeyTable("tmp_entrada", "id_nota_fiscal_compra TEXT REFERENCES nota_fiscal_compra(id_nota_fiscal_compra) ON UPDATE CASCADE, "
                                               "tipo_entrada INTEGER NOT NULL")
                       .replace(QStringLiteral("id_tmp_entrada"), QStringLiteral("id_entrada")),
                   QStringLiteral("INSERT INTO tmp_entrada SELECT * FROM entrada"));
}

// Adds the model 65 rows of SC without deleting any. Its column list goes beyond the shared one,
// so it depends on steps 59, 64 and 76 having added the return address, the transmission flag and
// the DF-e addresses.
void step78(Ctx& c)
{
    for (const SeedRow& r : webServiceRowsOf("65", "SC"))
        insertWebService(c, r,
                         kTodosOsEnderecos + QStringList{QStringLiteral("endereco_nfe_ret_autorizacao"), QStringLiteral("endereco_dfe_consulta"),
                                                         QStringLiteral("endereco_dfe_recepcao")},
                         {{QStringLiteral("id_nfe_web_service"), UuidGenerator::v1()}, {QStringLiteral("modelo"), QStringLiteral("65")},
                          {QStringLiteral("versao"), QStringLiteral("4.00")}, {QStringLiteral("proxy_api"), QVariant()},
                          {QStringLiteral("transmissao_sincrona"), 1}});
}

// Records which machine the database belongs to. This is the one step here that raises an error of
// its own, and it does so when the machine's serial cannot be read.
void step80(Ctx& c)
{
    addColumn(c, "produto", "producao_propria INTEGER NOT NULL DEFAULT 0");
    addColumn(c, "app_config", "serial_aplicativo TEXT");
    addColumn(c, "app_config", "serial_hardware TEXT");
    addColumn(c, "app_config", "migracao_serial_realizada INTEGER NOT NULL DEFAULT 0");
    // A source given through setSerialSource takes precedence, and the device plugin is then not
    // consulted at all.
    const QString serial = serialSource() ? serialSource()() : DeviceInfoPluginBase::instance().serial();
    // A serial made only of spaces counts as unreadable. The exception leaves the step before
    // serial_aplicativo and serial_hardware are written, so app_config never receives a blank
    // serial from here.
    if (serial.trimmed().isEmpty())
        throw AppException(QStringLiteral("Não foi possível ler o número de série deste computador para atualizar o banco de dados."));
    // There is no WHERE, so every app_config row gets the same generated application serial and
    // the same hardware serial. With no row in app_config, nothing is stored.
    c.add(QStringLiteral("UPDATE app_config SET serial_aplicativo = ?, serial_hardware = ?"), {UuidGenerator::v1(), serial});
    c.add(QStringLiteral("UPDATE nfe_web_service SET transmissao_sincrona = 0 WHERE modelo = '55' AND uf = 'BA'"));
}

void step81(Ctx& c)
{
    addColumn(c, "cliente", "ponto_referencia TEXT");
    addColumn(c, "venda", "ponto_referencia_cliente TEXT");
    addColumn(c, "config_catalogo", "opcao_entrega INTEGER NOT NULL DEFAULT 3");
}

void step82(Ctx& c)
{
    addColumn(c, "app_config", "apenas_produtos_com_estoque INTEGER NOT NULL DEFAULT 0");
    addColumn(c, "app_config", "exibir_estoque INTEGER NOT NULL DEFAULT 0");
}

void step83(Ctx& c) { addColumn(c, "app_config", "solicitar_cpf INTEGER NOT NULL DEFAULT 0"); }

void step84(Ctx& c) { addColumn(c, "permissoes_operadores", "validar_transferencia_itens_atendimento INTEGER NOT NULL DEFAULT 0"); }

// Introduces suppliers and entry items around entrada, which is rebuilt between the two because it
// refers to the first and is referred to by the second.
void step85(Ctx& c)
{
    c.add(textKeyTable("fornecedor", "razao_social TEXT NOT NULL, nome_fantasia TEXT NOT NULL, cpf_cnpj TEXT NOT NULL, inscricao_estadual TEXT, "
                                     "fone TEXT, logradouro TEXT, numero TEXT, cep TEXT, complemento TEXT, bairro TEXT, "
                                     "id_cidade TEXT REFERENCES cidade(id_cidade) ON UPDATE CASCADE"));
    // Existing entries have no supplier, so id_fornecedor is filled with NULL. The new data_hora
    // is mandatory and takes the creation time, which every copied row must therefore have.
    rebuildThrough(c, "entrada",
                   textKeyTable("tmp_entrada", "id_fornecedor TEXT REFERENCES fornecedor(id_fornecedor) ON UPDATE CASCADE, "
                                               "id_nota_fiscal_compra TEXT REFERENCES nota_fiscal_compra(id_nota_fiscal_compra) ON UPDATE CASCADE, "
                                               "tipo_entrada INTEGER NOT NULL, data_hora TEXT NOT NULL")
                       .replace(QStringLiteral("id_tmp_entrada"), QStringLiteral("id_entrada")),
                   QStringLiteral("INSERT INTO tmp_entrada (id_entrada, data_hora_criado, data_hora_deletado, data_hora_ultima_alteracao, "
                                  "id_fornecedor, id_nota_fiscal_compra, tipo_entrada, data_hora) SELECT id_entrada, data_hora_criado, "
                                  "data_hora_deletado, data_hora_ultima_alteracao, NULL, id_nota_fiscal_compra, tipo_entrada, data_hora_criado "
                                  "FROM entrada"));
    c.add(textKeyTable("entrada_item", "quantidade REAL NOT NULL, preco_custo REAL NOT NULL, preco_custo_total REAL NOT NULL, "
                                       "numero_item_nota_fiscal TEXT, id_produto TEXT NOT NULL REFERENCES produto(id_produto) ON UPDATE CASCADE, "
                                       "id_entrada TEXT NOT NULL REFERENCES entrada(id_entrada) ON UPDATE CASCADE"));
}

// The count's header table comes before its items, each of which must name both a product and a
// count.
void step86(Ctx& c)
{
    c.add(textKeyTable("balanco_estoque", "status INTEGER NOT NULL, grupos TEXT NOT NULL"));
    c.add(textKeyTable("balanco_estoque_item", "qtd_estoque REAL NOT NULL, estoque_anterior REAL NOT NULL, "
                                               "id_produto TEXT NOT NULL REFERENCES produto(id_produto) ON UPDATE CASCADE, "
                                               "id_balanco_estoque TEXT NOT NULL REFERENCES balanco_estoque(id_balanco_estoque) ON UPDATE CASCADE"));
}

void step87(Ctx& c) { addColumn(c, "produto", "produto_financeiro INTEGER NOT NULL DEFAULT 0"); }

void step88(Ctx& c)
{
    addColumn(c, "sangria", "observacao TEXT");
    addColumn(c, "suprimento", "observacao TEXT");
    addColumn(c, "app_config", "exibir_produtos_pdv_em_grid INTEGER NOT NULL DEFAULT 1");
    addColumn(c, "config_mesas_comandas", "limite_consumo_habilitado INTEGER NOT NULL DEFAULT 0");
    addColumn(c, "config_mesas_comandas", "limite_consumo_valor REAL NOT NULL DEFAULT 0");
}

// Removes the index from steps 73 and 74, so from here on the database no longer prevents repeated
// note numbers. IF EXISTS lets the step pass on a database without it.
void step89(Ctx& c) { c.add(QStringLiteral("DROP INDEX IF EXISTS nota_fiscal_numero_serie_ukey")); }

// Refreshes only the QR code address of PB, one update per ambiente in the seed. The other
// addresses and settings of those rows keep their values.
void step90(Ctx& c)
{
    for (const SeedRow& r : webServiceRowsOf("65", "PB"))
        c.add(QStringLiteral("UPDATE nfe_web_service SET endereco_qrcode = ? WHERE modelo = '65' AND uf = 'PB' AND ambiente = ?"),
              {r.value(QStringLiteral("endereco_qrcode")), r.value(QStringLiteral("ambiente"))});
}

void step91(Ctx& c) { c.add(textKeyTable("transacao_pendente", "venda_json TEXT NOT NULL, enviada_analytics INTEGER NOT NULL, log TEXT NOT NULL")); }

void step92(Ctx& c)
{
    addColumn(c, "prod_subgrupo", "id_item_product_pizza_ifood TEXT");
    // Queues the live subgroups already known to iFood, so that they are sent again now that the
    // pizza column exists. The NOT IN keeps a subgroup that is already waiting from being queued
    // twice.
    c.add(QStringLiteral("INSERT INTO sincronizacao_ifood (nome_entidade, id_entidade) SELECT 'prod_subgrupo', id_prod_subgrupo FROM prod_subgrupo "
                         "WHERE id_prod_subgrupo_ifood IS NOT NULL AND data_hora_deletado IS NULL AND id_prod_subgrupo NOT IN "
                         "(SELECT id_entidade FROM sincronizacao_ifood WHERE nome_entidade = 'prod_subgrupo')"));
}

// Prepares payments made through the catalogue and makes modelo_pos optional on transactions.
void step93(Ctx& c)
{
    c.add(textKeyTable("config_pagamento_online", "habilitado INTEGER NOT NULL DEFAULT 0, token TEXT NOT NULL, catalogo_formas_pagamento TEXT NOT NULL"));
    addColumn(c, "config_catalogo", "formas_pagamento_entrega_retirada TEXT NOT NULL DEFAULT \"[0, 1]\"");
    // Renaming keeps each stored value, so the former general switch now governs the till alone,
    // while the catalogue gets a switch of its own that starts at 0.
    c.add(QStringLiteral("ALTER TABLE config_pix RENAME COLUMN is_habilitado TO caixa_habilitado"));
    addColumn(c, "config_pix", "catalogo_habilitado INTEGER NOT NULL DEFAULT 0");
    const QString columns = QStringLiteral(
        "id_venda_forma_pagamento_transacao, data_hora_criado, data_hora_deletado, data_hora_ultima_alteracao, id_transacao, "
        "codigo_autorizacao, codigo_transacao, nsu_transacao, tipo_parcelamento, parcela, modelo_pos, id_venda_forma_pagamento, "
        "id_config_pagamento_integrado_pos, serial_pagamento_integrado_aplicativo, data_hora_transacao");
    // Columns are named on both sides because the new table places codigo_transacao and
    // tipo_parcelamento elsewhere than the old one, where steps 69 and 65 had appended them. A
    // positional copy would put values into the wrong columns.
    rebuildThrough(c, "venda_forma_pagamento_transacao",
                   textKeyTable("tmp_venda_forma_pagamento_transacao",
                                "id_transacao TEXT NOT NULL, codigo_autorizacao TEXT NOT NULL, codigo_transacao TEXT, nsu_transacao TEXT NOT NULL, "
                                "tipo_parcelamento INTEGER, parcela INTEGER NOT NULL, modelo_pos INTEGER, id_venda_forma_pagamento TEXT NOT NULL "
                                "REFERENCES venda_forma_pagamento(id_venda_forma_pagamento) ON UPDATE CASCADE, "
                                "id_config_pagamento_integrado_pos TEXT, serial_pagamento_integrado_aplicativo TEXT, data_hora_transacao TEXT")
                       .replace(QStringLiteral("id_tmp_venda_forma_pagamento_transacao"), QStringLiteral("id_venda_forma_pagamento_transacao")),
                   QStringLiteral("INSERT INTO tmp_venda_forma_pagamento_transacao (%1) SELECT %1 FROM venda_forma_pagamento_transacao").arg(columns));
}

void step94(Ctx& c)
{
    addColumn(c, "app_config", "data_hora_ultimo_reenvio_email_restaurar_backup TEXT");
    addColumn(c, "app_config", "qtd_reenvio_email_restaurar_backup INTEGER NOT NULL DEFAULT 0");
}

void step95(Ctx& c) { addColumn(c, "transacao_pendente", "notificar_erro INTEGER NOT NULL DEFAULT 1"); }

// One state's default for the CPF limit, as step96 writes it to app_config_default_uf.
struct LimiteCpf {
    const char* uf;
    // Stored as definir_limite_cpf, with 1 or 0. Besides being kept in the table, a 1 makes step96
    // turn on solicitar_cpf for a company in that state.
    int flag;
    // Stored as valor_limite_cpf, which is NOT NULL, so states with flag 0 carry a number as well:
    // 10000.00 in each of those rows.
    double valor;
};

// In the table's order: AC to GO, MA to PR, RJ to TO.
constexpr LimiteCpf kLimitesCpf[] = {
    {"AC", 0, 10000.00}, {"AL", 1, 500.00},   {"AM", 0, 10000.00}, {"AP", 0, 10000.00}, {"BA", 1, 500.00},   {"CE", 1, 200.00},
    {"DF", 0, 10000.00}, {"ES", 0, 10000.00}, {"GO", 0, 10000.00}, {"MA", 1, 5000.00},  {"MG", 0, 10000.00}, {"MS", 0, 10000.00},
    {"MT", 1, 1000.00},  {"PA", 0, 10000.00}, {"PB", 1, 500.00},   {"PE", 1, 5000.00},  {"PI", 1, 3000.00},  {"PR", 0, 10000.00},
    {"RJ", 1, 2000.00},  {"RN", 0, 10000.00}, {"RO", 0, 10000.00}, {"RR", 0, 10000.00}, {"RS", 0, 10000.00}, {"SC", 0, 10000.00},
    {"SE", 1, 5000.00},  {"SP", 0, 10000.00}, {"TO", 1, 2000.00},
};

// Loads the defaults per state, then uses the company's own state to decide whether the CPF is to
// be asked for.
void step96(Ctx& c)
{
    addColumn(c, "app_config", "definir_limite_cpf INTEGER");
    addColumn(c, "app_config", "valor_limite_cpf REAL");
    // Written out in full instead of through textKeyTable, with date columns that have no declared
    // type. The inserts below leave those dates NULL.
    c.add(QStringLiteral("CREATE TABLE app_config_default_uf (id_app_config_default_uf TEXT PRIMARY KEY NOT NULL, data_hora_criado, "
                         "data_hora_deletado, data_hora_ultima_alteracao, sigla_estado TEXT NOT NULL, definir_limite_cpf INTEGER NOT NULL, "
                         "valor_limite_cpf REAL NOT NULL)"));
    for (const LimiteCpf& l : kLimitesCpf)
        c.add(QStringLiteral("INSERT INTO app_config_default_uf (id_app_config_default_uf, sigla_estado, definir_limite_cpf, valor_limite_cpf) "
                             "VALUES (?, ?, ?, ?)"),
              {UuidGenerator::v1(), QLatin1String(l.uf), l.flag, l.valor});
    // The query that follows reads the table and rows this step has just added, so they are
    // committed before it runs.
    c.commit(96);
    // Goes from the company to its city, from there to the state code, and on to that state's
    // default. With several companies, the one with the lowest rowid that has a matching city
    // decides.
    const QVariant flag = c.db().scalar(QStringLiteral(
        "SELECT u.definir_limite_cpf FROM (SELECT c.sigla_estado FROM dados_empresa d JOIN cidade c ON c.id_cidade = d.id_cidade "
        "ORDER BY d.rowid LIMIT 1) e JOIN app_config_default_uf u ON u.sigla_estado = e.sigla_estado LIMIT 1"));
    // No company, no city or an unlisted state gives no valid flag, and nothing changes. A company
    // in BA has flag 1, so rows with solicitar_cpf = 0 are set to 1; one in SP has flag 0 and
    // keeps its setting. The step never turns the setting off.
    if (flag.isValid() && flag.toInt() == 1)
        for (const Row& r : c.db().query(QStringLiteral("SELECT id_app_config FROM app_config WHERE solicitar_cpf = 0")))
            c.add(QStringLiteral("UPDATE app_config SET solicitar_cpf = 1 WHERE id_app_config = ?"), {r.value(u"id_app_config")});
}

void step97(Ctx& c)
{
    addColumn(c, "app_config", "hide_sincronizacao_desabilitada INTEGER NOT NULL DEFAULT 0");
    addColumn(c, "app_config", "hide_valores_dashboard INTEGER NOT NULL DEFAULT 0");
}

void step98(Ctx& c) { addColumn(c, "venda_forma_pagamento_transacao", "serial_dispositivo TEXT"); }

// Moves the document allowed to obtain the XML from a column into a table, which can hold several.
// The value is read and inserted before its column is dropped.
void step99(Ctx& c)
{
    c.add(textKeyTable("autorizacao_obter_xml", "cpf_cnpj TEXT NOT NULL"));
    const auto rows = c.db().query(QStringLiteral("SELECT cnpj_cpf_autorizado_obter_xml FROM config_nfe ORDER BY rowid LIMIT 1"));
    if (!rows.empty()) {
        const QString cpfCnpj = rows.front().text(u"cnpj_cpf_autorizado_obter_xml");
        // A blank value produces no row, so the new table stays empty instead of holding an entry
        // without a document. Only the first config_nfe row is consulted.
        if (!cpfCnpj.trimmed().isEmpty())
            c.add(QStringLiteral("INSERT INTO autorizacao_obter_xml (id_autorizacao_obter_xml, data_hora_criado, cpf_cnpj) VALUES (?, ?, ?)"),
                  {UuidGenerator::v1(), DbTime::nowText(), cpfCnpj});
    }
    c.add(QStringLiteral("ALTER TABLE config_nfe DROP COLUMN cnpj_cpf_autorizado_obter_xml"));
}

void step100(Ctx& c) { addColumn(c, "permissoes_operadores", "validar_cadastro_item_complemento INTEGER NOT NULL DEFAULT 0"); }

// Puts config_conta_digital in the place of the table from step 93, with the same columns. No rows
// are carried over, so the token and the chosen forms of payment have to be entered again.
void step101(Ctx& c)
{
    c.add(QStringLiteral("DROP TABLE IF EXISTS config_pagamento_online"));
    c.add(textKeyTable("config_conta_digital", "habilitado INTEGER NOT NULL DEFAULT 0, token TEXT NOT NULL, catalogo_formas_pagamento TEXT NOT NULL"));
}

}  // namespace

// Closes cash records that were left open although a newer one exists for the device, each at the
// moment the next one opened. With open records from Monday, Tuesday and Wednesday at 08:00,
// Monday's closes on Tuesday at 08:00, Tuesday's on Wednesday at 08:00, and Wednesday's stays
// open. Steps 58 and 69 both rely on it.
void closeStaleRecords(Ctx& c, const QVariant& device)
{
    // The device's newest record by creation date is excluded, as it may be the register in use.
    // IS NOT compares safely with NULL, where <> would yield NULL and drop the row.
    for (const Row& r : c.db().query(QStringLiteral(
                                         "SELECT id_fechamento_caixa, data_abertura FROM fechamento_caixa WHERE id_dispositivo = ? AND "
                                         "data_hora_deletado IS NULL AND data_fechamento IS NULL AND id_fechamento_caixa IS NOT (SELECT "
                                         "id_fechamento_caixa FROM fechamento_caixa WHERE id_dispositivo = ? ORDER BY data_hora_criado DESC "
                                         "LIMIT 1) ORDER BY data_hora_criado"),
                                     {device, device})) {
        // The comparison is strict, so a record never finds its own opening time. MIN over no rows
        // gives NULL.
        const QVariant seguinte = c.db().scalar(QStringLiteral("SELECT MIN(data_abertura) FROM fechamento_caixa WHERE id_dispositivo = ? "
                                                               "AND data_abertura > ?"),
                                                {device, r.value(u"data_abertura")});
        // Without a later opening the closing time is written as NULL, which leaves the record
        // open as it was.
        c.add(QStringLiteral("UPDATE fechamento_caixa SET data_fechamento = ? WHERE id_fechamento_caixa = ?"),
              {seguinte.isValid() ? seguinte : QVariant(), r.value(u"id_fechamento_caixa")});
    }
}

// Runs the steps above oldVersion up to and including upTo. From 50 to 54 these are 51, 52 and 54;
// a number without an entry, such as 53, does nothing. An exception thrown by a step is not caught
// here, so the later steps do not run.
void stepsFrom48(Ctx& c, int oldVersion, int upTo)
{
    using Step = void (*)(Ctx&);
    // The loop follows this order and does not sort, so entries must stay in ascending order:
    // later steps use tables and columns that earlier ones create. A new step takes effect only
    // once it is listed here.
    static const std::pair<int, Step> steps[] = {
        {48, &step48}, {49, &step49}, {50, &step50}, {51, &step51}, {52, &step52}, {54, &step54}, {55, &step55},
        {56, &step56}, {58, &step58}, {59, &step59}, {60, &step60}, {61, &step61}, {63, &step63}, {64, &step64},
        {65, &step65}, {68, &step68}, {69, &step69}, {70, &step70}, {71, &step71}, {72, &step72}, {73, &step73},
        {74, &step74}, {75, &step75}, {76, &step76}, {77, &step77}, {78, &step78}, {80, &step80}, {81, &step81},
        {82, &step82}, {83, &step83}, {84, &step84}, {85, &step85}, {86, &step86}, {87, &step87}, {88, &step88},
        {89, &step89}, {90, &step90}, {91, &step91}, {92, &step92}, {93, &step93}, {94, &step94}, {95, &step95},
        {96, &step96}, {97, &step97}, {98, &step98}, {99, &step99}, {100, &step100}, {101, &step101},
    };
    for (const auto& [number, step] : steps)
        if (oldVersion < number && number <= upTo) step(c);
}

}  // namespace Historical
}  // namespace UpgradeSteps
